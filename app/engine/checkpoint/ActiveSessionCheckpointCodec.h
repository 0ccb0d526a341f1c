#pragma once

#include "app/engine/checkpoint/ActiveSessionCheckpoint.h"

#include <QByteArray>
#include <optional>

// The file form of a checkpoint: one JSON object in UTF-8, keys in ascending
// order, no whitespace. Dates are milliseconds since 1970 as numbers (a
// fraction is kept), identifiers upper-case UUID text, the state its case
// name; "templateID" is left out when absent. The same checkpoint always
// gives the same bytes.
namespace checkpointCodec {

QByteArray encode(const ActiveSessionCheckpoint& checkpoint);

// Nothing when the bytes are not such an object: a key missing or of the
// wrong JSON type, an unknown state, a malformed identifier. A "templateID"
// that is missing or null means no template; unknown keys are ignored. The
// values are not validated here (see ActiveSessionCheckpoint::isValid).
std::optional<ActiveSessionCheckpoint> decode(const QByteArray& bytes);

} // namespace checkpointCodec
