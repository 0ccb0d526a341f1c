#pragma once

#include "common/RawText.h"

#include <nlohmann/json_fwd.hpp>

// The states and kinds that the stored study record holds. Records keep each
// as its raw text; see the record getters for the fall-back a record applies
// to a text it does not recognise.

// How a stretch of activity counts.
enum class ActivityClassification { focused, distracting, neutral, unclassified, ignored };

// Where a session is in its life.
enum class StudySessionStatus { running, paused, completed, interrupted };

// How the student studies in this session.
enum class StudySessionMode { computerBased, mixedStudy, offlineBookStudy };

// Whether the session has a planned end.
enum class SessionTimingMode { timer, openEnded };

// What the user said a stretch without computer input was.
enum class ConfirmedStudyState { passiveStudy, confirmedBreak };

// Where that label was given.
enum class ConfirmedStudyStateSource { returnPrompt, sessionControl, replayEdit, sessionMode };

// Why a browser stretch was recorded as plain application activity.
enum class BrowserFallbackReason {
    awaitingFreshEvent,
    staleEvent,
    extensionDisconnected,
    privateOrRestricted,
    applicationSwitch,
    inactivity,
    paused,
    unknown
};

// Running and paused sessions are active; completed and interrupted ones are not.
constexpr bool isActive(StudySessionStatus status)
{
    return status == StudySessionStatus::running || status == StudySessionStatus::paused;
}

template<> struct RawValueTraits<ActivityClassification>
{
    using E = ActivityClassification;
    static constexpr std::array cases {E::focused, E::distracting, E::neutral, E::unclassified, E::ignored};
    static constexpr std::array<std::string_view, 5> rawValues {
        "focused", "distracting", "neutral", "unclassified", "ignored"};
};

template<> struct RawValueTraits<StudySessionStatus>
{
    using E = StudySessionStatus;
    static constexpr std::array cases {E::running, E::paused, E::completed, E::interrupted};
    static constexpr std::array<std::string_view, 4> rawValues {
        "running", "paused", "completed", "interrupted"};
};

template<> struct RawValueTraits<StudySessionMode>
{
    using E = StudySessionMode;
    static constexpr std::array cases {E::computerBased, E::mixedStudy, E::offlineBookStudy};
    static constexpr std::array<std::string_view, 3> rawValues {
        "computerBased", "mixedStudy", "offlineBookStudy"};
};

template<> struct RawValueTraits<SessionTimingMode>
{
    using E = SessionTimingMode;
    static constexpr std::array cases {E::timer, E::openEnded};
    // The open-ended raw text carries an underscore, unlike its case name.
    static constexpr std::array<std::string_view, 2> rawValues {"timer", "open_ended"};
};

template<> struct RawValueTraits<ConfirmedStudyState>
{
    using E = ConfirmedStudyState;
    static constexpr std::array cases {E::passiveStudy, E::confirmedBreak};
    static constexpr std::array<std::string_view, 2> rawValues {"passiveStudy", "confirmedBreak"};
};

template<> struct RawValueTraits<ConfirmedStudyStateSource>
{
    using E = ConfirmedStudyStateSource;
    static constexpr std::array cases {E::returnPrompt, E::sessionControl, E::replayEdit, E::sessionMode};
    static constexpr std::array<std::string_view, 4> rawValues {
        "returnPrompt", "sessionControl", "replayEdit", "sessionMode"};
};

template<> struct RawValueTraits<BrowserFallbackReason>
{
    using E = BrowserFallbackReason;
    static constexpr std::array cases {E::awaitingFreshEvent, E::staleEvent, E::extensionDisconnected,
        E::privateOrRestricted, E::applicationSwitch, E::inactivity, E::paused, E::unknown};
    static constexpr std::array<std::string_view, 8> rawValues {"awaitingFreshEvent", "staleEvent",
        "extensionDisconnected", "privateOrRestricted", "applicationSwitch", "inactivity", "paused",
        "unknown"};
};

// In JSON each of these is a single string holding its raw text. Decoding a
// text that names no case (or a value that is not a string) fails the way
// nlohmann's get<>() reports a bad document: it throws json::exception, which
// the surrounding format's reader catches and judges.
void to_json(nlohmann::json& json, ActivityClassification value);
void from_json(const nlohmann::json& json, ActivityClassification& value);
void to_json(nlohmann::json& json, StudySessionStatus value);
void from_json(const nlohmann::json& json, StudySessionStatus& value);
void to_json(nlohmann::json& json, StudySessionMode value);
void from_json(const nlohmann::json& json, StudySessionMode& value);
void to_json(nlohmann::json& json, SessionTimingMode value);
void from_json(const nlohmann::json& json, SessionTimingMode& value);
void to_json(nlohmann::json& json, ConfirmedStudyState value);
void from_json(const nlohmann::json& json, ConfirmedStudyState& value);
void to_json(nlohmann::json& json, ConfirmedStudyStateSource value);
void from_json(const nlohmann::json& json, ConfirmedStudyStateSource& value);
void to_json(nlohmann::json& json, BrowserFallbackReason value);
void from_json(const nlohmann::json& json, BrowserFallbackReason& value);

// Readers of stored raw texts. The store never hands a missing or unknown
// value onwards where a case is expected; these are the fixed substitutes.
namespace storedValue {

inline ActivityClassification classification(QStringView raw)
{
    return fromRawValue<ActivityClassification>(raw).value_or(ActivityClassification::unclassified);
}

inline StudySessionStatus status(QStringView raw)
{
    return fromRawValue<StudySessionStatus>(raw).value_or(StudySessionStatus::interrupted);
}

// A missing study mode reads as computer-based (not the preference default).
inline StudySessionMode studyMode(const std::optional<QString>& raw)
{
    if (!raw)
        return StudySessionMode::computerBased;
    return fromRawValue<StudySessionMode>(*raw).value_or(StudySessionMode::computerBased);
}

inline SessionTimingMode timingMode(const std::optional<QString>& raw)
{
    if (!raw)
        return SessionTimingMode::timer;
    return fromRawValue<SessionTimingMode>(*raw).value_or(SessionTimingMode::timer);
}

// Only "passiveStudy" counts as studying; anything else is a break.
inline ConfirmedStudyState confirmedState(QStringView raw)
{
    return raw == u"passiveStudy" ? ConfirmedStudyState::passiveStudy : ConfirmedStudyState::confirmedBreak;
}

inline ConfirmedStudyStateSource confirmedStateSource(QStringView raw)
{
    return fromRawValue<ConfirmedStudyStateSource>(raw).value_or(ConfirmedStudyStateSource::replayEdit);
}

} // namespace storedValue
