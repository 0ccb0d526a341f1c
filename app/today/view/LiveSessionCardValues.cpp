/*
 * Works out what a live card shows from a session, as plain values that keep nothing between
 * calls. make() fills a new struct from the session's texts, timer, plan and status, and takes its
 * status word from statusWord(). Badge and source rest on facts about the current activity, not on
 * the session, so callers pass these to badge() and source() themselves.
 */
#include "app/today/view/LiveSessionCardValues.h"

#include "app/format/VTFormat.h"
#include "app/model/StudySession.h"

#include <algorithm>
#include <cmath>

LiveSessionCardValues LiveSessionCardValues::make(const StudySession& session)
{
    LiveSessionCardValues v;
    v.title = session.subject().isEmpty() ? QStringLiteral("Untitled session") : session.subject();
    if (!session.goal().isEmpty())
        v.goal = session.goal();
    const double timer = session.timerDuration();
    const auto planned = session.effectivePlannedDuration();
    if (planned) {
        // Dividing by a zero plan has no useful result and clamp lets NaN through, so progress
        // then stays at 0.0. With a plan of 1500, a timer of 600 gives progress 0.4 and remaining
        // 900; a timer of 1600 gives 1.0 and 0.
        if (*planned > 0.0 && !std::isnan(timer))
            v.progress = std::clamp(timer / *planned, 0.0, 1.0);
        const double left = *planned - timer;
        v.remaining = std::isnan(left) || left < 0.0 ? 0.0 : left;
    }
    v.mode = session.timingMode() == SessionTimingMode::timer ? VTSessionTimer::Mode::countdown
                                                              : VTSessionTimer::Mode::elapsed;
    // A session in elapsed mode can still have a plan, so the fraction found above is dropped
    // here; remaining keeps its value.
    if (v.mode == VTSessionTimer::Mode::elapsed)
        v.progress = 0.0;
    // A countdown without a plan formats the default remaining of 0.0.
    v.time = VTFormat::clockDuration(v.mode == VTSessionTimer::Mode::countdown ? v.remaining : timer);
    v.status = statusWord(session.status());
    v.isPaused = session.status() == StudySessionStatus::paused;
    v.primaryTitle = v.isPaused ? QStringLiteral("Resume") : QStringLiteral("Pause");
    v.primarySymbol = v.isPaused ? QStringLiteral("play.fill") : QStringLiteral("pause.fill");
    return v;
}

LiveSessionCardValues::Badge LiveSessionCardValues::badge(
    ActivityClassification classification, bool isInactive)
{
    // Inactivity outranks the classification, so even a focused activity reads as unconfirmed.
    if (isInactive)
        return {QStringLiteral("Unconfirmed"), QuellmarchStatusTone::warning};
    switch (classification) {
    case ActivityClassification::focused:
        return {QStringLiteral("Focused"), QuellmarchStatusTone::focused};
    case ActivityClassification::distracting:
        return {QStringLiteral("Distracted"), QuellmarchStatusTone::distracted};
    case ActivityClassification::neutral:
        return {QStringLiteral("Neutral"), QuellmarchStatusTone::neutral};
    case ActivityClassification::unclassified:
        break;
    case ActivityClassification::ignored:
        return {QStringLiteral("Ignored"), QuellmarchStatusTone::neutral};
    }
    // Reached by unclassified and by a value outside the enumerators.
    return {QStringLiteral("Unclassified"), QuellmarchStatusTone::unclassified};
}

bridge::ActivitySourceType LiveSessionCardValues::source(bool hasPDF, bool hasHostname)
{
    if (hasPDF)
        return bridge::ActivitySourceType::localPDF;
    return hasHostname ? bridge::ActivitySourceType::website : bridge::ActivitySourceType::application;
}

QString LiveSessionCardValues::statusWord(StudySessionStatus status)
{
    switch (status) {
    case StudySessionStatus::running:
        return QStringLiteral("Recording");
    case StudySessionStatus::paused:
        return QStringLiteral("Paused");
    case StudySessionStatus::completed:
        return QStringLiteral("Completed");
    case StudySessionStatus::interrupted:
        break;
    }
    return QStringLiteral("Interrupted");
}
