#pragma once

#include "common/Result.h"
#include "bridge/BrowserActivityEvent.h"
#include "bridge/BrowserEventValidationError.h"
#include "common/values/Date.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace bridge {

// Checks and normalises one browser event. Both programs run it: the host
// before queuing an event, the app after draining it. Holds no state.
struct BrowserEventValidator
{
    std::int64_t maximumPayloadBytes = 16384;
    double maximumTimestampAge = 120.0;
    double maximumFutureTimestampSkew = 30.0;

    using Outcome = Result<BrowserActivityEvent, BrowserEventValidationError>;

    // Size first (no byte is parsed beyond the limit), then decoding, then the
    // event checks.
    Outcome validate(const QByteArray& data, Date now) const;
    // The event checks in their fixed order; the first failure decides.
    Outcome validate(const BrowserActivityEvent& event, Date now) const;
};

// Trimmed, lower case, one trailing "." dropped; at most 253 bytes; labels of
// 1 to 63 bytes of a-z, 0-9 and "-" not at either end. Nothing otherwise.
std::optional<QString> normalizedHostname(const QString& text);

// Trimmed, 1 to 128 bytes of A-Z, a-z, 0-9, "-", ".", ":" and "_", case kept.
std::optional<QString> normalizedTemporaryTabIdentifier(const QString& text);

// Trimmed and lower case; a UUID in the 8-4-4-4-12 form, at most 64 bytes.
std::optional<QString> normalizedPDFIdentifier(const QString& text);

// Trimmed, 1 to 160 bytes, without "/", "\" or control characters.
std::optional<QString> normalizedPDFLabel(const QString& text);

} // namespace bridge
