// The settings window and its embedded copy: the sidebar, the detail
// column, keyboard selection, the two copies in step (their pickers naming
// a value none of their items holds), state kept across
// category switches, and the dialogs opened through the frame's fields.
#include "app/design/containers/PageHeader.h"
#include "app/design/containers/VTAlert.h"
#include "app/design/controls/VTButton.h"
#include "app/design/controls/VantorelleAppIcon.h"
#include "app/design/rows/VTNavigationRow.h"
#include "app/settings/view/SettingsControls.h"
#include "app/shell/MainWindowView.h"
#include "tests/engine/SessionManagerTestAccess.h"
#include "tests/settings/SettingsViewFixture.h"
#include "tests/support/study/StoreFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <gtest/gtest.h>

using namespace settingstest;

namespace {

QString headerText(const QuellmarchSettingsView& view)
{
    return textOf(view.header()->titleBlock());
}

} // namespace

TEST(SettingsWindow, OpensOnGeneralWithItsHeaderAndGroupsAndListsTheNineCategories)
{
    SettingsFixture f;
    auto view = f.view();
    EXPECT_EQ(view->category(), QuellmarchSettingsCategory::general);
    EXPECT_EQ(headerText(*view), "General\nHow Vantorelle starts up, and what a new session begins with.");
    EXPECT_EQ(
        groupTitles(view->sections()), QStringList({"Personalisation", "Startup", "New sessions", "Setup"}));
    QStringList rows;
    for (auto* row : view->findChildren<VTNavigationRow*>())
        rows << row->accessibleName();
    EXPECT_EQ(rows,
        QStringList({"General settings", "Tracking settings", "Classifications settings",
            "Notifications settings", "Privacy settings", "Shortcuts settings", "Appearance settings",
            "Data settings", "About settings"}));
    EXPECT_TRUE(view->sidebarRow(QuellmarchSettingsCategory::general)->isSelected());
    EXPECT_EQ(view->sidebarRow(QuellmarchSettingsCategory::general)->width(),
        QuellmarchSettingsView::sidebarWidth - 24);
}

TEST(SettingsWindow, EachCategoryOpensAtItsTopAndScrollsOnlyAsFarAsItsLastLine)
{
    SettingsFixture f;
    for (const bool embedded : {false, true}) {
        SCOPED_TRACE(embedded ? "embedded" : "window");
        auto view = f.view(embedded);
        QScrollArea* detail = view->detailScrollArea();
        QScrollBar* bar = detail->verticalScrollBar();
        for (const auto category : allCases<QuellmarchSettingsCategory>()) {
            SCOPED_TRACE(toRawValue(category).toStdString());
            // Coming from the end of the category before (choosing the one
            // shown changes nothing).
            const bool another = view->category() != category;
            bar->setValue(bar->maximum());
            select(*view, category);
            settle();
            if (another) {
                EXPECT_EQ(bar->value(), 0);
            }
            QWidget* page = detail->widget();
            int lastLine = 0;
            for (const QWidget* part : page->findChildren<QWidget*>()) {
                const bool leaf = part->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty();
                if (leaf && part->isVisibleTo(page))
                    lastLine = std::max(lastLine, part->mapTo(page, QPoint(0, part->height())).y());
            }
            // Past the last line only the column's bottom padding and the
            // groups' own margins, never a screen of blank space.
            EXPECT_LE(page->height(), std::max(detail->viewport()->height(), lastLine + 80));
            // A page longer than the window says so.
            EXPECT_EQ(bar->isVisible(), page->height() > detail->viewport()->height());
        }
    }
}

TEST(SettingsWindow, APageThatScrollsKeepsItsWidthWithNothingUnderTheScrollBar)
{
    // In both copies, at their smallest, at a laptop's size and wider than
    // the column's widest, a category that scrolls draws its header and
    // cards where one that fits draws them: the scroll bar lies in the
    // column's trailing padding, clear of everything the page shows.
    struct Case
    {
        bool embedded;
        QSize size; // empty: the view's minimum
    };
    const Case cases[] = {
        {false, {}},
        {false, {QuellmarchSettingsView::windowOpeningWidth, QuellmarchSettingsView::windowOpeningHeight}},
        {false, {1366, 700}},
        {true, {700, 480}},
        {true, {1180, 640}},
    };
    SettingsFixture f;
    for (const Case& c : cases) {
        auto view = f.view(c.embedded);
        const QSize size = c.size.isEmpty() ? view->minimumSize() : c.size;
        SCOPED_TRACE(::testing::Message()
            << (c.embedded ? "main window " : "settings window ") << size.width() << "x" << size.height());
        view->resize(size);
        settle();
        ASSERT_EQ(view->size(), size);
        QScrollArea* detail = view->detailScrollArea();
        QScrollBar* bar = detail->verticalScrollBar();
        const auto rightEdge
            = [&](const QWidget* w) { return w->mapTo(view.get(), QPoint(w->width(), 0)).x(); };
        std::optional<int> sectionsEdge;
        std::optional<int> headerEdge;
        bool scrolled = false;
        bool fitted = false;
        for (const auto category : allCases<QuellmarchSettingsCategory>()) {
            SCOPED_TRACE(toRawValue(category).toStdString());
            select(*view, category);
            settle();
            const int sections = rightEdge(view->sections());
            if (!sectionsEdge)
                sectionsEdge = sections;
            EXPECT_EQ(sections, *sectionsEdge) << "the cards' trailing edge moved";
            if (view->header()->isVisible()) {
                if (!headerEdge)
                    headerEdge = rightEdge(view->header());
                EXPECT_EQ(rightEdge(view->header()), *headerEdge) << "the header's trailing edge moved";
            }
            if (!bar->isVisible()) {
                fitted = true;
                continue;
            }
            scrolled = true;
            const int barLeft = bar->mapTo(view.get(), QPoint(0, 0)).x();
            for (const QWidget* part : detail->widget()->findChildren<QWidget*>()) {
                if (part->isVisibleTo(view.get()) && part->width() > 0 && part->height() > 0) {
                    EXPECT_LE(rightEdge(part), barLeft)
                        << "under the scroll bar: " << part->metaObject()->className() << " "
                        << part->objectName().toStdString();
                }
            }
        }
        EXPECT_TRUE(scrolled) << "no category scrolls at this size";
        EXPECT_TRUE(fitted) << "every category scrolls at this size";
    }
}

TEST(SettingsWindow, EverySidebarTitleFitsItsRowWhenSelectedEvenWhereTheSidebarScrolls)
{
    // Where the nine rows fit (at the window's opening size and at its
    // minimum) the sidebar shows no scroll bar, its padding giving way
    // first; a window lower still scrolls its sidebar, and the scroll bar
    // takes no width from the rows, whose selected title is bold.
    SettingsFixture f;
    auto view = f.view(false);
    const auto* scroll
        = qobject_cast<const QScrollArea*>(view->sidebarRow(QuellmarchSettingsCategory::general)
                                               ->parentWidget()
                                               ->parentWidget()
                                               ->parentWidget());
    ASSERT_TRUE(scroll);
    const QSize opening(
        QuellmarchSettingsView::windowOpeningWidth, QuellmarchSettingsView::windowOpeningHeight);
    const QSize minimum = view->minimumSize();
    const QSize lower(minimum.width(), minimum.height() - 120);
    for (const QSize size : {opening, minimum, lower}) {
        SCOPED_TRACE(std::to_string(size.height()));
        view->setMinimumSize(size.boundedTo(minimum));
        view->resize(size);
        settle();
        for (const auto category : allCases<QuellmarchSettingsCategory>()) {
            select(*view, category);
            settle();
            const VTNavigationRow* row = view->sidebarRow(category);
            SCOPED_TRACE(toRawValue(category).toStdString());
            EXPECT_GE(row->width(), row->sizeHint().width());
            EXPECT_LE(row->mapTo(view.get(), QPoint(row->width(), 0)).x(),
                24 + QuellmarchSettingsView::sidebarWidth);
        }
        EXPECT_EQ(scroll->verticalScrollBar()->isVisible(), size == lower);
    }
}

TEST(SettingsWindow, EveryPickerShowsItsLongestItemWhole)
{
    // Every item fits the picker's width, and the picker is never laid out
    // narrower than it says it needs (in the font its section gives it).
    SettingsFixture f;
    f.preferences().setGlobalHotkeyEnabled(true);
    f.preferences().setDailyStudyGoalMinutes(75);
    for (const bool embedded : {false, true}) {
        auto view = f.view(embedded);
        view->resize(view->minimumSizeHint().expandedTo(view->minimumSize()));
        int pickers = 0;
        for (const auto category : allCases<QuellmarchSettingsCategory>()) {
            select(*view, category);
            settle();
            for (const QComboBox* picker : view->sections()->findChildren<QComboBox*>()) {
                if (!picker->isVisible())
                    continue;
                ++pickers;
                SCOPED_TRACE(picker->objectName().toStdString());
                EXPECT_GE(picker->width(), picker->minimumSizeHint().width());
                QFontMetrics metrics(picker->font());
                for (int i = 0; i < picker->count(); ++i)
                    EXPECT_GT(picker->width(), metrics.horizontalAdvance(picker->itemText(i)));
            }
        }
        // General's goal and length, Tracking's three, Shortcuts' two.
        EXPECT_GE(pickers, 7);
    }
}

TEST(SettingsWindow, TheWindowCopyShowsTheAppIconAndNeverGetsSmallerThanItsMinimum)
{
    SettingsFixture f;
    auto window = f.view(false);
    EXPECT_TRUE(find<VantorelleAppIcon>(window.get(), u"settings.sidebarIcon"_qs));
    EXPECT_EQ(textOf(find<VTTextBlock>(window.get(), u"settings.sidebarHeading"_qs)), "Vantorelle\nSettings");
    // At least 820 wide, and as wide as the sidebar, the detail column's 580
    // and the padding need: at its minimum the window cuts nothing.
    EXPECT_EQ(window->minimumSize(), QSize(24 + QuellmarchSettingsView::sidebarWidth + 20 + 580 + 24, 480));
    EXPECT_GE(window->minimumWidth(), 820);
    EXPECT_EQ(window->detailScrollArea()->minimumWidth(), 580);
    window->resize(window->minimumSize());
    settle();
    EXPECT_EQ(window->detailScrollArea()->width(), 580);
    EXPECT_LE(window->detailScrollArea()->geometry().right() + 24, window->width());

    auto embedded = f.view(true);
    EXPECT_FALSE(find<VantorelleAppIcon>(embedded.get(), u"settings.sidebarIcon"_qs));
    EXPECT_EQ(textOf(find<VTTextBlock>(embedded.get(), u"settings.sidebarHeading"_qs)), "Settings");
    // No minimum of its own: what the sidebar, the detail column's 430 and
    // the padding need.
    EXPECT_EQ(embedded->minimumWidth(), 24 + QuellmarchSettingsView::sidebarWidth + 20 + 430 + 24);
    EXPECT_EQ(embedded->minimumHeight(), 480);
    EXPECT_EQ(embedded->detailScrollArea()->minimumWidth(), 430);
    EXPECT_EQ(embedded->detailScrollArea()->maximumWidth(), 900);
    // The page's card shows through the detail column: nothing in it fills
    // a background of its own.
    for (QWidget* part : {static_cast<QWidget*>(embedded->detailScrollArea()),
             embedded->detailScrollArea()->viewport(), embedded->detailScrollArea()->widget()})
        EXPECT_FALSE(part->autoFillBackground()) << part->metaObject()->className();
}

TEST(SettingsWindow, AboutHasNoHeaderTrackingHasItsFourGroupsAndTheIdealWidthFollowsTracking)
{
    SettingsFixture f;
    auto view = f.view();
    select(*view, QuellmarchSettingsCategory::about);
    EXPECT_FALSE(view->header()->isVisible());
    EXPECT_TRUE(find(view->sections(), u"settings.about"_qs)->isVisible());

    select(*view, QuellmarchSettingsCategory::tracking);
    settle();
    EXPECT_TRUE(view->header()->isVisible());
    EXPECT_EQ(headerText(*view), "Tracking\nWhat Vantorelle watches while a session is running.");
    EXPECT_EQ(groupTitles(view->sections()), QStringList({"Idle time", "Browser detail", "PDF names"}));
    EXPECT_EQ(view->sections()->groups().size(), 4);
    EXPECT_EQ(view->detailIdealWidth(), 760);
    EXPECT_EQ(view->detailScrollArea()->sizeHint().width(), 760);

    select(*view, QuellmarchSettingsCategory::appearance);
    EXPECT_EQ(view->detailIdealWidth(), 680);
    EXPECT_EQ(groupTitles(view->sections()), QStringList({"Appearance"}));
    EXPECT_EQ(rowTexts(view->sections()->groups().front()),
        QStringList({"Theme | System follows the current desktop Light or Dark setting."}));
}

TEST(SettingsWindow, TabMovesAlongTheSidebarWithoutSelectingAndSpaceOrReturnSelects)
{
    SettingsFixture f;
    auto view = f.view();
    QApplication::setActiveWindow(view.get());
    QApplication::processEvents();
    // Opening the window focuses no row.
    EXPECT_FALSE(view->focusedCategory().has_value());
    auto* general = view->sidebarRow(QuellmarchSettingsCategory::general);
    // The person is at the keyboard (an earlier test's click is not theirs).
    QTest::keyClick(view.get(), Qt::Key_Shift);
    general->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(view->focusedCategory(), QuellmarchSettingsCategory::general);
    QTest::keyClick(general, Qt::Key_Tab);
    EXPECT_EQ(view->focusedCategory(), QuellmarchSettingsCategory::tracking);
    EXPECT_EQ(view->category(), QuellmarchSettingsCategory::general);
    auto* tracking = view->sidebarRow(QuellmarchSettingsCategory::tracking);
    EXPECT_FALSE(tracking->isSelected());

    QTest::keyClick(tracking, Qt::Key_Space);
    EXPECT_EQ(view->category(), QuellmarchSettingsCategory::tracking);
    EXPECT_TRUE(tracking->isSelected());
    EXPECT_FALSE(general->isSelected());

    QTest::keyClick(tracking, Qt::Key_Tab);
    auto* classifications = view->sidebarRow(QuellmarchSettingsCategory::classifications);
    QTest::keyClick(classifications, Qt::Key_Return);
    EXPECT_EQ(view->category(), QuellmarchSettingsCategory::classifications);
}

// A category chosen, and the keyboard on its row as Ctrl+, puts it: Tab
// (or Shift+Tab) round the page, and in the main window round its own
// sidebar too, comes back into the settings' sidebar on the chosen
// category's row, where Space or Return keeps the page; not on the first
// (or last) row, where they would switch it.
TEST(SettingsWindow, TabRoundThePageComesIntoTheSidebarOnTheRowOfThePageShown)
{
    for (const bool embedded : {false, true}) {
        SettingsFixture f;
        f.h.app->start();
        QuellmarchSettingsView* view = nullptr;
        if (embedded) {
            f.h.app->mainWindowView()->navigate(SidebarDestination::settings);
            QApplication::processEvents();
            view = f.h.app->mainWindow()->findChild<QuellmarchSettingsView*>(u"page.settings"_qs);
        } else {
            f.h.app->openSettings();
            QApplication::processEvents();
            view = f.h.app->settingsWindow()->findChild<QuellmarchSettingsView*>(u"page.settingsWindow"_qs);
        }
        ASSERT_NE(view, nullptr);
        QApplication::setActiveWindow(view->window());
        for (const auto category :
            {QuellmarchSettingsCategory::appearance, QuellmarchSettingsCategory::data}) {
            select(*view, category);
            for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
                SCOPED_TRACE(std::string(embedded ? "main window's Settings, " : "settings window, ")
                    + toRawValue(category).toStdString() + (key == Qt::Key_Tab ? ", Tab" : ", Shift+Tab"));
                VTNavigationRow* chosen = view->sidebarRow(category);
                chosen->setFocus(Qt::OtherFocusReason);
                ASSERT_TRUE(chosen->hasFocus());
                // Out of the sidebar, then round to it again.
                bool leftTheSidebar = false;
                std::optional<QuellmarchSettingsCategory> cameBackTo;
                QStringList stops;
                for (int step = 0; step < 200 && !cameBackTo; ++step) {
                    QWidget* at = QApplication::focusWidget();
                    ASSERT_NE(at, nullptr);
                    QTest::keyClick(at, key);
                    const std::optional<QuellmarchSettingsCategory> row = view->focusedCategory();
                    stops << QApplication::focusWidget()->objectName();
                    if (!row)
                        leftTheSidebar = true;
                    else if (leftTheSidebar)
                        cameBackTo = row;
                }
                ASSERT_TRUE(cameBackTo.has_value()) << stops.join(u", ").toStdString();
                EXPECT_EQ(toRawValue(*cameBackTo), toRawValue(category)) << stops.join(u", ").toStdString();
                EXPECT_EQ(view->category(), category);
                // The rows above, which Tab passes by that way, are Shift+Tab
                // away, one by one.
                if (key == Qt::Key_Tab) {
                    QStringList above;
                    for (int step = 0; step < int(category); ++step) {
                        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
                        const auto row = view->focusedCategory();
                        above << (row ? toRawValue(*row) : u"(none)"_qs);
                    }
                    const QStringList wanted = category == QuellmarchSettingsCategory::appearance
                        ? QStringList {u"shortcuts"_qs, u"privacy"_qs, u"notifications"_qs,
                            u"classifications"_qs, u"tracking"_qs, u"general"_qs}
                        : QStringList {u"appearance"_qs, u"shortcuts"_qs, u"privacy"_qs, u"notifications"_qs,
                            u"classifications"_qs, u"tracking"_qs, u"general"_qs};
                    EXPECT_EQ(above, wanted);
                }
            }
        }
    }
}

TEST(SettingsWindow, BothCopiesEditTheSamePreferencesButKeepTheirOwnCategory)
{
    SettingsFixture f;
    f.h.app->start();
    f.h.app->openSettings();
    f.h.app->mainWindowView()->navigate(SidebarDestination::settings);
    QApplication::processEvents();
    auto* window = f.h.app->settingsWindow()->findChild<QuellmarchSettingsView*>(u"page.settingsWindow"_qs);
    auto* embedded = f.h.app->mainWindow()->findChild<QuellmarchSettingsView*>(u"page.settings"_qs);
    ASSERT_TRUE(window);
    ASSERT_TRUE(embedded);
    EXPECT_FALSE(window->isEmbedded());
    EXPECT_TRUE(embedded->isEmbedded());
    EXPECT_NE(&window->state(), &embedded->state());
    EXPECT_NE(&window->state().loginItem(), &embedded->state().loginItem());

    select(*window, QuellmarchSettingsCategory::shortcuts);
    EXPECT_EQ(embedded->category(), QuellmarchSettingsCategory::general);

    auto* celebrations = find<QCheckBox>(embedded, u"settings.celebrations"_qs);
    ASSERT_TRUE(celebrations->isChecked());
    QTest::mouseClick(celebrations, Qt::LeftButton);
    EXPECT_FALSE(f.preferences().sessionCelebrationsEnabled());
    select(*window, QuellmarchSettingsCategory::general);
    EXPECT_FALSE(find<QCheckBox>(window, u"settings.celebrations"_qs)->isChecked());

    // And while both show the same pane.
    QTest::mouseClick(find<QCheckBox>(window, u"settings.celebrations"_qs), Qt::LeftButton);
    EXPECT_TRUE(celebrations->isChecked());
    EXPECT_TRUE(f.reopenedPreferences()->sessionCelebrationsEnabled());
}

// A default length or no-input threshold that none of the pickers' items
// holds (restored before the settings open, or typed into the custom field
// of either copy) is named on the pickers' faces in both copies, whole: the
// length as the length picker words its items, the threshold with the
// custom field's number and unit. Showing the panes or opening and closing
// a list stores nothing; an item chosen is stored as ever.
TEST(SettingsPickers, NameAValueOfNoItemInBothCopiesAndStoreNothingUntilAnItemIsChosen)
{
    struct Picker
    {
        QuellmarchSettingsCategory category;
        const char* objectName;
        const char* key;
        const char* customField;
        double perFieldUnit; // seconds per unit of the custom field
        double stored;
        QString shown;
    };
    const auto length = [](double stored, const QString& shown) {
        return Picker {QuellmarchSettingsCategory::general, "settings.defaultLength",
            "session.defaultDuration", "settings.customLength", 60, stored, shown};
    };
    const auto threshold = [](double stored, const QString& shown) {
        return Picker {QuellmarchSettingsCategory::tracking, "settings.inactivityThreshold",
            "tracking.inactivityThreshold", "settings.customThreshold", 1, stored, shown};
    };
    struct Case
    {
        Picker length;
        Picker threshold;
    };
    const std::vector<Case> cases {
        {length(3000, u"50m"_qs), threshold(200, u"200 sec"_qs)},
        {length(750, u"12m 30s"_qs), threshold(1234.5, u"1234.5 sec"_qs)},
        {length(86400, u"24h"_qs), threshold(1800, u"1800 sec"_qs)},
        // Held by an item: named by it.
        {length(5400, u"1h 30m"_qs), threshold(120, u"2 minutes"_qs)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length.shown.toStdString() + " / " + c.threshold.shown.toStdString());
        SettingsFixture f;
        // As a restore leaves them.
        f.preferences().setDefaultDuration(c.length.stored);
        f.preferences().setInactivityThreshold(c.threshold.stored);
        f.h.app->start();
        f.h.app->openSettings();
        f.h.app->mainWindowView()->navigate(SidebarDestination::settings);
        QApplication::processEvents();
        auto* window
            = f.h.app->settingsWindow()->findChild<QuellmarchSettingsView*>(u"page.settingsWindow"_qs);
        auto* embedded = f.h.app->mainWindow()->findChild<QuellmarchSettingsView*>(u"page.settings"_qs);
        ASSERT_TRUE(window);
        ASSERT_TRUE(embedded);
        for (QuellmarchSettingsView* view : {window, embedded})
            view->state().setShowsTrackingAdvanced(true);

        const auto storedInFile = [&](const Picker& p) {
            QFile file(f.h.home() + u"/config/Quellmarch/user-defaults-v1.json"_qs);
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            return QJsonDocument::fromJson(file.readAll())[u"values"_qs][QLatin1String(p.key)].toDouble(-1);
        };
        const auto pickerOf = [](QuellmarchSettingsView* view, const Picker& p) {
            select(*view, p.category);
            settle();
            return find<QComboBox>(view, QLatin1String(p.objectName));
        };
        const auto expectNamed = [&](const char* when) {
            SCOPED_TRACE(when);
            for (QuellmarchSettingsView* view : {window, embedded}) {
                SCOPED_TRACE(view->isEmbedded() ? "main window" : "settings window");
                for (const Picker& p : {c.length, c.threshold}) {
                    SCOPED_TRACE(p.key);
                    QComboBox* picker = pickerOf(view, p);
                    ASSERT_TRUE(picker);
                    EXPECT_EQ(settingsControls::shownText(picker), p.shown);
                    EXPECT_EQ(picker->findData(p.stored) >= 0, picker->currentIndex() >= 0);
                    EXPECT_GE(picker->width(), settingsControls::pickerFaceSize(p.shown).width())
                        << "the name is cut";
                    EXPECT_EQ(storedInFile(p), p.stored);
                }
            }
        };
        expectNamed("opened");

        for (QuellmarchSettingsView* view : {window, embedded}) {
            for (const Picker& p : {c.length, c.threshold}) {
                QComboBox* picker = pickerOf(view, p);
                picker->setFocus();
                QTest::keyClick(picker, Qt::Key_Space); // opens its list
                settle();
                QTest::keyClick(picker->view(), Qt::Key_Escape);
                picker->hidePopup();
                settle();
            }
        }
        expectNamed("after opening and closing the lists");

        // An item chosen in the window is stored and shown by both copies;
        // the value typed again into the main window's custom field is named
        // again by both.
        for (const Picker& p : {c.length, c.threshold}) {
            SCOPED_TRACE(p.key);
            QComboBox* picker = pickerOf(window, p);
            const QString firstItem = picker->itemText(0);
            const double firstValue = picker->itemData(0).toDouble();
            picker->setCurrentIndex(0);
            emit picker->activated(0);
            settle();
            EXPECT_EQ(settingsControls::shownText(picker), firstItem);
            EXPECT_EQ(settingsControls::shownText(pickerOf(embedded, p)), firstItem);
            EXPECT_EQ(storedInFile(p), firstValue);

            auto* field = find<QLineEdit>(embedded, QLatin1String(p.customField));
            ASSERT_TRUE(field);
            field->selectAll();
            QTest::keyClicks(field, QString::number(p.stored / p.perFieldUnit));
            QTest::keyClick(field, Qt::Key_Return);
            settle();
        }
        expectNamed("typed into the custom fields");
    }
}

TEST(SettingsFrame, KeepsItsDisclosuresAcrossCategorySwitchesButLeavesAResultBehind)
{
    SettingsFixture f;
    auto view = f.view();
    SettingsSectionsState& state = view->state();
    select(*view, QuellmarchSettingsCategory::data);
    const SettingsMessage restored {
        u"Restore complete: 3 sessions"_qs, SettingsNoticeTone::success, SettingsMessageSource::backup};
    state.setMessage(restored);
    EXPECT_EQ(state.message(), restored);
    state.setShowsTrackingAdvanced(true);
    state.setShowsStarterWebsites(true);
    // Moving on to another category: the result stays with the actions
    // that produced it and goes.
    for (auto category : allCases<QuellmarchSettingsCategory>())
        select(*view, category);
    select(*view, QuellmarchSettingsCategory::general);
    EXPECT_EQ(&view->state(), &state);
    EXPECT_EQ(state.message(), std::nullopt);
    EXPECT_TRUE(state.showsTrackingAdvanced());
    EXPECT_TRUE(state.showsStarterWebsites());
    EXPECT_FALSE(state.showsStarterApplications());
}

TEST(SettingsFrame, DeleteAllDuringASessionShowsTheEnginesRefusalAndOKClearsIt)
{
    SettingsFixture f;
    {
        auto context = f.h.openStore();
        qmtest::addSession(*context, {.start = f.h.wall.now().addingSeconds(-7200), .length = 1500});
        context->save();
    }
    auto view = f.view();
    auto active = std::make_shared<StudySession>();
    SessionManagerTestAccess::setActiveSession(f.h.manager(), active);

    view->state().setShowsDeleteAllConfirmation(true);
    VTAlert* confirmation = view->sections()->deleteAllConfirmation();
    ASSERT_TRUE(confirmation);
    EXPECT_EQ(confirmation->windowModality(), Qt::WindowModal);
    EXPECT_EQ(confirmation->title(), "Delete All Vantorelle Sessions?");
    EXPECT_EQ(confirmation->windowTitle(), "Delete All Vantorelle Sessions?");
    find<VTButton>(confirmation, u"settings.deleteAllConfirm"_qs)->click();
    settle();
    EXPECT_FALSE(view->state().showsDeleteAllConfirmation());
    EXPECT_FALSE(view->sections()->deleteAllConfirmation());
    VTAlert* failure = view->sections()->deleteAllFailureAlert();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->title(), "Could Not Delete All Sessions");
    EXPECT_EQ(failure->message(), "End the active session before deleting all sessions.");
    EXPECT_EQ(f.h.openStore()->fetchSessions()->size(), 1u);

    find<VTButton>(failure, u"settings.deleteAllFailureOK"_qs)->click();
    settle();
    EXPECT_EQ(view->state().deleteAllError(), std::nullopt);
    EXPECT_FALSE(view->sections()->deleteAllFailureAlert());
}

TEST(SettingsFrame, CancelChangesNothingAndASuccessfulDeleteAllShowsNoAlert)
{
    SettingsFixture f;
    {
        auto context = f.h.openStore();
        qmtest::addSession(*context, {.start = f.h.wall.now().addingSeconds(-7200), .length = 1500});
        context->save();
    }
    auto view = f.view();
    view->state().setShowsDeleteAllConfirmation(true);
    find<VTButton>(view->sections()->deleteAllConfirmation(), u"settings.deleteAllCancel"_qs)->click();
    settle();
    EXPECT_FALSE(view->state().showsDeleteAllConfirmation());
    EXPECT_EQ(f.h.openStore()->fetchSessions()->size(), 1u);
    // Return (Cancel is the default) and Escape change nothing either.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        view->state().setShowsDeleteAllConfirmation(true);
        ASSERT_TRUE(view->sections()->deleteAllConfirmation());
        QTest::keyClick(view->sections()->deleteAllConfirmation(), key);
        settle();
        EXPECT_FALSE(view->state().showsDeleteAllConfirmation()) << key;
        EXPECT_EQ(f.h.openStore()->fetchSessions()->size(), 1u) << key;
    }

    view->state().setShowsDeleteAllConfirmation(true);
    find<VTButton>(view->sections()->deleteAllConfirmation(), u"settings.deleteAllConfirm"_qs)->click();
    settle();
    EXPECT_FALSE(view->sections()->deleteAllFailureAlert());
    EXPECT_EQ(view->state().message(), std::nullopt);
    EXPECT_TRUE(f.h.openStore()->fetchSessions()->empty());
}

TEST(SettingsFrame, RunAgainDuringASessionReopensTheAssistantAtTheFirstStep)
{
    SettingsFixture f;
    auto view = f.view();
    SessionManagerTestAccess::setActiveSession(f.h.manager(), std::make_shared<StudySession>());
    f.preferences().setOnboardingLastStep(4);
    QTest::mouseClick(find<QAbstractButton>(view.get(), u"settings.runSetupAgain"_qs), Qt::LeftButton);
    EXPECT_TRUE(f.h.manager().isOnboardingPresented());
    EXPECT_EQ(f.reopenedPreferences()->onboardingLastStep(), 0);
    EXPECT_NE(f.h.manager().activeSession(), nullptr);
}
