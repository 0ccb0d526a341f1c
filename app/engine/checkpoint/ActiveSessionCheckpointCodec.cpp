/*
 * Turns a checkpoint into compact JSON text and back, with dates carried as milliseconds since
 * 1970. Reading goes through small helpers that return nothing for a missing or mistyped value,
 * and one such result for a required key refuses the whole text, so a caller gets a complete
 * checkpoint or none. Decoding checks form only: ranges, date order and known versions are left to
 * the checkpoint's own isValid, which is not called here.
 */
#include "app/engine/checkpoint/ActiveSessionCheckpointCodec.h"

#include "common/values/Uuid.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

using json = nlohmann::json;

namespace checkpointCodec {

namespace {

// Whole numbers within the exactly representable range are written without
// a fraction ("1767225600000", not "1767225600000.0"); others as the
// shortest text that reads back to the same double.
json number(double value)
{
    constexpr double exactLimit = 9007199254740992.0; // 2^53
    // The finiteness and size checks come before the cast, which is undefined for a double outside
    // the integer's range. Negative zero passes them and is written as plain 0.
    if (std::isfinite(value) && std::trunc(value) == value && std::fabs(value) < exactLimit)
        return json(static_cast<std::int64_t>(value));
    return json(value);
}

json millisecondsOf(Date date)
{
    // 2.5 seconds become 2500; a remainder below a millisecond is kept as a fraction, not rounded
    // away.
    return number(date.unixSeconds() * 1000.0);
}

std::optional<double> readNumber(const json& object, const char* key)
{
    const auto it = object.find(key);
    // Integers and fractions both count as numbers here, so 5 and 5.0 read alike; null and quoted
    // numbers do not.
    if (it == object.end() || !it->is_number())
        return std::nullopt;
    return it->get<double>();
}

std::optional<Date> readDate(const json& object, const char* key)
{
    const auto ms = readNumber(object, key);
    if (!ms)
        return std::nullopt;
    return Date::fromMillisecondsSince1970(*ms);
}

// A JSON integer; a number written with a fraction part of zero counts too.
std::optional<std::int64_t> readInteger(const json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number())
        return std::nullopt;
    if (it->is_number_integer()) {
        // The parser stores non-negative integers as unsigned, so a value such as
        // 9223372036854775808 has to be refused here or it would turn negative in the signed
        // result.
        if (it->is_number_unsigned()
            && it->get<std::uint64_t>()
                > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return it->get<std::int64_t>();
    }
    const double value = it->get<double>();
    constexpr double limit = 9223372036854775808.0; // 2^63
    // The bounds differ because -2^63 fits the result type and 2^63 does not. So 3.0 gives 3,
    // while 3.5 and 2^63 are refused.
    if (!std::isfinite(value) || std::trunc(value) != value || value >= limit || value < -limit)
        return std::nullopt;
    return static_cast<std::int64_t>(value);
}

std::optional<QUuid> readUuid(const json& value)
{
    if (!value.is_string())
        return std::nullopt;
    return uuid::parse(QString::fromStdString(value.get<std::string>()));
}

} // namespace

QByteArray encode(const ActiveSessionCheckpoint& c)
{
    // nlohmann's object keeps its keys sorted, which is the file's order.
    json object {
        {"accumulatedPauseDuration", number(c.accumulatedPauseDuration)},
        {"calculationVersion", c.calculationVersion},
        {"confirmedDuration", number(c.confirmedDuration)},
        {"expectedEndAt", millisecondsOf(c.expectedEndAt)},
        {"formatVersion", c.formatVersion},
        {"lastConfirmedActivityAt", millisecondsOf(c.lastConfirmedActivityAt)},
        {"lastPersistedSegmentBoundaryAt", millisecondsOf(c.lastPersistedSegmentBoundaryAt)},
        {"savedAt", millisecondsOf(c.savedAt)},
        {"sessionID", uuid::toText(c.sessionID).toStdString()},
        {"startedAt", millisecondsOf(c.startedAt)},
        {"state", toRawValue(c.state).toStdString()},
    };
    // Without a template the key is left out altogether, not written as null.
    if (c.templateID)
        object["templateID"] = uuid::toText(*c.templateID).toStdString();
    // A non-finite number has no JSON form; nlohmann writes null for it,
    // which the reader refuses, so such a checkpoint never reads back.
    const std::string text = object.dump(-1, ' ', false, json::error_handler_t::replace);
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

std::optional<ActiveSessionCheckpoint> decode(const QByteArray& bytes)
{
    // The last argument turns exceptions off: malformed or empty input yields a discarded value,
    // which the next check refuses.
    const json object = json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (object.is_discarded() || !object.is_object())
        return std::nullopt;

    ActiveSessionCheckpoint c;
    const auto formatVersion = readInteger(object, "formatVersion");
    const auto calculationVersion = readInteger(object, "calculationVersion");
    const auto confirmed = readNumber(object, "confirmedDuration");
    const auto pause = readNumber(object, "accumulatedPauseDuration");
    const auto startedAt = readDate(object, "startedAt");
    const auto expectedEndAt = readDate(object, "expectedEndAt");
    const auto lastActivity = readDate(object, "lastConfirmedActivityAt");
    const auto lastBoundary = readDate(object, "lastPersistedSegmentBoundaryAt");
    const auto savedAt = readDate(object, "savedAt");
    // These test presence, not value, so a duration of 0 is accepted.
    if (!formatVersion || !calculationVersion || !confirmed || !pause || !startedAt || !expectedEndAt
        || !lastActivity || !lastBoundary || !savedAt)
        return std::nullopt;

    const auto session = object.find("sessionID");
    if (session == object.end())
        return std::nullopt;
    const auto sessionID = readUuid(*session);
    if (!sessionID)
        return std::nullopt;

    const auto stateValue = object.find("state");
    if (stateValue == object.end() || !stateValue->is_string())
        return std::nullopt;
    const auto state
        = fromRawValue<ActiveSessionCheckpointState>(QString::fromStdString(stateValue->get<std::string>()));
    if (!state)
        return std::nullopt;

    // A missing or null template is normal and leaves the field empty, but one that is present and
    // unreadable refuses the whole checkpoint.
    if (const auto t = object.find("templateID"); t != object.end() && !t->is_null()) {
        const auto templateID = readUuid(*t);
        if (!templateID)
            return std::nullopt;
        c.templateID = templateID;
    }

    // The version read from the text replaces the default, so that isValid can still reject a
    // foreign format.
    c.formatVersion = *formatVersion;
    c.sessionID = *sessionID;
    c.startedAt = *startedAt;
    c.expectedEndAt = *expectedEndAt;
    c.state = *state;
    c.confirmedDuration = *confirmed;
    c.accumulatedPauseDuration = *pause;
    c.lastConfirmedActivityAt = *lastActivity;
    c.lastPersistedSegmentBoundaryAt = *lastBoundary;
    c.savedAt = *savedAt;
    c.calculationVersion = *calculationVersion;
    return c;
}

} // namespace checkpointCodec
