// Finished sessions written straight into the store, stretch by stretch, for
// the screens that read them.
#pragma once

#include "app/model/ActivitySegment.h"
#include "app/model/ModelContext.h"
#include "app/model/StudySession.h"

#include <memory>
#include <optional>
#include <vector>

namespace sessiontest {

// One stretch of a stored session, from the session's start.
struct Stretch
{
    // Seconds counted from the session's start; from and to become the segment's dates, and to
    // minus from its duration. Nothing checks their order or whether stretches overlap.
    double from = 0;
    double to = 0;
    QString classification = QStringLiteral("focused");
    QString application = QStringLiteral("Pages");
    std::optional<QString> source;
    std::optional<QString> hostname;
    bool pdf = false;
    std::optional<QString> pdfLabel;
    bool inactive = false;
};

// The defaults describe a finished ten-minute session with one focused stretch over its whole
// length. A test changes just the fields it is about, and has to keep timer and stretches in step
// itself.
struct SessionShape
{
    QString subject = QStringLiteral("Organic chemistry");
    QString goal;
    double timer = 600;
    bool ended = true;
    std::optional<double> unclassified = 0.0;
    std::optional<double> ignored = 0.0;
    std::optional<int> version = 3;
    std::vector<Stretch> stretches {{0, 600}};
};

// Inserts the session first, then builds one segment per stretch and ties it to the session
// through setSession. It makes no save() call of its own.
inline std::shared_ptr<StudySession> insertSession(
    ModelContext& context, Date start, const SessionShape& shape)
{
    StudySession::Fields f;
    f.id = QUuid::createUuid();
    f.subject = shape.subject;
    f.goal = shape.goal;
    f.timingModeStorage = toRawValue(SessionTimingMode::openEnded);
    f.startDate = start;
    if (shape.ended)
        f.endDate = start.addingSeconds(shape.timer);
    // Stays "completed" even when shape.ended is false; that flag leaves out the end date and
    // nothing else.
    f.statusRawValue = QStringLiteral("completed");
    f.timerDuration = shape.timer;
    f.unclassifiedDurationStorage = shape.unclassified;
    f.ignoredDurationStorage = shape.ignored;
    f.calculationVersionStorage = shape.version;
    f.studyModeStorage = QStringLiteral("computerBased");
    f.schemaVersionStorage = 2;
    auto session = context.insert(std::make_shared<StudySession>(f));
    for (const Stretch& s : shape.stretches) {
        ActivitySegment::Fields g;
        g.id = QUuid::createUuid();
        g.startDate = start.addingSeconds(s.from);
        g.endDate = start.addingSeconds(s.to);
        g.duration = s.to - s.from;
        g.applicationName = s.application;
        // Built from the application name, so stretches with the same application also share an
        // identifier.
        g.bundleIdentifier = QStringLiteral("com.example.") + s.application;
        g.classificationRawValue = s.classification;
        g.activitySourceRawValue = s.source;
        g.hostname = s.hostname;
        if (s.pdf)
            g.pdfIdentifier = QUuid::createUuid();
        g.pdfDisplayLabelStorage = s.pdfLabel;
        g.isInactive = s.inactive;
        auto segment = std::make_shared<ActivitySegment>(g);
        segment->setSession(session);
    }
    return session;
}

} // namespace sessiontest
