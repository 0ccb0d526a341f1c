#pragma once

#include <functional>

namespace qmtest {

// How long a test waits for something it expects to happen: long enough for
// a loaded machine that runs the whole suite beside other work (a program's
// start, a window manager's answer, a thread's result), far below ctest's
// limit for a test. A wait ends as soon as its condition holds, so a passing
// test never waits this long; the condition's text, which ASSERT_TRUE
// prints, says what was waited for.
inline constexpr int patientWaitMs = 30000;

// Runs the event loop until `condition` holds or `timeoutMs` passes, looking
// every few milliseconds (a look that takes long waits longer before the
// next, up to 50 ms): for what another process, a thread or the event loop
// brings. A shorter `timeoutMs` belongs only to a look that nothing
// happens meanwhile (the condition is expected to stay false).
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = patientWaitMs);

} // namespace qmtest
