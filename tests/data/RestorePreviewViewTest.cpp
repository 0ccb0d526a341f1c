// The restore preview over a real session manager and store: the gate of
// "Replace Current Data", both restores with their messages, a failing save
// in red with the sheet kept, progress while a restore runs, and Escape.
#include "app/data/view/RestorePreviewView.h"

#include "app/data/QuellmarchBackupService.h"
#include "app/design/controls/VTButton.h"
#include "app/design/controls/VTTextBlock.h"
#include "tests/data/BackupStoreFixture.h"
#include "tests/engine/EngineHarness.h"
#include "tests/engine/SessionDriving.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

using namespace backuptest;
namespace svc = QuellmarchBackupService;

namespace {

// The tests share one path: storeHistory fills the store, reportOfStore turns it into a backup
// report, the test may then change the store, and view shows the report against it. Messages of
// finished restores gather in completed.
class RestorePreview : public ::testing::Test
{
protected:
    enginetest::EngineHarness h;
    std::vector<QString> completed;

    // Builds the manager on first use. storeHistory writes through h.context and does not need it,
    // so the history can be in the store before a manager exists.
    SessionManager& manager()
    {
        if (!h.manager)
            h.build();
        return *h.manager;
    }

    // Two sessions and two rules, saved.
    void storeHistory()
    {
        auto& c = *h.context;
        // Times are seconds from at(0). The first session lasts 600 with a segment over its first
        // half; the second runs from 3600 to 4500, and its segment fills it.
        auto a = storeSession(c, 1, 0, 600);
        storeSegment(a, 2, 0, 300);
        auto b = storeSession(c, 10, 3600, 900);
        storeSegment(b, 11, 3600, 4500, QStringLiteral("distracting"));
        c.insert(std::make_shared<AppClassification>(QStringLiteral("com.apple.Notes"),
            QStringLiteral("Notes"), ActivityClassification::focused, at(0)));
        c.insert(std::make_shared<WebsiteClassification>(
            QStringLiteral("example.org"), ActivityClassification::distracting, at(0)));
        // ASSERT_TRUE leaves this helper only, not the test that called it.
        ASSERT_TRUE(c.save());
    }

    // Sends the store through the whole backup path: document, encoded bytes, then decoding with
    // the default limits. The report is therefore what reading a backup gives, stamped one day
    // (86400 seconds) after at(0).
    BackupValidationReport reportOfStore()
    {
        auto document = svc::makeDocument(manager(), at(86400));
        EXPECT_TRUE(document.ok());
        auto bytes = svc::encodeVerified(*document);
        EXPECT_TRUE(bytes.ok());
        auto report = svc::decodeAndValidate(*bytes, BackupValidationLimits::defaultLimits());
        EXPECT_TRUE(report.ok());
        return *report;
    }

    // Takes the report by value, so a test can show the same report in several views. The view is
    // not shown here; a test that checks isVisible has to call show itself.
    std::unique_ptr<RestorePreviewView> view(
        BackupValidationReport report, RestorePreviewView::Services services = {})
    {
        // A fixed locale and time zone keep the expected date texts independent of the machine
        // running the test.
        services.locale = QLocale(QLocale::English, QLocale::UnitedStates);
        services.zone = QTimeZone::utc();
        // The callback writes into the fixture's completed list, so the view must not outlive the
        // fixture.
        auto v = std::make_unique<RestorePreviewView>(
            std::move(report), manager(), [this](const QString& message) { completed.push_back(message); },
            std::move(services));
        v->resize(RestorePreviewView::minimumWidth, RestorePreviewView::minimumHeight);
        return v;
    }

    // Counts through a reopened context instead of the manager's own, so the number speaks for
    // what was saved.
    std::size_t storedSessions()
    {
        auto reopened = h.reopen();
        return reopened->fetchSessions()->size();
    }
};

// A missing widget is recorded as a failure with its name, but the function still returns null and
// the test goes on; textOf checks for that.
template<typename T> T* child(QWidget& parent, const char* name)
{
    auto* found = parent.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Gives the first line only. A missing block and a block without lines both give an empty string,
// which fails a comparison with any expected text.
QString textOf(QWidget& parent, const char* name)
{
    auto* block = child<VTTextBlock>(parent, name);
    return block && !block->lines().isEmpty() ? block->lines().first().text : QString();
}

// Stands in for the save of a restore: it runs `during` while the restore is still under way, then
// reports "disk full" without saving anything. The lambda keeps its own copy of `during`, so it
// can be used after this function has returned.
PersistenceSaveOperation failingSave(std::function<void()> during = {})
{
    return [during](ModelContext&) -> Result<void, StoreSaveFailure> {
        if (during)
            during();
        return StoreSaveFailure {QStringLiteral("disk full"), false};
    };
}

} // namespace

TEST_F(RestorePreview, ShowsWhatTheBackupHolds)
{
    storeHistory();
    auto v = view(reportOfStore());
    EXPECT_EQ(textOf(*v, "restorePreview.version"), QStringLiteral("2"));
    EXPECT_EQ(textOf(*v, "restorePreview.sessions"), QStringLiteral("2"));
    EXPECT_EQ(textOf(*v, "restorePreview.segments"), QStringLiteral("2"));
    // The manager's own rule for the app is stored too.
    EXPECT_EQ(textOf(*v, "restorePreview.rules"), QString::number(v->report().ruleCount));
    EXPECT_EQ(textOf(*v, "restorePreview.preferences"), QStringLiteral("Supported preferences only"));
    EXPECT_EQ(textOf(*v, "restorePreview.compatibility"), QStringLiteral("Compatible"));
    // at(0) is 9:00 UTC on March 14, 2026, and the backup was made 86400 seconds later, hence
    // March 15 at the same hour. The German case below formats at(0) itself, one hour ahead in
    // Berlin.
    EXPECT_EQ(v->subtitle(), QStringLiteral("March 15, 2026, 9:00 AM"));
    EXPECT_EQ(RestorePreviewView::subtitleFor(at(0), QLocale(QLocale::German, QLocale::Germany),
                  QTimeZone(QByteArrayLiteral("Europe/Berlin"))),
        QStringLiteral("14. M\u00E4rz 2026, 10:00"));

    // QM_SOURCE_DIR must name the source tree. Unset, it leaves a path starting at /tests, and the
    // ASSERT below reports the error.
    auto one = svc::readBackup(QString::fromLocal8Bit(qgetenv("QM_SOURCE_DIR"))
        + QStringLiteral("/tests/data/golden/version-1.quellmarchbackup"));
    ASSERT_TRUE(one.ok()) << one.error().description().toStdString();
    auto old = view(*one);
    EXPECT_EQ(textOf(*old, "restorePreview.version"), QStringLiteral("1"));
    EXPECT_EQ(textOf(*old, "restorePreview.compatibility"), QStringLiteral("Compatible"));
    EXPECT_EQ(textOf(*old, "restorePreview.createdBy"), QStringLiteral("1.0 (100)"));
}

TEST_F(RestorePreview, ReplaceNeedsTheExactWordAndNoActiveSession)
{
    struct Case
    {
        QString typed;
        bool sessionActive;
        bool enabled;
    };
    // The near misses cover case, a space on either side and a longer word. The last two rows type
    // the same word and differ only in the active session, so they show that both conditions
    // count.
    const Case cases[] = {
        {QString(), false, false},
        {QStringLiteral("restore"), false, false},
        {QStringLiteral("Restore"), false, false},
        {QStringLiteral(" RESTORE"), false, false},
        {QStringLiteral("RESTORE "), false, false},
        {QStringLiteral("RESTORED"), false, false},
        {QStringLiteral("RESTORE"), true, false},
        {QStringLiteral("RESTORE"), false, true},
    };
    storeHistory();
    // Taken once, before any case starts a session, and copied into the view of every case.
    const auto report = reportOfStore();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString() + (c.sessionActive ? " active" : ""));
        if (c.sessionActive) {
            ASSERT_TRUE(manager().startSession(enginetest::timerRequest(1800)));
        }
        auto v = view(report);
        auto* field = child<QLineEdit>(*v, "restorePreview.confirmation");
        QTest::keyClicks(field, c.typed);
        EXPECT_EQ(v->confirmation(), c.typed);
        EXPECT_EQ(child<VTButton>(*v, "restorePreview.replace")->isEnabled(), c.enabled);
        // Merge stays enabled even while a session is active; its refusal comes after the click,
        // as MergingDuringASessionIsRefusedInRed shows.
        EXPECT_TRUE(child<VTButton>(*v, "restorePreview.merge")->isEnabled());
        EXPECT_TRUE(child<VTButton>(*v, "restorePreview.cancel")->isEnabled());
        // A click on a disabled button restores nothing.
        QTest::mouseClick(child<VTButton>(*v, "restorePreview.replace"), Qt::LeftButton);
        // The last case has the button enabled, so its click does run a replacement. Its message
        // is not checked here and is dropped by the clear below.
        if (!c.enabled) {
            EXPECT_TRUE(completed.empty());
        }
        // The session has to end before the next case, which expects the button to be enabled.
        if (c.sessionActive)
            manager().endSession();
        completed.clear();
    }
}

TEST_F(RestorePreview, ReplaceFollowsASessionStartedWhileTheSheetIsOpen)
{
    storeHistory();
    auto v = view(reportOfStore());
    auto* replace = child<VTButton>(*v, "restorePreview.replace");
    QTest::keyClicks(child<QLineEdit>(*v, "restorePreview.confirmation"), QStringLiteral("RESTORE"));
    EXPECT_TRUE(replace->isEnabled());
    // The word is typed once and stays. The test runs no event loop between this call and the
    // check, so the button has to follow the manager's state during the call itself.
    ASSERT_TRUE(manager().startSession(enginetest::timerRequest(1800)));
    EXPECT_FALSE(replace->isEnabled());
    manager().endSession();
    EXPECT_TRUE(replace->isEnabled());
}

TEST_F(RestorePreview, MergeReportsItsCountsAndCloses)
{
    storeHistory();
    const auto report = reportOfStore();
    // The store now lacks one backed-up session and classifies a backed-up
    // host differently.
    auto& c = manager().modelContext();
    // The report was taken before these changes. Of its sessions 1 and 10, the first is still
    // stored and counts as the duplicate, while the second is gone and counts as added.
    c.remove(c.session(fixedID(10)));
    const auto websites = c.fetchAll<WebsiteClassification>();
    ASSERT_TRUE(websites);
    // example.org is distracting in the backup and now focused in the store: the one conflict,
    // settled in favour of the store. The rule for Notes is the same on both sides and adds none.
    for (const auto& r : *websites)
        r->setClassificationRawValue(QStringLiteral("focused"));
    ASSERT_TRUE(c.save());

    auto v = view(report);
    int finished = 0;
    QObject::connect(v.get(), &RestorePreviewView::finished, [&] { ++finished; });
    QTest::mouseClick(child<VTButton>(*v, "restorePreview.merge"), Qt::LeftButton);
    // Stops the test here if no message came, since front() on an empty vector is undefined.
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_EQ(completed.front(),
        QStringLiteral("Restore complete: 1 session added, 1 duplicate skipped, 1 rule conflict preserved "
                       "locally."));
    EXPECT_EQ(finished, 1);
    // One session was left after the removal and one was added.
    EXPECT_EQ(storedSessions(), 2u);
}

// Needs no store or manager, because completionMessage is static and works from the counts alone.
TEST(RestorePreviewText, EachCountAgreesWithItsNoun)
{
    struct Case
    {
        BackupRestoreResult result;
        const char* message;
    };
    // The third count does not appear in the message: 5 in the second case and 1 in the third
    // leave no trace in the text. Zero takes the plural, and the last case mixes forms, so each
    // noun has to follow its own number.
    const std::vector<Case> cases {
        {{0, 0, 0, 0},
            "Restore complete: 0 sessions added, 0 duplicates skipped, 0 rule conflicts preserved locally."},
        {{1, 1, 5, 1},
            "Restore complete: 1 session added, 1 duplicate skipped, 1 rule conflict preserved locally."},
        {{2, 2, 1, 2},
            "Restore complete: 2 sessions added, 2 duplicates skipped, 2 rule conflicts preserved locally."},
        {{1, 0, 0, 2},
            "Restore complete: 1 session added, 0 duplicates skipped, 2 rule conflicts preserved locally."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RestorePreviewView::completionMessage(c.result), QString::fromUtf8(c.message));
}

TEST_F(RestorePreview, ReplaceReportsEverySessionAddedAfterASafetyBackup)
{
    storeHistory();
    const auto report = reportOfStore();
    auto v = view(report);
    QTest::keyClicks(child<QLineEdit>(*v, "restorePreview.confirmation"), QStringLiteral("RESTORE"));
    std::vector<DataOperationPhase> phases;
    QTest::mouseClick(child<VTButton>(*v, "restorePreview.replace"), Qt::LeftButton);
    ASSERT_EQ(completed.size(), 1u);
    // The store already holds sessions with the same identifiers, yet none counts as a duplicate:
    // replacing reports both of the backup's sessions as added.
    EXPECT_EQ(completed.front(),
        QStringLiteral("Restore complete: 2 sessions added, 0 duplicates skipped, 0 rule conflicts preserved "
                       "locally."));
    // The safety backup lands below the harness's home folder, and one replacement writes exactly
    // one.
    const QString backups = h.home() + QStringLiteral("/Quellmarch/Backups");
    EXPECT_EQ(
        QDir(backups).entryList({QStringLiteral("Pre-Restore-*.quellmarchbackup")}, QDir::Files).size(), 1);
    // Two and not four: the old sessions were replaced, not added to.
    EXPECT_EQ(storedSessions(), 2u);
}

TEST_F(RestorePreview, AFailedRestoreShowsItsErrorInRedAndKeepsTheSheet)
{
    storeHistory();
    const auto report = reportOfStore();
    // The services are handed over while the view is being made, before there is a pointer to it.
    // The lambda therefore captures this variable by reference, and it is set before the click
    // that starts the restore.
    RestorePreviewView* seen = nullptr;
    // What the sheet shows while the restore holds the thread.
    bool allDisabled = false;
    QString progressLine;
    bool progressShown = false;
    RestorePreviewView::Services services;
    // The restore runs inside the mouse click, so this callback is the place to look at the sheet
    // halfway. By the time the click returns, the buttons are enabled again and the progress is
    // hidden.
    services.saveOperation = failingSave([&] {
        allDisabled = !child<VTButton>(*seen, "restorePreview.merge")->isEnabled()
            && !child<VTButton>(*seen, "restorePreview.cancel")->isEnabled()
            && !child<VTButton>(*seen, "restorePreview.replace")->isEnabled() && seen->isRestoring();
        progressShown = !child<QWidget>(*seen, "restorePreview.progress")->isHidden();
        progressLine = textOf(*seen, "restorePreview.progressText");
    });
    auto v = view(report, services);
    seen = v.get();
    // The error's isVisible check below needs the view on screen, because a child of a window that
    // is not shown counts as invisible.
    v->show();
    int finished = 0;
    QObject::connect(v.get(), &RestorePreviewView::finished, [&] { ++finished; });
    QTest::keyClicks(child<QLineEdit>(*v, "restorePreview.confirmation"), QStringLiteral("RESTORE"));
    QTest::mouseClick(child<VTButton>(*v, "restorePreview.replace"), Qt::LeftButton);

    EXPECT_TRUE(allDisabled);
    EXPECT_TRUE(progressShown);
    EXPECT_EQ(progressLine, QStringLiteral("Saving\u2026"));
    EXPECT_TRUE(completed.empty());
    EXPECT_EQ(finished, 0);
    // The text joins a fixed sentence with the reason "disk full" that failingSave returned.
    EXPECT_EQ(v->errorMessage(),
        std::optional<QString>(QStringLiteral("The study history could not be saved: disk full")));
    auto* error = child<VTTextBlock>(*v, "restorePreview.error");
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->lines().first().text, *v->errorMessage());
    EXPECT_EQ(error->lines().first().color, VTPalette::red);
    EXPECT_EQ(error->lines().first().systemImage, QStringLiteral("exclamationmark.triangle.fill"));
    EXPECT_TRUE(child<QWidget>(*v, "restorePreview.progress")->isHidden());
    // The typed word stays, and the user can try again or merge.
    EXPECT_EQ(v->confirmation(), QStringLiteral("RESTORE"));
    EXPECT_TRUE(child<VTButton>(*v, "restorePreview.replace")->isEnabled());
    EXPECT_TRUE(child<VTButton>(*v, "restorePreview.merge")->isEnabled());
    // The failed replacement left the two stored sessions in place.
    EXPECT_EQ(storedSessions(), 2u);
}

TEST_F(RestorePreview, MergingDuringASessionIsRefusedInRed)
{
    storeHistory();
    const auto report = reportOfStore();
    // Started after the report was taken, so the refusal comes from the merge and not from making
    // the backup.
    ASSERT_TRUE(manager().startSession(enginetest::timerRequest(1800)));
    auto v = view(report);
    int finished = 0;
    QObject::connect(v.get(), &RestorePreviewView::finished, [&] { ++finished; });
    QTest::mouseClick(child<VTButton>(*v, "restorePreview.merge"), Qt::LeftButton);
    // The click is accepted and answered with an error; the sheet does not finish and no
    // completion message is sent.
    EXPECT_EQ(v->errorMessage(),
        std::optional<QString>(
            QStringLiteral("Finish the active session before creating or restoring a backup.")));
    EXPECT_EQ(finished, 0);
    EXPECT_TRUE(completed.empty());
}

TEST_F(RestorePreview, EscapeClosesTheSheetWithoutRestoring)
{
    storeHistory();
    const auto report = reportOfStore();
    auto& c = manager().modelContext();
    // Leaves one session in the store against two in the backup, so a restore that ran by mistake
    // would show as a count of 2 at the end.
    c.remove(c.session(fixedID(10)));
    ASSERT_TRUE(c.save());

    QWidget window;
    window.resize(800, 700);
    window.show();
    // Held in a QPointer because the dialog may delete itself on closing; the pointer then turns
    // null instead of dangling.
    QPointer<QDialog> sheet = RestorePreviewView::present(
        &window, report, manager(), [this](const QString& message) { completed.push_back(message); });
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    auto* field = sheet->findChild<QLineEdit*>(QStringLiteral("restorePreview.confirmation"));
    ASSERT_NE(field, nullptr);
    field->setFocus();
    // With the whole word typed, Replace is ready to run when Escape is pressed from inside the
    // field.
    QTest::keyClicks(field, QStringLiteral("RESTORE"));
    QTest::keyClick(field, Qt::Key_Escape);
    QApplication::processEvents();
    // processEvents alone does not deliver deferred deletions, so they are sent explicitly. The
    // check below accepts a sheet that is deleted or merely hidden.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(!sheet || !sheet->isVisible());
    EXPECT_TRUE(completed.empty());
    EXPECT_EQ(storedSessions(), 1u);
}
