/*
 * Renders a table of receipt fixtures in both themes and holds each picture against a stored PNG.
 * The one test goes from fixture to renderer to decoded image, then either writes the rendered
 * bytes as the new reference or compares the image with the one on disk. Language, time zone and
 * scale are passed in fixed, so the machine's own settings don't choose them. QM_GOLDEN_DIR and
 * QM_GOLDEN_FAILURE_DIR must be string literals when this is compiled.
 */
#include "app/receipts/view/ReceiptRenderer.h"
#include "tests/receipts/ImageCompare.h"
#include "tests/support/ReceiptFixtures.h"

#include <QDir>
#include <QImage>
#include <gtest/gtest.h>

namespace fx = receiptfixtures;

// Receipts at 2x against reference PNGs committed beside this test. The
// references change only when QM_UPDATE_GOLDEN=1 is set for a run; look at
// them before committing. A failure leaves the image and a diff (red where
// pixels miss) in the build folder.
namespace {

struct Golden
{
    // The stem of two file names, one for each theme, so it must be unique in the table; renaming
    // it calls for new references.
    const char* name;
    ReceiptContent content;
};

std::vector<Golden> goldens()
{
    return {
        {"session-plain", fx::session()},
        {"session-full", fx::fullSession()},
        {"session-not-scored", fx::notScored()},
        {"session-no-activity", fx::noActivity()},
        {"session-low-coverage", fx::lowCoverage()},
        {"daily-twelve-subjects", fx::daily(12)},
        {"weekly", fx::weekly()},
        {"session-no-branding", fx::noBranding()},
    };
}

TEST(ReceiptGoldenImages, MatchTheReferencesAtTwiceInLightAndDark)
{
    const QLocale english(QLocale::English, QLocale::UnitedKingdom);
    const QTimeZone berlin("Europe/Berlin");
    const bool update = qEnvironmentVariable("QM_UPDATE_GOLDEN") == QStringLiteral("1");
    const QDir goldenDir(QStringLiteral(QM_GOLDEN_DIR));
    const QDir failureDir(QStringLiteral(QM_GOLDEN_FAILURE_DIR));

    for (const auto& golden : goldens()) {
        for (const auto theme : {ReceiptTheme::light, ReceiptTheme::dark}) {
            const QString name = QString::fromLatin1(golden.name)
                + (theme == ReceiptTheme::dark ? QStringLiteral("-dark") : QStringLiteral("-light"))
                + QStringLiteral("@2x.png");
            SCOPED_TRACE(qPrintable(name));
            const auto result = ReceiptRenderer::render(golden.content, theme, 2, english, berlin);
            ASSERT_TRUE(result.ok());
            QImage actual;
            ASSERT_TRUE(actual.loadFromData(result.value().pngData, "png"));

            const QString referencePath = goldenDir.filePath(name);
            // An update run stores the renderer's bytes as they are and skips the comparison, so
            // it can't tell whether a picture changed.
            if (update) {
                QDir().mkpath(goldenDir.path());
                QFile file(referencePath);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write(result.value().pngData);
                continue;
            }
            QImage reference;
            // A missing reference ends the whole test here, while the EXPECTs below let the
            // remaining pictures be compared.
            ASSERT_TRUE(reference.load(referencePath))
                << "missing reference " << qPrintable(referencePath) << "; run once with QM_UPDATE_GOLDEN=1";
            const auto comparison = imagecompare::compare(actual, reference);
            if (!comparison.matches()) {
                QDir().mkpath(failureDir.path());
                actual.save(failureDir.filePath(name));
                if (!comparison.diff.isNull())
                    comparison.diff.save(failureDir.filePath(QStringLiteral("diff-") + name));
            }
            EXPECT_TRUE(comparison.sameSize) << actual.width() << "x" << actual.height() << " against "
                                             << reference.width() << "x" << reference.height();
            // Misses up to the allowed share pass, so a match need not be exact to the pixel.
            EXPECT_LE(comparison.missFraction(), imagecompare::allowedMissFraction)
                << comparison.misses << " pixels miss; see " << qPrintable(failureDir.path());
        }
    }
}

} // namespace
