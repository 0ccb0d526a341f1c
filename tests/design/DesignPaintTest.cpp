// Every component painted offscreen at its minimum size without a single Qt
// warning, plus the behaviour that only shows once widgets are laid out:
// appearance changes, wide and narrow arrangements, sizes and accessibility.
#include "app/design/containers/PageHeader.h"
#include "app/design/containers/QuellmarchEmptyState.h"
#include "app/design/containers/QuellmarchPage.h"
#include "app/design/containers/SectionCard.h"
#include "app/design/containers/VTLargeSurface.h"
#include "app/design/containers/VTModal.h"
#include "app/design/containers/VTSection.h"
#include "app/design/containers/VTSectionHeader.h"
#include "app/design/containers/VTSettingsSection.h"
#include "app/design/controls/FocusScoreUnavailableNote.h"
#include "app/design/controls/StatusBadge.h"
#include "app/design/controls/VTButton.h"
#include "app/design/controls/VTCheckBoxStyle.h"
#include "app/design/controls/VTDisclosure.h"
#include "app/design/controls/VTFitLayout.h"
#include "app/design/controls/VTInputFieldModifier.h"
#include "app/design/controls/VTMetric.h"
#include "app/design/controls/VTPrivacyNote.h"
#include "app/design/controls/VTProportionBar.h"
#include "app/design/controls/VTRollingText.h"
#include "app/design/controls/VTStateChip.h"
#include "app/design/controls/VTSwitchStyle.h"
#include "app/design/controls/VTTextBlock.h"
#include "app/design/rows/HoverableRowModifier.h"
#include "app/design/rows/VTInteractiveRow.h"
#include "app/design/rows/VTNavigationRow.h"
#include "app/design/rows/VTSettingsRow.h"
#include "app/design/rows/VTValueRow.h"
#include "app/design/shell/VTAppShell.h"
#include "app/design/shell/VTGreetingHeader.h"
#include "app/design/shell/VTSessionTimer.h"
#include "app/design/tokens/VTAppearance.h"
#include "app/design/tokens/VTPalette.h"
#include "app/design/tokens/VTSymbol.h"
#include "tests/support/Waiting.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QIcon>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleOptionButton>
#include <QTest>
#include <QVBoxLayout>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// Qt's message handler is a bare function without a context argument, so the running test hands
// its list over through this pointer. SetUp aims it at the fixture's m_warnings and TearDown sets
// it back to null; while it is null, captureWarnings drops what it receives.
QStringList* capturedWarnings = nullptr;

// Nothing is passed on to the previous handler. While this one is installed, warnings stay off the
// console and surface as the failure text in TearDown, while debug and info messages disappear.
void captureWarnings(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    // Everything above info level counts, so critical messages fail a test as plain warnings do.
    if (type != QtDebugMsg && type != QtInfoMsg && capturedWarnings)
        capturedWarnings->append(message);
}

// Fails the test on any Qt warning, and gives each test a light, motionless
// appearance to start from.
class DesignWidgetTest : public ::testing::Test
{
protected:
    // The handler goes in before the appearance is touched, so a warning raised by applying the
    // appearance counts against the test too. Reduced motion lets a test read the final state
    // straight after a change; tests about animation switch it off themselves.
    void SetUp() override
    {
        // Set before the handler is installed, or a message arriving between the two steps would
        // be lost.
        capturedWarnings = &m_warnings;
        m_previousHandler = qInstallMessageHandler(captureWarnings);
        VTAppearance& a = VTAppearance::instance();
        a.setMode(VTAppearance::Mode::light);
        a.setReduceMotion(true);
        a.setIncreasedContrast(false);
    }

    // The order matters: the window and the widgets in it are destroyed, and the events this
    // leaves are run, while warnings are still collected. After that the old handler returns and
    // the pointer is cleared, so nothing writes to m_warnings once it has been judged.
    void TearDown() override
    {
        m_host.reset();
        QCoreApplication::processEvents();
        qInstallMessageHandler(m_previousHandler);
        capturedWarnings = nullptr;
        EXPECT_TRUE(m_warnings.isEmpty()) << m_warnings.join(QLatin1Char('\n')).toStdString();
        // The appearance is one shared instance for the process, so a dark or animated setting
        // left here would leak into later tests. Passing nullopt withdraws the explicit value that
        // SetUp gave.
        VTAppearance::instance().setReduceMotion(std::nullopt);
        VTAppearance::instance().setMode(VTAppearance::Mode::light);
    }

    // Shows `widget` in a window of its own without size constraints (the
    // offscreen platform warns about those) at `size`.
    QWidget* host(QWidget* widget, QSize size)
    {
        // A widget that already sits directly in the current window stays there and is just
        // resized, which lets a test host it again at another size. For a different widget a new
        // window replaces the old one, and that deletes the earlier widget: pointers to it dangle
        // from here on.
        if (!m_host || widget->parent() != m_host.get()) {
            m_host = std::make_unique<QWidget>();
            // The parent becomes the owner, which is why tests can create widgets with a plain new
            // and need no delete once they are hosted.
            widget->setParent(m_host.get());
        }
        // The host has no layout, so this geometry stands as given, except that setGeometry still
        // respects the widget's own minimum and maximum size.
        widget->setGeometry(QRect(QPoint(0, 0), size));
        // Away from the pointer's resting place, so nothing starts hovered.
        m_host->move(400, 400);
        m_host->resize(size);
        m_host->show();
        // Lets the show, layout and first paint events run before the caller measures or grabs.
        QCoreApplication::processEvents();
        return widget;
    }

    // The smallest size the widget asks for (its height for that width when
    // its height depends on it).
    static QSize minimumSizeOf(QWidget* widget)
    {
        // Polishing applies the style and its font first; hints read earlier could belong to
        // another look.
        widget->ensurePolished();
        // Takes the larger value on each axis: a hint of 60x20 with an explicit minimum of 80x10
        // gives 80x20. The final 1x1 covers widgets without a hint, whose minimumSizeHint is an
        // invalid -1x-1.
        QSize size = widget->minimumSizeHint().expandedTo(widget->minimumSize()).expandedTo(QSize(1, 1));
        // Asked for the width just settled, and able only to raise the height: with a hint of 20
        // and wrapped text needing 44, the result is 44.
        if (widget->hasHeightForWidth())
            size.setHeight(std::max(size.height(), widget->heightForWidth(size.width())));
        return size;
    }

    // Paints `widget` at its minimum size and returns the picture.
    QImage paintAtMinimum(QWidget* widget)
    {
        // Measured before host() gives the widget a parent, so the size must not depend on the
        // window it will land in.
        const QSize size = minimumSizeOf(widget);
        host(widget, size);
        const QImage image = widget->grab().toImage();
        EXPECT_FALSE(image.isNull());
        // The picture is in device pixels: 100x20 at a ratio of 2 is 200x40. A mismatch means the
        // widget did not take the size it had itself asked for as its minimum.
        EXPECT_EQ(image.size(), size * image.devicePixelRatio());
        return image;
    }

    // Filled by captureWarnings through the global pointer and judged in TearDown.
    QStringList m_warnings;
    // What qInstallMessageHandler returned in SetUp, kept so that TearDown can put it back.
    QtMessageHandler m_previousHandler = nullptr;
    // Owns the window and, through parenting, the hosted widget. It is null until the first host()
    // call.
    std::unique_ptr<QWidget> m_host;
};

// Gives a one-line block in the body font as simple content for components. It has no parent yet,
// so its ownership is settled by the component or the host() call that receives it.
QWidget* text(const QString& s)
{
    auto* block = new VTTextBlock;
    VTTextLine line;
    line.text = s;
    line.style.font = VTFont::body();
    block->setLines({line});
    return block;
}

// Grabs the widget afresh on each call, so it shows the state at this moment without waiting for a
// repaint. The position is used directly as an image pixel, which matches widget coordinates at a
// device pixel ratio of 1.
QColor pixel(QWidget* widget, QPoint at)
{
    return widget->grab().toImage().pixelColor(at);
}

} // namespace

// ---- one paint per component at its minimum size ----

TEST_F(DesignWidgetTest, PaintsSection)
{
    // A new section is built for each elevation, and hosting it deletes the one before.
    for (auto elevation : {VTElevation::flat, VTElevation::raised, VTElevation::inset})
        paintAtMinimum(new VTSection(QStringLiteral("Title"), QStringLiteral("Subtitle"), elevation,
            new VTButton(VTButton::Kind::link, QStringLiteral("Edit")), text(QStringLiteral("x"))));
}

TEST_F(DesignWidgetTest, PaintsMetricValueRowAndChip)
{
    paintAtMinimum(new VTMetric(QStringLiteral("Focused"), QStringLiteral("2h 5m"), VTMetricProminence::hero,
        VTPalette::focused, QStringLiteral("checkmark.circle.fill"), QStringLiteral("help"),
        QStringLiteral("context")));
    paintAtMinimum(new VTValueRow(
        QStringLiteral("Neutral"), QStringLiteral("5m"), QStringLiteral("circle"), VTPalette::neutral, true));
    paintAtMinimum(new VTStateChip(QStringLiteral("Focused"), QStringLiteral("checkmark.circle.fill"),
        VTPalette::focused, QStringLiteral("42m")));
}

TEST_F(DesignWidgetTest, PaintsInteractiveRowInEveryState)
{
    auto* row = new VTInteractiveRow(true, true, 10, text(QStringLiteral("Row")));
    paintAtMinimum(row);
    // Selection and focus are cleared before the pointer enters, so the last grab paints the hover
    // look by itself.
    row->setSelected(false);
    row->setFocused(false);
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    // sendEvent delivers at once and needs no real pointer, so the hover state can be read on the
    // next line.
    QCoreApplication::sendEvent(row, &enter);
    EXPECT_TRUE(row->isHovering());
    row->grab();
}

TEST_F(DesignWidgetTest, PaintsProportionBarWithItsParts)
{
    // Values are shares of their sum, here 40: 30 gives 75 percent and 10 gives 25. The zero in
    // the middle checks that an empty part takes no width and is left out of the accessible name.
    const QList<VTProportion> parts {
        {QStringLiteral("f"), QStringLiteral("Focused"), 30, VTPalette::focused, {}},
        {QStringLiteral("n"), QStringLiteral("Neutral"), 0, VTPalette::neutral, {}},
        {QStringLiteral("d"), QStringLiteral("Distracted"), 10, VTPalette::distracted, {}},
    };
    auto* bar = new VTProportionBar(parts, 12);
    paintAtMinimum(bar);
    // 101 wide less two gaps of 1 leaves 99 to share out: 74.25 and 24.75. Distracted therefore
    // begins at 76.25, which puts x = 88 near its middle and x = 30 well inside focused.
    host(bar, QSize(101, 12));
    // 74.25 of focused, a gap, nothing for neutral, a gap, 24.75 of distracted.
    EXPECT_EQ(pixel(bar, {30, 6}), VTPalette::focused.resolved());
    EXPECT_EQ(pixel(bar, {88, 6}), VTPalette::distracted.resolved());
    EXPECT_EQ(bar->accessibleName(), QStringLiteral("Focused 75 percent, Distracted 25 percent"));
    // With no parts there is no total to divide by; the bar must still paint without a warning.
    paintAtMinimum(new VTProportionBar({}, 10));
}

TEST_F(DesignWidgetTest, PaintsDisclosureAndTogglesIt)
{
    auto* content = text(QStringLiteral("Hidden until expanded"));
    auto* disclosure
        = new VTDisclosure(QStringLiteral("Advanced"), QStringLiteral("Rarely needed"), false, content);
    paintAtMinimum(disclosure);
    // The disclosure stays in the same window and gets room for its content before it is opened.
    host(disclosure, QSize(300, 200));
    EXPECT_FALSE(content->isVisible());

    // Queried once and read again after the click, so the value has to come from the current state
    // and not from a copy made here.
    QAccessibleInterface* header = QAccessible::queryAccessibleInterface(disclosure->header());
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->role(), QAccessible::Button);
    EXPECT_EQ(header->text(QAccessible::Name), QStringLiteral("Advanced, Rarely needed"));
    EXPECT_EQ(header->text(QAccessible::Value), QStringLiteral("Collapsed"));

    QSignalSpy spy(disclosure, &VTDisclosure::expandedChanged);
    // Two pixels from the right edge: the full width of the header takes the click, not just its
    // text.
    QTest::mouseClick(disclosure->header(), Qt::LeftButton, {}, QPoint(disclosure->header()->width() - 2, 4));
    // An assertion, since reading the first signal's argument below would be out of range if
    // nothing had been emitted.
    ASSERT_EQ(spy.count(), 1);
    EXPECT_TRUE(spy.at(0).at(0).toBool());
    EXPECT_TRUE(content->isVisible());
    EXPECT_EQ(header->text(QAccessible::Value), QStringLiteral("Expanded"));
    // Reduced motion: the chevron is already down.
    EXPECT_EQ(disclosure->header()->chevronAngle(), 90);
    disclosure->grab();
}

TEST_F(DesignWidgetTest, PaintsPageHeaderCardAndBadges)
{
    paintAtMinimum(new PageHeader(QStringLiteral("History"), QStringLiteral("Every session"),
        new VTButton(VTButton::Kind::primary, QStringLiteral("New"))));
    for (auto style :
        {SectionCard::Style::primary, SectionCard::Style::secondary, SectionCard::Style::borderless})
        paintAtMinimum(new SectionCard(QStringLiteral("Today"), QStringLiteral("2 sessions"),
            QStringLiteral("calendar"), style, nullptr, text(QStringLiteral("x"))));
    // Walks the tones by number from 0, which covers them as long as they are consecutive and
    // unclassified stays last. A tone added after it would not be painted here.
    for (int tone = 0; tone <= static_cast<int>(QuellmarchStatusTone::unclassified); ++tone)
        paintAtMinimum(new StatusBadge(
            QStringLiteral("Status"), QStringLiteral("pause.fill"), static_cast<QuellmarchStatusTone>(tone)));
}

TEST_F(DesignWidgetTest, PaintsEveryButtonInEveryState)
{
    for (auto kind : {VTButton::Kind::primary, VTButton::Kind::secondary, VTButton::Kind::destructive,
             VTButton::Kind::link}) {
        // One widget goes through rest, pressed and disabled. With motion reduced, each grab shows
        // a finished look and not a frame of a transition.
        auto* button = new VTButton(kind, QStringLiteral("Action"));
        paintAtMinimum(button);
        button->setDown(true);
        button->grab();
        button->setEnabled(false);
        button->grab();
    }
}

TEST_F(DesignWidgetTest, PaintsEmptyStatesAndNotes)
{
    // Painted once with a symbol and an action, then once with the app's logo in place of a symbol
    // and no action.
    paintAtMinimum(new QuellmarchEmptyState(QStringLiteral("No sessions yet"), QStringLiteral("Start one."),
        QStringLiteral("book.closed"), false, new VTButton(VTButton::Kind::primary, QStringLiteral("Start")),
        nullptr));
    paintAtMinimum(new QuellmarchEmptyState(
        QStringLiteral("Empty"), QStringLiteral("Nothing here."), std::nullopt, true, nullptr, nullptr));
    // 30 lies below the one minute the note asks for, so it has a message to paint; with 60 it
    // would hide itself.
    paintAtMinimum(new FocusScoreUnavailableNote(30, true));
}

TEST_F(DesignWidgetTest, PaintsRowsFieldsAndNavigation)
{
    auto* row = text(QStringLiteral("Row"));
    // Hover and selection are attached to an existing widget, so a plain text block can serve as
    // the row.
    HoverableRowModifier::apply(row, true);
    paintAtMinimum(row);
    // vtInputField returns the very field it was given, so the result can be hosted directly.
    auto* field = vtInputField(new QLineEdit(QStringLiteral("Subject")));
    paintAtMinimum(field);
    paintAtMinimum(new VTNavigationRow(QStringLiteral("Today"), QStringLiteral("sun.max"), true));
}

TEST_F(DesignWidgetTest, PaintsShellAndPage)
{
    auto* page = new QuellmarchPage(text(QStringLiteral("Page")));
    paintAtMinimum(page);
    paintAtMinimum(
        new VTAppShell(text(QStringLiteral("Sidebar")), new QuellmarchPage(text(QStringLiteral("x")))));
}

TEST_F(DesignWidgetTest, PaintsHeadersSurfaceAndPrivacyNote)
{
    paintAtMinimum(new VTSectionHeader(QStringLiteral("Tracking"), QString()));
    paintAtMinimum(new VTGreetingHeader(QStringLiteral("Good evening"), QStringLiteral("Two sessions today"),
        new VTButton(VTButton::Kind::primary, QStringLiteral("Start"))));
    paintAtMinimum(new VTLargeSurface(24, text(QStringLiteral("Block"))));
    paintAtMinimum(new VTPrivacyNote(QStringLiteral("Everything stays on this computer.")));
}

TEST_F(DesignWidgetTest, PaintsTimerInBothModes)
{
    paintAtMinimum(new VTSessionTimer(VTSessionTimer::Mode::countdown, 0.25, QStringLiteral("22:30"),
        QStringLiteral("Running"), false, std::nullopt,
        new VTButton(VTButton::Kind::primary, QStringLiteral("Pause"))));
    // The 90 is the length of the pause in seconds, which the timer's accessible name reads out as
    // 1m 30s.
    paintAtMinimum(new VTSessionTimer(VTSessionTimer::Mode::elapsed, 0, QStringLiteral("1:02:03"),
        QStringLiteral("Paused"), true, 90.0, nullptr));
}

TEST_F(DesignWidgetTest, PaintsModal)
{
    paintAtMinimum(new VTModal(QStringLiteral("Unfinished session"), std::nullopt,
        text(QStringLiteral("Body")), new VTButton(VTButton::Kind::primary, QStringLiteral("Continue"))));
}

TEST_F(DesignWidgetTest, PaintsSettingsSectionAndRows)
{
    paintAtMinimum(new VTSettingsSection(QStringLiteral("General"), std::nullopt,
        {new VTSettingsRow(QStringLiteral("Start hidden"), QStringLiteral("Only the menu-bar item"),
             QStringLiteral("eye.slash"), new QCheckBox),
            new VTSettingsRow(QStringLiteral("Sounds"), std::nullopt, QString(), new QCheckBox)}));
}

// ---- behaviour that needs a laid-out widget ----

TEST_F(DesignWidgetTest, ColoursFollowAChangeOfAppearanceWithoutRebuilding)
{
    auto* section = new VTSection(
        QStringLiteral("Title"), std::nullopt, VTElevation::raised, nullptr, text(QStringLiteral("x")));
    host(section, QSize(300, 120));
    // Left of the content and near the bottom edge, so the pixel shows the card's fill and no
    // text.
    const QPoint insidePadding(8, 100);
    EXPECT_EQ(pixel(section, insidePadding), VTPalette::color(VTRole::cardBackground, VTColorScheme::light));
    // The same widget is grabbed again with no events processed in between. A colour resolved once
    // at construction and then kept would still be the light one here.
    VTAppearance::instance().setMode(VTAppearance::Mode::dark);
    EXPECT_EQ(pixel(section, insidePadding), VTPalette::color(VTRole::cardBackground, VTColorScheme::dark));
}

TEST_F(DesignWidgetTest, SectionWithoutHeadingHidesItsAccessory)
{
    auto* accessory = new VTButton(VTButton::Kind::link, QStringLiteral("Edit"));
    auto* section
        = new VTSection(std::nullopt, std::nullopt, VTElevation::inset, accessory, text(QStringLiteral("x")));
    host(section, QSize(300, 100));
    // With neither title nor subtitle the whole heading goes, and the accessory goes with it
    // although it was supplied.
    EXPECT_FALSE(section->isHeadingShown());
    EXPECT_FALSE(accessory->isVisible());
    // The content starts at the top of the padded area.
    EXPECT_EQ(section->content()->y(), 14);
    // A subtitle is enough to bring the heading back. The window is already on screen, so the
    // accessory must be visible at once.
    section->setSubtitle(QStringLiteral("Only a subtitle"));
    EXPECT_TRUE(section->isHeadingShown());
    EXPECT_TRUE(accessory->isVisible());
}

TEST_F(DesignWidgetTest, PageHeaderPutsActionsUnderTheTitleWhenNarrow)
{
    auto* actions = new VTButton(VTButton::Kind::primary, QStringLiteral("New session"));
    auto* header = new PageHeader(QStringLiteral("History"), QStringLiteral("Every session"), actions);
    // 800 is wide enough for the title and the button side by side.
    host(header, QSize(800, header->heightForWidth(800)));
    EXPECT_EQ(header->fitLayout()->currentArrangement(), VTFitLayout::Arrangement::wide);
    // right() is x + width - 1, so a button flush with the right edge of an 800 wide header ends
    // at 799.
    EXPECT_EQ(actions->geometry().right(), 799);

    // Hosting the same header again at 150 makes it choose its arrangement anew, which shows that
    // the choice is not fixed by the first layout.
    host(header, QSize(150, header->heightForWidth(150)));
    EXPECT_EQ(header->fitLayout()->currentArrangement(), VTFitLayout::Arrangement::narrow);
    EXPECT_EQ(actions->x(), 0);
    // bottom() is the last row inside the title block, so + 1 is the first row below it and 14 the
    // gap. A block ending at row 49 puts the actions at 64.
    EXPECT_EQ(actions->y(), header->titleBlock()->geometry().bottom() + 1 + 14);
}

TEST_F(DesignWidgetTest, SettingsRowMovesTheControlBelowAndKeepsItsMinimumHeight)
{
    auto* control = new VTButton(VTButton::Kind::secondary, QStringLiteral("5 minutes"));
    auto* row = new VTSettingsRow(QStringLiteral("Inactivity threshold"),
        QStringLiteral("Time without input before it counts as inactive"), QStringLiteral("moon.zzz"),
        control);
    // 220 is too narrow for this label with the control beside it.
    host(row, QSize(220, row->heightForWidth(220)));
    EXPECT_EQ(row->fitLayout()->currentArrangement(), VTFitLayout::Arrangement::narrow);
    EXPECT_EQ(control->x(), 0);
    // The same sum as for the page header, with a gap of 10.
    EXPECT_EQ(control->y(), row->labelBlock()->geometry().bottom() + 1 + 10);

    // A short row is 40 high: the padding counts towards the minimum.
    auto* small = new VTSettingsRow(QStringLiteral("Sounds"), QString(), QString(), nullptr);
    EXPECT_EQ(small->heightForWidth(400), VTSettingsRow::minimumRowHeight);
    // This row was never given a parent, so nothing else would delete it.
    delete small;
}

TEST_F(DesignWidgetTest, APickerMeasuredBeforeItJoinsASectionMeasuresAgainInItsSmallerFont)
{
    // The row measures its picker in the picker's own font; the section then
    // gives it the small one, and the smallest size follows.
    auto* picker = new QComboBox;
    picker->addItems({QStringLiteral("Ctrl+Alt+Shift"), QStringLiteral("Ctrl")});
    // An explicit size well above the section's 11 pixels makes the two measurements clearly
    // different.
    QFont large = picker->font();
    large.setPixelSize(20);
    picker->setFont(large);
    // Reading the hint here makes the picker measure itself in the large font. If that result were
    // kept after the font changed, the comparison below would fail.
    const int measuredLarge = picker->minimumSizeHint().width();
    // The section is not shown at any point in this test, so the picker's font has to change while
    // the section is being put together, not on first display.
    auto section = std::make_unique<VTSettingsSection>(std::nullopt, std::nullopt,
        QList<QWidget*> {new VTSettingsRow(QStringLiteral("Modifiers"), std::nullopt, QString(), picker)});
    // A reference box with the same entries, font and small size that was never measured in the
    // large font. Equal hints mean the picker kept nothing from its earlier measurement.
    QComboBox fresh;
    fresh.addItems({QStringLiteral("Ctrl+Alt+Shift"), QStringLiteral("Ctrl")});
    fresh.setAttribute(Qt::WA_MacSmallSize);
    fresh.setFont(picker->font());
    EXPECT_EQ(picker->font().pixelSize(), 11);
    EXPECT_EQ(picker->minimumSizeHint(), fresh.minimumSizeHint());
    EXPECT_LT(picker->minimumSizeHint().width(), measuredLarge);
}

TEST_F(DesignWidgetTest, ShortSettingsRowsKeepTheirMinimumHeightInASection)
{
    // A layout lays a row out by the row's own layout, whose text and small
    // switch need less than 40: the section still gives each row its 40.
    auto* section = new VTSettingsSection(std::nullopt, std::nullopt,
        {new VTSettingsRow(QStringLiteral("Sounds"), std::nullopt, QString(), new QCheckBox),
            new VTSettingsRow(QStringLiteral("Badges"), std::nullopt, QString(), new QCheckBox)});
    host(section, QSize(400, section->heightForWidth(400)));
    for (QWidget* row : section->rows())
        EXPECT_EQ(row->height(), VTSettingsRow::minimumRowHeight);
    // Two rows of at least 40 and one divider of 1 make 81 the smallest height allowed.
    EXPECT_GE(section->heightForWidth(400), 2 * VTSettingsRow::minimumRowHeight + 1);
}

TEST_F(DesignWidgetTest, SettingsSectionSeparatesRowsAndMakesTogglesSwitches)
{
    auto* toggle = new QCheckBox;
    auto* one = new VTSettingsSection(std::nullopt, std::nullopt,
        {new VTSettingsRow(QStringLiteral("A"), std::nullopt, QString(), toggle)});
    // Dividers stand between rows, so one row has none and the three rows further down have two.
    EXPECT_EQ(one->dividerCount(), 0);
    // Without title and subtitle no header is made at all, so callers have to expect null here.
    EXPECT_EQ(one->header(), nullptr);
    // The check box was handed over unstyled; joining the section is what gives it the shared
    // switch style.
    EXPECT_EQ(toggle->style(), VTSwitchStyle::shared());
    delete one;

    auto* three = new VTSettingsSection(std::nullopt, QStringLiteral("Subtitle only"),
        {new VTSettingsRow(QStringLiteral("A"), std::nullopt, QString(), nullptr),
            new VTSettingsRow(QStringLiteral("B"), std::nullopt, QString(), nullptr),
            new VTSettingsRow(QStringLiteral("C"), std::nullopt, QString(), nullptr)});
    EXPECT_EQ(three->dividerCount(), 2);
    ASSERT_NE(three->header(), nullptr);
    // With no title, the subtitle alone serves as the header's accessible name.
    EXPECT_EQ(three->header()->accessibleName(), QStringLiteral("Subtitle only"));
    delete three;
}

TEST_F(DesignWidgetTest, TimerIsSquareWhenCountingDownWithinItsWidthLimits)
{
    auto* countdown = new VTSessionTimer(VTSessionTimer::Mode::countdown, 0.5, QStringLiteral("12:00"),
        QStringLiteral("Running"), false, std::nullopt, nullptr);
    // Within the limits the height equals the width. The next two lines go outside them: 100
    // counts as the minimum width and 500 as the maximum.
    EXPECT_EQ(countdown->heightForWidth(260), 260);
    EXPECT_EQ(countdown->heightForWidth(100), VTSessionTimer::minimumTimerWidth);
    EXPECT_EQ(countdown->heightForWidth(500), VTSessionTimer::maximumTimerWidth);
    EXPECT_EQ(countdown->minimumWidth(), 230);
    EXPECT_EQ(countdown->maximumWidth(), 300);
    EXPECT_EQ(countdown->accessibleName(), QStringLiteral("Running, 12:00 remaining"));

    // The setters are called one after another, and the name must combine them all: the mode turns
    // \"remaining\" into \"elapsed\", and the pause of 90 seconds adds 1m 30s.
    countdown->setMode(VTSessionTimer::Mode::elapsed);
    countdown->setPaused(true, 90);
    countdown->setStatus(QStringLiteral("Paused"));
    // 280 lies within the limits, where a countdown would answer 280. Any other height shows that
    // the elapsed mode has given up the square.
    EXPECT_NE(countdown->heightForWidth(280), 280);
    EXPECT_EQ(countdown->accessibleName(), QStringLiteral("Paused, 12:00 elapsed, paused for 1m 30s"));
    delete countdown;
}

TEST_F(DesignWidgetTest, TimerKeepsOneExtraSpaceAboveItsActionWhenTheActionIsReplaced)
{
    auto* first = new VTButton(VTButton::Kind::primary, QStringLiteral("Pause"));
    auto* timer = new VTSessionTimer(VTSessionTimer::Mode::elapsed, 0, QStringLiteral("12:00"),
        QStringLiteral("Running"), false, std::nullopt, first);
    // The height with the action from the constructor, which both a replacement and a removal are
    // measured against.
    const int withAction = timer->heightForWidth(280);
    // Replaced twice, because space added on each replacement and not taken back would pile up and
    // show in the height.
    timer->setPrimaryAction(new VTButton(VTButton::Kind::primary, QStringLiteral("Resume")));
    timer->setPrimaryAction(new VTButton(VTButton::Kind::primary, QStringLiteral("Pause")));
    EXPECT_EQ(timer->heightForWidth(280), withAction);
    // Without an action the column loses the button, its spacing and the extra 8.
    timer->setPrimaryAction(nullptr);
    // The terms are the button's height, the column's spacing of 8 and the extra 8 above the
    // action. If either 8 stayed behind after the removal, the height would be too large.
    EXPECT_EQ(timer->heightForWidth(280), withAction - VTButton::minimumBoxHeight - 8 - 8);
    delete timer;
}

TEST_F(DesignWidgetTest, OnlyThePointerAndThePrimaryPressAnimate)
{
    // What each button draws at once when motion is reduced, against what it
    // draws on the first frame after the same change with motion on.
    struct Case
    {
        // The kind of button to build and the change applied to it after its first paint; the name
        // labels a failure.
        VTButton::Kind kind;
        std::function<void(VTButton*)> change;
        const char* name;
    };
    const Case cases[] = {
        {VTButton::Kind::link, [](VTButton* b) { b->setDown(true); }, "link pressed"},
        {VTButton::Kind::link, [](VTButton* b) { b->setEnabled(false); }, "link disabled"},
        {VTButton::Kind::primary, [](VTButton* b) { b->setEnabled(false); }, "primary disabled"},
        {VTButton::Kind::secondary, [](VTButton* b) { b->setDown(true); }, "secondary pressed"},
    };
    for (const Case& c : cases) {
        // Index 0 holds the picture with motion reduced, index 1 the one with motion on.
        QImage drawn[2];
        for (bool reduce : {true, false}) {
            // Set before the button is built, so that its whole life runs under one setting.
            VTAppearance::instance().setReduceMotion(reduce);
            auto* button = new VTButton(c.kind, QStringLiteral("Review"));
            host(button, button->sizeHint());
            // Paints the resting look first, so that a transition, if there were one, would have a
            // state to start from.
            button->grab();
            c.change(button);
            // No events run between the change and this grab, so an animation would still be on
            // its first frame and look like the resting state. Equal pictures mean the change was
            // drawn at once.
            drawn[reduce ? 0 : 1] = button->grab().toImage();
        }
        EXPECT_EQ(drawn[0], drawn[1]) << c.name;
    }

    // A change of the pointer does animate when motion is on.
    VTAppearance::instance().setReduceMotion(false);
    auto* link = new VTButton(VTButton::Kind::link, QStringLiteral("Review"));
    host(link, link->sizeHint());
    const QImage rest = link->grab().toImage();
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(link, &enter);
    // The opposite check: straight after the pointer enters, the picture is still the resting one,
    // because the fade has started but not advanced. With motion reduced the test above would
    // expect the new look here.
    EXPECT_EQ(link->grab().toImage(), rest) << "the underline fades in";
}

TEST_F(DesignWidgetTest, AnimatedChangesEndInTheirNewState)
{
    VTAppearance::instance().setReduceMotion(false);
    // The three widgets share one window so that their animations run side by side during a single
    // wait.
    auto* sheet = new QWidget;
    auto* layout = new QVBoxLayout(sheet);
    auto* content = text(QStringLiteral("Details"));
    auto* disclosure = new VTDisclosure(QStringLiteral("Advanced"), std::nullopt, false, content);
    auto* row = new VTInteractiveRow(false, false, 8, text(QStringLiteral("Row")));
    auto* timer = new VTSessionTimer(VTSessionTimer::Mode::countdown, 0, QStringLiteral("20:00"),
        QStringLiteral("Running"), false, std::nullopt, nullptr);
    for (QWidget* w :
        {static_cast<QWidget*>(disclosure), static_cast<QWidget*>(row), static_cast<QWidget*>(timer)})
        layout->addWidget(w);
    host(sheet, QSize(320, 600));

    disclosure->setExpanded(true);
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(row, &enter);
    timer->setProgress(0.5);
    // Read before the event loop runs again. A chevron already at 90 would mean that the change
    // skipped its animation.
    EXPECT_LT(disclosure->header()->chevronAngle(), 90) << "the chevron turns over time";
    // The longest of these runs 0.18 s: once the disclosure's have ended,
    // the row's has too (a busy machine may run the ticks late).
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return disclosure->header()->chevronAngle() == 90 && content->graphicsEffect() == nullptr; },
        qmtest::patientWaitMs))
        << "the disclosure's opening ended";
    // Runs the loop a little longer, so that a late tick or a restarted animation would disturb
    // the end state checked next.
    QTest::qWait(50);
    EXPECT_EQ(disclosure->header()->chevronAngle(), 90);
    EXPECT_TRUE(content->isVisible());
    // An effect left on the content would keep it rendering through an offscreen picture after the
    // fade is over.
    EXPECT_EQ(content->graphicsEffect(), nullptr);
    // The hovered row ends on the muted fill at 0.7 over what lies behind it.
    const QColor behind = m_host->palette().color(QPalette::Window);
    const QColor muted = VTPalette::mutedFill.resolved();
    const QColor drawn = pixel(row, {row->width() / 2, row->height() / 2});
    // Blends each channel by hand: 1.0 behind and 0.8 muted give 1.0 - 0.2 * 0.7 = 0.86. The
    // tolerance of 0.02 is about 5 steps of 255 and absorbs rounding.
    EXPECT_NEAR(drawn.redF(), behind.redF() + (muted.redF() - behind.redF()) * 0.7, 0.02);
    EXPECT_NEAR(drawn.blueF(), behind.blueF() + (muted.blueF() - behind.blueF()) * 0.7, 0.02);

    // The way back has its own end: the content must be hidden as well, not merely faded out while
    // still taking part in the layout.
    disclosure->setExpanded(false);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return disclosure->header()->chevronAngle() == 0 && !content->isVisible(); },
            qmtest::patientWaitMs))
        << "the disclosure's closing ended";
    sheet->grab();
}

TEST_F(DesignWidgetTest, DecorationIsHiddenFromAccessibility)
{
    // Collects the descendants that report the Graphic role. The root itself is not examined, and
    // widgets without an accessible interface are skipped.
    const auto graphics = [](QWidget* root) {
        QList<QAccessibleInterface*> found;
        for (QWidget* child : root->findChildren<QWidget*>()) {
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(child);
            if (iface && iface->role() == QAccessible::Graphic)
                found << iface;
        }
        return found;
    };
    auto* tile = new QuellmarchEmptyState(QStringLiteral("No sessions yet"), QStringLiteral("Start one."),
        QStringLiteral("book.closed"), false, nullptr, nullptr);
    host(tile, QSize(400, 300));
    const auto tileIcons = graphics(tile);
    // An assertion, because first() on an empty list is not allowed. The exact count also catches
    // an additional graphic that nobody marked as decoration.
    ASSERT_EQ(tileIcons.size(), 1);
    // The symbol adds nothing to the title and text beside it, so assistive technology is told to
    // pass over it.
    EXPECT_TRUE(tileIcons.first()->state().invisible);

    auto* logo = new QuellmarchEmptyState(
        QStringLiteral("Welcome"), QStringLiteral("Let's start."), std::nullopt, true, nullptr, nullptr);
    host(logo, QSize(400, 300));
    const auto logos = graphics(logo);
    ASSERT_EQ(logos.size(), 1);
    // The logo carries information of its own, so it stays visible to assistive technology and has
    // a name.
    EXPECT_FALSE(logos.first()->state().invisible);
    EXPECT_EQ(logos.first()->text(QAccessible::Name), QStringLiteral("Vantorelle app icon"));

    auto* shell = new VTAppShell(text(QStringLiteral("Sidebar")), text(QStringLiteral("Content")));
    host(shell, QSize(800, 400));
    const auto borders = graphics(shell);
    ASSERT_EQ(borders.size(), 1);
    EXPECT_TRUE(borders.first()->state().invisible);
}

TEST_F(DesignWidgetTest, PageKeepsItsContentAtMost1240WideAtTheLeadingEdge)
{
    auto* content = text(QStringLiteral("Content"));
    auto* page = new QuellmarchPage(content);
    // Far wider than the limit, so the cap of 1240 applies. Content centred in the page would
    // start at (1600 - 1240) / 2 = 180; the expected 40 is the padding at the leading edge.
    host(page, QSize(1600, 400));
    EXPECT_EQ(content->width(), QuellmarchPage::maximumContentWidth);
    EXPECT_EQ(content->mapTo(page, QPoint(0, 0)), QPoint(40, 40));

    host(page, QSize(600, 400));
    // Below the cap the content fills the page less the padding of 40 on both sides, here 520.
    EXPECT_EQ(content->width(), 600 - 80);
}

TEST_F(DesignWidgetTest, PageKeepsItsContentsWidthWhetherOrNotItScrolls)
{
    // The scroll bar lies in the page's trailing padding: what is set at the
    // content's trailing edge stays where it was as content comes and goes.
    auto* content = new QWidget;
    // Has no layout to place it, so its position depends entirely on place() below.
    auto* trailing = new QWidget(content);
    auto* page = new QuellmarchPage(content);
    // Moves the marker to the content's right edge and returns its place in page coordinates. A
    // shift of the content and a change of its width both show up in the result, so it has to be
    // called again after each layout.
    const auto place = [&] {
        trailing->setGeometry(content->width() - 20, 0, 20, 20);
        return QRect(trailing->mapTo(page, QPoint(0, 0)), trailing->size());
    };
    for (const int width : {600, 1000}) {
        SCOPED_TRACE(width);
        // 100 fits in the page's height of 400, which gives the reference position without a
        // scroll bar.
        content->setMinimumHeight(100);
        host(page, QSize(width, 400));
        ASSERT_FALSE(page->verticalScrollBar()->isVisible());
        EXPECT_EQ(content->width(), width - 2 * QuellmarchPage::padding);
        const QRect alone = place();
        // The bar appears, goes away and appears again, so that both directions of the change are
        // checked.
        for (const int height : {2000, 100, 2000}) {
            content->setMinimumHeight(height);
            // Growing the content reaches the page through posted layout events, so the bar's
            // state has to be waited for.
            ASSERT_TRUE(
                qmtest::waitUntil([&] { return page->verticalScrollBar()->isVisible() == (height > 400); }));
            // The bar's coming or going can post another layout; that one must have run before the
            // width is read.
            QCoreApplication::processEvents();
            EXPECT_EQ(content->width(), width - 2 * QuellmarchPage::padding) << height;
            EXPECT_EQ(place().topLeft().x(), alone.x()) << height;
        }
        // The bar at the page's edge, clear of the content.
        content->setMinimumHeight(2000);
        ASSERT_TRUE(qmtest::waitUntil([&] { return page->verticalScrollBar()->isVisible(); }));
        const QRect bar(
            page->verticalScrollBar()->mapTo(page, QPoint(0, 0)), page->verticalScrollBar()->size());
        // right() is the last column inside the bar, so width() - 1 means that it touches the
        // page's edge.
        EXPECT_EQ(bar.right(), page->width() - 1);
        // Strictly greater: the bar may not share even one column with the content's trailing
        // edge.
        EXPECT_GT(bar.left(), place().right());
    }
}

TEST_F(DesignWidgetTest, ShellGivesTheSidebarItsMinimumFirst)
{
    auto* sidebar = text(QStringLiteral("Sidebar"));
    auto* shell = new VTAppShell(sidebar, text(QStringLiteral("Content")));
    host(shell, QSize(1000, 500));
    // The measured width is that of the pane around the sidebar, which is the sidebar's parent,
    // and not of the text block placed in it.
    EXPECT_GE(shell->sidebar()->parentWidget()->width(), VTAppShell::sidebarIdealWidth);
    EXPECT_LE(shell->sidebar()->parentWidget()->width(), VTAppShell::sidebarMaximumWidth);
    // Too little room for both panes: the sidebar keeps its minimum and the content gives way.
    host(shell, QSize(250, 500));
    EXPECT_EQ(shell->sidebar()->parentWidget()->width(), VTAppShell::sidebarMinimumWidth);
    EXPECT_EQ(shell->contentPane()->y(), VTAppShell::spacing);
}

TEST_F(DesignWidgetTest, FocusNoteHidesItselfWhenTheScoreIsUsable)
{
    // On the stack and owner of the note made next. It is not shown in this test, hence
    // isHidden(), which reads the note's own flag, where isVisible() would be false in both cases.
    QWidget page;
    auto* note = new FocusScoreUnavailableNote(60, true, &page);
    // 60 reaches the one minute needed, so there is no message; the 30 set below falls short of it
    // and brings the note back without building a new one.
    EXPECT_TRUE(note->isHidden());
    EXPECT_FALSE(note->message());
    note->setSession(30, true);
    EXPECT_FALSE(note->isHidden());
    EXPECT_EQ(note->accessibleName(),
        QStringLiteral("Focus score, not enough data. Record at least one minute of Focused or Distracted "
                       "activity to show a focus score."));
    // Made before the page that takes it, a note with a message opens no
    // window of its own; it shows with the page.
    auto* loose = new FocusScoreUnavailableNote(30, true);
    EXPECT_FALSE(loose->isVisible());
    // The attribute is set once a native window exists, so this is stricter than being invisible:
    // none was created, not even a hidden one.
    EXPECT_FALSE(loose->testAttribute(Qt::WA_WState_Created));
    host(loose, QSize(300, 60));
    EXPECT_TRUE(loose->isVisible());
    EXPECT_FALSE(loose->isWindow());
}

TEST_F(DesignWidgetTest, CompositesAreSingleAccessibilityElements)
{
    auto* metric = new VTMetric(QStringLiteral("Focus score"), QStringLiteral("87%"),
        VTMetricProminence::primary, std::nullopt, QString(), QStringLiteral("Focused over scored time"));
    host(metric, QSize(200, 60));
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(metric);
    ASSERT_NE(iface, nullptr);
    // Label and value are joined into one name and the context text becomes the description. No
    // children may remain, or a screen reader would read the parts a second time.
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Focus score, 87%"));
    EXPECT_EQ(iface->text(QAccessible::Description), QStringLiteral("Focused over scored time"));
    EXPECT_EQ(iface->childCount(), 0);

    auto* note = new FocusScoreUnavailableNote(0, false);
    host(note, QSize(300, 60));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(note)->childCount(), 0);
}

TEST_F(DesignWidgetTest, NavigationRowShowsTheFocusRingOnlyForKeyboardFocus)
{
    auto* row = new VTNavigationRow(QStringLiteral("Today"), QStringLiteral("sun.max"), true);
    host(row, QSize(220, 38));
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(row);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::Button);
    EXPECT_TRUE(iface->state().selected);
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Today"));

    // A widget gets keyboard focus only in the active window, so activation is requested before
    // focus is moved about.
    m_host->activateWindow();
    // Focus the program gives after a click shows no ring; by Tab after a
    // key it does. The activation may already have focused the row, before
    // any input, with its ring.
    row->clearFocus();
    // Makes the mouse the latest input. isFocused() stands for the ring and differs from
    // hasFocus(): the row may have the focus and still draw none.
    QTest::mouseClick(m_host.get(), Qt::LeftButton);
    row->setFocus(Qt::OtherFocusReason);
    EXPECT_FALSE(row->isFocused());
    row->clearFocus();
    // Shift by itself triggers nothing in the window, but it makes the keyboard the latest input.
    QTest::keyClick(m_host.get(), Qt::Key_Shift);
    row->setFocus(Qt::TabFocusReason);
    // The platform may refuse to activate the window, and then the row cannot take the focus. The
    // ring is checked only when it did.
    if (row->hasFocus()) {
        EXPECT_TRUE(row->isFocused());
        // The left edge at half of the row's height of 38, a spot that the ring crosses.
        EXPECT_EQ(pixel(row, {0, 19}), VTPalette::amber.resolved());
    }
}

TEST_F(DesignWidgetTest, ButtonFollowsItsPressedAndEnabledState)
{
    auto* button = new VTButton(VTButton::Kind::primary, QStringLiteral("Start"));
    host(button, button->sizeHint());
    EXPECT_EQ(button->height(), VTButton::minimumBoxHeight);
    // The look is compared with the one computed for the same state: the first argument follows
    // the enabled state, the second the pressed state.
    EXPECT_EQ(button->currentLook(), PrimaryButtonStyle::look(true, false, false));
    button->setDown(true);
    EXPECT_EQ(button->currentLook(), PrimaryButtonStyle::look(true, true, false));
    button->setDown(false);
    button->setEnabled(false);
    EXPECT_EQ(button->currentLook(), PrimaryButtonStyle::look(false, false, false));
    // The disabled fill is amber at 0.16 over the window behind it.
    const QColor behind = m_host->palette().color(QPalette::Window);
    const QColor amber = VTPalette::amber.resolved();
    // Halfway across and 3 pixels from the top, inside the fill but above the label.
    const QColor drawn = pixel(button, {button->width() / 2, 3});
    // For a channel at 1.0 behind and 0.5 in the amber, the expected value is 1.0 - 0.5 * 0.16 =
    // 0.92.
    EXPECT_NEAR(drawn.redF(), behind.redF() + (amber.redF() - behind.redF()) * 0.16, 0.02);
    EXPECT_NEAR(drawn.blueF(), behind.blueF() + (amber.blueF() - behind.blueF()) * 0.16, 0.02);
}

TEST_F(DesignWidgetTest, InputFieldTakesTheKitLook)
{
    auto* field = vtInputField(new QLineEdit);
    EXPECT_EQ(field->font().pixelSize(), 14);
    EXPECT_EQ(field->minimumHeight(), 38);
    EXPECT_EQ(field->textMargins().left(), 12);
    EXPECT_FALSE(field->hasFrame());
    // Applying the look a second time must hand back the same field, not a wrapper around it.
    EXPECT_EQ(vtInputField(field), field);
    host(field, QSize(200, 38));
    // The field is empty, so its centre shows the fill and no text.
    EXPECT_EQ(pixel(field, {100, 19}), VTPalette::controlBackground.resolved());
    VTAppearance::instance().setMode(VTAppearance::Mode::dark);
    EXPECT_EQ(pixel(field, {100, 19}), VTPalette::color(VTRole::controlBackground, VTColorScheme::dark));
    // A line edit draws its text in the palette's colour, so the palette has to follow the
    // appearance along with the fill, or dark text would stay on a dark field.
    EXPECT_EQ(
        field->palette().color(QPalette::Text), VTPalette::color(VTRole::primaryText, VTColorScheme::dark));
}

TEST_F(DesignWidgetTest, HoverableRowKeepsItsSelectionUnderThePointer)
{
    auto* row = text(QStringLiteral("Row"));
    HoverableRowModifier* modifier = HoverableRowModifier::apply(row, true);
    host(row, QSize(120, 30));
    // Near the top edge and so above the text; the row is selected, and this is the fill that
    // hovering must leave alone.
    const QColor selected = pixel(row, {60, 2});
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(row, &enter);
    EXPECT_TRUE(modifier->isHovered());
    EXPECT_EQ(pixel(row, {60, 2}), selected);
    QEvent leave(QEvent::Leave);
    // The pointer leaves before the selection is cleared, so that neither state has a fill left
    // and the window shows through.
    QCoreApplication::sendEvent(row, &leave);
    modifier->setSelected(false);
    EXPECT_EQ(pixel(row, {60, 15}), m_host->palette().color(QPalette::Window));
}

TEST_F(DesignWidgetTest, PauseLineRollsOnlyItsChangingTail)
{
    // Both texts begin with \"Paused for 1m 3\", which is 6 + 1 + 3 + 1 + 2 + 1 + 1 = 15
    // characters. They part at index 15, 0 against 1, and the roll starts there.
    EXPECT_EQ(VTRollingText::sharedPrefixLength(
                  QStringLiteral("Paused for 1m 30s"), QStringLiteral("Paused for 1m 31s")),
        15);
    EXPECT_EQ(VTRollingText::sharedPrefixLength(QString(), QStringLiteral("x")), 0);

    auto* line = new VTRollingText(VTFont::body(), VTPalette::secondaryText);
    host(line, QSize(200, 20));
    line->setText(QStringLiteral("Paused for 59s"));
    line->setText(QStringLiteral("Paused for 1m"));
    EXPECT_FALSE(line->isRolling()) << "reduced motion switches at once";
    EXPECT_EQ(line->accessibleName(), QStringLiteral("Paused for 1m"));

    // With motion back on, the same kind of change must start a roll. The last grab then paints
    // the line while it is rolling, with warnings still collected.
    VTAppearance::instance().setReduceMotion(false);
    line->setText(QStringLiteral("Paused for 1m 1s"));
    EXPECT_TRUE(line->isRolling());
    line->grab();
}

namespace {

// What `widget` was asked to paint while `change` ran and the window caught up.
QRegion repaintedBy(QWidget* widget, const std::function<void()>& change)
{
    struct Recorder : QObject
    {
        QWidget* watched = nullptr;
        QRegion painted;
        // Adds up the regions of the paint events and returns false, so the widget still paints as
        // usual.
        bool eventFilter(QObject* object, QEvent* event) override
        {
            if (object == watched && event->type() == QEvent::Paint)
                painted += static_cast<QPaintEvent*>(event)->region();
            return false;
        }
    } recorder;
    recorder.watched = widget;
    // Repaints still pending from earlier steps are done before the filter is installed, or they
    // would count as caused by the change.
    QCoreApplication::processEvents();
    widget->installEventFilter(&recorder);
    // The change must not grab the widget: a grab sends paint events of its own, and those would
    // be recorded as a repaint of the whole area.
    change();
    // An update is only posted, so the paint comes with a later pass of the event loop. The pass
    // after this wait collects what was still queued.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !recorder.painted.isEmpty(); }, qmtest::patientWaitMs))
        << "nothing was repainted";
    QCoreApplication::processEvents();
    // The recorder lives on this stack frame, so it is taken off the widget before the function
    // returns.
    widget->removeEventFilter(&recorder);
    return recorder.painted;
}

// The pixels that differ between two pictures of the same size; each must be
// among `painted`, or the screen would keep a stale pixel.
QRect differingPixels(const QImage& before, const QImage& after, const QRegion& painted, const char* name)
{
    // Stays empty when the pictures are equal; callers assert that it is not, since otherwise a
    // change that altered nothing would pass as correctly repainted.
    QRect box;
    int stale = 0;
    for (int y = 0; y < after.height(); ++y) {
        for (int x = 0; x < after.width(); ++x) {
            if (before.pixel(x, y) == after.pixel(x, y))
                continue;
            box |= QRect(x, y, 1, 1);
            // Image pixels are looked up in a region given in widget coordinates, so the two have
            // to share one scale, a device pixel ratio of 1.
            if (!painted.contains(QPoint(x, y)))
                ++stale;
        }
    }
    const QRect repainted = painted.boundingRect();
    EXPECT_EQ(stale, 0) << name << ": pixels changed within " << box.x() << "," << box.y() << " "
                        << box.width() << "x" << box.height() << ", outside the repainted " << repainted.x()
                        << "," << repainted.y() << " " << repainted.width() << "x" << repainted.height();
    return box;
}

} // namespace

TEST_F(DesignWidgetTest, AClocksSecondRepaintsOnlyTheCharactersThatChanged)
{
    // Monospaced, so a digit that changes leaves its neighbours where they are. That is what makes
    // a narrow repaint possible at all.
    const QFont clock = VTFont::system(64, VTFont::Weight::medium, VTFont::Design::monospaced);
    const auto line = [](const QString& text, const QFont& font, VTColor color) {
        VTTextLine l = VTTextLine::of(text, font, color);
        l.style.maxLines = 1;
        l.style.minimumScale = 0.65;
        return l;
    };
    struct Case
    {
        const char* from;
        const char* to;
        bool clockFont;
        bool dimmed;
        // Only the changed characters are repainted; otherwise the whole
        // block may be, as long as nothing stale remains.
        bool narrow;
    };
    // The clock cases grow in reach: one digit, two, three across a colon, and finally every digit
    // with just the colon staying.
    const Case cases[] = {
        {"12:34", "12:35", true, false, true},
        {"12:39", "12:40", true, false, true},
        {"1:02:59", "1:03:00", true, false, true},
        {"10:00", "09:59", true, false, true},
        // A new colour changes every character.
        {"12:34", "12:34", true, true, false},
        // Letters of other widths move the line.
        {"Ill", "Www", false, false, false},
    };
    for (const Case& c : cases) {
        const QFont font = c.clockFont ? clock : VTFont::body();
        const VTColor color = c.dimmed ? VTPalette::primaryText.withOpacity(0.74f) : VTPalette::primaryText;
        auto* block = new VTTextBlock;
        block->setAlignment(Qt::AlignHCenter);
        // Starts in the full colour in every case, so that the dimmed case changes the colour
        // while its text stays the same.
        block->setLines({line(QString::fromLatin1(c.from), font, VTPalette::primaryText)});
        host(block, QSize(300, block->heightForWidth(300)));
        const QImage before = block->grab().toImage();
        const QRegion painted = repaintedBy(
            block, [&] { block->setLinesOfTheSameSize({line(QString::fromLatin1(c.to), font, color)}); });
        const QImage after = block->grab().toImage();
        const QRect changed = differingPixels(before, after, painted, c.to);
        // Guards the checks below: without a changed pixel the comparison with the repainted area
        // would say nothing.
        ASSERT_FALSE(changed.isEmpty()) << c.to;
        EXPECT_EQ(block->accessibleName(), QString::fromLatin1(c.to));
        if (!c.narrow)
            continue;
        // Within a quarter of a digit of the changed pixels: no unchanged
        // neighbour is drawn again.
        const int slack = static_cast<int>(QFontMetricsF(clock).horizontalAdvance(QLatin1Char('0')) / 4);
        // Only the left and right ends are compared. With a digit 40 wide the slack is 10, so
        // repainting one more whole digit on either side would fail.
        EXPECT_GE(painted.boundingRect().left(), changed.left() - slack) << c.from << " to " << c.to;
        EXPECT_LE(painted.boundingRect().right(), changed.right() + slack) << c.from << " to " << c.to;
    }
}

TEST_F(DesignWidgetTest, ARingWhoseEndMovedByAPixelRepaintsOnlyItsEnd)
{
    struct Case
    {
        double from;
        double to;
    };
    // An arc in mid-course at two places, one starting from nothing and one closing the ring. On a
    // ring at most 280 across, the largest step of 0.003 moves the end by less than 280 * 3.14 *
    // 0.003, about 2.6 pixels.
    const Case cases[] = {{0.3, 0.302}, {0.0, 0.002}, {0.7, 0.703}, {0.998, 1.0}};
    for (const Case& c : cases) {
        auto* timer = new VTSessionTimer(VTSessionTimer::Mode::countdown, c.from, QStringLiteral("12:00"),
            QStringLiteral("Running"), false, std::nullopt, nullptr);
        host(timer, QSize(280, 280));
        const QImage before = timer->grab().toImage();
        const QRegion painted = repaintedBy(timer, [&] { timer->setProgress(c.to); });
        const QImage after = timer->grab().toImage();
        // Kept in a variable because differingPixels receives a pointer into it.
        const std::string name = std::to_string(c.from) + " to " + std::to_string(c.to);
        // Runs before the size limits below: a repaint small enough to pass them must still cover
        // each pixel that changed.
        const QRect changed = differingPixels(before, after, painted, name.c_str());
        ASSERT_FALSE(changed.isEmpty()) << name;
        // The round end and its antialiasing, not the ring.
        EXPECT_LE(painted.boundingRect().width(), 2 * VTSessionTimer::ringWidth) << name;
        EXPECT_LE(painted.boundingRect().height(), 2 * VTSessionTimer::ringWidth) << name;
    }
}

TEST_F(DesignWidgetTest, ThemeSymbolsAreDrawnInTheirColour)
{
    // A symbol from the freedesktop theme and one drawn by the project.
    for (const char* name : {"magnifyingglass", "info.circle"}) {
        ASSERT_TRUE(VTSymbol::isAvailable(QString::fromLatin1(name))) << name;
        QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        VTSymbol::paint(painter, image.rect(), QString::fromLatin1(name), QColor(255, 0, 0), 24);
        // The painter has to let go of the image before its pixels are read.
        painter.end();
        int red = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Only nearly opaque pixels are judged; the soft edges are too faint to give back
                // their colour exactly.
                if (c.alpha() > 200) {
                    EXPECT_EQ(c.rgb(), QColor(255, 0, 0).rgb()) << name;
                    ++red;
                }
            }
        }
        // A symbol that drew nothing would pass the colour check above, so a minimum of ink is
        // required too.
        EXPECT_GT(red, 20) << name;
    }
}

namespace {

// The icon theme as Qt reports it under a bare window manager, where no
// desktop is named: hicolor, falling back to hicolor. The desktop's other
// themes are installed (in the search path) but never asked.
class BareWindowManagerIconTheme
{
public:
    // The initialisers save the present settings before the body changes them, and the destructor
    // restores them. The new theme is in force for as long as the object lives.
    BareWindowManagerIconTheme()
        : m_searchPaths(QIcon::themeSearchPaths())
        , m_name(QIcon::themeName())
        , m_fallback(QIcon::fallbackThemeName())
        , m_desktop(qgetenv("XDG_CURRENT_DESKTOP"))
        , m_hadDesktop(qEnvironmentVariableIsSet("XDG_CURRENT_DESKTOP"))
    {
        // The desktop's name is removed along with the theme names, so that no desktop is named
        // while the object lives.
        qunsetenv("XDG_CURRENT_DESKTOP");
        QIcon::setThemeName(QStringLiteral("hicolor"));
        QIcon::setFallbackThemeName(QStringLiteral("hicolor"));
        // Setting the search paths also drops the themes Qt has read so far,
        // whose fallbacks were fixed when they were read.
        QIcon::setThemeSearchPaths({QDir::homePath() + QStringLiteral("/.local/share/icons"),
            QStringLiteral("/usr/local/share/icons"), QStringLiteral("/usr/share/icons")});
    }
    ~BareWindowManagerIconTheme()
    {
        // A variable that was not set before is left unset and does not come back empty.
        if (m_hadDesktop)
            qputenv("XDG_CURRENT_DESKTOP", m_desktop);
        QIcon::setThemeName(m_name);
        QIcon::setFallbackThemeName(m_fallback);
        // Restored last, so that the themes read under the bare setup are dropped after the names
        // are back in place.
        QIcon::setThemeSearchPaths(m_searchPaths);
    }

private:
    QStringList m_searchPaths;
    QString m_name;
    QString m_fallback;
    QByteArray m_desktop;
    // Needed beside m_desktop, because an unset variable and one set to an empty text both read as
    // an empty array.
    bool m_hadDesktop;
};

// Pixels of `image` that show anything, and of those the opaque ones whose
// colour is not `colour` (within rounding).
struct SymbolInk
{
    int visible = 0;
    int opaqueOffColour = 0;
};

SymbolInk inkOf(const QImage& image, const QColor& colour)
{
    SymbolInk ink;
    // Pictures from the painter are premultiplied and those from an icon may come in another
    // format; converting first makes the counts comparable.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            const QColor c = argb.pixelColor(x, y);
            if (c.alpha() == 0)
                continue;
            ++ink.visible;
            // Faint pixels are skipped because premultiplied colours are coarse there: at alpha 10
            // one step is about 25 of 255, at alpha 201 about 1.3. A difference of up to 2 is
            // therefore still rounding.
            if (c.alpha() > 200
                && (std::abs(c.red() - colour.red()) > 2 || std::abs(c.green() - colour.green()) > 2
                    || std::abs(c.blue() - colour.blue()) > 2))
                ++ink.opaqueOffColour;
        }
    }
    return ink;
}

} // namespace

TEST_F(DesignWidgetTest, EverySymbolIsDrawnInItsColourWithoutTheDesktopsIconTheme)
{
    // Has to come before the first symbol is looked up. It is destroyed when the test body ends,
    // so TearDown already runs with the former theme.
    BareWindowManagerIconTheme bare;
    const QStringList names = VTSymbol::names();
    // Makes sure the list really holds symbols in use; with an empty list the loops below would
    // pass without drawing anything.
    for (const char* used :
        {"magnifyingglass", "star.fill", "ellipsis", "pause.circle.fill", "globe", "trash"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(used))) << used;
    for (const VTAppearance::Mode mode : {VTAppearance::Mode::light, VTAppearance::Mode::dark}) {
        VTAppearance::instance().setMode(mode);
        const char* scheme = mode == VTAppearance::Mode::light ? "light" : "dark";
        for (const VTColor& role : {VTPalette::primaryText, VTPalette::secondaryText, VTPalette::amber}) {
            QColor colour = role.resolved();
            // A role's colour may be translucent, and ink at a low alpha would escape the check in
            // inkOf, which judges only pixels above 200.
            colour.setAlpha(255);
            // Names are gathered and reported once per colour, so one run lists all the symbols
            // that fail, not a message for each picture.
            QStringList unavailable, empty, offColour;
            for (const QString& name : names) {
                if (!VTSymbol::isAvailable(name))
                    unavailable << name;
                // Beside text of 13 pixels (rows, buttons), as large as an empty
                // state's, and as an icon of a menu or tool button.
                QList<QImage> drawn;
                for (const int size : {13, 30}) {
                    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
                    image.fill(Qt::transparent);
                    QPainter painter(&image);
                    VTSymbol::paint(painter, image.rect(), name, colour, size);
                    painter.end();
                    drawn << image;
                }
                // The icon is a second way to the same symbol and joins the two painted pictures
                // in the checks below.
                drawn << VTSymbol::icon(name, colour).pixmap(QSize(15, 15)).toImage();
                for (const QImage& image : drawn) {
                    const SymbolInk ink = inkOf(image, colour);
                    // Fewer than 6 visible pixels in any of the three pictures counts as empty.
                    // The contains() test lists a name once even if several of its pictures fail.
                    if (ink.visible < 6 && !empty.contains(name))
                        empty << name;
                    if (ink.opaqueOffColour > 0 && !offColour.contains(name))
                        offColour << name;
                }
            }
            const std::string in = std::string(scheme) + " " + colour.name().toStdString() + ": ";
            EXPECT_TRUE(unavailable.isEmpty())
                << in << "unavailable " << unavailable.join(u' ').toStdString();
            EXPECT_TRUE(empty.isEmpty()) << in << "empty " << empty.join(u' ').toStdString();
            EXPECT_TRUE(offColour.isEmpty()) << in << "off colour " << offColour.join(u' ').toStdString();
        }
    }
}

TEST_F(DesignWidgetTest, EveryDiagonalArrowPointsWhereItsNameSays)
{
    // Cut into three by three, the ink of a diagonal arrow reaches the corner
    // it points to (its tip) and leaves empty the other corner on that side:
    // an arrow up and right has ink at the top right and none at the bottom
    // right. (-1 up, +1 down.)
    struct Case
    {
        const char* name;
        int vertical;
    };
    const Case cases[] = {
        {"arrow.up.right", -1},
        {"arrow.down.right", 1},
        {"arrow.up.forward.app", -1},
    };
    constexpr int side = 48;
    const auto draw = [](const char* name, const QColor& colour) {
        QImage image(side, side, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        VTSymbol::paint(painter, image.rect(), QString::fromLatin1(name), colour, 36);
        painter.end();
        return image;
    };
    // Half opacity as the limit keeps the soft edge pixels from counting as ink.
    const auto inked
        = [](const QImage& image, int x, int y) { return image.pixelColor(x, y).alphaF() > 0.5; };
    for (const VTAppearance::Mode mode : {VTAppearance::Mode::light, VTAppearance::Mode::dark}) {
        VTAppearance::instance().setMode(mode);
        const QColor colour = VTPalette::primaryText.resolved();
        const char* look = mode == VTAppearance::Mode::light ? " light" : " dark";
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + look);
            const QImage image = draw(c.name, colour);
            // The bounds of the ink itself, so the grid is laid over the arrow and not over the
            // margins around it.
            QRect ink;
            for (int y = 0; y < side; ++y) {
                for (int x = 0; x < side; ++x) {
                    if (inked(image, x, y))
                        ink |= QRect(x, y, 1, 1);
                }
            }
            ASSERT_FALSE(ink.isEmpty());
            const auto cellHasInk = [&](int column, int row) {
                // Whole-number division: ink 32 wide gives cells of 10 starting at 0, 10 and 20,
                // and the last 2 columns belong to no cell. The tip must therefore reach further
                // in than that remainder.
                const int w = ink.width() / 3, h = ink.height() / 3;
                const int left = ink.left() + column * w, top = ink.top() + row * h;
                for (int y = top; y < top + h; ++y) {
                    for (int x = left; x < left + w; ++x) {
                        if (inked(image, x, y))
                            return true;
                    }
                }
                return false;
            };
            // Row 0 is the top and row 2 the bottom, so 2 - tipRow is the opposite corner in the
            // same right-hand column.
            const int tipRow = c.vertical < 0 ? 0 : 2;
            EXPECT_TRUE(cellHasInk(2, tipRow)) << "no tip";
            EXPECT_FALSE(cellHasInk(2, 2 - tipRow)) << "ink where the arrow must not point";
        }
        // Up and down are mirror images of each other, and differ.
        const QImage up = draw("arrow.up.right", colour);
        const QImage down = draw("arrow.down.right", colour);
        // Flipped top to bottom only, which turns an arrow up and right into one down and right.
        const QImage mirrored = up.mirrored(false, true);
        int ink = 0, unlike = 0, same = 0;
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                ink += inked(down, x, y) ? 1 : 0;
                unlike += inked(mirrored, x, y) != inked(down, x, y) ? 1 : 0;
                same += inked(up, x, y) && inked(down, x, y) ? 1 : 0;
            }
        }
        // With 300 pixels of ink, the mirrored arrow may disagree in fewer than 30 and the two
        // unflipped arrows may share fewer than 150. The second limit catches one picture used for
        // both names, where all 300 would be shared.
        EXPECT_LT(unlike, ink / 10) << look;
        EXPECT_LT(same, ink / 2) << look;
    }
    VTAppearance::instance().setMode(VTAppearance::Mode::light);
}

TEST(VTModalShadow, StretchedFromASmallCardItIsTheSameAsBlurringTheWholeCard)
{
    // Rounded up, so that the margin is a whole number of pixels and not smaller than the blur.
    const int reach = static_cast<int>(std::ceil(VTModal::shadowBlur));
    // Both axes stretched, neither (smaller than the corners need), one of each.
    const QSize cards[] = {{680, 620}, {90, 70}, {97, 400}, {400, 97}, {1120, 780}, {1, 1}};
    for (const QSize card : cards) {
        // shadowImage is the quick way and shadowImageDirect the reference; both get the same
        // card, reach and corner radius.
        const QImage fast = VTModal::shadowImage(card, reach, VTModal::cornerRadius);
        const QImage direct = VTModal::shadowImageDirect(card, reach, VTModal::cornerRadius);
        // The shadow extends by the reach on all four sides, so each dimension grows by twice
        // that. Checked first, as pictures of different sizes have no pixels to compare.
        ASSERT_EQ(fast.size(), card + QSize(2 * reach, 2 * reach)) << card.width() << "x" << card.height();
        // An exact comparison without tolerance: a stretch that started inside a corner's curve
        // would show as a difference.
        EXPECT_TRUE(fast == direct) << card.width() << "x" << card.height();
    }
}

TEST_F(DesignWidgetTest, TheExclamationCircleIsAMarkStandingInADisc)
{
    // A disc with an exclamation mark cut out: the cut runs down the middle
    // (the mark's stroke, then its dot), while the disc is whole left and
    // right of the centre, where a "no entry" sign would have its bar.
    constexpr int side = 40;
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    VTSymbol::paint(painter, image.rect(), QStringLiteral("exclamationmark.circle.fill"), Qt::black, 36);
    painter.end();
    const auto inked = [&](int x, int y) { return image.pixelColor(x, y).alphaF() > 0.5; };
    // With the middle at 20, the column is read at y = 14 and 20 for the stroke, at 25 for the gap
    // and at 29 for the dot.
    const int middle = side / 2;
    // The stroke, and the dot below a gap.
    EXPECT_FALSE(inked(middle, middle - 6));
    EXPECT_FALSE(inked(middle, middle));
    EXPECT_FALSE(inked(middle, middle + 9));
    // Between stroke and dot the disc shows through. Without this check, one cut running down from
    // the stroke to the dot would pass as well.
    EXPECT_TRUE(inked(middle, middle + 5));
    // The disc beside the centre line, above and below: no bar across it.
    for (const int dx : {-6, 6})
        for (const int dy : {-6, 0, 6})
            EXPECT_TRUE(inked(middle + dx, middle + dy)) << dx << "," << dy;
}

TEST_F(DesignWidgetTest, ACheckBoxReadsOnTheCardInBothLooks)
{
    // The box's outline stands apart from the card it sits on by at least
    // the 3 to 1 contrast asked of a control's parts, in light and in dark.
    const auto luminance = [](const QColor& c) {
        // Undoes the sRGB curve, since luminance has to be summed from linear light. White comes
        // out as 1 and black as 0, which gives the largest ratio, 1.05 / 0.05 = 21.
        const auto channel
            = [](qreal v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    for (const VTAppearance::Mode mode : {VTAppearance::Mode::light, VTAppearance::Mode::dark}) {
        VTAppearance::instance().setMode(mode);
        SCOPED_TRACE(mode == VTAppearance::Mode::light ? "light" : "dark");
        QCheckBox box(QStringLiteral("Subject"));
        box.setStyle(VTCheckBoxStyle::shared());
        // The style has to be applied in full before its metric is asked for.
        box.ensurePolished();
        const int side = box.style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, &box);
        QImage image(side, side, QImage::Format_ARGB32);
        const QColor card = VTPalette::cardBackground.resolved();
        // The card's colour lies underneath, so translucent parts of the outline are judged as
        // they appear on the card.
        image.fill(card);
        QPainter painter(&image);
        QStyleOptionButton option;
        option.initFrom(&box);
        // initFrom copies the whole widget's rectangle; the indicator is drawn alone, so it gets
        // the image's square in its place.
        option.rect = QRect(0, 0, side, side);
        option.state |= QStyle::State_Off | QStyle::State_Enabled;
        box.style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter, &box);
        painter.end();
        // 1 is the ratio of two equal luminances, so an outline in the card's own colour would
        // leave it there and fail.
        qreal best = 1;
        const qreal ground = luminance(card);
        // A scan across the middle row crosses the outline's left and right sides. The strongest
        // pixel counts, since antialiasing weakens those next to it.
        for (int x = 0; x < side; ++x) {
            const qreal l = luminance(image.pixelColor(x, side / 2));
            // The lighter of the two goes on top, so the same formula serves a dark outline on a
            // light card and the reverse.
            best = std::max(best, (std::max(l, ground) + 0.05) / (std::min(l, ground) + 0.05));
        }
        EXPECT_GE(best, 3.0);
    }
}

TEST_F(DesignWidgetTest, ATextBlockAtItsIdealWidthKeepsItsTextOnOneLine)
{
    // Laid out in the width it asks for, a text reads whole on one line: the
    // text layout finding a word a fraction wider must not break it.
    const QStringList texts {QStringLiteral("Physik"), QStringLiteral("Spanish vocabulary"),
        QStringLiteral("Organic chemistry"), QStringLiteral("Übungsblatt 5"), QStringLiteral("Calculus"),
        QStringLiteral("History of Rome"), QStringLiteral("Thesis writing")};
    QList<QFont> fonts {VTFont::body(), VTFont::caption(), VTFont::footnote(),
        VTFont::textStyle(VTFont::TextStyle::title3, VTFont::Weight::semibold)};
    // Seven sizes on top of the four named fonts, because the fraction by which a word may exceed
    // its measured width varies with size and weight.
    for (int size = 11; size <= 17; ++size) {
        QFont font = VTFont::body();
        font.setPixelSize(size);
        font.setWeight(QFont::DemiBold);
        fonts << font;
    }
    for (const QFont& font : fonts) {
        for (const QString& text : texts) {
            VTTextBlock block;
            VTTextLine line = VTTextLine::of(text, font);
            // Two lines are allowed on purpose: a wrong break then makes the block taller and
            // shows in the comparison below.
            line.style.maxLines = 2;
            block.setLines({line});
            const int ideal = block.sizeHint().width();
            block.resize(ideal, block.heightForWidth(ideal));
            // Twice the ideal width surely holds the text on one line, so an equal height means
            // that the ideal width does too.
            EXPECT_EQ(block.heightForWidth(ideal), block.heightForWidth(ideal * 2))
                << text.toStdString() << " at " << font.pixelSize() << "px";
            // Completes the height check: a text shortened to fit would also stay on one line.
            EXPECT_FALSE(block.isWrappingTextCut()) << text.toStdString();
        }
    }
}
