#pragma once

#include <functional>

namespace qmtest {

// Runs the event loop until `condition` holds or `timeoutMs` passes, looking
// every few milliseconds: for what another process, a thread or the event
// loop brings.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 3000);

} // namespace qmtest
