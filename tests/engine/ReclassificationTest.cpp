/*
 * Relabelling activity is checked here in two settings: a finished session holding one segment of
 * each kind, and a running session whose open stretch has to change along with its stored rows.
 * The finished cases call the application and website operations directly, then read the result
 * back from the store. The running cases go mostly through classifyCurrentActivity and compare the
 * timeline's open interval, the persisted open segment, the session's own choices and the stored
 * rules. Two drivers set up a running session: RunningSession assembles the state by hand, while
 * other tests start a real session and advance both clocks. The last tests bring the app itself to
 * the front and check that classifying reaches back to the activity before it.
 */
#include "app/accounting/FocusCalculator.h"
#include "app/model/AppClassification.h"
#include "app/model/WebsiteClassification.h"
#include "tests/engine/EngineHarness.h"
#include "tests/engine/SessionDriving.h"
#include "tests/engine/SessionManagerTestAccess.h"

#include <QMap>
#include <gtest/gtest.h>

using namespace enginetest;

namespace {

using AC = ActivityClassification;
using Access = SessionManagerTestAccess;

const QString chrome = QStringLiteral("com.google.Chrome");
const QString xcode = QStringLiteral("com.apple.dt.Xcode");
const QString sleepBundle = QStringLiteral("com.apple.system.sleep");
const QString ownBundle = QStringLiteral("com.quellmarch.Quellmarch");
// Fixed identifiers let segments, tab choices and expected values refer to the same tab. Tab A is
// used for two different hosts below, which separates matching by tab from matching by host.
const QUuid tabA = QUuid::fromString(QStringLiteral("{0000000a-0000-4000-8000-000000000000}"));
const QUuid tabB = QUuid::fromString(QStringLiteral("{0000000b-0000-4000-8000-000000000000}"));
const QUuid tabC = QUuid::fromString(QStringLiteral("{0000000c-0000-4000-8000-000000000000}"));
const QUuid pdf = QUuid::fromString(QStringLiteral("{000000ff-0000-4000-8000-000000000000}"));

// The label is only the tests' handle for a segment, so it must be unique among the kinds. Fields
// left out of an entry mean an active application segment without host, tab or PDF identifier.
struct SegmentKind
{
    const char* label;
    QString name;
    QString bundle;
    ActivitySourceType source = ActivitySourceType::application;
    std::optional<QString> host;
    std::optional<QUuid> tab;
    std::optional<QUuid> pdfIdentifier;
    bool inactive = false;
};

// Every kind of segment that the scopes must tell apart, ten seconds each,
// all unclassified to begin with.
const std::vector<SegmentKind> kinds = {
    {"xcode", QStringLiteral("Xcode"), xcode},
    {"xcode inactive", QStringLiteral("Xcode"), xcode, ActivitySourceType::application, {}, {}, {}, true},
    {"tool without bundle", QStringLiteral("Tool"), QString()},
    {"tool with bundle", QStringLiteral("Tool"), QStringLiteral("org.example.tool")},
    {"chrome fallback", QStringLiteral("Google Chrome"), chrome, ActivitySourceType::browserFallback},
    {"example tab A", QStringLiteral("Google Chrome"), chrome, ActivitySourceType::website,
        QStringLiteral("example.com"), tabA},
    {"example tab B", QStringLiteral("Google Chrome"), chrome, ActivitySourceType::website,
        QStringLiteral("example.com"), tabB},
    {"sub tab A", QStringLiteral("Google Chrome"), chrome, ActivitySourceType::website,
        QStringLiteral("docs.example.com"), tabA},
    {"other tab C", QStringLiteral("Google Chrome"), chrome, ActivitySourceType::website,
        QStringLiteral("news.example.org"), tabC},
    {"example no tab", QStringLiteral("Google Chrome"), chrome, ActivitySourceType::website,
        QStringLiteral("example.com")},
    {"website without host", QStringLiteral("Google Chrome"), chrome, ActivitySourceType::website},
    {"pdf", QStringLiteral("Google Chrome"), chrome, ActivitySourceType::localPDF, {}, {}, pdf},
    {"pdf without identifier", QStringLiteral("Google Chrome"), chrome, ActivitySourceType::localPDF},
    {"asleep", QStringLiteral("Mac asleep"), sleepBundle, ActivitySourceType::system, {}, {}, {}, true},
    {"own app", QStringLiteral("Vantorelle"), ownBundle},
};

// Fills `ids` with the identifier of each segment under its label, so that callers can find the
// same segment again after the session is reloaded. The session is attached to the context but not
// saved here; callers save it themselves.
std::shared_ptr<StudySession> sessionWithEveryKind(ModelContext& context, QMap<QString, QUuid>& ids)
{
    auto session = insertRunningSession(context, wallAt(0), 0);
    for (size_t i = 0; i < kinds.size(); ++i) {
        const auto& kind = kinds[i];
        ActivitySegment::Fields g;
        g.id = QUuid::createUuid();
        // Segment i covers the seconds from 10·i to 10·(i+1), so the segments join without gap or
        // overlap. With the fifteen kinds above the last one ends at 150, which is also the timer
        // duration and end date set below.
        g.startDate = wallAt(10.0 * double(i));
        g.endDate = wallAt(10.0 * double(i + 1));
        g.duration = 10;
        g.applicationName = kind.name;
        g.bundleIdentifier = kind.bundle;
        g.classificationRawValue = QStringLiteral("unclassified");
        g.isInactive = kind.inactive;
        g.activitySourceRawValue = toRawValue(kind.source);
        // Websites, PDFs and the browser fallback carry the browser's bundle a second time in this
        // field. Application and system segments leave it unset.
        if (kind.source != ActivitySourceType::application && kind.source != ActivitySourceType::system)
            g.browserBundleIdentifier = chrome;
        g.hostname = kind.host;
        g.tabSessionIdentifier = kind.tab;
        g.pdfIdentifier = kind.pdfIdentifier;
        auto segment = std::make_shared<ActivitySegment>(g);
        segment->setSession(session);
        ids.insert(QString::fromLatin1(kind.label), g.id);
    }
    session->setTimerDuration(10.0 * double(kinds.size()));
    // The helper above inserts a running session. Status and end date turn it into a finished one,
    // so that relabelling it has no open stretch to deal with.
    session->setStatus(StudySessionStatus::completed);
    session->setEndDate(wallAt(10.0 * double(kinds.size())));
    return session;
}

// Keys the result by label through a reverse lookup in `ids`, which makes the session in memory
// and its reloaded copy comparable. A segment missing from `ids` would land under an empty label.
QMap<QString, QString> classifications(StudySession& session, const QMap<QString, QUuid>& ids)
{
    QMap<QString, QString> out;
    for (const auto& segment : session.segments())
        out.insert(ids.key(segment->id()), segment->classificationRawValue());
    return out;
}

// A fetch that yields no value is treated as an empty list, so nullopt means either that no row
// matches or that the rows could not be read.
std::optional<AC> storedAppRule(ModelContext& context, const QString& bundle)
{
    for (const auto& row : context.fetchAll<AppClassification>().value_or(
             decltype(context.fetchAll<AppClassification>())::value_type {})) {
        if (row->bundleIdentifier() == bundle)
            return row->classification();
    }
    return std::nullopt;
}

// Compares the host exactly as stored: a rule for example.com is not found when asking for
// docs.example.com.
std::optional<AC> storedWebsiteRule(ModelContext& context, const QString& host)
{
    for (const auto& row : context.fetchAll<WebsiteClassification>().value_or(
             decltype(context.fetchAll<WebsiteClassification>())::value_type {})) {
        if (row->hostname() == host)
            return row->classification();
    }
    return std::nullopt;
}

// ---- the scopes on a finished session, as a table ---------------------------

TEST(ReclassificationTest, EachScopeRelabelsExactlyItsSegmentsAndStoresOnlyItsRule)
{
    enum class Op { application, website };
    struct Row
    {
        const char* name;
        Op op;
        // For the application operation.
        QString bundle;
        QString appName;
        // For the website operation: the segment that names the site and tab.
        const char* segment;
        AC classification;
        bool always;
        // Labels of the segments that must take the new classification. Those not listed must keep
        // the old one, so a scope that reaches too far fails as surely as one that reaches too
        // little.
        QStringList relabelled;
        // The rule expected in the store afterwards, if any.
        std::optional<QString> appRule;
        std::optional<QString> websiteRule;
    };
    // The rows pair each scope with near misses. Tab A in this session takes example.com and
    // docs.example.com, since the tab decides; always this website takes the three example.com
    // segments whatever their tab, and leaves docs.example.com out. The browser as an application
    // also takes a website without a host and a PDF without an identifier, but not those that can
    // be named by their own host or identifier.
    const Row rows[] = {
        {"an application in this session", Op::application, xcode, QStringLiteral("Xcode"), nullptr,
            AC::focused, false, {QStringLiteral("xcode"), QStringLiteral("xcode inactive")}, {}, {}},
        {"an application for good", Op::application, xcode, QStringLiteral("Xcode"), nullptr, AC::distracting,
            true, {QStringLiteral("xcode"), QStringLiteral("xcode inactive")}, xcode, {}},
        {"the browser's own time, never its websites or PDFs", Op::application, chrome,
            QStringLiteral("Google Chrome"), nullptr, AC::neutral, true,
            {QStringLiteral("chrome fallback"), QStringLiteral("website without host"),
                QStringLiteral("pdf without identifier")},
            chrome, {}},
        {"no bundle identifier matches by name among those without one", Op::application, QString(),
            QStringLiteral("Tool"), nullptr, AC::focused, true, {QStringLiteral("tool without bundle")}, {},
            {}},
        {"the sleeping machine is relabelled but never stored", Op::application, sleepBundle,
            QStringLiteral("Mac asleep"), nullptr, AC::focused, true, {QStringLiteral("asleep")}, {}, {}},
        {"the app itself stays ignored whatever is asked", Op::application, ownBundle,
            QStringLiteral("Vantorelle"), nullptr, AC::focused, true, {QStringLiteral("own app")}, {}, {}},
        {"this tab in this session", Op::website, {}, {}, "example tab A", AC::distracting, false,
            {QStringLiteral("example tab A"), QStringLiteral("sub tab A")}, {}, {}},
        {"always this website: exactly its host", Op::website, {}, {}, "example tab B", AC::focused, true,
            {QStringLiteral("example tab A"), QStringLiteral("example tab B"),
                QStringLiteral("example no tab")},
            {}, QStringLiteral("example.com")},
        {"always this website from a segment without a tab", Op::website, {}, {}, "example no tab",
            AC::neutral, true,
            {QStringLiteral("example tab A"), QStringLiteral("example tab B"),
                QStringLiteral("example no tab")},
            {}, QStringLiteral("example.com")},
        {"this tab without a tab alias does nothing", Op::website, {}, {}, "example no tab", AC::focused,
            false, {}, {}, {}},
        {"a website without a host does nothing", Op::website, {}, {}, "website without host", AC::focused,
            true, {}, {}, {}},
        {"a PDF is not a website", Op::website, {}, {}, "pdf", AC::focused, true, {}, {}, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new harness for each row, so that no rule, choice or relabelled segment carries over
        // to the next.
        EngineHarness h;
        auto& m = h.build();
        QMap<QString, QUuid> ids;
        auto session = sessionWithEveryKind(*h.context, ids);
        ASSERT_TRUE(h.context->save());
        const auto before = classifications(*session, ids);
        // Counted instead of expected to be zero, because the store can already hold application
        // rules once the manager is built.
        const int rulesBefore = int(h.context->fetchAll<AppClassification>()->size());

        if (row.op == Op::application) {
            m.applyApplicationClassification(
                row.bundle, row.appName, *session, row.classification, row.always);
        } else {
            std::shared_ptr<ActivitySegment> named;
            for (const auto& s : session->segments()) {
                if (s->id() == ids.value(QString::fromLatin1(row.segment)))
                    named = s;
            }
            // A mistyped label in the table finds no segment, and stops here instead of passing as
            // an operation that did nothing.
            ASSERT_TRUE(named);
            m.applyWebsiteClassification(*named, *session, row.classification, row.always);
        }

        // What reached the store, read through a connection of its own.
        auto stored = storedSession(h, session->id());
        ASSERT_TRUE(stored);
        const auto after = classifications(*stored.session, ids);
        // For the app itself the requested classification is replaced by ignored, so its row asks
        // for focused and still expects ignored.
        const QString expected
            = row.bundle == ownBundle ? QStringLiteral("ignored") : toRawValue(row.classification);
        // Walks through all labels recorded before the operation, not just the relabelled ones, so
        // each untouched segment is compared with its old value.
        for (auto it = before.begin(); it != before.end(); ++it) {
            SCOPED_TRACE(it.key().toStdString());
            EXPECT_EQ(after.value(it.key()), row.relabelled.contains(it.key()) ? expected : it.value());
        }
        if (row.appRule) {
            EXPECT_EQ(storedAppRule(*h.reopen(), *row.appRule), row.classification);
        } else {
            // Without an expected rule the number of rows must not change. This covers the
            // sleeping machine and the app itself, where a permanent rule was asked for and must
            // not add a row.
            EXPECT_EQ(int(h.reopen()->fetchAll<AppClassification>()->size()), rulesBefore);
        }
        if (row.websiteRule) {
            EXPECT_EQ(storedWebsiteRule(*h.reopen(), *row.websiteRule), row.classification);
            // The cache follows the row at once.
            EXPECT_EQ(
                Access::classificationForWebsite(m, *row.websiteRule, std::nullopt), row.classification);
        } else {
            EXPECT_TRUE(h.reopen()->fetchAll<WebsiteClassification>()->empty());
        }
        // A finished session changes nothing of the current activity, and no
        // session override is left behind.
        EXPECT_EQ(m.currentApplicationName(), QStringLiteral("Pages"));
        // These choices belong to a running session. The rows with `always` off would leave one
        // here if the operation treated a finished session like the active one.
        EXPECT_TRUE(Access::rules(m).tabChoices().isEmpty());
        EXPECT_TRUE(Access::rules(m).sessionApplicationChoices().isEmpty());
    }
}

TEST(ReclassificationTest, TheTotalsFollowTheNewLabels)
{
    EngineHarness h;
    auto& m = h.build();
    QMap<QString, QUuid> ids;
    auto session = sessionWithEveryKind(*h.context, ids);
    ASSERT_TRUE(h.context->save());
    m.applyApplicationClassification(xcode, QStringLiteral("Xcode"), *session, AC::focused, false);
    // One active Xcode segment is focused; the inactive one counts as inactive.
    auto stored = storedSession(h, session->id());
    EXPECT_DOUBLE_EQ(stored->focusedDuration(), 10.0);
    EXPECT_EQ(stored->focusScore(), std::optional<double>(100.0));
    // This call must add no distracted time: the total expected further down is the ten seconds of
    // tab B alone.
    m.applyWebsiteClassification(*session->segments().front(), *session, AC::distracting, false);
    std::shared_ptr<ActivitySegment> tabBSegment;
    for (const auto& s : session->segments()) {
        if (s->id() == ids.value(QStringLiteral("example tab B")))
            tabBSegment = s;
    }
    m.applyWebsiteClassification(*tabBSegment, *session, AC::distracting, false);
    stored = storedSession(h, session->id());
    // Tab B adds 10 distracted seconds to the 10 focused ones of Xcode, so the score falls from
    // 100 to 10 / (10 + 10) = 50 percent. The unclassified segments weigh on neither side.
    EXPECT_DOUBLE_EQ(stored->distractedDuration(), 10.0);
    EXPECT_EQ(stored->focusScore(), std::optional<double>(50.0));
}

TEST(ReclassificationTest, ThisTabWithoutATabAliasDoesNotEvenSave)
{
    EngineHarness h;
    int saves = 0;
    // Counts the saves and still carries them out, so the manager behaves as usual while being
    // watched.
    h.saveOperation = [&](ModelContext& context) {
        ++saves;
        return saveModelContext(context);
    };
    auto& m = h.build();
    QMap<QString, QUuid> ids;
    auto session = sessionWithEveryKind(*h.context, ids);
    ASSERT_TRUE(h.context->save());
    std::shared_ptr<ActivitySegment> noTab;
    for (const auto& s : session->segments()) {
        if (s->id() == ids.value(QStringLiteral("example no tab")))
            noTab = s;
    }
    // A staged change that a save would write.
    session->setGoal(QStringLiteral("Chapter 5"));
    // Only saves after this point matter, since building the manager and preparing the session may
    // already have caused some.
    const int before = saves;
    m.applyWebsiteClassification(*noTab, *session, AC::focused, false);
    EXPECT_EQ(saves, before);
    // The goal set above is still pending. A needless save would have written it along with
    // nothing of its own, which the counter alone would not make visible.
    EXPECT_TRUE(h.context->hasChanges());
}

// ---- the running session ------------------------------------------------------

// A running session whose open stretch is `state`, with its open segment.
struct RunningSession
{
    // Sets up a session that is already under way, without going through startSession. The
    // persisted segment, the timeline interval and the current activity are all filled from the
    // same state, because the operations under test update them together and the tests compare
    // them.
    void open(const ActivityState& state)
    {
        m = &h.build();
        session = insertRunningSession(*h.context, wallAt(3500), 3);
        Access::setActiveSession(*m, session);
        ActivitySegment::Fields g;
        g.id = QUuid::createUuid();
        // Start and end coincide, so the row has no length yet. The timeline interval below begins
        // at the same wall time, which keeps row and interval describing one stretch.
        g.startDate = wallAt(3530);
        g.endDate = wallAt(3530);
        g.applicationName = state.applicationName;
        g.bundleIdentifier = state.bundleIdentifier;
        g.classificationRawValue = toRawValue(state.classification);
        g.isInactive = state.isInactive;
        g.activitySourceRawValue = toRawValue(state.activitySource);
        g.browserBundleIdentifier = state.browserBundleIdentifier;
        g.hostname = state.hostname;
        g.tabSessionIdentifier = state.tabSessionIdentifier;
        g.pdfIdentifier = state.pdfIdentifier;
        auto segment = std::make_shared<ActivitySegment>(g);
        segment->setSession(session);
        // Links the stored row to the open stretch, so that a relabelling of the current activity
        // can reach the row as well as the interval.
        Access::timing(*m).openPersistedSegment = segment;
        Access::timeline(*m).begin(state, TrackingInstant {wallAt(3530), h.monotonic.now()});
        Access::updateCurrentActivity(*m, state.applicationName, state.bundleIdentifier, state.isInactive);
        // Saving here leaves no pending changes, which a later test relies on when it checks that
        // nothing was staged. A failing ASSERT returns from this function only; the calling test
        // would go on.
        ASSERT_TRUE(h.context->save());
        // The browser tracker keeps its own idea of the current host and tab, so it has to be told
        // as well. Tracking starts first, then the update is queued, and processing the events at
        // the end makes it take effect.
        h.browser.startTracking(session->id(), state.bundleIdentifier, false, wallAt(3530));
        if (state.hostname) {
            // A state with a host but no tab passes a null identifier here, because the resolved
            // activity is given a plain identifier and not an optional one.
            h.browser.queueUpdate({BrowserActivityResolution::website(ResolvedBrowserActivity {
                                       ActivitySourceType::website, QStringLiteral("Google Chrome"), chrome,
                                       *state.hostname, state.tabSessionIdentifier.value_or(QUuid()), false}),
                wallAt(3530)});
        }
        if (state.pdfIdentifier) {
            h.browser.queueUpdate({BrowserActivityResolution::localPDF(ResolvedLocalPDFActivity {
                                       ActivitySourceType::localPDF, QStringLiteral("Google Chrome"), chrome,
                                       *state.pdfIdentifier, std::nullopt, std::nullopt, false}),
                wallAt(3530)});
        }
        h.browser.processBridgeEvents(wallAt(3530));
    }

    // Reads the label held by the timeline, which is separate from the one on the persisted
    // segment. It needs an open interval, so open() must have run before.
    ActivityClassification openClassification() const
    {
        return Access::timeline(*m).openInterval()->state.classification;
    }

    EngineHarness h;
    // Null until open() has run, and then refers to the manager built by `h`, so it must not be
    // used beyond the life of this object.
    SessionManager* m = nullptr;
    std::shared_ptr<StudySession> session;
};

// Inheriting lets the test bodies use the session's members directly, and each test gets a new
// instance. The table tests create a RunningSession for each row instead.
class RunningReclassificationTest : public ::testing::Test, protected RunningSession
{ };

ActivityState applicationState(const QString& name, const QString& bundle, AC classification)
{
    ActivityState s;
    s.applicationName = name;
    s.bundleIdentifier = bundle;
    s.classification = classification;
    return s;
}

// The classification is left at its default, which the tests expect to be unclassified. Without
// that the stretch would not be open to classifying at all.
ActivityState websiteState(const QString& host, const QUuid& tab)
{
    ActivityState s;
    s.applicationName = QStringLiteral("Google Chrome");
    s.bundleIdentifier = chrome;
    s.activitySource = ActivitySourceType::website;
    s.browserBundleIdentifier = chrome;
    s.hostname = host;
    s.tabSessionIdentifier = tab;
    return s;
}

TEST_F(RunningReclassificationTest, TheCurrentApplicationIsClassifiedForTheRestOfTheSessionOnly)
{
    open(applicationState(QStringLiteral("Tool"), QStringLiteral("org.example.tool"), AC::unclassified));
    m->classifyCurrentActivity(AC::focused);

    // Three copies of the label must agree: what the manager reports, the timeline's open interval
    // and the persisted segment. Updating only some of them would show one label and store
    // another.
    EXPECT_EQ(m->currentClassification(), AC::focused);
    EXPECT_EQ(openClassification(), AC::focused);
    EXPECT_EQ(Access::timing(*m).openPersistedSegment->classification(), AC::focused);
    // The override answers the next lookups; no rule was stored.
    EXPECT_EQ(
        Access::classificationForApplication(*m, QStringLiteral("org.example.tool"), QStringLiteral("Tool")),
        AC::focused);
    EXPECT_EQ(storedAppRule(*h.reopen(), QStringLiteral("org.example.tool")), std::nullopt);
    // Saved with the open segment relabelled.
    auto stored = storedSession(h, session->id());
    // Each matching segment adds one, so the result also proves that the stretch was relabelled in
    // place and not stored a second time.
    int focusedTool = 0;
    for (const auto& s : stored->segments())
        focusedTool += s->bundleIdentifier() == QStringLiteral("org.example.tool")
            && s->classification() == AC::focused;
    EXPECT_EQ(focusedTool, 1);
}

TEST_F(RunningReclassificationTest, TheCurrentTabIsClassifiedThroughItsTabOverride)
{
    open(websiteState(QStringLiteral("example.com"), tabA));
    // Checks the preparation: the tracker must already report the site, or the test would not
    // exercise the path for websites.
    ASSERT_EQ(h.browser.currentHostname(), QStringLiteral("example.com"));
    m->classifyCurrentActivity(AC::distracting);

    EXPECT_EQ(m->currentClassification(), AC::distracting);
    EXPECT_EQ(openClassification(), AC::distracting);
    EXPECT_EQ(Access::rules(*m).tabChoices().value(tabA), AC::distracting);
    EXPECT_TRUE(Access::rules(*m).sessionApplicationChoices().isEmpty());
    // The same host is looked up with two tabs. Only tab A answers distracting, which shows that
    // the choice hangs on the tab and not on the host.
    EXPECT_EQ(Access::classificationForWebsite(*m, QStringLiteral("example.com"), tabA), AC::distracting);
    EXPECT_EQ(Access::classificationForWebsite(*m, QStringLiteral("example.com"), tabB), AC::unclassified);
    EXPECT_TRUE(h.reopen()->fetchAll<WebsiteClassification>()->empty());
}

TEST(RunningReclassificationTableTest, TheCurrentActivityIsLeftAloneWhereTheOperationDoesNotApply)
{
    struct Row
    {
        const char* name;
        ActivityState state;
        // Kept apart from the state and copied into it inside the loop, so that the rows can use
        // the plain helper, which has no parameter for it.
        bool inactive;
    };
    ActivityState pdfState;
    pdfState.applicationName = QStringLiteral("Google Chrome");
    pdfState.bundleIdentifier = chrome;
    pdfState.activitySource = ActivitySourceType::localPDF;
    pdfState.browserBundleIdentifier = chrome;
    pdfState.pdfIdentifier = pdf;
    // Each row has one reason for being left alone. The classified one asks for distracting while
    // it is focused, so overwriting it would be noticed.
    const Row rows[] = {
        {"inactive",
            applicationState(QStringLiteral("Tool"), QStringLiteral("org.example.tool"), AC::unclassified),
            true},
        {"already classified",
            applicationState(QStringLiteral("Pages"), QStringLiteral("com.apple.iWork.Pages"), AC::focused),
            false},
        {"a local PDF", pdfState, false},
        {"an application without a bundle identifier",
            applicationState(QStringLiteral("Tool"), QString(), AC::unclassified), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RunningSession t;
        ActivityState state = row.state;
        state.isInactive = row.inactive;
        t.open(state);
        const auto before = t.m->currentClassification();
        t.m->classifyCurrentActivity(AC::distracting);
        EXPECT_EQ(t.m->currentClassification(), before);
        EXPECT_EQ(t.openClassification(), state.classification);
        EXPECT_TRUE(Access::rules(*t.m).sessionApplicationChoices().isEmpty());
        EXPECT_TRUE(Access::rules(*t.m).tabChoices().isEmpty());
        // Even a staged change counts as a failure here: leaving the activity alone means that
        // nothing waits for the next save either.
        EXPECT_FALSE(t.h.context->hasChanges());
    }
}

TEST_F(RunningReclassificationTest, AlwaysClassifyingTheOpenWebsiteRelabelsTheOpenStretch)
{
    open(websiteState(QStringLiteral("example.com"), tabB));
    // An earlier visit to the same host in tab A, ending at 3530, just when the open stretch in
    // tab B begins. Host and tab therefore give different answers about whether the two belong
    // together.
    ActivitySegment::Fields g;
    g.id = QUuid::createUuid();
    g.startDate = wallAt(3520);
    g.endDate = wallAt(3530);
    g.duration = 10;
    g.applicationName = QStringLiteral("Google Chrome");
    g.bundleIdentifier = chrome;
    g.classificationRawValue = QStringLiteral("unclassified");
    g.activitySourceRawValue = QStringLiteral("website");
    g.hostname = QStringLiteral("example.com");
    g.tabSessionIdentifier = tabA;
    auto earlier = std::make_shared<ActivitySegment>(g);
    earlier->setSession(session);

    // From the earlier visit in another tab: the open stretch is the same site.
    m->applyWebsiteClassification(*earlier, *session, AC::focused, true);
    EXPECT_EQ(openClassification(), AC::focused);
    EXPECT_EQ(m->currentClassification(), AC::focused);
    EXPECT_EQ(storedWebsiteRule(*h.reopen(), QStringLiteral("example.com")), AC::focused);

    // This tab in this session, from the earlier tab: the open stretch is another tab.
    m->applyWebsiteClassification(*earlier, *session, AC::distracting, false);
    EXPECT_EQ(openClassification(), AC::focused);
    EXPECT_EQ(earlier->classification(), AC::distracting);
    EXPECT_EQ(Access::rules(*m).tabChoices().value(tabA), AC::distracting);
}

TEST_F(RunningReclassificationTest, TheApplicationOperationLeavesAnOpenWebsiteOfThatBrowserAlone)
{
    open(websiteState(QStringLiteral("example.com"), tabA));
    // The open stretch carries the browser's bundle but is a website with a host, so the
    // application scope passes it by. The rule for the browser is stored all the same.
    m->applyApplicationClassification(
        chrome, QStringLiteral("Google Chrome"), *session, AC::distracting, true);
    EXPECT_EQ(openClassification(), AC::unclassified);
    EXPECT_EQ(Access::timing(*m).openPersistedSegment->classification(), AC::unclassified);
    EXPECT_EQ(storedAppRule(*h.reopen(), chrome), AC::distracting);
}

TEST(RunningReclassificationTotalsTest, TheRunningSessionsTotalsFollowTheNewLabelsAtOnce)
{
    EngineHarness h;
    h.idle.setSeconds(0.0);
    h.frontmost.activate(QStringLiteral("Tool"), QStringLiteral("org.example.tool"));
    auto& m = h.build();
    StartSessionRequest request;
    request.subject = QStringLiteral("History");
    request.timingMode = SessionTimingMode::openEnded;
    ASSERT_TRUE(m.startSession(request));
    const auto session = m.activeSession();
    // Moves both clocks by the same amount. Advancing only one would make wall time and monotonic
    // time disagree about the length of a stretch.
    auto pass = [&](double seconds) {
        h.wall.advance(seconds);
        h.monotonic.advance(seconds);
    };
    pass(20);
    h.events.activate(QStringLiteral("Xcode"), xcode);
    pass(10);
    h.events.activate(QStringLiteral("Tool"), QStringLiteral("org.example.tool"));
    pass(5);
    // So far there are 20 s of Tool, 10 s of Xcode and 5 s of Tool still open. Only Xcode counts
    // as focused, so the total is 10.
    ASSERT_EQ(session->focusedDuration(), 10.0);

    // The open Tool stretch and the earlier Tool segment become focused.
    m.classifyCurrentActivity(AC::focused);
    // Both Tool stretches now count: 20 + 10 + 5 = 35. The open one is included up to the present
    // moment, which is why three more seconds give 38 without any further event.
    EXPECT_DOUBLE_EQ(session->focusedDuration(), 35.0);
    pass(3);
    EXPECT_DOUBLE_EQ(session->focusedDuration(), 38.0);

    // Stored, and equal to the calculation from the stored activity alone.
    auto stored = storedSession(h, session->id());
    // The stored session still stands at 35 and not 38, because the three seconds after the
    // classification have not been saved. Recomputing from its segments must give the same 35 as
    // the total saved with it.
    const auto fromScratch = FocusCalculator::accounting(*stored.session, FocusCalculator::timingTolerance);
    EXPECT_DOUBLE_EQ(fromScratch.focusedDuration, 35.0);
    EXPECT_DOUBLE_EQ(stored->focusedDuration(), 35.0);
    EXPECT_EQ(stored->focusScore(), std::optional<double>(100.0));

    // For good, from the finished session: the rule applies to the next one.
    m.endSession();
    m.applyApplicationClassification(
        QStringLiteral("org.example.tool"), QStringLiteral("Tool"), *session, AC::distracting, true);
    // Ending the session closes the second Tool stretch at 5 + 3 = 8 s. The relabelling moves 20 +
    // 8 = 28 s to distracted and leaves only the 10 s of Xcode focused.
    EXPECT_DOUBLE_EQ(session->focusedDuration(), 10.0);
    EXPECT_DOUBLE_EQ(session->distractedDuration(), 28.0);
    // The earlier focused choice was meant for the session that has ended, so the lookup must now
    // answer with the stored rule.
    EXPECT_EQ(
        Access::classificationForApplication(m, QStringLiteral("org.example.tool"), QStringLiteral("Tool")),
        AC::distracting);
}

} // namespace

// ---- classifying from the app's own window ------------------------------------

// A click on the app's window brings the app itself to the front, and the app
// records itself as ignored: Classify acts on what was in front before it.
TEST(RunningReclassificationFromTheAppTest, ClassifyActsOnWhatWasInFrontBeforeTheAppCameForward)
{
    EngineHarness h;
    h.idle.setSeconds(0.0);
    h.frontmost.activate(QStringLiteral("Tool"), QStringLiteral("org.example.tool"));
    auto& m = h.build();
    StartSessionRequest request;
    request.subject = QStringLiteral("History");
    request.timingMode = SessionTimingMode::openEnded;
    ASSERT_TRUE(m.startSession(request));
    const auto session = m.activeSession();
    auto pass = [&](double seconds) {
        h.wall.advance(seconds);
        h.monotonic.advance(seconds);
    };
    pass(20);
    h.events.activate(QStringLiteral("Xcode"), xcode);
    pass(10);
    h.events.activate(QStringLiteral("Tool"), QStringLiteral("org.example.tool"));
    EXPECT_EQ(m.activityToClassify(), QStringLiteral("Tool"));
    pass(5);
    // The card names what it classifies whenever the app's current activity changes.
    std::vector<std::optional<QString>> seen;
    // Connected after the switch to Tool, so it hears only what follows. The slot asks for the
    // activity while the signal is being delivered, which tests the state at that moment and not
    // just after the switch is complete.
    QObject::connect(&m, &SessionManager::currentBundleIdentifierChanged, &m,
        [&] { seen.push_back(m.activityToClassify()); });
    h.events.activate(QStringLiteral("Vantorelle"), ownBundle);
    pass(3);
    ASSERT_EQ(m.currentBundleIdentifier(), ownBundle);
    EXPECT_EQ(m.currentClassification(), AC::ignored);
    // Exactly one notification is expected, and it must already find Tool. The manager therefore
    // has to remember the previous activity before it announces the new one, or the card would
    // read an outdated answer.
    EXPECT_EQ(seen, (std::vector<std::optional<QString>> {QStringLiteral("Tool")}));
    EXPECT_EQ(m.activityToClassify(), QStringLiteral("Tool"));

    ASSERT_DOUBLE_EQ(session->focusedDuration(), 10.0); // Xcode, by its built-in rule
    int told = 0;
    QObject::connect(&m, &SessionManager::activityToClassifyChanged, &m, [&] { ++told; });
    m.classifyCurrentActivity(AC::focused);
    // At least one notification is required, but not an exact number, as what matters is that
    // listeners ask again after the classification.
    EXPECT_GE(told, 1);
    EXPECT_EQ(m.activityToClassify(), std::nullopt);
    // Both Tool stretches of this session, not the app itself, not Xcode.
    QMap<QString, QStringList> labels;
    for (const auto& segment : session->segments())
        labels[segment->bundleIdentifier()] << segment->classificationRawValue();
    // The list holds the stretches of 20 s and 5 s. Relabelling only the latest one would leave an
    // unclassified entry here.
    EXPECT_EQ(labels.value(QStringLiteral("org.example.tool")),
        (QStringList {QStringLiteral("focused"), QStringLiteral("focused")}));
    EXPECT_EQ(labels.value(xcode), QStringList {QStringLiteral("focused")});
    EXPECT_EQ(labels.value(ownBundle), QStringList {QStringLiteral("ignored")});
    EXPECT_EQ(m.currentClassification(), AC::ignored);
    EXPECT_EQ(Access::timeline(m).openInterval()->state.classification, AC::ignored);
    // 20 + 10 + 5 = 35. The three seconds in the app itself are ignored and add nothing, although
    // they belong to the open stretch.
    EXPECT_DOUBLE_EQ(session->focusedDuration(), 35.0);
    // For this session only: its choice, and no rule in the store.
    EXPECT_EQ(
        Access::rules(m).sessionApplicationChoices().value(QStringLiteral("org.example.tool")), AC::focused);
    EXPECT_EQ(storedAppRule(*h.reopen(), QStringLiteral("org.example.tool")), std::nullopt);
    // The app's own rule does exist in the store, as ignored, so a check for an empty table would
    // be wrong here.
    EXPECT_EQ(storedAppRule(*h.reopen(), ownBundle), AC::ignored);
    auto stored = storedSession(h, session->id());
    EXPECT_DOUBLE_EQ(stored->focusedDuration(), 35.0);

    // Back in Tool, the choice holds for the rest of the session.
    h.events.activate(QStringLiteral("Tool"), QStringLiteral("org.example.tool"));
    EXPECT_EQ(m.currentClassification(), AC::focused);
    EXPECT_EQ(m.activityToClassify(), std::nullopt);
    m.endSession();
    // The choice lasted only as long as the session, so ending it must empty the map, or it would
    // leak into the next one.
    EXPECT_TRUE(Access::rules(m).sessionApplicationChoices().isEmpty());
}

TEST(RunningReclassificationFromTheAppTest, WhatWasInFrontBeforeTheAppIsClassifiedOnlyWhereTheCardWouldBe)
{
    ActivityState pdfState;
    pdfState.applicationName = QStringLiteral("Google Chrome");
    pdfState.bundleIdentifier = chrome;
    pdfState.activitySource = ActivitySourceType::localPDF;
    pdfState.browserBundleIdentifier = chrome;
    pdfState.pdfIdentifier = pdf;
    ActivityState inactiveTool
        = applicationState(QStringLiteral("Tool"), QStringLiteral("org.example.tool"), AC::unclassified);
    inactiveTool.isInactive = true;
    struct Row
    {
        const char* name;
        ActivityState before;
        // The text that the card should show: the application's name, or the host for a website.
        // Nullopt also means that classifying must have no effect in that row.
        std::optional<QString> named;
    };
    const Row rows[] = {
        {"an application",
            applicationState(QStringLiteral("Tool"), QStringLiteral("org.example.tool"), AC::unclassified),
            QStringLiteral("Tool")},
        {"a website, by its tab", websiteState(QStringLiteral("example.com"), tabA),
            QStringLiteral("example.com")},
        {"inactive", inactiveTool, std::nullopt},
        {"already classified",
            applicationState(QStringLiteral("Pages"), QStringLiteral("com.apple.iWork.Pages"), AC::focused),
            std::nullopt},
        {"a local PDF", pdfState, std::nullopt},
        {"an application without a bundle identifier",
            applicationState(QStringLiteral("Tool"), QString(), AC::unclassified), std::nullopt},
        {"the app itself from the start",
            applicationState(QStringLiteral("Vantorelle"), ownBundle, AC::ignored), std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RunningSession t;
        t.open(row.before);
        // Taken before the app comes forward, because the switch replaces the open segment with
        // one for the app. Holding the pointer keeps the earlier row within reach for the checks
        // below.
        const auto before = Access::timing(*t.m).openPersistedSegment;
        // Gives the earlier stretch a length of ten seconds before it is closed by the switch.
        advance(t.h, 10);
        Access::activateApplication(*t.m, QStringLiteral("Vantorelle"), ownBundle);
        ASSERT_EQ(t.m->currentBundleIdentifier(), ownBundle);
        // An app counted as inactive would be left alone for that reason, and the rows would then
        // pass or fail for the wrong cause.
        ASSERT_FALSE(t.m->currentIsInactive());
        EXPECT_EQ(t.m->activityToClassify(), row.named);

        t.m->classifyCurrentActivity(AC::distracting);
        const bool acts = row.named.has_value();
        // The earlier row either takes the new label or keeps exactly the one it started with,
        // such as focused in the row that is already classified.
        EXPECT_EQ(before->classification(), acts ? AC::distracting : row.before.classification);
        // A website is remembered by its tab and an application by its bundle, so a row that acts
        // must fill exactly one of the two maps.
        const bool asApplication = acts && !row.before.hostname;
        QHash<QString, AC> applicationChoices;
        QHash<QUuid, AC> tabChoices;
        if (asApplication)
            applicationChoices.insert(row.before.bundleIdentifier, AC::distracting);
        else if (acts)
            tabChoices.insert(tabA, AC::distracting);
        // Whole maps are compared, so an additional entry, for instance one for the app itself,
        // fails as well as a missing one.
        EXPECT_EQ(Access::rules(*t.m).sessionApplicationChoices(), applicationChoices);
        EXPECT_EQ(Access::rules(*t.m).tabChoices(), tabChoices);
        // The app itself stays as it is, and no rule is stored.
        EXPECT_EQ(t.m->currentClassification(), AC::ignored);
        EXPECT_EQ(Access::timeline(*t.m).openInterval()->state.classification, AC::ignored);
        // The one row is the app's own ignored rule. A second would mean that a choice for this
        // session had been stored for good.
        EXPECT_EQ(int(t.h.reopen()->fetchAll<AppClassification>()->size()), 1);
        EXPECT_TRUE(t.h.reopen()->fetchAll<WebsiteClassification>()->empty());
        // Nothing is left to classify in either case: the rows that acted are now labelled, and
        // the others offered nothing from the start.
        EXPECT_EQ(t.m->activityToClassify(), std::nullopt);
    }
}
