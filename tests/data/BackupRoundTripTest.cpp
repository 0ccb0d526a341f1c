// Random stores go through a backup and a replacement into an empty store:
// every field comes back but for the restore's own conversions, and a
// backup of the restored store equals the first but for its creation time.

#include "app/accounting/AnalyticsEligibility.h"
#include "app/accounting/FocusCalculator.h"
#include "app/data/QuellmarchBackupService.h"
#include "app/data/RestoredMoments.h"
#include "app/receipts/ReceiptBuilder.h"
#include "app/receipts/ReceiptCanvasTexts.h"
#include "app/receipts/SessionReceiptInput.h"
#include "common/values/Uuid.h"
#include "tests/data/BackupStoreFixture.h"
#include "tests/engine/EngineHarness.h"

#include <gtest/gtest.h>
#include <map>
#include <random>

using namespace backuptest;
namespace svc = QuellmarchBackupService;

namespace {

template<typename T> const T& pick(std::mt19937& rng, std::initializer_list<T> values)
{
    std::uniform_int_distribution<std::size_t> d(0, values.size() - 1);
    return *(values.begin() + d(rng));
}

std::optional<QString> maybe(std::mt19937& rng, const char* text)
{
    return rng() % 2 ? std::optional<QString>(QString::fromUtf8(text)) : std::nullopt;
}

double fraction(std::mt19937& rng)
{
    return double(rng() % 1000) / 1000.0;
}

// A store as the engine could have left it: fractional moments, children on
// their session's bounds, superseded labels, optional values absent and present.
void storeRandomHistory(ModelContext& c, std::mt19937& rng)
{
    const int sessions = 1 + int(rng() % 5);
    for (int i = 0; i < sessions; ++i) {
        const double start = i * 20000.0 + fraction(rng);
        const int pieces = int(rng() % 5);
        const double length = 600.0 + pieces * 300.0;
        StudySession::Fields f;
        f.id = QUuid::createUuid();
        f.subject = pick<QString>(rng,
            {QStringLiteral("Biology"),
                QString::fromUtf8("Gr\xc3\xbc"
                                  "n \"x\"\n")});
        f.goal = QStringLiteral("Goal");
        f.notesStorage = maybe(rng, "notes\tand more");
        const bool openEnded = rng() % 3 == 0;
        f.timingModeStorage
            = openEnded ? std::optional<QString>(QStringLiteral("open_ended")) : maybe(rng, "timer");
        f.plannedDuration = openEnded ? 0 : 1800;
        f.startDate = at(start);
        f.statusRawValue = pick<QString>(rng,
            {QStringLiteral("completed"), QStringLiteral("interrupted"), QStringLiteral("paused"),
                QStringLiteral("running")});
        f.timerDuration = length;
        if (rng() % 4 != 0)
            f.endDate = at(start + length);
        if (rng() % 2)
            f.calculationVersionStorage = int(1 + rng() % 3);
        if (rng() % 2)
            f.studyModeStorage = QStringLiteral("offlineBookStudy");
        if (rng() % 2)
            f.schemaVersionStorage = 2;
        f.focusScore = 50; // not backed up: recomputed
        auto s = c.insert(std::make_shared<StudySession>(f));
        // Segments tile the session from its start to its end.
        double from = start;
        for (int k = 0; k <= pieces; ++k) {
            const double to = k == pieces ? start + length : from + 200 + fraction(rng) * 50;
            ActivitySegment::Fields g;
            g.id = QUuid::createUuid();
            g.startDate = at(from);
            g.endDate = at(to);
            g.duration = to - from;
            g.applicationName = QStringLiteral("App");
            g.bundleIdentifier = QStringLiteral("org.example.app");
            g.classificationRawValue = pick<QString>(rng,
                {QStringLiteral("focused"), QStringLiteral("distracting"), QStringLiteral("neutral"),
                    QStringLiteral("unclassified"), QStringLiteral("ignored")});
            g.isInactive = rng() % 5 == 0;
            g.activitySourceRawValue = pick<std::optional<QString>>(
                rng, {QStringLiteral("application"), QStringLiteral("website"), std::nullopt});
            g.hostname = maybe(rng, "example.org");
            g.browserBundleIdentifier = maybe(rng, "com.google.Chrome");
            if (rng() % 2)
                g.tabSessionIdentifier = QUuid::createUuid();
            if (rng() % 2)
                g.pdfIdentifier = QUuid::createUuid();
            g.pdfDisplayLabelStorage = maybe(rng, "Lecture.pdf");
            g.pdfLabelSourceRawValue = maybe(rng, "filename");
            g.browserFallbackReasonRawValue = maybe(rng, "inactivity");
            std::make_shared<ActivitySegment>(g)->setSession(s);
            from = to;
        }
        // An active label on the session's start, one superseded under it.
        if (rng() % 2) {
            ConfirmedNoInputInterval::Fields l;
            l.id = QUuid::createUuid();
            l.startDate = at(start);
            l.endDate = at(start + 100 + fraction(rng));
            l.stateRawValue = QStringLiteral("confirmedBreak");
            l.sourceRawValue = QStringLiteral("sessionControl");
            l.createdAt = at(start + 101.5);
            std::make_shared<ConfirmedNoInputInterval>(l)->setSession(s);
            l.id = QUuid::createUuid();
            l.stateRawValue = QStringLiteral("passiveStudy");
            l.supersededAt = at(start + 102.25);
            std::make_shared<ConfirmedNoInputInterval>(l)->setSession(s);
        }
        if (rng() % 2) {
            LocalPDFIdentity::Fields p;
            p.id = QUuid::createUuid();
            p.browserBundleIdentifier = QStringLiteral("com.google.Chrome");
            p.displayLabelStorage = maybe(rng, "Script.pdf");
            p.labelSourceRawValue = maybe(rng, "manual");
            p.classificationRawValue = QStringLiteral("focused");
            p.createdAt = at(start + fraction(rng));
            std::make_shared<LocalPDFIdentity>(p)->setSession(s);
        }
    }
    ASSERT_TRUE(c.save());
}

// What a replacement makes of a backup session.
BackupSession converted(BackupSession s)
{
    if (s.status == u"running" || s.status == u"paused") {
        if (!s.endDate) {
            Date end = s.startDate.addingSeconds(s.timerDuration);
            for (const auto& g : s.segments)
                end = std::max(end, g.endDate);
            for (const auto& c : *s.confirmedNoInputIntervals)
                end = std::max(end, c.endDate);
            s.endDate = end;
        }
        s.status = QStringLiteral("interrupted");
    }
    if (s.timingMode != QStringLiteral("open_ended"))
        s.timingMode = QStringLiteral("timer");
    for (auto& g : s.segments) {
        if (!g.activitySource)
            g.activitySource = QStringLiteral("application");
    }
    return s;
}

} // namespace

TEST(BackupRoundTrip, RandomStoresComeBackThroughBackupAndReplacement)
{
    for (unsigned seed = 1; seed <= 12; ++seed) {
        std::mt19937 rng(seed);
        enginetest::EngineHarness source;
        // Built first, so that its start-up recovery leaves the rows of
        // sessions stored as running or paused as they are.
        source.build();
        storeRandomHistory(*source.context, rng);
        auto first = svc::makeDocument(*source.manager, at(100000));
        ASSERT_TRUE(first.ok()) << seed;
        auto bytes = svc::encodeVerified(*first);
        ASSERT_TRUE(bytes.ok()) << seed << " " << bytes.error().description().toStdString();
        auto read = svc::decodeAndValidate(*bytes, BackupValidationLimits::defaultLimits());
        ASSERT_TRUE(read.ok()) << seed;

        enginetest::EngineHarness target;
        target.build();
        qmtest::TemporaryFolder safety;
        auto restored = svc::restoreReplacing(read->document, *target.manager, at(100001), saveModelContext,
            [&](const QuellmarchBackupDocument& d) {
                return svc::writePreRestoreBackup(d, safety.path(), at(0));
            });
        ASSERT_TRUE(restored.ok()) << seed << " " << restored.error().description().toStdString();

        auto second = svc::makeDocument(*target.manager, at(200000));
        ASSERT_TRUE(second.ok());
        QuellmarchBackupDocument expected = read->document;
        for (auto& s : expected.sessions)
            s = converted(s);
        auto again = svc::decode(*svc::encode(*second));
        ASSERT_TRUE(again.ok());
        EXPECT_EQ(again->createdAt, at(200000));
        again->createdAt = expected.createdAt;
        EXPECT_EQ(*again, expected) << "seed " << seed;

        // The restored sessions carry totals computed from their activity.
        auto reopened = target.reopen();
        const auto sessions = reopened->fetchSessions();
        ASSERT_TRUE(sessions);
        for (const auto& s : *sessions) {
            EXPECT_FALSE(s->originatingTemplateIDStorage());
            double total = s->focusedDuration() + s->distractedDuration() + s->neutralDuration()
                + s->inactiveDuration() + s->unclassifiedDurationStorage().value_or(0)
                + s->ignoredDurationStorage().value_or(0) + s->confirmedBreakDurationStorage().value_or(0)
                + s->passiveStudyDurationStorage().value_or(0);
            EXPECT_GT(total, 0.0) << "seed " << seed;
        }
        // A backup of the restored store is a fixed point.
        enginetest::EngineHarness third;
        third.build();
        auto twice = svc::restoreReplacing(
            *again, *third.manager, at(100001), saveModelContext, [&](const QuellmarchBackupDocument& d) {
                return svc::writePreRestoreBackup(d, safety.path(), at(0));
            });
        ASSERT_TRUE(twice.ok());
        auto thirdDocument = svc::makeDocument(*third.manager, at(200000));
        ASSERT_TRUE(thirdDocument.ok());
        EXPECT_EQ(svc::encode(*thirdDocument)->toStdString(), svc::encode(*second)->toStdString()) << seed;
    }
}

namespace {

// A history as the tracker writes it: each run of a session (from its start
// or a resume to a pause or its end) is one chain of stretches that starts at
// a wall-clock reading and goes on by monotonic durations, every stretch
// ending where the next begins, at fractions of a second; the timer is the
// total of the runs. Some stretches are time without input, a few of them
// labelled over exactly their bounds (as the review labels a no-input
// period), one is the computer asleep.
void storeTrackedHistory(ModelContext& c, std::mt19937& rng, int sessions)
{
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int i = 0; i < sessions; ++i) {
        const Date start = at(i * 7200.0 + unit(rng));
        StudySession::Fields f;
        f.id = QUuid::createUuid();
        f.subject = QStringLiteral("Biology");
        f.goal = QStringLiteral("Cells");
        f.notesStorage = QString();
        const bool openEnded = i % 3 == 1;
        f.timingModeStorage = openEnded ? QStringLiteral("open_ended") : QStringLiteral("timer");
        f.plannedDuration = openEnded ? 0 : 3 * 3600.0;
        f.startDate = start;
        f.statusRawValue = i % 7 == 6 ? QStringLiteral("interrupted") : QStringLiteral("completed");
        f.calculationVersionStorage = i % 5 == 3 ? 2 : i % 5 == 4 ? std::optional<int>() : 3;
        f.studyModeStorage = QStringLiteral("mixedStudy");
        f.schemaVersionStorage = 2;
        f.unclassifiedDurationStorage = 0.0;
        f.ignoredDurationStorage = 0.0;
        auto s = c.insert(std::make_shared<StudySession>(f));

        double timer = 0.0;
        Date anchor = start;
        Date last = start;
        const int runs = 1 + i % 3;
        for (int run = 0; run < runs; ++run) {
            if (run > 0)
                anchor = last.addingSeconds(5 + 200 * unit(rng)); // a pause
            Date moment = anchor;
            const int stretches = 20 + int(rng() % 15);
            for (int k = 0; k < stretches; ++k) {
                const bool inactive = k % 6 == 5;
                const bool asleep = inactive && run == 0 && k == 11;
                const double d = inactive ? 60 + 240 * unit(rng) : 1.2 + 40 * unit(rng);
                ActivitySegment::Fields g;
                g.id = QUuid::createUuid();
                g.startDate = moment;
                g.endDate = moment.addingSeconds(d);
                g.duration = d;
                g.applicationName = asleep ? QStringLiteral("Sleep") : QStringLiteral("Notes");
                g.bundleIdentifier = asleep ? QString() : QStringLiteral("org.example.notes");
                g.classificationRawValue = pick<QString>(rng,
                    {QStringLiteral("focused"), QStringLiteral("focused"), QStringLiteral("distracting"),
                        QStringLiteral("neutral"), QStringLiteral("unclassified")});
                g.isInactive = inactive;
                g.activitySourceRawValue = asleep ? QStringLiteral("system") : QStringLiteral("application");
                std::make_shared<ActivitySegment>(g)->setSession(s);
                if (inactive && !asleep && k % 12 == 5) {
                    ConfirmedNoInputInterval::Fields l;
                    l.id = QUuid::createUuid();
                    l.startDate = g.startDate;
                    l.endDate = g.endDate;
                    l.stateRawValue
                        = k % 24 == 5 ? QStringLiteral("passiveStudy") : QStringLiteral("confirmedBreak");
                    l.sourceRawValue = QStringLiteral("replayEdit");
                    l.createdAt = g.endDate.addingSeconds(30.25);
                    std::make_shared<ConfirmedNoInputInterval>(l)->setSession(s);
                }
                timer += d;
                moment = g.endDate;
            }
            last = moment;
        }
        s->setTimerDuration(timer);
        s->setEndDate(last);
        FocusCalculator::recalculateTotals(*s);
    }
    ASSERT_TRUE(c.save());
}

// What History, Insights and receipts see of each session of a store.
struct Counted
{
    bool included = false;
    std::optional<ReceiptMetrics> receipt;
    QString receiptNumber;
    ReceiptMetrics stored;
};

std::map<QUuid, Counted> countedSessions(ModelContext& context, Date now)
{
    std::map<QUuid, Counted> out;
    const auto sessions = context.fetchSessions();
    for (const auto& s : sessions.value()) {
        Counted counted;
        counted.included = analytics::isIncludedInAnalytics(*s, now);
        if (auto receipt = ReceiptBuilder::sessionReceipt(SessionReceiptInput::fromSession(*s), {})) {
            counted.receipt = receipt->metrics;
            counted.receiptNumber = ReceiptCanvasView::receiptNumber(*receipt);
        }
        counted.stored = ReceiptMetrics::fromStoredTotals(*s);
        out.emplace(s->id(), counted);
    }
    return out;
}

void expectWithin(
    const ReceiptMetrics& restored, const ReceiptMetrics& original, double tolerance, const std::string& what)
{
    for (const auto c : allReceiptEffectiveClassifications)
        EXPECT_NEAR(restored.classDuration(c), original.classDuration(c), tolerance) << what << " " << int(c);
    EXPECT_NEAR(restored.recordedDuration, original.recordedDuration, tolerance) << what;
    EXPECT_NEAR(restored.uncoveredDuration, original.uncoveredDuration, tolerance) << what;
    EXPECT_EQ(restored.focusScore.has_value(), original.focusScore.has_value()) << what;
    if (restored.focusScore && original.focusScore) {
        EXPECT_NEAR(*restored.focusScore, *original.focusScore, 0.01) << what;
    }
}

// The store's history as a backup proves it before handing it out, read
// back as a restore reads it.
void backUp(enginetest::EngineHarness& source, Date now, QuellmarchBackupDocument& out)
{
    auto document = svc::makeDocument(*source.manager, now);
    ASSERT_TRUE(document.ok());
    auto bytes = svc::encodeVerified(*document);
    ASSERT_TRUE(bytes.ok()) << bytes.error().description().toStdString();
    auto read = svc::decodeAndValidate(*bytes, BackupValidationLimits::defaultLimits());
    ASSERT_TRUE(read.ok()) << read.error().description().toStdString();
    out = std::move(read->document);
}

// What an empty store counts once the backup is restored into it by
// replacement or by merge.
void countAfterRestoring(
    const QuellmarchBackupDocument& document, bool merge, Date now, std::map<QUuid, Counted>& out)
{
    enginetest::EngineHarness target;
    target.build();
    qmtest::TemporaryFolder safety;
    auto restored = merge ? svc::restoreMerging(document, *target.manager)
                          : svc::restoreReplacing(document, *target.manager, now, saveModelContext,
                              [&](const QuellmarchBackupDocument& d) {
                                  return svc::writePreRestoreBackup(d, safety.path(), now);
                              });
    ASSERT_TRUE(restored.ok()) << restored.error().description().toStdString();
    out = countedSessions(*target.reopen(), now);
}

} // namespace

// Backed up and restored by replacement and by merge into an empty store, a
// history the tracker wrote counts as it did: the same sessions for the
// analytics, receipts with the same figures and numbers, stored totals within
// the timing tolerance, although the file keeps whole seconds only.
TEST(BackupRoundTrip, ATrackedHistoryCountsAsItDidAfterRestoringIt)
{
    std::mt19937 rng(71);
    enginetest::EngineHarness source;
    source.build();
    storeTrackedHistory(*source.context, rng, 12);
    const Date now = at(30 * 86400.0);
    const auto original = countedSessions(*source.reopen(), now);
    int included = 0;
    for (const auto& [id, counted] : original)
        included += counted.included ? 1 : 0;
    ASSERT_GE(included, 8); // the fixture holds sessions that count

    QuellmarchBackupDocument document;
    ASSERT_NO_FATAL_FAILURE(backUp(source, now, document));

    for (const bool merge : {false, true}) {
        std::map<QUuid, Counted> after;
        ASSERT_NO_FATAL_FAILURE(countAfterRestoring(document, merge, now, after));
        ASSERT_EQ(after.size(), original.size());
        for (const auto& [id, before] : original) {
            const std::string what = (merge ? "merge " : "replace ") + uuid::toText(id).toStdString();
            const Counted& back = after.at(id);
            EXPECT_EQ(back.included, before.included) << what;
            ASSERT_EQ(back.receipt.has_value(), before.receipt.has_value()) << what;
            if (before.receipt) {
                // To the second.
                expectWithin(*back.receipt, *before.receipt, 0.5, what + " receipt");
                EXPECT_NEAR(back.receipt->longestFocusBlock, before.receipt->longestFocusBlock, 0.5) << what;
                EXPECT_EQ(back.receipt->meaningfulInterruptions, before.receipt->meaningfulInterruptions)
                    << what;
                // A receipt shared before the move still matches.
                EXPECT_EQ(back.receiptNumber, before.receiptNumber) << what;
            }
            expectWithin(back.stored, before.stored, FocusCalculator::timingTolerance, what + " totals");
        }
    }
}

// A label of time without input that lies inside one second is kept in the
// file, and the study time it gave comes back with it: exactly where it was
// set on a whole stretch without input, else to the second (as every label
// not set on the bounds of such a stretch). 0.814 s of studying away, each
// case a session of its own.
TEST(BackupRoundTrip, ALabelInsideOneSecondKeepsItsStudyTimeThroughARestore)
{
    struct Stretch
    {
        double duration;
        bool inactive;
    };
    struct Case
    {
        const char* name;
        std::vector<Stretch> stretches;
        // The label: from this far into the session, 0.814 s long.
        double from;
        double tolerance;
    };
    const std::vector<Case> cases = {
        {"over a whole stretch without input", {{30.3, false}, {0.814, true}, {40.2, false}}, 30.3, 0.01},
        {"at the end of time without input", {{30.3, false}, {95.35, true}, {40.2, false}},
            30.3 + 95.35 - 0.814, 0.5},
        {"at the start of time without input", {{30.3, false}, {95.35, true}, {40.2, false}}, 30.3, 0.5},
        {"inside time without input", {{30.3, false}, {95.35, true}, {40.2, false}}, 70.0, 0.5},
    };
    enginetest::EngineHarness source;
    source.build();
    std::vector<QUuid> ids;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        // Placed so that the label runs from .1 to .914 of one second.
        const double shift = 0.1 - (c.from - std::floor(c.from));
        const Date start = at(double(i) * 7200.0 + 1.0 + shift);
        StudySession::Fields f;
        f.id = QUuid::createUuid();
        f.subject = QStringLiteral("Biology");
        f.goal = QStringLiteral("Cells");
        f.notesStorage = QString();
        f.timingModeStorage = QStringLiteral("timer");
        f.plannedDuration = 3600.0;
        f.startDate = start;
        f.statusRawValue = QStringLiteral("completed");
        f.calculationVersionStorage = 3;
        f.studyModeStorage = QStringLiteral("mixedStudy");
        f.schemaVersionStorage = 2;
        f.unclassifiedDurationStorage = 0.0;
        f.ignoredDurationStorage = 0.0;
        auto s = source.context->insert(std::make_shared<StudySession>(f));
        Date moment = start;
        for (const Stretch& stretch : c.stretches) {
            ActivitySegment::Fields g;
            g.id = QUuid::createUuid();
            g.startDate = moment;
            g.endDate = moment.addingSeconds(stretch.duration);
            g.duration = stretch.duration;
            g.applicationName = QStringLiteral("Notes");
            g.bundleIdentifier = QStringLiteral("org.example.notes");
            g.classificationRawValue = QStringLiteral("focused");
            g.isInactive = stretch.inactive;
            g.activitySourceRawValue = QStringLiteral("application");
            std::make_shared<ActivitySegment>(g)->setSession(s);
            moment = g.endDate;
        }
        ConfirmedNoInputInterval::Fields l;
        l.id = QUuid::createUuid();
        l.startDate = start.addingSeconds(c.from);
        l.endDate = l.startDate.addingSeconds(0.814);
        l.stateRawValue = QStringLiteral("passiveStudy");
        l.sourceRawValue = QStringLiteral("replayEdit");
        l.createdAt = moment;
        std::make_shared<ConfirmedNoInputInterval>(l)->setSession(s);
        s->setTimerDuration(moment.secondsSince(start));
        s->setEndDate(moment);
        FocusCalculator::recalculateTotals(*s);
        ids.push_back(f.id);
    }
    ASSERT_TRUE(source.context->save());
    const Date now = at(30 * 86400.0);
    const auto original = countedSessions(*source.reopen(), now);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Counted& before = original.at(ids[i]);
        ASSERT_TRUE(before.receipt) << cases[i].name;
        ASSERT_NEAR(before.receipt->passiveStudyDuration, 0.814, 0.001) << cases[i].name;
    }

    QuellmarchBackupDocument document;
    ASSERT_NO_FATAL_FAILURE(backUp(source, now, document));
    for (const bool merge : {false, true}) {
        std::map<QUuid, Counted> after;
        ASSERT_NO_FATAL_FAILURE(countAfterRestoring(document, merge, now, after));
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const std::string what = std::string(merge ? "merge " : "replace ") + cases[i].name;
            const Counted& before = original.at(ids[i]);
            const Counted& back = after.at(ids[i]);
            ASSERT_TRUE(back.receipt) << what;
            expectWithin(*back.receipt, *before.receipt, cases[i].tolerance, what + " receipt");
            expectWithin(back.stored, before.stored, cases[i].tolerance, what + " totals");
            EXPECT_EQ(back.receiptNumber, before.receiptNumber) << what;
        }
    }
}

// What a restore makes of a session's whole-second dates: stretches that
// touch in the file are joined again by their durations, each within the
// second the file gives; a stretch whose duration disagrees with its dates
// keeps them; a label set on a stretch without input and the session's end
// follow that stretch.
TEST(BackupRoundTrip, RestoredStretchesAreJoinedByTheirDurationsWithinTheFilesSeconds)
{
    const auto stretch = [](double from, double to, double duration, bool inactive = false) {
        ActivitySegmentFields s;
        s.id = QUuid::createUuid();
        s.startDate = at(from);
        s.endDate = at(to);
        s.duration = duration;
        s.isInactive = inactive;
        return s;
    };
    StudySessionFields session;
    session.startDate = at(0);
    session.endDate = at(400);
    SessionChildFields children;
    // Tracked from 100.7: 100.7 to 110.3 to 119.9 (file: 100, 110, 119),
    // then time without input to 400.6 (file: 400), labelled over it.
    children.segments = {stretch(100, 110, 9.6), stretch(110, 119, 9.6), stretch(119, 400, 280.7, true),
        // Recorded shorter than its dates say: left as it is.
        stretch(20, 80, 4)};
    ConfirmedNoInputIntervalFields label;
    label.startDate = at(119);
    label.endDate = at(400);
    children.confirmedNoInputIntervals = {label};
    restoredMoments::recoverFractions(session, children);

    const auto& s = children.segments;
    for (std::size_t i = 0; i + 1 < 3; ++i)
        EXPECT_EQ(s[i].endDate, s[i + 1].startDate) << i;
    const double files[][2] = {{100, 110}, {110, 119}, {119, 400}, {20, 80}};
    const double durations[] = {9.6, 9.6, 280.7, 4};
    for (std::size_t i = 0; i < s.size(); ++i) {
        EXPECT_DOUBLE_EQ(s[i].duration, durations[i]) << i;
        EXPECT_GE(s[i].startDate, at(files[i][0])) << i;
        EXPECT_LT(s[i].startDate, at(files[i][0] + 1)) << i;
        EXPECT_GE(s[i].endDate, at(files[i][1])) << i;
        EXPECT_LT(s[i].endDate, at(files[i][1] + 1)) << i;
    }
    EXPECT_NEAR(s[0].startDate.secondsSince(at(100)), 0.7, 0.31);
    EXPECT_EQ(s[3].startDate, at(20));
    EXPECT_EQ(s[3].endDate, at(80));
    EXPECT_EQ(children.confirmedNoInputIntervals[0].startDate, s[2].startDate);
    EXPECT_EQ(children.confirmedNoInputIntervals[0].endDate, s[2].endDate);
    EXPECT_EQ(session.endDate, s[2].endDate);

    // Dates that already agree with the durations stay as they are.
    SessionChildFields whole;
    whole.segments = {stretch(100, 110, 10), stretch(110, 130, 20)};
    StudySessionFields wholeSession = session;
    wholeSession.endDate = at(130);
    const SessionChildFields before = whole;
    restoredMoments::recoverFractions(wholeSession, whole);
    EXPECT_EQ(whole.segments[0].startDate, before.segments[0].startDate);
    EXPECT_EQ(whole.segments[1].startDate, before.segments[1].startDate);
    EXPECT_EQ(whole.segments[1].endDate, before.segments[1].endDate);
    EXPECT_EQ(wholeSession.endDate, at(130));

    // The session starts with its first stretch where that lies in the
    // session's first second, but never after a label of its own.
    for (const bool labelled : {false, true}) {
        StudySessionFields tracked;
        tracked.startDate = at(100);
        tracked.endDate = at(119);
        SessionChildFields chain;
        chain.segments = {stretch(100, 110, 9.6), stretch(110, 119, 9.6)};
        if (labelled) {
            ConfirmedNoInputIntervalFields early;
            early.startDate = at(100);
            early.endDate = at(105);
            chain.confirmedNoInputIntervals = {early};
        }
        restoredMoments::recoverFractions(tracked, chain);
        EXPECT_GT(chain.segments[0].startDate, at(100.5));
        EXPECT_EQ(tracked.startDate, labelled ? at(100) : chain.segments[0].startDate) << labelled;
    }
}
