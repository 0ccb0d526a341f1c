/*
 * Writes the reference store through the model's own context, deriving each session from its
 * index: start time, identifier, activity shape and fields. addSession() turns one generated
 * activity into a session with its segments and labels, and writeReferenceStore() loops over the
 * indexes, saves in batches and has the totals computed at the end. No value set here comes from
 * the clock or from random state carried between sessions, so a rebuild repeats the same data.
 */
#include "bench/support/ReferenceStoreGenerator.h"

#include "app/accounting/FocusCalculator.h"
#include "app/model/ActivitySegment.h"
#include "app/model/ConfirmedNoInputInterval.h"
#include "app/model/ModelContext.h"
#include "app/model/StudySession.h"
#include "bench/support/BenchSupport.h"

#include <QDateTime>

namespace referenceStore {

namespace {

// Kinds of identifiers derived from the seed (the generator's own are 1 and 2).
inline constexpr std::uint64_t sessionKind = 3;

const QString subjects[] = {QStringLiteral("Biology"), QStringLiteral("Chemistry"), QStringLiteral("History"),
    QStringLiteral("Maths"), QStringLiteral("Physics")};

} // namespace

QTimeZone timeZone()
{
    return QTimeZone(QByteArrayLiteral("Europe/Berlin"));
}

Date firstDay()
{
    return dayStart(0);
}

Date dayStart(int day)
{
    // Through the zone's calendar, so that every day starts at local midnight
    // across daylight-saving changes.
    return Date::fromQDateTime(QDateTime(QDate(2021, 1, 4).addDays(day), QTime(0, 0), timeZone()));
}

Date sessionStart(int index)
{
    // Session 2501 falls on day 833 with remainder 2, which is 17 April 2023 at 19:00.
    const int day = index / sessionsPerDay;
    return Date::fromQDateTime(
        QDateTime(QDate(2021, 1, 4).addDays(day), QTime(startHours[index % sessionsPerDay], 0), timeZone()));
}

QUuid sessionId(int index)
{
    // The kind keeps session identifiers apart from the generator's own when seed and number
    // coincide.
    return qmbench::deterministicUuid(seed, sessionKind, static_cast<std::uint64_t>(index));
}

int segmentCountOf(int index)
{
    // The counts add up to the promised million: 800 x 199 + 4,199 x 200 + 1,000 = 1,000,000.
    // Changing one of them means adjusting segmentCount as well, which is not computed from them.
    if (index == longSessionIndex)
        return longSessionSegments;
    return index < shortSessionCount ? segmentsPerSession - 1 : segmentsPerSession;
}

qmbench::ActivityShape shapeOf(int index)
{
    qmbench::ActivityShape shape;
    shape.segments = segmentCountOf(index);
    shape.labels = labelsPerSession;
    shape.averageLength = index == longSessionIndex ? longSessionAverageDraw : averageDraw;
    // A seed of its own lets a session be generated without running through those before it;
    // session 10 uses 52.
    shape.seed = seed + static_cast<std::uint64_t>(index);
    return shape;
}

Date now()
{
    return Date::fromQDateTime(QDateTime(QDate(2023, 4, 23), QTime(21, 0), timeZone()));
}

} // namespace referenceStore

namespace qmbench {

namespace {

void addSession(ModelContext& context, int index)
{
    using namespace referenceStore;
    const GeneratedActivity activity = generateActivity(shapeOf(index));
    const Date start = sessionStart(index);
    auto session = std::make_shared<StudySession>();
    session->setId(sessionId(index));
    session->setSubject(subjects[index % std::size(subjects)]);
    session->setGoal(QStringLiteral("Read chapter %1").arg(index % 30 + 1));
    session->setNotesStorage(QString::fromLatin1(""));
    session->setPlannedDuration(index == longSessionIndex ? longSessionPlannedDuration : plannedDuration);
    session->setTimingModeStorage(QStringLiteral("timer"));
    session->setStartDate(start);
    // The timer duration below uses the same span, so it equals end minus start and leaves no room
    // for a pause.
    session->setEndDate(start.addingSeconds(activity.span));
    // Indexes 7, 57, 107 and so on up to 4957 are interrupted, 100 sessions in all.
    session->setStatus(index % 50 == 7 ? StudySessionStatus::interrupted : StudySessionStatus::completed);
    session->setTimerDuration(activity.span);
    session->setCalculationVersionStorage(3);
    session->setStudyModeStorage(QStringLiteral("computerBased"));
    session->setSchemaVersionStorage(2);
    // Segments and labels are not inserted themselves: setSession() ties them to this inserted
    // session, so the insert has to come first and its returned pointer is the one to use.
    session = context.insert(session);
    for (const GeneratedSegment& g : activity.segments) {
        auto segment = std::make_shared<ActivitySegment>();
        segment->setId(g.id);
        segment->setStartDate(start.addingSeconds(g.start));
        segment->setEndDate(start.addingSeconds(g.end));
        segment->setDuration(g.duration);
        segment->setApplicationName(g.applicationName);
        segment->setBundleIdentifier(g.bundleIdentifier);
        segment->setClassification(g.classification);
        segment->setIsInactive(g.isInactive);
        segment->setActivitySource(g.source);
        // Stretches without a website leave both browser fields unset.
        if (g.hostname) {
            segment->setBrowserBundleIdentifier(g.bundleIdentifier);
            segment->setHostname(g.hostname);
        }
        segment->setSession(session);
    }
    for (const GeneratedLabel& g : activity.labels) {
        auto label = std::make_shared<ConfirmedNoInputInterval>();
        label->setId(g.id);
        label->setStartDate(start.addingSeconds(g.start));
        label->setEndDate(start.addingSeconds(g.end));
        label->setStateRawValue(g.state == ConfirmedStudyState::passiveStudy
                ? QStringLiteral("passiveStudy")
                : QStringLiteral("confirmedBreak"));
        label->setSourceRawValue(QStringLiteral("returnPrompt"));
        label->setCreatedAt(start.addingSeconds(g.end));
        label->setSession(session);
    }
}

} // namespace

void writeReferenceStore(const QString& path)
{
    QString error;
    auto context = ModelContext::open(path, &error);
    if (!context)
        fail("reference store: cannot create the file", error);
    // Batches end at 249, 499 and so on, each holding about 50,000 segments.
    for (int index = 0; index < referenceStore::sessionCount; ++index) {
        addSession(*context, index);
        // Saving in batches keeps the staged records few.
        if (index % 250 == 249 && !context->save())
            fail("reference store: saving failed", context->lastErrorDescription());
    }
    // Covers a session count that is not a multiple of 250; at 5,000 the loop has already saved
    // its last batch at index 4999. The recalculated totals are further changes, hence another
    // save after them.
    if (!context->save())
        fail("reference store: saving failed", context->lastErrorDescription());
    // The totals as the app keeps them.
    if (!FocusCalculator::recalculateAllTotals(*context) || !context->save())
        fail("reference store: the totals could not be stored", context->lastErrorDescription());
}

} // namespace qmbench
