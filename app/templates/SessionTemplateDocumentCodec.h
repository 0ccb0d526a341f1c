#pragma once

#include "app/templates/SessionTemplate.h"

#include <QByteArray>
#include <cstdint>
#include <optional>

// Just the version of a template file, read before anything else so that a
// newer format is never decoded with the current rules.
struct FormatVersionEnvelope
{
    std::int64_t formatVersion = 0;
};

// The JSON form of the template file: compact, keys sorted, dates as
// milliseconds since 1970, identifiers in upper case.
namespace SessionTemplateDocumentCodec {

// Nothing when the data is not a JSON object with an integer "formatVersion".
std::optional<FormatVersionEnvelope> decodeEnvelope(const QByteArray& data);

// Nothing when any required key is missing or has the wrong JSON type.
// Optional keys may be absent or null; unknown keys are ignored. Checks no
// values: limits, duplicates and order belong to the store.
std::optional<SessionTemplateDocument> decodeDocument(const QByteArray& data);

// Nothing when a number cannot be written as JSON (not finite).
std::optional<QByteArray> encode(const SessionTemplateDocument& document);

} // namespace SessionTemplateDocumentCodec
