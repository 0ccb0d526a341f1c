#include "app/receipts/preview/ReceiptPreviewPresenter.h"

#include <QDialog>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

TEST(ReceiptPreviewPresenter, TitlesFollowTheKindOfReceipt)
{
    EXPECT_EQ(ReceiptPreviewPresenter::title(SessionReceiptSource {}), QStringLiteral("Session Receipt"));
    EXPECT_EQ(ReceiptPreviewPresenter::title(DailyReceiptSource {}), QStringLiteral("Daily Receipt"));
    EXPECT_EQ(ReceiptPreviewPresenter::title(WeeklyReceiptSource {}), QStringLiteral("Weekly Receipt"));
}

TEST(ReceiptPreviewPresenter, OpensAWindowModalSheetAndReportsItsDismissalOnce)
{
    QWidget window;
    window.resize(800, 600);
    window.show();
    int dismissed = 0;
    QPointer<QDialog> sheet
        = ReceiptPreviewPresenter::present(&window, SessionReceiptSource {}, [&] { ++dismissed; });
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->parentWidget(), &window);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(sheet->findChild<QWidget*>(QStringLiteral("receiptPreviewPlaceholder")));

    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_EQ(dismissed, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(sheet); // deleted once closed
    EXPECT_EQ(dismissed, 1);
}
