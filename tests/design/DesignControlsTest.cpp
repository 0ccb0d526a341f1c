// The kit's chip button, segmented control, text field, sheet and alert, and the
// size caches of text blocks and chips: a cached size must follow every
// change of content. Keyboard focus: the ring of every focusable control and
// where the keyboard starts in a sheet.
#include "app/design/containers/PageHeader.h"
#include "app/design/containers/VTAlert.h"
#include "app/design/containers/VTModal.h"
#include "app/design/containers/VTScrollReveal.h"
#include "app/design/containers/VTSheet.h"
#include "app/design/controls/VTButton.h"
#include "app/design/controls/VTChipButton.h"
#include "app/design/controls/VTDisclosure.h"
#include "app/design/controls/VTFocusRing.h"
#include "app/design/controls/VTInputFieldModifier.h"
#include "app/design/controls/VTSegmentedControl.h"
#include "app/design/controls/VTSwitchStyle.h"
#include "app/design/controls/VTTabOrder.h"
#include "app/design/controls/VTTextBlock.h"
#include "app/design/rows/VTNavigationRow.h"
#include "app/design/tokens/VTAppearance.h"
#include "app/design/tokens/VTFont.h"
#include "app/design/tokens/VTPalette.h"
#include "app/design/tokens/VTSymbol.h"
#include "tests/support/FirstShownSize.h"
#include "tests/support/Waiting.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// A field that counts its drawings: each blink is one.
class CountingField : public QLineEdit
{
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        ++paints;
        QLineEdit::paintEvent(event);
    }
};

TEST(DesignControlsTest, AFieldShowsTheStartOfALongTextUnlessItIsBeingTypedIn)
{
    const QString longName = QStringLiteral("Maximiliane Josephine Alexandra Wittelsbach");
    QWidget window;
    auto* field = vtInputField(new QLineEdit(longName, &window));
    auto* other = new QLineEdit(&window);
    field->setGeometry(20, 20, 120, VTInputFieldModifier::minimumHeight);
    other->setGeometry(20, 70, 120, VTInputFieldModifier::minimumHeight);
    window.resize(200, 120);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, qmtest::patientWaitMs));
    window.activateWindow();
    other->setFocus();
    // Given at its making and given again later.
    EXPECT_EQ(field->cursorPosition(), 0);
    field->setText(longName + QStringLiteral(" von Bayern"));
    EXPECT_EQ(field->cursorPosition(), 0);
    // Typing keeps the cursor where the typing is.
    field->setFocus();
    field->end(false);
    QTest::keyClicks(field, QStringLiteral("x"));
    EXPECT_EQ(field->cursorPosition(), field->text().size());
    other->setFocus();
    field->setText(longName);
    EXPECT_EQ(field->cursorPosition(), 0);
    // Keys that reach it without focus type in order too.
    field->clear();
    QTest::keyClicks(field, QStringLiteral("120"));
    EXPECT_EQ(field->text(), QStringLiteral("120"));
}

TEST(DesignControlsTest, AFieldsCursorStopsBlinkingAfterAQuietSpellAndBlinksAgainOnTheNextKey)
{
    QWidget window;
    auto* field = new CountingField;
    field->setParent(&window);
    vtInputField(field);
    field->setPlaceholderText(QStringLiteral("e.g. Mathematics"));
    field->setGeometry(20, 20, 300, VTInputFieldModifier::minimumHeight);
    window.resize(400, 120);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, qmtest::patientWaitMs));
    window.activateWindow();
    field->setFocus();
    QStyleHints* hints = QGuiApplication::styleHints();
    const int flashTime = hints->cursorFlashTime();
    ASSERT_GT(flashTime, 0);
    VTInputFieldModifier::setBlinkTimeout(4 * flashTime);
    // Blinking: the field is drawn again while nothing happens.
    field->paints = 0;
    EXPECT_TRUE(QTest::qWaitFor([&] { return field->paints > 0; }, qmtest::patientWaitMs))
        << "the field drawn again by the blinking cursor";
    // After the quiet spell the cursor stays shown and nothing is drawn.
    ASSERT_TRUE(QTest::qWaitFor([&] { return hints->cursorFlashTime() == 0; }, qmtest::patientWaitMs))
        << "the blinking stopped";
    settle();
    field->paints = 0;
    QTest::qWait(flashTime + flashTime / 2);
    EXPECT_EQ(field->paints, 0);
    // A key brings the blinking back.
    QTest::keyClick(field, Qt::Key_A);
    EXPECT_EQ(hints->cursorFlashTime(), flashTime);
    EXPECT_EQ(field->text(), QStringLiteral("a"));
    VTInputFieldModifier::setBlinkTimeout(VTInputFieldModifier::blinkTimeoutMs);
}

// Content of a given height, laid out as sheets are: its part can grow, as
// a disclosure opening does.
QWidget* tallContent(int height)
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    auto* part = new QWidget;
    part->setObjectName(QStringLiteral("part"));
    part->setMinimumSize(300, height);
    column->addWidget(part);
    return content;
}

TEST(DesignControlsTest, ASheetOpensOverItsWindowWithItsWholeContentAndScrollsOnlyBeyondTheScreen)
{
    QWidget window;
    window.resize(700, 500);
    window.move(60, 40);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, qmtest::patientWaitMs));
    const int screen = window.screen()->availableGeometry().height();

    struct Case
    {
        const char* name;
        int contentHeight;
        bool scrolls;
    };
    const Case cases[] = {
        {"shorter than asked", 150, false},
        {"taller than asked", 420, false},
        {"taller than the screen", screen + 200, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* content = tallContent(c.contentHeight);
        QDialog* sheet = vtMakeSheet(&window, content, QStringLiteral("sheet"));
        sheet->resize(360, 300);
        sheet->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet, qmtest::patientWaitMs));
        settle();
        QScrollArea* scroll = vtSheetScrollArea(sheet);
        ASSERT_TRUE(scroll);
        EXPECT_GE(sheet->height(), std::min(c.contentHeight, screen - 40));
        EXPECT_EQ(scroll->verticalScrollBar()->isVisible(), c.scrolls);
        if (!c.scrolls) {
            // Centred over its window.
            EXPECT_NEAR(sheet->geometry().center().x(), window.geometry().center().x(), 2);
            EXPECT_NEAR(sheet->geometry().center().y(), window.geometry().center().y(), 2);
        }
        sheet->close();
        settle();
    }

    // Content that grows while the sheet is open grows the sheet with it.
    QWidget* content = tallContent(200);
    QDialog* sheet = vtMakeSheet(&window, content, QStringLiteral("sheet"));
    sheet->resize(360, 220);
    sheet->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet, qmtest::patientWaitMs));
    settle();
    content->findChild<QWidget*>(QStringLiteral("part"))->setMinimumHeight(380);
    settle();
    QTest::qWait(50);
    settle();
    EXPECT_GE(sheet->height(), 380);
    EXPECT_FALSE(vtSheetScrollArea(sheet)->verticalScrollBar()->isVisible());
    sheet->close();
}

TEST(DesignControlsTest, APartOfASheetThatScrollsBetweenItsHeadingAndFooterOpensWholeWhereTheScreenHasRoom)
{
    QWidget window;
    window.resize(700, 400);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, qmtest::patientWaitMs));
    const int screen = window.screen()->availableGeometry().height();

    // A fixed heading and footer round a scrolling part, as the setup test's
    // and the summary's sheets hold theirs; the part shown from the start,
    // or only later (a report that comes after the sheet opened).
    struct Case
    {
        const char* name;
        int partHeight;
        bool shownLater;
        bool scrolls;
    };
    const Case cases[] = {
        {"taller than asked", 380, false, false},
        {"taller than asked, shown later", 380, true, false},
        {"taller than the screen", screen + 200, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        auto* heading = new QWidget;
        heading->setFixedHeight(60);
        column->addWidget(heading);
        auto* part = new QScrollArea;
        part->setWidgetResizable(true);
        part->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* inside = new QWidget;
        inside->setMinimumSize(300, c.partHeight);
        part->setWidget(inside);
        vtOpenWhole(part);
        column->addWidget(part, 1);
        auto* footer = new QWidget;
        footer->setFixedHeight(40);
        column->addWidget(footer);
        part->setVisible(!c.shownLater);
        QDialog* sheet = vtMakeSheet(&window, content, QStringLiteral("sheet"));
        sheet->resize(400, 300);
        sheet->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet, qmtest::patientWaitMs));
        settle();
        if (c.shownLater) {
            part->show();
            settle();
            QTest::qWait(50);
            settle();
        }
        EXPECT_EQ(part->verticalScrollBar()->isVisible(), c.scrolls);
        EXPECT_FALSE(vtSheetScrollArea(sheet)->verticalScrollBar()->isVisible());
        EXPECT_LE(sheet->frameGeometry().height(), screen);
        if (!c.scrolls) {
            EXPECT_GE(part->viewport()->height(), c.partHeight);
        }
        sheet->close();
        settle();
    }
}

// Made as small as it goes, such a sheet still shows its heading and footer,
// with its part the one area that scrolls: two nested scroll bars would
// leave the footer's buttons out of view.
TEST(DesignControlsTest, AtItsSmallestASheetWhosePartScrollsKeepsItsHeadingAndFooterInViewWithOneScrollBar)
{
    QWidget window;
    window.resize(700, 500);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, qmtest::patientWaitMs));
    // Content of a least height (the summary's) and content without one.
    for (const int contentMinimum : {0, 320}) {
        SCOPED_TRACE(contentMinimum);
        auto* content = new QWidget;
        content->setMinimumHeight(contentMinimum);
        auto* column = new QVBoxLayout(content);
        auto* heading = new QWidget;
        heading->setFixedHeight(60);
        column->addWidget(heading);
        auto* part = new QScrollArea;
        part->setWidgetResizable(true);
        part->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* inside = new QWidget;
        inside->setMinimumSize(300, 900);
        part->setWidget(inside);
        vtOpenWhole(part);
        column->addWidget(part, 1);
        auto* footer = new QWidget;
        footer->setObjectName(QStringLiteral("footer"));
        footer->setFixedHeight(40);
        column->addWidget(footer);
        QDialog* sheet = vtMakeSheet(&window, content, QStringLiteral("sheet"));
        sheet->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet, qmtest::patientWaitMs));
        settle();
        for (const int height : {1, 400}) {
            SCOPED_TRACE(height);
            sheet->resize(sheet->width(), height);
            settle();
            EXPECT_FALSE(vtSheetScrollArea(sheet)->verticalScrollBar()->isVisible());
            EXPECT_TRUE(part->verticalScrollBar()->isVisible());
            EXPECT_GE(part->viewport()->height(), 60);
            for (QWidget* fixed : {heading, footer}) {
                const QRect shown(fixed->mapTo(sheet, QPoint(0, 0)), fixed->size());
                EXPECT_TRUE(sheet->rect().contains(shown)) << shown.y() << " in " << sheet->height();
            }
        }
        sheet->close();
        settle();
    }
}

namespace {

// Stands for wrapped text: 300 high from `wide` pixels across, a line
// (40) higher below that.
class WrapsWhenNarrowed final : public QWidget
{
public:
    explicit WrapsWhenNarrowed(int wide)
        : m_wide(wide)
    {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    QSize sizeHint() const override { return {m_wide, 300}; }
    QSize minimumSizeHint() const override { return {200, 0}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width >= m_wide ? 300 : 340; }

private:
    int m_wide;
};

} // namespace

// A busy window manager may tell a sheet's earlier, shorter size while it
// opens: its part shows a scroll bar for a moment, and its text wraps beside
// it. Back at the size that holds it all, the part shows all with no bar.
TEST(DesignControlsTest, APartThatOpensWholeDropsTheScrollBarItShowedWhileTheSheetWasShort)
{
    QWidget window;
    window.resize(700, 500);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, qmtest::patientWaitMs));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    auto* heading = new QWidget;
    heading->setFixedHeight(60);
    column->addWidget(heading);
    auto* part = new QScrollArea;
    part->setObjectName(QStringLiteral("part"));
    part->setWidgetResizable(true);
    part->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Text that takes one line more where the scroll bar narrows it.
    auto* inside = new QWidget;
    auto* lines = new QVBoxLayout(inside);
    lines->setContentsMargins(0, 0, 0, 0);
    auto* text = new WrapsWhenNarrowed(380);
    lines->addWidget(text);
    part->setWidget(inside);
    vtKeepClearOfScrollBar(part);
    vtOpenWhole(part);
    column->addWidget(part, 1);
    auto* footer = new QWidget;
    footer->setFixedHeight(40);
    column->addWidget(footer);
    QDialog* sheet = vtMakeSheet(&window, content, QStringLiteral("sheet"));
    sheet->resize(420, 300);
    sheet->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet, qmtest::patientWaitMs));
    settle();
    // Exactly as tall as the text at the part's whole width.
    const int whole = text->heightForWidth(part->maximumViewportSize().width());
    const QSize fits(sheet->width(), sheet->height() - part->viewport()->height() + whole);
    sheet->resize(fits);
    settle();
    ASSERT_FALSE(part->verticalScrollBar()->isVisible());

    sheet->resize(fits.width(), fits.height() - 120);
    settle();
    ASSERT_TRUE(part->verticalScrollBar()->isVisible());
    sheet->resize(fits);
    settle();
    QTest::qWait(50);
    settle();
    EXPECT_EQ(sheet->size(), fits);
    EXPECT_FALSE(part->verticalScrollBar()->isVisible());
    EXPECT_EQ(part->viewport()->height(), whole);
    sheet->close();
}

TEST(DesignControlsTest, ASheetOfFixedWidthContentOpensAsWideAsItAndTallEnoughForItsWrappedText)
{
    // A long title would ask for a wide sheet; the content is fixed at 320,
    // where the title wraps: the sheet opens that wide and shows it all.
    QWidget window;
    window.resize(900, 700);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, qmtest::patientWaitMs));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    auto* title = new VTTextBlock(content);
    title->setLines({VTTextLine::of(
        QStringLiteral("Reset History and Preferences, and everything else kept on this computer"),
        VTFont::pageTitle())});
    column->addWidget(title);
    auto* body = new VTTextBlock(content);
    body->setLines({VTTextLine::of(QStringLiteral("Words that wrap ").repeated(12), VTFont::body())});
    column->addWidget(body);
    content->setFixedWidth(320);
    ASSERT_GT(content->sizeHint().width(), 600);
    QDialog* sheet = vtMakeSheet(&window, content, QStringLiteral("sheet"));
    sheet->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet, qmtest::patientWaitMs));
    settle();
    QScrollArea* scroll = vtSheetScrollArea(sheet);
    EXPECT_LE(sheet->width(), 320 + scroll->verticalScrollBar()->sizeHint().width());
    EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
    EXPECT_GE(scroll->viewport()->height(), content->heightForWidth(320));
    sheet->close();
}

TEST(DesignControlsTest, ATextBlocksHeightFollowsItsLines)
{
    VTTextBlock block;
    block.setLines({VTTextLine::of(QStringLiteral("One line"), VTFont::body())});
    const int one = block.heightForWidth(200);
    const QSize ideal = block.sizeHint();
    ASSERT_GT(one, 0);
    block.setLines({VTTextLine::of(QStringLiteral("One line"), VTFont::body()),
        VTTextLine::of(QStringLiteral("And a second, much longer line of text"), VTFont::body())});
    EXPECT_GT(block.heightForWidth(200), one);
    EXPECT_GT(block.sizeHint().width(), ideal.width());
    // A narrower width wraps onto more lines; the cache holds one width only.
    EXPECT_GT(block.heightForWidth(60), block.heightForWidth(200));
    block.setSpacing(40);
    EXPECT_GE(block.heightForWidth(200), one * 2 + 40);
}

TEST(DesignControlsTest, AChipShowsAnAmpersandAndFollowsItsTitle)
{
    VTChipButton chip(QString(), QStringLiteral("R&D"));
    // No mnemonic: the title is the text, and no shortcut was made of it.
    EXPECT_EQ(chip.title(), QStringLiteral("R&D"));
    EXPECT_TRUE(chip.shortcut().isEmpty());
    const int narrow = chip.sizeHint().width();
    chip.setTitle(QStringLiteral("Research & development"));
    EXPECT_GT(chip.sizeHint().width(), narrow);
    const int titled = chip.sizeHint().width();
    chip.setSystemImage(QStringLiteral("star.fill"));
    EXPECT_GT(chip.sizeHint().width(), titled);
    EXPECT_EQ(chip.sizeHint().height(), VTChipButton::chipHeight);
    QSignalSpy clicked(&chip, &QAbstractButton::clicked);
    chip.resize(chip.sizeHint());
    QTest::mouseClick(&chip, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
}

TEST(DesignControlsTest, ASegmentedControlReportsOnlyTheUsersChoice)
{
    VTSegmentedControl control({QStringLiteral("Timer"), QStringLiteral("Open-ended")});
    control.resize(control.sizeHint());
    QSignalSpy activated(&control, &VTSegmentedControl::activated);
    control.setCurrentIndex(1);
    EXPECT_EQ(control.currentIndex(), 1);
    EXPECT_EQ(activated.count(), 0);
    QTest::mouseClick(&control, Qt::LeftButton, {}, control.segmentRect(0).center());
    EXPECT_EQ(control.currentIndex(), 0);
    ASSERT_EQ(activated.count(), 1);
    EXPECT_EQ(activated.at(0).at(0).toInt(), 0);
    EXPECT_EQ(control.vtAccessibleValue(), QStringLiteral("Timer"));
    // Out of range changes nothing.
    control.setCurrentIndex(5);
    EXPECT_EQ(control.currentIndex(), 0);
    QTest::keyClick(&control, Qt::Key_Right);
    EXPECT_EQ(control.currentIndex(), 1);
    EXPECT_LE(control.minimumSizeHint().width(), control.sizeHint().width());
}

TEST(DesignControlsTest, ASegmentedControlNarrowerThanItsIdealKeepsEveryTitleWhole)
{
    const QStringList titles {QStringLiteral("15m"), QStringLiteral("25m"), QStringLiteral("45m"),
        QStringLiteral("60m"), QStringLiteral("90m"), QStringLiteral("Custom")};
    VTSegmentedControl control(titles);
    // The selected title's font, the widest of the two.
    const QFontMetrics metrics(VTFont::system(13, VTFont::Weight::semibold));
    for (const int width : {control.sizeHint().width(), control.minimumSizeHint().width(),
             (control.sizeHint().width() + control.minimumSizeHint().width()) / 2}) {
        SCOPED_TRACE(width);
        control.resize(width, control.sizeHint().height());
        int right = VTSegmentedControl::inset;
        for (int i = 0; i < titles.size(); ++i) {
            const QRect box = control.segmentRect(i);
            // Side by side, inside the track, each wide enough for its title.
            EXPECT_EQ(box.left(), right);
            right = box.right() + 1;
            EXPECT_GE(box.width(), metrics.horizontalAdvance(titles.at(i)) + 8 - 1) << i;
        }
        EXPECT_EQ(right, width - VTSegmentedControl::inset);
    }
    // Narrower than its ideal, the longest title takes more than the shortest.
    control.resize(control.minimumSizeHint().width(), control.sizeHint().height());
    EXPECT_GT(control.segmentRect(5).width(), control.segmentRect(0).width());
}

TEST(DesignControlsTest, AButtonsSymbolWidensIt)
{
    VTButton button(VTButton::Kind::primary, QStringLiteral("Start Session"));
    const int plain = button.sizeHint().width();
    button.setSystemImage(QStringLiteral("play.fill"));
    EXPECT_GT(button.sizeHint().width(), plain);
    button.setMinimumLabelWidth(400);
    EXPECT_EQ(button.sizeHint().width(), 400 + 2 * VTButton::horizontalPadding);
}

TEST(DesignControlsTest, EverySymbolTheSetupScreensNameCanBeDrawn)
{
    for (const char* name : {"play.fill", "plus", "checkmark", "star", "star.fill", "rectangle.stack",
             "slider.horizontal.3", "clock.arrow.circlepath", "exclamationmark.triangle.fill", "lock.fill",
             "lock.rectangle.stack", "rectangle.stack.badge.plus", "pencil", "plus.square.on.square", "eye",
             "eye.slash", "arrow.up", "arrow.down", "trash", "ellipsis"}) {
        EXPECT_FALSE(VTSymbol::freedesktopName(QString::fromLatin1(name)).isEmpty()
            && !VTSymbol::isDrawnByProject(QString::fromLatin1(name)))
            << name;
    }
}

// The texts an alert was made with, as its parts show them.
QString headingOf(const VTAlert& alert)
{
    const auto& lines = alert.modal()->header()->titleBlock()->lines();
    return lines.isEmpty() ? QString() : lines.first().text;
}

TEST(DesignControlsTest, AnAlertIsAWindowModalDialogOverItsWindowWithItsTitleWholeAsHeadingAndWindowTitle)
{
    QWidget window;
    window.resize(900, 600);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, qmtest::patientWaitMs));
    auto* anchor = new QWidget(&window);
    // A title that a narrow box had cut in its title bar.
    const QString title = QStringLiteral("Delete All Vantorelle Sessions?");
    QPointer<VTAlert> alert
        = new VTAlert(anchor, QStringLiteral("alert"), title, QStringLiteral("<b>Kept</b> & plain"));
    alert->addButton(QStringLiteral("Delete All Sessions"), VTAlert::Role::destructive, QStringLiteral("ok"));
    alert->addButton(QStringLiteral("Cancel"), VTAlert::Role::reject, QStringLiteral("cancel"));
    alert->open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(alert, qmtest::patientWaitMs));
    settle();
    EXPECT_EQ(alert->parentWidget(), &window);
    ASSERT_TRUE(alert->windowHandle());
    EXPECT_EQ(alert->windowHandle()->transientParent(), window.windowHandle());
    EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
    EXPECT_EQ(alert->windowFlags() & Qt::WindowType_Mask, Qt::Dialog);
    EXPECT_FALSE(alert->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(alert->windowTitle(), title);
    EXPECT_EQ(headingOf(*alert), title);
    // The heading on one line at its full size.
    const QFontMetricsF heading(VTFont::pageTitle());
    EXPECT_GE(alert->modal()->header()->titleBlock()->width(), heading.horizontalAdvance(title));
    // The message as written, markup and all.
    auto* message = alert->findChild<VTTextBlock*>(QStringLiteral("alert.message"));
    ASSERT_TRUE(message);
    EXPECT_EQ(message->lines().first().text, QStringLiteral("<b>Kept</b> & plain"));
    // The cancelling button first, the destructive one at the trailing edge.
    const QList<VTButton*> buttons = alert->buttons();
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(buttons.at(0)->objectName(), QStringLiteral("cancel"));
    EXPECT_LT(buttons.at(0)->x(), buttons.at(1)->x());
    EXPECT_EQ(buttons.at(1)->kind(), VTButton::Kind::destructive);
    // Over its window.
    EXPECT_NEAR(alert->geometry().center().x(), window.geometry().center().x(), 2);
    alert->close();
    settle();
    EXPECT_TRUE(alert.isNull() || !alert->isVisible());
}

TEST(DesignControlsTest, AnAlertFirstShowsAtTheSizeItSettlesAt)
{
    // An alert that shows short and then grows jumps in front of the person.
    struct Case
    {
        const char* name;
        std::function<void(VTAlert&)> build;
    };
    const QList<Case> cases {
        {"a question whose message wraps, with three buttons",
            [](VTAlert& alert) {
                alert.setWindowTitle(QStringLiteral("Vantorelle"));
                alert.addButton(
                    QStringLiteral("End Session and Quit"), VTAlert::Role::accept, QStringLiteral("end"));
                alert.addButton(
                    QStringLiteral("Keep Vantorelle Running"), VTAlert::Role::reject, QStringLiteral("keep"));
                alert.addButton(QStringLiteral("Quit and Mark Session Interrupted"),
                    VTAlert::Role::destructive, QStringLiteral("interrupt"));
            }},
        {"a subtitle and an icon beside the heading given after it was built, wider than it asks",
            [](VTAlert& alert) {
                alert.modal()->setSubtitle(QStringLiteral("Version 1.0"));
                auto* icon = new QWidget;
                icon->setFixedSize(64, 64);
                alert.modal()->header()->setActions(icon);
                alert.addButton(QStringLiteral("OK"), VTAlert::Role::accept, QStringLiteral("ok"));
                alert.setMinimumWidth(470);
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.resize(900, 600);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, qmtest::patientWaitMs));
        qmtest::FirstShownSize first(QStringLiteral("alert"));
        QPointer<VTAlert> alert
            = new VTAlert(&window, QStringLiteral("alert"), QStringLiteral("A study session is active"),
                QStringLiteral("Choose how Vantorelle should handle the active session before quitting."));
        c.build(*alert);
        alert->open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(alert, qmtest::patientWaitMs));
        EXPECT_TRUE(first.keptBy(alert));
        alert->close();
        settle();
    }
}

TEST(DesignControlsTest, AnAlertAnswersReturnWithItsDefaultButtonAndEscapeOrClosingWithItsEscapeButton)
{
    QWidget window;
    window.resize(700, 500);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, qmtest::patientWaitMs));
    struct Case
    {
        const char* name;
        bool cancelIsDefault;
        std::function<void(VTAlert&)> answer;
        const char* clicked; // the button that answered
        bool signalled; // whether buttonClicked told of it
        int result;
    };
    const auto key = [](Qt::Key k) { return [k](VTAlert& alert) { QTest::keyClick(&alert, k); }; };
    const auto keypadEnter
        = [](VTAlert& alert) { QTest::keyClick(&alert, Qt::Key_Enter, Qt::KeypadModifier); };
    const auto closeByWindowManager = [](VTAlert& alert) {
        QCloseEvent close;
        QApplication::sendEvent(&alert, &close);
    };
    // The key reaches the button that has the keyboard, moved there with
    // Tab, first: it presses the button that shows the ring.
    const auto returnOnTheAction = [](VTAlert& alert) {
        auto* remove = alert.findChild<VTButton*>(QStringLiteral("remove"));
        remove->setFocus(Qt::TabFocusReason);
        QTest::keyClick(remove, Qt::Key_Return);
    };
    // Space goes to the button that has the keyboard.
    const auto space = [](VTAlert& alert) { QTest::keyClick(alert.focusWidget(), Qt::Key_Space); };
    const Case cases[] = {
        {"Return with Cancel as default", true, key(Qt::Key_Return), "cancel", true, QDialog::Rejected},
        {"Return on the action with Cancel as default", true, returnOnTheAction, "remove", true,
            QDialog::Accepted},
        // A destructive default takes Return only once the keyboard is on it.
        {"Return with the action as default", false, key(Qt::Key_Return), "cancel", true, QDialog::Rejected},
        {"keypad Enter with the action as default", false, keypadEnter, "cancel", true, QDialog::Rejected},
        {"Return on the action with the action as default", false, returnOnTheAction, "remove", true,
            QDialog::Accepted},
        {"Space with the action as default", false, space, "cancel", true, QDialog::Rejected},
        {"Space with Cancel as default", true, space, "cancel", true, QDialog::Rejected},
        {"Escape with the action as default", false, key(Qt::Key_Escape), "cancel", true, QDialog::Rejected},
        {"closed by the window manager", false, closeByWindowManager, "cancel", false, QDialog::Rejected},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* alert = new VTAlert(&window, QStringLiteral("alert"), QStringLiteral("Delete Session?"),
            QStringLiteral("This cannot be undone."));
        alert->setAttribute(Qt::WA_DeleteOnClose, false);
        std::unique_ptr<VTAlert> owner(alert);
        VTButton* remove = alert->addButton(
            QStringLiteral("Delete Session"), VTAlert::Role::destructive, QStringLiteral("remove"));
        VTButton* cancel
            = alert->addButton(QStringLiteral("Cancel"), VTAlert::Role::reject, QStringLiteral("cancel"));
        alert->setDefaultButton(c.cancelIsDefault ? cancel : remove);
        alert->setEscapeButton(cancel);
        qRegisterMetaType<VTButton*>();
        QSignalSpy clicks(alert, &VTAlert::buttonClicked);
        QSignalSpy finished(alert, &QDialog::finished);
        alert->open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(alert, qmtest::patientWaitMs));
        // The keyboard starts on Cancel, though the action was added first.
        EXPECT_EQ(alert->focusWidget(), cancel);
        c.answer(*alert);
        settle();
        ASSERT_TRUE(alert->clickedButton());
        EXPECT_EQ(alert->clickedButton()->objectName(), QString::fromLatin1(c.clicked));
        EXPECT_EQ(clicks.size(), c.signalled ? 1 : 0);
        ASSERT_EQ(finished.size(), 1);
        EXPECT_EQ(finished.first().first().toInt(), c.result);
        EXPECT_FALSE(alert->isVisible());
    }
}

TEST(DesignControlsTest, AModalFillsTheDialogItIsShownInAndKeepsItsCardInsideALargerWindow)
{
    QWidget window;
    window.resize(900, 700);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, qmtest::patientWaitMs));
    const auto makeModal = [] {
        auto* body = new VTTextBlock;
        body->setLines({VTTextLine::of(QStringLiteral("Words that wrap ").repeated(8), VTFont::body())});
        return new VTModal(QStringLiteral("Edit Session"), QStringLiteral("Today"), body, nullptr);
    };

    // In a sheet: the card is the sheet's face, edge to edge.
    VTModal* modal = makeModal();
    QDialog* sheet = vtMakeSheet(&window, modal, QStringLiteral("sheet"));
    sheet->resize(520, 400);
    sheet->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet, qmtest::patientWaitMs));
    settle();
    EXPECT_TRUE(modal->fillsWindow());
    const QRect card(modal->card()->mapTo(sheet, QPoint(0, 0)), modal->card()->size());
    const QWidget* viewport = vtSheetScrollArea(sheet)->viewport();
    EXPECT_EQ(card, QRect(viewport->mapTo(sheet, QPoint(0, 0)), viewport->size()));
    EXPECT_EQ(card.topLeft(), QPoint(0, 0));
    // Drawn in the card's colour to the sheet's corner, where the card
    // inside a margin showed the window's colour.
    const QImage face = sheet->grab().toImage();
    EXPECT_EQ(face.pixelColor(1, 1), VTPalette::cardBackground.resolved());
    sheet->close();
    settle();

    // Inside a larger window (the main window's recovery panel): a card on a margin.
    VTModal* panel = makeModal();
    panel->setParent(&window);
    panel->setGeometry(0, 0, 600, 400);
    panel->show();
    settle();
    EXPECT_FALSE(panel->fillsWindow());
    EXPECT_EQ(panel->card()->geometry().topLeft(), QPoint(VTModal::margin, VTModal::margin));
}

TEST(DesignControlsTest, AWindowFitsInsideTheAreaMovedAsLittleAsNeeded)
{
    const QRect area(0, 24, 1440, 876);
    struct Case
    {
        const char* name;
        QRect wanted;
        QRect placed;
    };
    const Case cases[] = {
        {"inside already", {100, 100, 800, 600}, {100, 100, 800, 600}},
        {"below the bottom", {280, 440, 880, 560}, {280, 340, 880, 560}},
        {"past the right and above the top", {900, 0, 880, 560}, {560, 24, 880, 560}},
        {"left of the area", {-50, 200, 400, 300}, {0, 200, 400, 300}},
        {"larger than the area", {10, 10, 1600, 1000}, {0, 24, 1440, 876}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(vtFitInside(c.wanted, area), c.placed);
    }
}

TEST(DesignControlsTest, AWindowKeptOnScreenOpensWithinTheScreensFreeArea)
{
    QWidget window;
    // Children of its own, as every real window has.
    auto* column = new QVBoxLayout(&window);
    column->addWidget(new QWidget(&window));
    vtKeepOnScreen(&window);
    vtKeepOnScreen(&window);
    const QRect area = window.screen()->availableGeometry();
    // Taller than the screen and placed partly below it.
    window.resize(area.width() / 2, area.height() + 300);
    window.move(area.left() + 40, area.bottom() - 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, qmtest::patientWaitMs));
    settle();
    EXPECT_TRUE(area.contains(window.frameGeometry()))
        << window.frameGeometry().y() << " " << window.frameGeometry().height();
    EXPECT_EQ(window.width(), area.width() / 2);
}

TEST(DesignControlsTest, AWindowOpensWithTheFrameTheWindowManagerWillGiveItOnTheScreen)
{
    // The window manager's frame, told before the window is shown: a title
    // bar above, a handle below, thin borders.
    const QMargins frame(1, 20, 1, 5);
    int asked = 0;
    vtSetFrameEstimator([&](QWidget*, QList<QRect>&) {
        ++asked;
        return std::optional<QMargins>(frame);
    });
    struct Case
    {
        const char* name;
        int height; // beside the screen's free height
        int minimumHeight; // 0: none
    };
    const Case cases[] = {
        {"as tall as the screen", 0, 0},
        {"taller than the screen", 300, 0},
        {"its minimum taller than the screen", 100, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        asked = 0;
        // Without a frame of the test's display, which the window
        // manager's would replace.
        QWidget window(nullptr, Qt::FramelessWindowHint);
        auto* column = new QVBoxLayout(&window);
        column->addWidget(new QWidget(&window));
        vtKeepOnScreen(&window);
        const QRect area = window.screen()->availableGeometry();
        window.setMinimumHeight(c.minimumHeight ? area.height() + c.minimumHeight : 0);
        window.resize(area.width() / 2, area.height() + c.height);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, qmtest::patientWaitMs));
        settle();
        const QRect framed = window.geometry().marginsAdded(frame);
        EXPECT_EQ(asked, 1);
        if (c.minimumHeight) {
            // Its title bar at the top of the screen.
            EXPECT_EQ(framed.top(), area.top());
            EXPECT_EQ(window.height(), area.height() + c.minimumHeight);
        } else {
            EXPECT_TRUE(area.contains(framed)) << framed.y() << " " << framed.height();
            EXPECT_EQ(framed.height(), area.height());
        }
        EXPECT_GE(framed.left(), area.left());
        EXPECT_LE(framed.right(), area.right());
    }
    vtSetFrameEstimator({});
}

} // namespace

// ---- keyboard focus -------------------------------------------------------------------

namespace {

// How many pixels of `image` have the focus ring's colour (within a little
// for antialiasing).
int ringPixels(const QImage& image)
{
    const QColor ring = VTFocusRing::color.resolved();
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - ring.red()) <= 8 && std::abs(c.green() - ring.green()) <= 8
                && std::abs(c.blue() - ring.blue()) <= 8)
                ++count;
        }
    }
    return count;
}

// A window with a field first in the focus order and the control after it,
// shown and active, so that Tab from the field reaches the control.
struct FocusBench
{
    QWidget window;
    QLineEdit* field = new QLineEdit(&window);
    QWidget* control = nullptr;

    explicit FocusBench(QWidget* c)
        : control(c)
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(field);
        layout->addWidget(control, 0, Qt::AlignLeft);
        window.resize(320, 160);
        window.show();
        window.activateWindow();
    }
    bool ready() { return QTest::qWaitForWindowActive(&window, qmtest::patientWaitMs); }
    // The control and the few pixels round it, where a ring drawn outside
    // it lies.
    QImage drawn()
    {
        settle();
        return window.grab(control->geometry().adjusted(-6, -6, 6, 6)).toImage();
    }
};

} // namespace

TEST(DesignControlsTest, EveryFocusableControlDrawsARingWhenReachedByTheKeyboardAndNoneWhenClicked)
{
    struct Case
    {
        const char* name;
        std::function<QWidget*()> make;
    };
    const Case cases[] = {
        {"primary button", [] { return new VTButton(VTButton::Kind::primary, QStringLiteral("Continue")); }},
        {"secondary button", [] { return new VTButton(VTButton::Kind::secondary, QStringLiteral("Break")); }},
        {"destructive button",
            [] { return new VTButton(VTButton::Kind::destructive, QStringLiteral("Delete")); }},
        {"link button", [] { return new VTButton(VTButton::Kind::link, QStringLiteral("Set Up Later")); }},
        {"chip", [] { return new VTChipButton(QStringLiteral("tag"), QStringLiteral("Focused")); }},
        {"borderless chip",
            [] {
                auto* chip = new VTChipButton(QStringLiteral("ellipsis"), QString());
                chip->setBordered(false);
                return chip;
            }},
        {"segmented control",
            [] {
                return new VTSegmentedControl({QStringLiteral("Day"), QStringLiteral("Week")});
            }},
        {"navigation row",
            [] { return new VTNavigationRow(QStringLiteral("History"), QStringLiteral("clock"), false); }},
        {"selected navigation row",
            [] { return new VTNavigationRow(QStringLiteral("Today"), QStringLiteral("sun.max"), true); }},
        {"disclosure", [] { return new VTDisclosureHeader; }},
        {"switch, off",
            [] {
                auto* toggle = new QCheckBox;
                toggle->setStyle(VTSwitchStyle::shared());
                return toggle;
            }},
        {"switch, on",
            [] {
                auto* toggle = new QCheckBox;
                toggle->setStyle(VTSwitchStyle::shared());
                toggle->setChecked(true);
                return toggle;
            }},
    };
    // Rows ease into their focused look; the pictures compare end states.
    VTAppearance::instance().setReduceMotion(true);
    for (const VTAppearance::Mode mode : {VTAppearance::Mode::light, VTAppearance::Mode::dark}) {
        VTAppearance::instance().setMode(mode);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (mode == VTAppearance::Mode::dark ? ", dark" : ", light"));
            QWidget* control = c.make();
            if (auto* header = qobject_cast<VTDisclosureHeader*>(control))
                header->setTexts(QStringLiteral("Adjust the time range"), std::nullopt);
            FocusBench bench(control);
            ASSERT_TRUE(bench.ready());
            bench.field->setFocus(Qt::MouseFocusReason);
            const QImage unfocused = bench.drawn();

            QTest::keyClick(bench.field, Qt::Key_Tab);
            ASSERT_TRUE(control->hasFocus());
            const QImage byTab = bench.drawn();
            EXPECT_NE(byTab, unfocused);
            EXPECT_GT(ringPixels(byTab), ringPixels(unfocused) + 10) << "a ring in the accent colour";

            // Shift+Tab from the control leaves it as it was.
            QTest::keyClick(control, Qt::Key_Backtab);
            ASSERT_TRUE(bench.field->hasFocus());
            EXPECT_EQ(bench.drawn(), unfocused);

            // Focused by the pointer: no ring.
            QTest::mouseClick(bench.field, Qt::LeftButton);
            control->setFocus(Qt::MouseFocusReason);
            ASSERT_TRUE(control->hasFocus());
            EXPECT_EQ(bench.drawn(), unfocused);
        }
    }
    VTAppearance::instance().setMode(VTAppearance::Mode::light);
    VTAppearance::instance().setReduceMotion(std::nullopt);
}

// A click on the control that already has the keyboard, with the ring from
// a key, is pointer input there as any click is: the ring goes, and comes
// back with the next key.
TEST(DesignControlsTest, AClickOnTheControlWithTheRingHidesItUntilTheNextKey)
{
    struct Case
    {
        const char* name;
        std::function<QWidget*()> make;
    };
    const Case cases[] = {
        {"primary button", [] { return new VTButton(VTButton::Kind::primary, QStringLiteral("Continue")); }},
        {"link button", [] { return new VTButton(VTButton::Kind::link, QStringLiteral("Set Up Later")); }},
        {"chip", [] { return new VTChipButton(QStringLiteral("tag"), QStringLiteral("Focused")); }},
        {"segmented control",
            [] {
                return new VTSegmentedControl({QStringLiteral("Day"), QStringLiteral("Week")});
            }},
        {"navigation row",
            [] { return new VTNavigationRow(QStringLiteral("History"), QStringLiteral("clock"), false); }},
        {"disclosure",
            [] {
                auto* header = new VTDisclosureHeader;
                header->setTexts(QStringLiteral("Adjust the time range"), std::nullopt);
                return header;
            }},
    };
    VTAppearance::instance().setReduceMotion(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* control = c.make();
        FocusBench bench(control);
        ASSERT_TRUE(bench.ready());
        bench.field->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(bench.field, Qt::Key_Tab);
        ASSERT_TRUE(control->hasFocus());
        ASSERT_TRUE(VTFocusRing::isVisible(control));

        QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, QPoint(8, control->height() / 2));
        ASSERT_TRUE(control->hasFocus());
        EXPECT_FALSE(VTFocusRing::isVisible(control)) << "the ring after the click";

        QTest::keyClick(control, Qt::Key_A);
        EXPECT_TRUE(VTFocusRing::isVisible(control)) << "no ring after the key";
    }
    VTAppearance::instance().setReduceMotion(std::nullopt);
}

// A key that acts through a shortcut reaches no control as a key press, yet
// it is the keyboard's input all the same: an alert it opens right after a
// click shows the ring where its keyboard is, as one opened after any other
// key does; one opened by a click shows none.
TEST(DesignControlsTest, AnAlertOpenedByAShortcutShowsTheRingEvenRightAfterAClick)
{
    struct Case
    {
        const char* name;
        QKeySequence keys;
        // Binds `keys` in `window` (whose control is `control`) to `open`.
        std::function<void(
            QWidget* window, QWidget* control, const QKeySequence& keys, const std::function<void()>& open)>
            bind;
    };
    const auto addAction
        = [](QWidget* window, QWidget*, const QKeySequence& keys, const std::function<void()>& open) {
              auto* action = new QAction(window);
              action->setShortcut(keys);
              action->setShortcutContext(Qt::WindowShortcut);
              window->addAction(action);
              QObject::connect(action, &QAction::triggered, window, open);
          };
    const Case cases[] = {
        {"a shortcut of a page and what it holds", QKeySequence(QKeySequence::Delete),
            [](QWidget*, QWidget* control, const QKeySequence& keys, const std::function<void()>& open) {
                auto* shortcut = new QShortcut(keys, control->parentWidget());
                shortcut->setContext(Qt::WidgetWithChildrenShortcut);
                QObject::connect(shortcut, &QShortcut::activated, control, open);
            }},
        {"a shortcut of the window", QKeySequence(Qt::Key_F3),
            [](QWidget* window, QWidget*, const QKeySequence& keys, const std::function<void()>& open) {
                auto* shortcut = new QShortcut(keys, window);
                QObject::connect(shortcut, &QShortcut::activated, window, open);
            }},
        {"an action of the window", QKeySequence(Qt::Key_F10), addAction},
        // The modifier is a key press of its own: the keyboard's before the
        // shortcut acts.
        {"an action with a modifier", QKeySequence(Qt::CTRL | Qt::Key_Q), addAction},
    };
    VTAppearance::instance().setReduceMotion(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FocusBench bench(new VTButton(VTButton::Kind::secondary, QStringLiteral("Select")));
        ASSERT_TRUE(bench.ready());
        QPointer<VTAlert> alert;
        int opened = 0;
        c.bind(&bench.window, bench.control, c.keys, [&] {
            ++opened;
            alert = new VTAlert(&bench.window, QStringLiteral("alert"), QStringLiteral("Delete?"),
                QStringLiteral("It goes for good."));
            alert->addButton(QStringLiteral("Delete"), VTAlert::Role::destructive, QStringLiteral("delete"));
            alert->addButton(QStringLiteral("Cancel"), VTAlert::Role::reject, QStringLiteral("cancel"));
            alert->open();
        });
        const auto opensWithRing = [&](const char* after) {
            SCOPED_TRACE(after);
            const int before = opened;
            ASSERT_TRUE(bench.control->hasFocus());
            QTest::keySequence(bench.control, c.keys);
            ASSERT_EQ(opened, before + 1) << "the keys did not act";
            ASSERT_TRUE(alert);
            ASSERT_TRUE(qmtest::waitUntil([&] { return alert->cancelButton()->hasFocus(); }));
            EXPECT_TRUE(VTFocusRing::isVisible(alert->cancelButton())) << "no ring on Cancel";
            alert->cancelButton()->click();
            ASSERT_TRUE(qmtest::waitUntil([&] { return !alert; }));
            bench.window.activateWindow();
            ASSERT_TRUE(bench.ready());
        };
        // Right after a click, with no other key first.
        QTest::mouseClick(bench.control, Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
        ASSERT_TRUE(bench.control->hasFocus());
        opensWithRing("a click first");
        // After a key that did something else.
        QTest::mouseClick(bench.control, Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
        QTest::keyClick(bench.control, Qt::Key_A);
        opensWithRing("another key first");
        // Opened by a click: no ring.
        QTest::mouseClick(bench.control, Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
        QMetaObject::invokeMethod(&bench.window, [&] {
            alert = new VTAlert(&bench.window, QStringLiteral("alert"), QStringLiteral("Delete?"), QString());
            alert->addButton(QStringLiteral("Cancel"), VTAlert::Role::reject, QStringLiteral("cancel"));
            alert->open();
        });
        ASSERT_TRUE(qmtest::waitUntil([&] { return alert && alert->cancelButton()->hasFocus(); }));
        EXPECT_FALSE(VTFocusRing::isVisible(alert->cancelButton())) << "a ring after the click";
        alert->cancelButton()->click();
        ASSERT_TRUE(qmtest::waitUntil([&] { return !alert; }));
    }
    VTAppearance::instance().setReduceMotion(std::nullopt);
}

// A click on a disclosure's header opens it and takes the keyboard there, as
// a click on a button does, away from the button that had it (a sheet's
// default); the ring stays hidden after the pointer.
TEST(DesignControlsTest, AClickOnADisclosureTakesTheKeyboardThere)
{
    auto* disclosure = new VTDisclosure(
        QStringLiteral("Session details"), std::nullopt, false, new QLabel(QStringLiteral("42 min")));
    auto* button = new VTButton(VTButton::Kind::primary, QStringLiteral("Done"));
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->addWidget(disclosure);
    layout->addWidget(button);
    FocusBench bench(column);
    ASSERT_TRUE(bench.ready());
    button->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(button->hasFocus());

    QTest::mouseClick(disclosure->header(), Qt::LeftButton);
    EXPECT_TRUE(disclosure->isExpanded());
    EXPECT_TRUE(disclosure->header()->hasFocus())
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    // Space now answers the disclosure, not the button.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_FALSE(disclosure->isExpanded());
}

TEST(DesignControlsTest, FocusTheProgramGivesShowsTheRingAfterTheKeyboardAndComesBackWithItsWindow)
{
    auto* button = new VTButton(VTButton::Kind::primary, QStringLiteral("Continue"));
    FocusBench bench(button);
    ASSERT_TRUE(bench.ready());
    bench.field->setFocus(Qt::MouseFocusReason);
    const QImage unfocused = bench.drawn();

    // After a click, a control the program focuses draws no ring.
    QTest::mouseClick(bench.field, Qt::LeftButton);
    button->setFocus();
    EXPECT_EQ(bench.drawn(), unfocused);

    // After a key, it does (a step opened with Return).
    bench.field->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(bench.field, Qt::Key_A);
    button->setFocus();
    const QImage ring = bench.drawn();
    EXPECT_NE(ring, unfocused);

    // Its window losing and regaining the keyboard changes nothing.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other, qmtest::patientWaitMs));
    bench.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&bench.window, qmtest::patientWaitMs));
    ASSERT_TRUE(button->hasFocus());
    EXPECT_EQ(bench.drawn(), ring);
}

TEST(DesignControlsTest, FocusTheProgramGivesWhileItsWindowIsBehindShowsTheRingWhenTheWindowComesBack)
{
    // An answer in another window (a sheet's button) moves the keyboard in
    // the window behind it; the control has not had focus before. It shows
    // where the keyboard is once its window comes forward, after a key.
    struct Case
    {
        const char* name;
        bool byKeyboard;
    };
    for (const Case c : {Case {"after a key", true}, Case {"after a click", false}}) {
        SCOPED_TRACE(c.name);
        auto* button = new VTButton(VTButton::Kind::secondary, QStringLiteral("History"));
        FocusBench bench(button);
        ASSERT_TRUE(bench.ready());
        bench.field->setFocus(Qt::MouseFocusReason);
        const QImage unfocused = bench.drawn();

        QWidget other;
        other.show();
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other, qmtest::patientWaitMs));
        if (c.byKeyboard)
            QTest::keyClick(&other, Qt::Key_Return);
        else
            QTest::mouseClick(&other, Qt::LeftButton);
        button->setFocus(Qt::OtherFocusReason);
        bench.window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&bench.window, qmtest::patientWaitMs));
        ASSERT_TRUE(button->hasFocus());
        if (c.byKeyboard)
            EXPECT_GT(ringPixels(bench.drawn()), ringPixels(unfocused) + 10)
                << "no ring where the keyboard is";
        else
            EXPECT_EQ(bench.drawn(), unfocused);
    }
}

// A text field with the caret shows it whatever put the caret there: typing
// goes where the ring is.
TEST(DesignControlsTest, ATextFieldDrawsTheRingWhetherTheKeyboardOrAClickPutTheCaretThere)
{
    QLineEdit* field = vtInputField(new QLineEdit);
    field->setText(QStringLiteral("Organic chemistry"));
    FocusBench bench(field);
    ASSERT_TRUE(bench.ready());
    bench.field->setFocus(Qt::MouseFocusReason);
    const int unfocused = ringPixels(bench.drawn());

    QTest::keyClick(bench.field, Qt::Key_Tab);
    ASSERT_TRUE(field->hasFocus());
    EXPECT_GT(ringPixels(bench.drawn()), unfocused + 10) << "no ring along the field";

    QTest::mouseClick(bench.field, Qt::LeftButton);
    ASSERT_FALSE(field->hasFocus());
    EXPECT_EQ(ringPixels(bench.drawn()), unfocused);
    QTest::mouseClick(field, Qt::LeftButton);
    ASSERT_TRUE(field->hasFocus());
    EXPECT_GT(ringPixels(bench.drawn()), unfocused + 10) << "no ring along the clicked field";
}

TEST(DesignControlsTest, FocusPassedOnWhenAClickedControlGoesAwayDrawsNoRing)
{
    // The clicked control is replaced, as a view switch rebuilds its part:
    // Qt hands focus on "by Tab", but no key was pressed.
    auto* replaced = new VTButton(VTButton::Kind::secondary, QStringLiteral("Grouped"));
    auto* next = new VTButton(VTButton::Kind::secondary, QStringLiteral("Raw log"));
    FocusBench bench(next);
    bench.window.layout()->addWidget(replaced);
    QWidget::setTabOrder(replaced, next);
    ASSERT_TRUE(bench.ready());
    bench.field->setFocus(Qt::MouseFocusReason);
    const QImage unfocused = bench.drawn();

    QTest::mouseClick(replaced, Qt::LeftButton);
    ASSERT_TRUE(replaced->hasFocus());
    replaced->hide();
    ASSERT_TRUE(next->hasFocus());
    EXPECT_EQ(bench.drawn(), unfocused);

    // The same hand-over after a key shows it.
    replaced->show();
    replaced->setFocus(Qt::TabFocusReason);
    QTest::keyClick(replaced, Qt::Key_A);
    replaced->hide();
    ASSERT_TRUE(next->hasFocus());
    EXPECT_GT(ringPixels(bench.drawn()), ringPixels(unfocused) + 10);
}

TEST(DesignControlsTest, TabFollowsTheLayoutAlsoThroughPartsMadeLater)
{
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* first = new VTButton(VTButton::Kind::secondary, QStringLiteral("First"));
    first->setObjectName(QStringLiteral("first"));
    auto* part = new QWidget;
    auto* partLayout = new QVBoxLayout(part);
    auto* last = new VTButton(VTButton::Kind::secondary, QStringLiteral("Last"));
    last->setObjectName(QStringLiteral("last"));
    column->addWidget(first);
    column->addWidget(part);
    column->addWidget(last);
    // A row whose children are placed by hand, the second one lower than
    // the first on the same line, and a third on a line below.
    auto* row = new QWidget;
    row->setFixedHeight(80);
    column->addWidget(row);
    const auto placed = [row](const char* name, const QRect& at) {
        auto* button = new VTButton(VTButton::Kind::link, QString::fromLatin1(name), row);
        button->setObjectName(QString::fromLatin1(name));
        button->setGeometry(at);
        return button;
    };
    placed("below", QRect(0, 50, 60, 24));
    placed("right", QRect(100, 4, 60, 24));
    placed("left", QRect(0, 0, 60, 24));
    vtTabFollowsLayout(&window);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, qmtest::patientWaitMs));
    // The part's controls come after the window was made, so Qt's own order
    // puts them last.
    auto* middle = new VTButton(VTButton::Kind::secondary, QStringLiteral("Middle"));
    middle->setObjectName(QStringLiteral("middle"));
    partLayout->addWidget(middle);
    middle->show();

    first->setFocus(Qt::TabFocusReason);
    QStringList order {QApplication::focusWidget()->objectName()};
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order << QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(order, QStringList({"first", "middle", "last", "left", "right", "below", "first"}));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("below"));
}

TEST(DesignControlsTest, ASheetOpensWithTheKeyboardOnItsFirstFieldElseOnItsPrimaryButton)
{
    QWidget window;
    window.resize(600, 400);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, qmtest::patientWaitMs));

    struct Case
    {
        const char* name;
        bool withField;
        bool fieldHidden;
        bool fieldDisabled;
        const char* expected;
    };
    const Case cases[] = {
        {"a field", true, false, false, "field"},
        {"a hidden field", true, true, false, "primary"},
        {"a disabled field", true, false, true, "primary"},
        {"no field", false, false, false, "primary"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* content = new QWidget;
        auto* layout = new QVBoxLayout(content);
        // A secondary button and a switch come first: neither is where typing goes.
        auto* secondary = new VTButton(VTButton::Kind::secondary, QStringLiteral("Cancel"), content);
        auto* toggle = new QCheckBox(content);
        layout->addWidget(secondary);
        layout->addWidget(toggle);
        if (c.withField) {
            auto* holder = new QWidget(content);
            auto* holderLayout = new QVBoxLayout(holder);
            auto* field = new QLineEdit(holder);
            field->setObjectName(QStringLiteral("field"));
            field->setEnabled(!c.fieldDisabled);
            holderLayout->addWidget(field);
            holder->setVisible(!c.fieldHidden);
            layout->addWidget(holder);
        }
        auto* primary = new VTButton(VTButton::Kind::primary, QStringLiteral("Save"), content);
        primary->setObjectName(QStringLiteral("primary"));
        layout->addWidget(primary);
        QDialog* sheet = vtMakeSheet(&window, content, QStringLiteral("sheet"));
        sheet->open();
        ASSERT_TRUE(QTest::qWaitForWindowActive(sheet, qmtest::patientWaitMs));
        settle();
        ASSERT_TRUE(QApplication::focusWidget());
        EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), c.expected);
        sheet->close();
        settle();
    }
}

TEST(DesignControlsTest, ScrolledContentKeepsClearOfTheScrollBarOnlyWhileItShows)
{
    // Values set flush right must neither touch the bar nor end under it.
    QScrollArea area;
    area.setWidgetResizable(true);
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 4, 0);
    auto* tall = new QWidget;
    tall->setFixedHeight(100);
    layout->addWidget(tall);
    area.setWidget(content);
    vtKeepClearOfScrollBar(&area, 12);
    area.resize(300, 400);
    area.show();
    QApplication::processEvents();
    EXPECT_FALSE(area.verticalScrollBar()->isVisible());
    EXPECT_EQ(layout->contentsMargins().right(), 4);

    tall->setFixedHeight(1000);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return area.verticalScrollBar()->isVisible(); }, qmtest::patientWaitMs));
    EXPECT_EQ(layout->contentsMargins().right(), 16);
    EXPECT_LE(content->width(), area.viewport()->width());

    tall->setFixedHeight(100);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return !area.verticalScrollBar()->isVisible(); }, qmtest::patientWaitMs));
    EXPECT_EQ(layout->contentsMargins().right(), 4);
}
