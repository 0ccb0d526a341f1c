// The stored source reads segment values instead of segment records; what it
// hands the analytics must be what the records give, staged changes included.
#include "app/insights/AnalyticsCalculator.h"
#include "app/insights/AnalyticsCalendar.h"
#include "app/insights/AnalyticsSessionSource.h"
#include "app/model/ActivitySegment.h"
#include "app/model/ConfirmedNoInputInterval.h"
#include "app/model/ModelContext.h"
#include "app/model/StudySession.h"
#include "tests/support/TestSupport.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The fields of both input types, named where they differ.
std::string differenceOf(const AnalyticsActivityInput& a, const AnalyticsActivityInput& b)
{
    if (a.startDate != b.startDate || a.endDate != b.endDate || a.duration != b.duration)
        return "time";
    if (a.classification != b.classification || a.isInactive != b.isInactive || a.source != b.source)
        return "kind";
    if (a.applicationName != b.applicationName || a.hostname != b.hostname)
        return "names";
    if (a.privateIdentity != b.privateIdentity)
        return "privateIdentity";
    return {};
}

// Returns the first group of fields that differs, or an empty string when all agree, so an
// EXPECT_EQ against "" prints the group in its failure message.
std::string differenceOf(const AnalyticsSessionInput& a, const AnalyticsSessionInput& b)
{
    if (a.id != b.id || a.subject != b.subject || a.startDate != b.startDate || a.endDate != b.endDate
        || a.status != b.status || a.timerDuration != b.timerDuration)
        return "session fields";
    if (a.passiveStudyDuration != b.passiveStudyDuration
        || a.confirmedBreakDuration != b.confirmedBreakDuration
        || a.confirmedIntervals != b.confirmedIntervals)
        return "labels";
    if (a.calculationVersion != b.calculationVersion
        || a.hasValidTimingConfiguration != b.hasValidTimingConfiguration)
        return "calculation";
    // Must come before the loop, which runs to a's size and indexes b with the same i.
    if (a.activities.size() != b.activities.size())
        return "activity count";
    for (std::size_t i = 0; i < a.activities.size(); ++i) {
        // Activities are compared by position, so both ways must also give them in the same order,
        // segments with equal starts included. The result names the place, such as "activity 1:
        // names".
        if (auto d = differenceOf(a.activities[i], b.activities[i]); !d.empty())
            return "activity " + std::to_string(i) + ": " + d;
    }
    return {};
}

// Each test gets a store file of its own in a temporary folder. The helpers stage sessions and
// segments in m_context; a test saves them itself and calls reopen() when it needs a context that
// has loaded nothing yet.
class StoredAnalyticsSessionsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("Quellmarch.store"));
        reopen();
    }

    void reopen()
    {
        // The old context goes first, so that two contexts do not hold the same file open at once.
        // Changes staged in it but not saved are not in the new one.
        m_context.reset();
        m_context = ModelContext::open(m_path);
        ASSERT_TRUE(m_context);
    }

    // Searches the sessions by subject and gives null when none matches. The tests dereference the
    // result at once, so a subject must be stored or staged before it is asked for.
    std::shared_ptr<StudySession> sessionNamed(const QString& subject)
    {
        const auto sessions = m_context->fetchSessions();
        for (const auto& s : *sessions) {
            if (s->subject() == subject)
                return s;
        }
        return nullptr;
    }

    // Stages a completed 600-second session; `start` is in seconds, on the same scale as the spans
    // the tests read. It has no segments until addSegment() gives it some.
    std::shared_ptr<StudySession> addSession(const QString& subject, double start)
    {
        StudySession::Fields f;
        f.id = QUuid::createUuid();
        f.subject = subject;
        f.plannedDuration = 600;
        f.timingModeStorage = QStringLiteral("timer");
        f.startDate = Date(start);
        f.endDate = Date(start + 600);
        f.statusRawValue = QStringLiteral("completed");
        f.timerDuration = 600;
        f.calculationVersionStorage = 3;
        f.passiveStudyDurationStorage = 20;
        return m_context->insert(std::make_shared<StudySession>(f));
    }

    void addSegment(const std::shared_ptr<StudySession>& session, double start, double length,
        const char* classification, std::optional<QString> hostname = std::nullopt)
    {
        ActivitySegment::Fields g;
        g.id = QUuid::createUuid();
        g.startDate = Date(start);
        g.endDate = Date(start + length);
        g.duration = length;
        // The host name alone decides the kind: with one the segment is a website in a browser,
        // without one it is the application Editor.
        g.applicationName = hostname ? QStringLiteral("Browser") : QStringLiteral("Editor");
        g.bundleIdentifier = hostname ? QString() : QStringLiteral("com.example.Editor");
        g.classificationRawValue = QString::fromLatin1(classification);
        g.activitySourceRawValue = hostname ? QStringLiteral("website") : QStringLiteral("application");
        g.hostname = hostname;
        g.browserBundleIdentifier
            = hostname ? std::optional<QString>(QStringLiteral("org.example.Browser")) : std::nullopt;
        std::make_shared<ActivitySegment>(g)->setSession(session);
    }

    qmtest::TemporaryFolder m_dir;
    QString m_path;
    std::unique_ptr<ModelContext> m_context;
};

} // namespace

TEST_F(StoredAnalyticsSessionsTest, GivesWhatTheRecordsGiveWhateverIsStaged)
{
    // A: application and website, equal starts; B: a label and an inactive
    // stretch; C: nothing yet; D: outside the span.
    auto a = addSession(QStringLiteral("A"), 1000);
    addSegment(a, 1000, 300, "focused");
    addSegment(a, 1000, 100, "distracting", QStringLiteral("video.example"));
    addSegment(a, 1300, 300, "neutral");
    auto b = addSession(QStringLiteral("B"), 2000);
    addSegment(b, 2000, 400, "focused");
    auto inactive = std::make_shared<ActivitySegment>();
    inactive->setId(QUuid::createUuid());
    inactive->setStartDate(Date(2400));
    inactive->setEndDate(Date(2600));
    inactive->setDuration(200);
    inactive->setIsInactive(true);
    inactive->setSession(b);
    auto label = std::make_shared<ConfirmedNoInputInterval>();
    label->setId(QUuid::createUuid());
    label->setStartDate(Date(2400));
    label->setEndDate(Date(2600));
    label->setStateRawValue(QStringLiteral("passiveStudy"));
    label->setSourceRawValue(QStringLiteral("returnPrompt"));
    label->setSession(b);
    addSession(QStringLiteral("C"), 3000);
    auto d = addSession(QStringLiteral("D"), 9000);
    addSegment(d, 9000, 600, "focused");
    ASSERT_TRUE(m_context->save());
    // The records are let go before the first reopen(), so that none of them outlives the context
    // it belongs to.
    a.reset();
    b.reset();
    d.reset();
    inactive.reset();
    label.reset();

    // Each entry works on a freshly opened context and does not save, so every case starts from
    // the same stored records. The lambdas reach m_context through the fixture, so they act on the
    // context open at the time of the call.
    const std::vector<std::pair<const char*, std::function<void()>>> cases {
        {"nothing staged", [] {}},
        {"one list in memory", [&] { sessionNamed(QStringLiteral("A"))->segments(); }},
        {"edited segment",
            [&] {
                sessionNamed(QStringLiteral("B"))
                    ->segments()
                    .front()
                    ->setClassificationRawValue(u"distracting"_qs);
            }},
        {"segment moved in from outside the span",
            [&] {
                // D starts at 9000, outside the span from 500 to 5000, yet its segment must now
                // appear under C, which has none in the store.
                sessionNamed(QStringLiteral("D"))
                    ->segments()
                    .front()
                    ->setSession(sessionNamed(QStringLiteral("C")));
            }},
        {"deleted segment", [&] { m_context->remove(sessionNamed(QStringLiteral("A"))->segments().back()); }},
        {"new session",
            [&] {
                // Neither E nor its segment is in the store, so the read must take both from the
                // context.
                auto e = addSession(QStringLiteral("E"), 4000);
                addSegment(e, 4000, 600, "focused");
            }},
        {"deleted session", [&] { m_context->remove(sessionNamed(QStringLiteral("B"))); }},
    };
    for (const auto& [name, prepare] : cases) {
        SCOPED_TRACE(name);
        reopen();
        const auto held = m_context->fetchSessions(); // keeps what prepare() loads
        prepare();
        StoredAnalyticsSessions source(*m_context);
        // The source reads before fromSession() goes through the records' segments, so that the
        // comparison itself does not load the lists first.
        const auto read = source.sessionsStarting(Date(500), Date(5000));
        ASSERT_TRUE(read) << source.errorDescription().toStdString();

        const auto sessions = m_context->fetchSessions(Date(500), Date(5000));
        ASSERT_TRUE(sessions);
        // The span holds three sessions as stored (A, B and C), four with E staged and two with B
        // deleted. The sizes must agree before both lists are indexed with the same i.
        ASSERT_EQ(read->size(), sessions->size());
        for (std::size_t i = 0; i < read->size(); ++i) {
            SCOPED_TRACE(sessions->at(i)->subject().toStdString());
            EXPECT_EQ(differenceOf((*read)[i], AnalyticsSessionInput::fromSession(*sessions->at(i))), "");
        }
    }
}

TEST_F(StoredAnalyticsSessionsTest, AProgramStoredUnderTwoOfItsIdentifiersIsOneDistractionUnderItsPresentName)
{
    // Earlier builds stored a program's stretches under its desktop entry's
    // identifier, later ones under its window's; the desktop now joins both.
    const ProgramNaming joined {
        .program = [](const QString& id) { return id == u"xcalc"_qs ? u"pocketcalc"_qs : id; },
        .name =
            [](const QString& id) {
                return id == u"xcalc"_qs || id == u"pocketcalc"_qs ? u"Pocket Calculator"_qs : QString();
            },
    };
    auto session = addSession(QStringLiteral("A"), 1000);
    const std::pair<const char*, const char*> stretches[] {
        {"pocketcalc", "Calculator"}, {"xcalc", "XCalc"}, {"pocketcalc", "Calculator"}};
    double from = 1000;
    for (const auto& [identifier, name] : stretches) {
        // Three stretches of 150 seconds from 1000 to 1450 and the focused one below, up to 1600,
        // fill the session's 600 seconds.
        addSegment(session, from, 150, "distracting");
        // addSegment() gives every segment without a host name the same identifier and name, so
        // both are replaced on the segment just added, the last in the list.
        session->segments().back()->setBundleIdentifier(QString::fromLatin1(identifier));
        session->segments().back()->setApplicationName(QString::fromLatin1(name));
        from += 150;
    }
    addSegment(session, from, 150, "focused"); // a week counts only sessions with focus
    ASSERT_TRUE(m_context->save());

    struct Case
    {
        const char* what;
        ProgramNaming naming;
        std::vector<QString> distractions;
    };
    // Three stretches give one entry when the identifiers are joined and two when they are not:
    // the two pocketcalc stretches fall together in either case.
    const std::vector<Case> cases {
        {"joined", joined, {u"Pocket Calculator"_qs}},
        {"nothing joins them", {}, {u"Calculator"_qs, u"XCalc"_qs}},
    };
    const AnalyticsCalendar calendar = AnalyticsCalendar::system();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StoredAnalyticsSessions source(*m_context, c.naming);
        const auto read = source.sessionsStarting(Date(500), Date(5000));
        ASSERT_TRUE(read) << source.errorDescription().toStdString();
        ASSERT_EQ(read->size(), 1u);
        // The last argument is the present moment of the calculation; 100000 lies well after the
        // session's end at 1600, so the session counts.
        const auto week = AnalyticsCalculator::weeklyAnalytics(
            AnalyticsWeek::containing(Date(1000), calendar), *read, calendar, Date(100000));
        std::vector<QString> names;
        for (const auto& d : week.distractions)
            names.push_back(d.displayName);
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.distractions);
    }
}

TEST_F(StoredAnalyticsSessionsTest, AnUnreadableStoreIsReportedWithItsReason)
{
    addSegment(addSession(QStringLiteral("A"), 1000), 1000, 600, "focused");
    ASSERT_TRUE(m_context->save());
    // A new context has no segments in memory, so the read below has to go to the table that is
    // about to be dropped.
    reopen();
    {
        // Another connection takes the segments away under the context.
        auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        db.setDatabaseName(m_path);
        ASSERT_TRUE(db.open());
        QSqlQuery(db).exec(QStringLiteral("DROP TABLE ActivitySegment"));
        // Closed, and the handle out of scope, before removeDatabase(), since Qt warns when a
        // connection still in use is removed.
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
    StoredAnalyticsSessions source(*m_context);
    // The session at 1000 lies in the span, but a failed segment read gives no list at all, not a
    // session without activities.
    EXPECT_FALSE(source.sessionsStarting(Date(0), Date(5000)));
    EXPECT_TRUE(source.errorDescription().contains(u"ActivitySegment"))
        << source.errorDescription().toStdString();
}
