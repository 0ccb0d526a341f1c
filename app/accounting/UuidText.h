#pragma once

#include <QString>
#include <QUuid>

namespace accounting {

// The upper-case 36-character text of an identifier, the same text as
// uuid::toText but written directly: a running session's accounting turns
// every segment's id into text on each tick.
QString upperUuidText(const QUuid& id);

} // namespace accounting
