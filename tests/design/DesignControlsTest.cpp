// The kit's chip button, segmented control and the size caches of text
// blocks and chips: a cached size must follow every change of content.
#include "app/design/controls/VTButton.h"
#include "app/design/controls/VTChipButton.h"
#include "app/design/controls/VTSegmentedControl.h"
#include "app/design/controls/VTTextBlock.h"
#include "app/design/tokens/VTFont.h"
#include "app/design/tokens/VTSymbol.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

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

} // namespace
