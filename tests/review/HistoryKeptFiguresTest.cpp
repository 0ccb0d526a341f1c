// The figures History keeps in the store beside each session: read by the
// next page instead of the whole store's activity, and never different from
// a fresh calculation of the review, whatever path changed a session
// (relabelling, a rule for unclassified activity, a label added without a
// change signal, another program's write, deletion and Undo, a restore, a
// rollback, edits not saved yet).
#include "app/accounting/ReceiptMetrics.h"
#include "app/accounting/TrackingCalculationService.h"
#include "app/data/QuellmarchBackupService.h"
#include "app/design/controls/VTMetric.h"
#include "app/model/ConfirmedNoInputInterval.h"
#include "app/review/HistoryMetricsWarmUp.h"
#include "app/review/HistorySessionMetrics.h"
#include "app/review/view/HistorySessionList.h"
#include "app/review/view/HistorySessionRow.h"
#include "app/review/view/HistoryView.h"
#include "app/session/SessionBreakdown.h"
#include "tests/review/ReviewHarness.h"
#include "tests/support/Waiting.h"
#include "tests/support/study/StoreFixture.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <functional>
#include <map>
#include <set>

using namespace reviewtest;
namespace svc = QuellmarchBackupService;

namespace {

const double nowOffset = 9 * 86400.0 + 12 * 3600.0;

// A second connection to the store file, as another program would open it.
class OtherConnection
{
public:
    explicit OtherConnection(const QString& path)
        : m_name(QStringLiteral("other-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        EXPECT_TRUE(db.open());
    }
    ~OtherConnection()
    {
        QSqlDatabase::database(m_name).close();
        QSqlDatabase::removeDatabase(m_name);
    }

    bool exec(const QString& sql)
    {
        QSqlQuery query(QSqlDatabase::database(m_name));
        return query.exec(sql);
    }
    int keptRows()
    {
        QSqlQuery query(QSqlDatabase::database(m_name));
        if (!query.exec(QStringLiteral("SELECT count(*) FROM SessionFigures")) || !query.next())
            return -1;
        return query.value(0).toInt();
    }

private:
    QString m_name;
};

struct Store
{
    Store()
    {
        r.h.wall.setNow(wallAt(nowOffset));
        const Segment focused {.from = 0, .length = 900};
        const Segment editor {.from = 900,
            .length = 300,
            .app = u"Editor"_qs,
            .bundle = u"com.example.Editor"_qs,
            .classification = u"unclassified"_qs};
        const Segment away {
            .from = 1200, .length = 240, .classification = u"unclassified"_qs, .inactive = true};
        const Segment distracted {.from = 1440, .length = 360, .classification = u"distracting"_qs};
        a = r.addSession(u"A"_qs, nowOffset - 7200.0, 1800, {focused, editor, away, distracted});
        b = r.addSession(u"B"_qs, nowOffset - 5400.0, 1200,
            {{.from = 0, .length = 600},
                {.from = 600,
                    .length = 600,
                    .app = u"Editor"_qs,
                    .bundle = u"com.example.Editor"_qs,
                    .classification = u"unclassified"_qs}});
        c = r.addSession(
            u"C"_qs, nowOffset - 3600.0, 900, {{.from = 0, .length = 900, .classification = u"neutral"_qs}});
        EXPECT_TRUE(r.context().save());
    }

    std::vector<std::shared_ptr<StudySession>> sessions() { return r.sessions(); }
    QString path() const { return r.h.storePath(); }

    // Every session's figures from `metrics` are those of a fresh calculation.
    static void expectFreshFigures(HistorySessionMetrics& metrics,
        const std::vector<std::shared_ptr<StudySession>>& sessions, const char* which)
    {
        metrics.prepare(sessions);
        for (const auto& s : sessions)
            EXPECT_EQ(metrics.of(*s), ReceiptMetrics::forSession(*s))
                << which << ", session " << s->subject().toStdString();
    }

    ReviewHarness r;
    std::shared_ptr<StudySession> a, b, c;
};

// Sessions of 25 minutes an hour apart from eight days ago on, their
// figures all different; with `labelTimeAway` some have time away labelled
// as study.
void addSessions(Store& store, int count, bool labelTimeAway = false)
{
    for (int i = 0; i < count; ++i) {
        auto s = store.r.addSession(QStringLiteral("S%1").arg(i), nowOffset - 8 * 86400.0 + i * 3600.0, 1500,
            {{.from = 0, .length = 600},
                {.from = 600,
                    .length = 500.0 + i,
                    .classification = i % 3 ? u"distracting"_qs : u"neutral"_qs},
                {.from = 1100.0 + i,
                    .length = 100,
                    .classification = u"unclassified"_qs,
                    .inactive = i % 2 == 1}});
        if (labelTimeAway && i % 4 == 1) {
            qmtest::addLabel(
                s, {.from = 1100.0 + i, .to = 1200.0 + i, .source = u"replayEdit"_qs, .createdAt = 1300});
        }
    }
}

std::map<QUuid, ReceiptMetrics> figuresOf(const std::vector<std::shared_ptr<StudySession>>& sessions)
{
    std::map<QUuid, ReceiptMetrics> out;
    for (const auto& s : sessions)
        out.emplace(s->id(), ReceiptMetrics::forSession(*s));
    return out;
}

struct ChangePath
{
    enum class Seen {
        everywhere,
        // The change leaves staged edits that no save wrote: not for a later run.
        notSaved,
        // The change sends no change signal: the page that saw it keeps what
        // it knew (in the app a label comes with new totals, which send one).
        byNewPages,
        // Another program wrote: this run's records do not see it.
        byLaterRunOnly
    };
    const char* name;
    std::function<void(Store&)> change;
    Seen seen = Seen::everywhere;
    // The figures differ from those before the change.
    bool changesFigures = true;
};

} // namespace

// For each path that changes a session: figures kept before the change are
// never shown after it, by the page that saw the change, by a new page, or
// by a page of a later run.
TEST(HistoryKeptFigures, figuresAlwaysEqualAFreshCalculationAfterEveryPathThatChangesASession)
{
    const std::vector<ChangePath> paths {
        {"relabelling an application",
            [](Store& s) {
                s.r.manager().applyApplicationClassification(
                    u"com.example.Editor"_qs, u"Editor"_qs, *s.a, ActivityClassification::distracting, false);
                ASSERT_TRUE(s.r.context().save());
            }},
        {"a rule for unclassified activity",
            [](Store& s) {
                const auto groups = s.r.manager().unclassifiedActivityGroups();
                const auto editor = std::find_if(groups.begin(), groups.end(),
                    [](const auto& g) { return g.bundleIdentifier == u"com.example.Editor"_qs; });
                ASSERT_NE(editor, groups.end());
                s.r.manager().classifyUnclassifiedGroup(*editor, ActivityClassification::focused, true);
                ASSERT_TRUE(s.r.context().save());
            }},
        {"a label added without a change signal",
            [](Store& s) {
                qmtest::addLabel(
                    s.a, {.from = 1200, .to = 1440, .source = u"replayEdit"_qs, .createdAt = 1500});
                ASSERT_TRUE(s.r.context().save());
            },
            ChangePath::Seen::byNewPages},
        {"another program's write",
            [](Store& s) {
                OtherConnection other(s.path());
                ASSERT_TRUE(
                    other.exec(QStringLiteral("UPDATE ActivitySegment SET classificationRawValue = "
                                              "'distracting' WHERE classificationRawValue = 'neutral'")));
            },
            ChangePath::Seen::byLaterRunOnly},
        {"deletion", [](Store& s) { ASSERT_TRUE(s.r.manager().deleteSessions({s.b})); }},
        {"deletion and Undo",
            [](Store& s) {
                ASSERT_TRUE(s.r.manager().deleteSessions({s.a, s.b}));
                ASSERT_TRUE(s.r.manager().undoSessionDeletion());
            },
            ChangePath::Seen::everywhere, false},
        {"restoring a backup of another labelling",
            [](Store& s) {
                const auto relabel = [&](const QString& classification) {
                    s.a->segments().front()->setClassificationRawValue(classification);
                    ASSERT_TRUE(s.r.context().save());
                };
                relabel(u"distracting"_qs);
                auto document = svc::makeDocument(s.r.manager(), wallAt(nowOffset));
                ASSERT_TRUE(document.ok());
                relabel(u"focused"_qs);
                HistorySessionMetrics(&s.r.context()).prepare(s.sessions());
                qmtest::TemporaryFolder safety;
                auto restored = svc::restoreReplacing(*document, s.r.manager(), wallAt(nowOffset),
                    saveModelContext, [&](const QuellmarchBackupDocument& d) {
                        return svc::writePreRestoreBackup(d, safety.path(), wallAt(nowOffset));
                    });
                ASSERT_TRUE(restored.ok()) << restored.error().description().toStdString();
            }},
        {"a rollback",
            [](Store& s) {
                s.c->segments().front()->setClassificationRawValue(u"focused"_qs);
                HistorySessionMetrics(&s.r.context()).prepare(s.sessions());
                s.r.context().rollback();
            },
            ChangePath::Seen::everywhere, false},
        {"edits not saved yet",
            [](Store& s) {
                s.a->segments().back()->setClassificationRawValue(u"focused"_qs);
                s.b->setCalculationVersionStorage(2);
                // A stretch moved from one session to another.
                s.c->segments().front()->setSession(s.a);
            },
            ChangePath::Seen::notSaved},
    };
    for (const auto& path : paths) {
        SCOPED_TRACE(path.name);
        Store store;
        // A page of an earlier run worked the figures out and kept them.
        HistorySessionMetrics(&store.r.context()).prepare(store.sessions());
        ASSERT_EQ(OtherConnection(store.path()).keptRows(), 3);
        // This run's page follows the store's change signals.
        HistorySessionMetrics page(&store.r.context());
        page.prepare(store.sessions());
        const auto before = figuresOf(store.sessions());

        path.change(store);
        if (::testing::Test::HasFatalFailure())
            return;
        ReviewHarness::settle();
        const auto sessions = store.sessions();
        const auto after = figuresOf(sessions);
        if (path.seen != ChangePath::Seen::byLaterRunOnly) {
            if (path.changesFigures) {
                EXPECT_NE(after, before) << "the change changed no figure";
            }
            if (path.seen != ChangePath::Seen::byNewPages)
                Store::expectFreshFigures(page, sessions, "the page that saw the change");
            HistorySessionMetrics next(&store.r.context());
            Store::expectFreshFigures(next, sessions, "a new page");
            // And once more, now that the new page kept what it worked out.
            HistorySessionMetrics again(&store.r.context());
            Store::expectFreshFigures(again, sessions, "the page after it");
        }
        if (path.seen == ChangePath::Seen::notSaved)
            continue;
        auto reopened = store.r.h.reopen();
        ASSERT_TRUE(reopened);
        auto later = reopened->fetchSessions().value_or(std::vector<std::shared_ptr<StudySession>> {});
        HistorySessionMetrics laterPage(reopened.get());
        if (path.changesFigures) {
            EXPECT_NE(figuresOf(later), before) << "the change changed no figure";
        }
        Store::expectFreshFigures(laterPage, later, "a page of a later run");
    }
}

// What the store keeps is what a new page shows, and only figures of this
// build's calculation are taken; running sessions are never kept.
TEST(HistoryKeptFigures, aNewPageReadsTheFiguresKeptForThisBuildAndKeepsNoneOfARunningSession)
{
    Store store;
    auto running
        = store.r.addSession(u"R"_qs, nowOffset - 600.0, 600, {{.from = 0, .length = 600}}, 3, u"running"_qs);
    HistorySessionMetrics(&store.r.context()).prepare(store.sessions());
    OtherConnection other(store.path());
    EXPECT_EQ(other.keptRows(), 3);

    // Figures kept by hand for A: a new page shows them, so it read them.
    ReceiptMetrics marked = ReceiptMetrics::forSession(*store.a);
    marked.focusedDuration = 4242.0;
    const auto keep = [&](const QString& revision) {
        auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("keep"));
        db.setDatabaseName(store.path());
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        ASSERT_TRUE(query.prepare(
            QStringLiteral("UPDATE SessionFigures SET revision = ?, figures = ? WHERE session = ?")));
        query.addBindValue(revision);
        query.addBindValue(marked.keptForm());
        query.addBindValue(qlonglong(store.a->persistentIdentifier()));
        ASSERT_TRUE(query.exec());
        ASSERT_EQ(query.numRowsAffected(), 1);
        query.finish();
        db.close();
    };
    keep(ReceiptMetrics::keptFormRevision());
    QSqlDatabase::removeDatabase(QStringLiteral("keep"));
    {
        HistorySessionMetrics page(&store.r.context());
        page.prepare(store.sessions());
        EXPECT_EQ(page.of(*store.a), marked);
        EXPECT_EQ(page.of(*running), ReceiptMetrics::forSession(*running));
    }
    // Kept by another build: worked out again.
    keep(ReceiptMetrics::keptFormRevision() + u"-other"_qs);
    QSqlDatabase::removeDatabase(QStringLiteral("keep"));
    HistorySessionMetrics page(&store.r.context());
    page.prepare(store.sessions());
    EXPECT_EQ(page.of(*store.a), ReceiptMetrics::forSession(*store.a));
}

// After a restore (every figure dropped, every record new) the warm-up
// works the figures out in slices while History is not shown and keeps
// those of every finished session, so that a new page reads only kept
// figures, each that of a fresh calculation. Running and paused sessions
// are never kept; with no time to spare a slice works out one session.
TEST(HistoryKeptFigures, afterTheWarmUpANewPageReadsOnlyKeptFiguresEqualToAFreshCalculation)
{
    Store store;
    // More sessions than one slice looks up.
    addSessions(store, 2 * int(HistorySessionMetrics::warmUpLookupsAtMost));
    ASSERT_TRUE(store.r.context().save());
    auto shared = std::make_shared<HistorySessionMetrics>(&store.r.context());
    shared->prepare(store.sessions());
    OtherConnection other(store.path());
    ASSERT_EQ(other.keptRows(), int(store.sessions().size()));

    // A restore of the same history: the records are new, the store dropped
    // every kept figure.
    auto document = svc::makeDocument(store.r.manager(), wallAt(nowOffset));
    ASSERT_TRUE(document.ok());
    qmtest::TemporaryFolder safety;
    auto restored = svc::restoreReplacing(*document, store.r.manager(), wallAt(nowOffset), saveModelContext,
        [&](const QuellmarchBackupDocument& d) {
            return svc::writePreRestoreBackup(d, safety.path(), wallAt(nowOffset));
        });
    ASSERT_TRUE(restored.ok()) << restored.error().description().toStdString();
    ReviewHarness::settle();
    ASSERT_EQ(other.keptRows(), 0);
    store.r.addSession(u"R"_qs, nowOffset - 600.0, 600, {{.from = 0, .length = 600}}, 3, u"running"_qs);
    store.r.addSession(u"P"_qs, nowOffset - 1200.0, 300, {{.from = 0, .length = 300}}, 3, u"paused"_qs);
    ASSERT_TRUE(store.r.context().save());
    const int finished = int(store.sessions().size()) - 2;

    // Slices with no time to spare: one session worked out in each.
    {
        const auto sessions = store.sessions();
        HistorySessionMetrics metrics(&store.r.context());
        std::size_t from = 0;
        int slices = 0;
        for (int kept = 0; from < sessions.size() && slices < 1000; ++slices) {
            from = metrics.warmUp(sessions, from, std::chrono::nanoseconds(0));
            const int now = other.keptRows();
            EXPECT_LE(now - kept, 1) << "slice " << slices;
            kept = now;
        }
        EXPECT_EQ(other.keptRows(), finished);
        ASSERT_TRUE(other.exec(QStringLiteral("DELETE FROM SessionFigures")));
    }

    // The composition's warm-up, over the shared figures the restore made stale.
    HistoryMetricsWarmUp warmUp(shared, [&] { return store.sessions(); });
    QSignalSpy done(&warmUp, &HistoryMetricsWarmUp::finished);
    warmUp.schedule(std::chrono::milliseconds(0));
    ASSERT_TRUE(done.wait(10000));
    EXPECT_FALSE(warmUp.isActive());
    EXPECT_EQ(other.keptRows(), finished);

    const auto sessions = store.sessions();
    std::vector<const StudySession*> finishedSessions;
    for (const auto& s : sessions) {
        if (!isActive(s->status()))
            finishedSessions.push_back(s.get());
    }
    ASSERT_EQ(int(finishedSessions.size()), finished);
    // What a new page reads: a kept figure for every finished session.
    const auto kept
        = store.r.context().keptSessionFigures(finishedSessions, ReceiptMetrics::keptFormRevision());
    for (std::size_t i = 0; i < finishedSessions.size(); ++i) {
        const StudySession& s = *finishedSessions[i];
        ASSERT_TRUE(kept[i]) << s.subject().toStdString();
        EXPECT_EQ(ReceiptMetrics::fromKeptForm(*kept[i]), ReceiptMetrics::forSession(s))
            << s.subject().toStdString();
    }
    Store::expectFreshFigures(*shared, sessions, "the warmed figures");
    HistorySessionMetrics page(&store.r.context());
    Store::expectFreshFigures(page, sessions, "a new page");
    EXPECT_EQ(other.keptRows(), finished);
}

namespace {

template<typename T> T* child(const QWidget& root, const char* name)
{
    return root.findChild<T*>(QString::fromLatin1(name));
}

// What the page knew when it was first painted.
class FirstPaintProbe final : public QObject
{
public:
    FirstPaintProbe(const HistoryView& view, const HistorySessionMetrics& metrics, OtherConnection& store)
        : m_view(view)
        , m_metrics(metrics)
        , m_store(store)
    {
        qApp->installEventFilter(this);
    }
    ~FirstPaintProbe() override { qApp->removeEventFilter(this); }

    bool painted = false;
    bool figuresPending = false;
    int keptRows = -1;
    std::set<QUuid> known;
    std::set<QUuid> onScreen;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (painted || event->type() != QEvent::Paint || !watched->isWidgetType()
            || !(watched == &m_view || m_view.isAncestorOf(static_cast<QWidget*>(watched))))
            return false;
        painted = true;
        figuresPending = m_view.figuresPending();
        keptRows = m_store.keptRows();
        for (const auto& s : m_view.model().sessions()) {
            if (m_metrics.knows(*s))
                known.insert(s->id());
        }
        for (const HistorySessionRow* row : m_view.list()->visibleRows())
            onScreen.insert(row->content().session->id());
        return false;
    }

private:
    const HistoryView& m_view;
    const HistorySessionMetrics& m_metrics;
    OtherConnection& m_store;
};

} // namespace

// With nothing kept (after a restore, or the first launch of a build whose
// calculation changed), the first History page is built from the
// calculations of the rows it shows alone; the other sessions' figures are
// worked out after it is on screen, and then every row and the summary show
// what the review computes. "Highest focus" needs every score: chosen before
// the figures are filled in, it orders by the review's scores at once.
TEST(HistoryKeptFigures, aFirstPageWithNothingKeptWorksOutOnlyTheRowsOnScreenThenEqualsTheReview)
{
    // Three sessions of the store and more than the page works out before
    // it is shown.
    Store store;
    const int count = 80;
    static_assert(count > int(HistoryView::workedOutBeforeShowingAtMost));
    addSessions(store, count, true);
    ASSERT_TRUE(store.r.context().save());
    OtherConnection other(store.path());
    ASSERT_EQ(other.keptRows(), 0);
    const AnalyticsCalendar calendar(QTimeZone::utc(), Qt::Monday);
    const QLocale locale(QLocale::English, QLocale::UnitedStates);
    const auto page = [&](std::shared_ptr<HistorySessionMetrics> metrics) {
        HistoryViewServices services {
            .sessionManager = store.r.manager(), .modelContext = &store.r.context()};
        services.wallClock = &store.r.h.wall;
        services.calendar = [calendar] { return calendar; };
        services.locale = locale;
        services.metrics = std::move(metrics);
        auto view = std::make_unique<HistoryView>(services, store.sessions(), [](const auto&) {});
        view->resize(1100, 800);
        return view;
    };
    const auto sessions = store.sessions();
    std::vector<ReceiptMetrics> review;
    for (const auto& s : sessions)
        review.push_back(ReceiptMetrics::forSession(*s));

    auto metrics = std::make_shared<HistorySessionMetrics>(&store.r.context());
    auto view = page(metrics);
    {
        FirstPaintProbe probe(*view, *metrics, other);
        view->show();
        ASSERT_TRUE(qmtest::waitUntil([&] { return probe.painted; }));
        ASSERT_FALSE(probe.onScreen.empty());
        EXPECT_LT(probe.onScreen.size(), sessions.size());
        EXPECT_TRUE(probe.figuresPending);
        // Only sessions on screen were worked out (and kept) before the first
        // paint, at most one calculation for each row shown.
        EXPECT_FALSE(probe.known.empty());
        const auto offScreen = std::count_if(probe.known.begin(), probe.known.end(),
            [&](const QUuid& id) { return !probe.onScreen.contains(id); });
        EXPECT_EQ(offScreen, 0) << "of " << probe.known.size() << " worked out, " << probe.onScreen.size()
                                << " on screen";
        EXPECT_LE(probe.keptRows, int(probe.onScreen.size()));
    }
    EXPECT_EQ(child<VTMetric>(*view, "history.summary.sessions")->value(), QString::number(sessions.size()));

    ASSERT_TRUE(qmtest::waitUntil([&] { return !view->figuresPending(); }));
    EXPECT_EQ(other.keptRows(), int(sessions.size()));
    const auto expected = HistorySummaryValues::make(
        TrackingCalculationService::aggregateBreakdown(review), sessions.size(), false);
    EXPECT_EQ(child<VTMetric>(*view, "history.summary.studyTime")->value(), expected.studyTimeText);
    EXPECT_EQ(child<VTMetric>(*view, "history.summary.focusScore")->value(), expected.scoreText);
    for (std::size_t i = 0; i < sessions.size(); ++i) {
        const StudySession& s = *sessions[i];
        SCOPED_TRACE(s.subject().toStdString());
        EXPECT_EQ(metrics->of(s), review[i]);
        view->list()->scrollToSession(s.id());
        QCoreApplication::processEvents();
        const HistorySessionRow* row = view->list()->rowFor(s.id());
        ASSERT_TRUE(row);
        const HistoryRowValues fresh = HistoryRowValues::make(s, calendar, locale);
        const HistoryRowValues& shown = row->content().values;
        EXPECT_EQ(shown.accessibilityLabel, fresh.accessibilityLabel);
        EXPECT_EQ(shown.scoreText, fresh.scoreText);
        EXPECT_EQ(shown.scoreTooltip, fresh.scoreTooltip);
        EXPECT_EQ(shown.lowCoverageText, fresh.lowCoverageText);
    }

    // Nothing kept again, and "Highest focus" chosen before anything is
    // filled in: the order is that of the review's scores straight away.
    view.reset();
    ASSERT_TRUE(other.exec(QStringLiteral("DELETE FROM SessionFigures")));
    view = page(std::make_shared<HistorySessionMetrics>(&store.r.context()));
    view->setSortOrder(HistoryView::SortOrder::focus);
    EXPECT_FALSE(view->figuresPending());
    std::map<QUuid, double> scores;
    for (std::size_t i = 0; i < sessions.size(); ++i) {
        const SessionBreakdown breakdown(review[i], TrackingCalculationVersion::v3);
        scores[sessions[i]->id()]
            = breakdown.scoredDuration() >= HistoryListModel::scoredMinimum && breakdown.focusScore()
            ? *breakdown.focusScore()
            : -1.0;
    }
    const auto& ordered = view->filtered();
    ASSERT_EQ(ordered.size(), sessions.size());
    for (std::size_t i = 1; i < ordered.size(); ++i) {
        const double a = scores[ordered[i - 1]->id()];
        const double b = scores[ordered[i]->id()];
        EXPECT_TRUE(a > b || (a == b && ordered[i - 1]->startDate() > ordered[i]->startDate())) << i;
    }
    EXPECT_EQ(child<VTMetric>(*view, "history.summary.focusScore")->value(), expected.scoreText);
}

TEST(HistoryKeptFigures, theKeptFormGivesBackEveryValueExactly)
{
    ReceiptMetrics m;
    m.timerDuration = 3600.125;
    m.focusedDuration = 1.0 / 3.0;
    m.distractedDuration = 2.5e-7;
    m.neutralDuration = 12;
    m.unclassifiedDuration = 13;
    m.ignoredDuration = 14;
    m.inactiveDuration = 15;
    m.passiveStudyDuration = 16;
    m.confirmedBreakDuration = 17;
    m.systemExcludedDuration = 18;
    m.focusScore = 100.0 / 3.0;
    m.longestFocusBlock = 19.75;
    m.meaningfulInterruptions = 7;
    m.recordedDuration = 20;
    m.uncoveredDuration = 21;
    m.overrunDuration = 22;
    m.calculationVersions = {TrackingCalculationVersion::v1, TrackingCalculationVersion::v3};
    EXPECT_EQ(ReceiptMetrics::fromKeptForm(m.keptForm()), m);
    ReceiptMetrics noScore;
    EXPECT_EQ(ReceiptMetrics::fromKeptForm(noScore.keptForm()), noScore);
    EXPECT_FALSE(ReceiptMetrics::fromKeptForm(QByteArray()));
    EXPECT_FALSE(ReceiptMetrics::fromKeptForm(m.keptForm().chopped(1)));
}
