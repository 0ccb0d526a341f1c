/*
 * Checks the PDF made from a rendered receipt, first by feeding pdfData bytes it must refuse, then
 * by reading good output back with outside tools. A receipt is rendered at 2x, turned into a PDF,
 * written to a temporary folder, and then described by pdfinfo and rasterised twice. The raster is
 * finally compared with the very PNG the PDF was made from, so no stored reference is needed. The
 * poppler programs must be on the PATH, or the second test fails instead of being skipped.
 */
#include "app/receipts/view/ReceiptRenderer.h"
#include "tests/receipts/ImageCompare.h"
#include "tests/support/ReceiptFixtures.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace fx = receiptfixtures;

namespace {

// Uses EXPECT because a gtest ASSERT can only return from a void function. After a failed render
// the caller gets an empty receipt, which pdfData refuses, so the caller's own ASSERT stops the
// test.
RenderedReceipt renderedAtTwice(const ReceiptContent& content)
{
    const auto result = ReceiptRenderer::render(content, ReceiptTheme::light, 2,
        QLocale(QLocale::English, QLocale::UnitedKingdom), QTimeZone("Europe/Berlin"));
    EXPECT_TRUE(result.ok());
    return result.ok() ? result.value() : RenderedReceipt {};
}

// Waits up to 30 seconds and returns the standard output. A timeout or a nonzero exit code is
// recorded as a failure but doesn't stop the caller, which goes on with whatever text came.
QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(30000)) << qPrintable(program);
    EXPECT_EQ(process.exitCode(), 0) << qPrintable(QString::fromUtf8(process.readAllStandardError()));
    return QString::fromUtf8(process.readAllStandardOutput());
}

TEST(ReceiptPdf, RefusesBytesThatAreNoPng)
{
    // The escape ends at P, which is no hex digit, so the bytes are 1 + 14 = 15. They start like a
    // PNG signature but leave it at the fifth byte, and the believable size beside them must not
    // help.
    RenderedReceipt broken {QByteArray("\x89PNG not really", 15), 660, 1140, 2};
    const auto pdf = ReceiptRenderer::pdfData(broken);
    ASSERT_FALSE(pdf.ok());
    EXPECT_EQ(pdf.error(), ReceiptRenderError::invalidPNG);
    EXPECT_EQ(ReceiptRenderer::pdfData(RenderedReceipt {}).error(), ReceiptRenderError::invalidPNG);
}

// Read back with poppler: one page of the receipt's size in points, which
// rasterised at 144 dpi is the 2x PNG laid on white paper. The pixels are
// compared on pdftocairo's raster: pdftoppm's own renderer smooths every
// image even at 1:1 (text edges move by up to 20 levels), so it only checks
// the page's pixel size.
TEST(ReceiptPdf, IsOnePageOfTheReceiptThatRasterisesToTheSamePixels)
{
    const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    ASSERT_FALSE(pdfinfo.isEmpty()) << "poppler-utils is missing; scripts/install-deps.sh installs it";
    const QString pdftocairo = QStandardPaths::findExecutable(QStringLiteral("pdftocairo"));
    ASSERT_FALSE(pdftoppm.isEmpty());
    ASSERT_FALSE(pdftocairo.isEmpty());

    for (const auto& content : {fx::session(), fx::daily(12)}) {
        const RenderedReceipt receipt = renderedAtTwice(content);
        const auto pdf = ReceiptRenderer::pdfData(receipt);
        ASSERT_TRUE(pdf.ok());
        ASSERT_TRUE(pdf.value().startsWith("%PDF-"));

        qmtest::TemporaryFolder dir;
        dir.setAutoRemove(qEnvironmentVariableIsEmpty("QM_KEEP_PDF"));
        const QString path = dir.filePath(QStringLiteral("receipt.pdf"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pdf.value());
        // Closing flushes the buffered bytes, which the other processes need to find on disk.
        file.close();

        const QString info = run(pdfinfo, {path});
        // The line break after the 1 keeps a count such as 12 from matching.
        EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n")))) << qPrintable(info);
        // At 2x two pixels make one point: a receipt of 660 x 1140 pixels needs a page of 330 x
        // 570. At 144 dpi a point is two pixels again, which leads back to the PNG's size.
        const QString size = QStringLiteral("Page size:\\s+330 x %1 pts").arg(receipt.pixelHeight / 2);
        EXPECT_TRUE(info.contains(QRegularExpression(size))) << qPrintable(info);

        // With -singlefile no page number is added to the output name, so the prefix "ppm" gives
        // exactly ppm.png.
        const QStringList at144 {QStringLiteral("-r"), QStringLiteral("144"), QStringLiteral("-png"),
            QStringLiteral("-singlefile"), path};
        run(pdftoppm, at144 + QStringList {dir.filePath(QStringLiteral("ppm"))});
        QImage ppmPage;
        ASSERT_TRUE(ppmPage.load(dir.filePath(QStringLiteral("ppm.png"))));
        EXPECT_EQ(ppmPage.size(), QSize(receipt.pixelWidth, receipt.pixelHeight));

        run(pdftocairo, at144 + QStringList {dir.filePath(QStringLiteral("page"))});
        QImage page;
        ASSERT_TRUE(page.load(dir.filePath(QStringLiteral("page.png"))));
        QImage png;
        ASSERT_TRUE(png.loadFromData(receipt.pngData, "png"));
        const QImage expected = imagecompare::overWhite(png);
        const auto comparison = imagecompare::compare(page, expected);
        if (!comparison.matches()) {
            const QDir failures(QStringLiteral(QM_GOLDEN_FAILURE_DIR));
            QDir().mkpath(failures.path());
            // The pixel height keeps the files of the two receipts apart, as long as their heights
            // differ.
            const QString stem = QStringLiteral("pdf-page-%1").arg(receipt.pixelHeight);
            page.save(failures.filePath(stem + QStringLiteral(".png")));
            expected.save(failures.filePath(stem + QStringLiteral("-expected.png")));
            if (!comparison.diff.isNull())
                comparison.diff.save(failures.filePath(stem + QStringLiteral("-diff.png")));
        }
        EXPECT_TRUE(comparison.sameSize) << page.width() << "x" << page.height();
        EXPECT_LE(comparison.missFraction(), imagecompare::allowedMissFraction)
            << comparison.misses << " pixels miss";
    }
}

} // namespace
