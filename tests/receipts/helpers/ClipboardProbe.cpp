// Copies a receipt to the clipboard of the X display it runs on, the way the
// preview's Copy does, and keeps owning the clipboard until its standard
// input closes. Writes the copied PNG bytes to the file named by its first
// argument, then prints "ready" (or "failed: <reason>").
#include "app/receipts/preview/ReceiptExportService.h"
#include "app/receipts/view/ReceiptRenderer.h"
#include "tests/support/ReceiptFixtures.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QSocketNotifier>
#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const auto rendered = ReceiptRenderer::render(receiptfixtures::session(), ReceiptTheme::light, 2.0);
    if (!rendered) {
        std::printf("failed: render\n");
        return 1;
    }
    QFile out(QString::fromLocal8Bit(argv[1]));
    if (!out.open(QIODevice::WriteOnly)
        || out.write(rendered.value().pngData) != rendered.value().pngData.size())
        return 1;
    out.close();
    if (const auto failure
        = ReceiptExportService::copyToPasteboard(rendered.value(), *QGuiApplication::clipboard())) {
        std::printf("failed: %s\n", qPrintable(errorDescription(*failure)));
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            app.quit();
    });
    return app.exec();
}
