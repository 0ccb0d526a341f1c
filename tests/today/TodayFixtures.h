/*
 * Puts study sessions into a store for tests, so that a test names just the values it cares about.
 * insertFinished() derives the session's timer, end date and score from the durations in
 * FinishedSession, inserts the session, and then lays its segments end to end from the start.
 * Totals and segments therefore agree, unless a test asks for an overrun.
 */
#pragma once

#include "app/model/ActivitySegment.h"
#include "app/model/ModelContext.h"
#include "app/model/StudySession.h"
#include "common/RawText.h"

#include <QUuid>
#include <memory>

namespace todaytest {

// A finished version-3 session stored in `context`: focused time, then
// distracting, then unclassified time, each one segment of an application.
// The timer covers the segments, plus `overrun` seconds of recorded activity
// past it when given.
struct FinishedSession
{
    QString subject = QStringLiteral("Organic chemistry");
    QString goal = QStringLiteral("Chapter 4");
    // The one field without a value here that makes sense for a test, so callers set it.
    Date start;
    double focused = 600;
    double distracted = 0;
    double unclassified = 0;
    double overrun = 0;
    // May also be an active status. The session is then stored as running, yet still with an end
    // date and segments.
    StudySessionStatus status = StudySessionStatus::completed;
    QString unclassifiedBundle = QStringLiteral("com.example.Notes");
};

inline std::shared_ptr<StudySession> insertFinished(ModelContext& context, const FinishedSession& s)
{
    StudySession::Fields f;
    f.id = QUuid::createUuid();
    f.subject = s.subject;
    f.goal = s.goal;
    f.notesStorage = QString::fromLatin1("");
    const double recorded = s.focused + s.distracted + s.unclassified;
    // With 600 seconds recorded and an overrun of 2, the timer is 598 while the segments still
    // cover 600.
    f.timerDuration = recorded - s.overrun;
    f.plannedDuration = f.timerDuration;
    f.timingModeStorage = toRawValue(SessionTimingMode::timer);
    f.startDate = s.start;
    f.endDate = s.start.addingSeconds(recorded);
    f.statusRawValue = toRawValue(s.status);
    f.focusedDuration = s.focused;
    f.distractedDuration = s.distracted;
    f.unclassifiedDurationStorage = s.unclassified;
    f.ignoredDurationStorage = 0.0;
    // Below one scored second the score stays unset, which also avoids dividing by zero. 1500
    // focused and 300 distracted seconds give 83.3.
    if (s.focused + s.distracted >= 1.0)
        f.focusScore = 100.0 * s.focused / (s.focused + s.distracted);
    f.calculationVersionStorage = 3;
    f.studyModeStorage = QStringLiteral("computerBased");
    f.schemaVersionStorage = 2;
    auto session = context.insert(std::make_shared<StudySession>(f));
    double offset = 0;
    auto add = [&](double seconds, const char* classification, const QString& name, const QString& bundle) {
        // A part without time leaves no segment and does not move the offset.
        if (seconds <= 0)
            return;
        ActivitySegment::Fields g;
        g.id = QUuid::createUuid();
        g.startDate = s.start.addingSeconds(offset);
        g.endDate = s.start.addingSeconds(offset + seconds);
        g.duration = seconds;
        g.applicationName = name;
        g.bundleIdentifier = bundle;
        g.classificationRawValue = QString::fromLatin1(classification);
        g.activitySourceRawValue = QStringLiteral("application");
        auto segment = std::make_shared<ActivitySegment>(g);
        // Ties the segment to its session. The segment gets no insert call of its own.
        segment->setSession(session);
        offset += seconds;
    };
    // The order of these three calls is the order of the segments in time.
    add(s.focused, "focused", QStringLiteral("Xcode"), QStringLiteral("com.apple.dt.Xcode"));
    add(s.distracted, "distracting", QStringLiteral("Games"), QStringLiteral("com.example.Games"));
    add(s.unclassified, "unclassified", QStringLiteral("Notes"), s.unclassifiedBundle);
    return session;
}

} // namespace todaytest
