#include "tests/screens/ScreenshotWriter.h"

#include "app/design/containers/VTSheet.h"
#include "app/design/shell/VTAppShell.h"
#include "app/design/tokens/VTAppearance.h"
#include "app/shell/ui/MainWindowView.h"
#include "tests/screens/LayoutCheck.h"

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QPixmap>
#include <QScrollArea>
#include <QTextStream>
#include <QWidget>
#include <algorithm>
#include <memory>

namespace {

QString sizeText(QSize size)
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

// A real window is mapped, placed by the window manager and laid out over a
// few turns of the event loop.
void settle(QWidget* window)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 150 || (!window->isVisible() && waited.elapsed() < 2000))
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace

ScreenshotWriter::ScreenshotWriter(const QString& root)
    : m_root(root)
{ }

void ScreenshotWriter::write(const QString& area, const QString& name, const QByteArray& png)
{
    if (png.isEmpty()) {
        fail(area, name, QStringLiteral("nothing to write"));
        return;
    }
    m_root.mkpath(area);
    QFile file(m_root.filePath(area + u'/' + name + QStringLiteral(".png")));
    if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size()) {
        fail(area, name, file.errorString());
        return;
    }
    ++m_written;
}

void ScreenshotWriter::fail(const QString& area, const QString& name, const QString& why)
{
    QTextStream(stderr) << area << u'/' << name << ": " << why << Qt::endl;
    ++m_failed;
}

void ScreenshotWriter::writeLightAndDark(
    const QString& area, const QString& name, QWidget* widget, QSize size)
{
    if (m_checksLayout) {
        writeInWindow(area, name, widget, size);
        return;
    }
    VTAppearance& appearance = VTAppearance::instance();
    appearance.setMode(VTAppearance::Mode::light);
    widget->resize(size);
    widget->show();
    write(area, name + QStringLiteral("-light"), png(widget));
    appearance.setMode(VTAppearance::Mode::dark);
    write(area, name + QStringLiteral("-dark"), png(widget));
    appearance.setMode(VTAppearance::Mode::light);
    widget->hide();
}

void ScreenshotWriter::check(const QString& area, const QString& name, QWidget* window)
{
    ++m_checked;
    for (const QString& finding : layoutCheck::findings(window))
        fail(area, name, finding);
}

void ScreenshotWriter::writeInWindow(const QString& area, const QString& name, QWidget* widget, QSize size)
{
    VTAppearance& appearance = VTAppearance::instance();
    appearance.setMode(VTAppearance::Mode::light);
    QWidget* window = widget;
    std::unique_ptr<QDialog> holder;
    if (!qobject_cast<QDialog*>(widget)) {
        holder = std::make_unique<QDialog>();
        holder->setObjectName(QStringLiteral("sheet"));
        holder->setWindowTitle(name);
        vtSetSheetContent(holder.get(), widget);
        holder->resize(size);
        window = holder.get();
    }
    window->show();
    settle(window);
    check(area, name + QStringLiteral(" as opened at ") + sizeText(window->size()), window);
    write(area, name + QStringLiteral("-light"), png(window));
    appearance.setMode(VTAppearance::Mode::dark);
    write(area, name + QStringLiteral("-dark"), png(window));
    appearance.setMode(VTAppearance::Mode::light);

    // The smallest size the app gives the window: what a dialog, or the
    // content of a sheet, declares as its minimum, and for a destination of
    // the main window its detail column at the window's minimum size. A
    // screen that declares none is drawn at its opening size only.
    const auto isPage = [](const QObject* w) { return w->objectName().startsWith(QStringLiteral("page.")); };
    const auto parts = widget->findChildren<QWidget*>();
    const bool page = isPage(widget) || std::any_of(parts.begin(), parts.end(), isPage);
    const bool declared = page || qobject_cast<QDialog*>(widget) || !widget->minimumSize().isNull();
    if (!declared) {
        window->hide();
        if (holder) {
            vtSheetScrollArea(holder.get())->takeWidget();
            widget->hide();
        }
        return;
    }
    QSize smallest
        = window->minimumSizeHint().expandedTo(window->minimumSize()).expandedTo(widget->minimumSize());
    if (page)
        smallest = smallest.expandedTo(QSize(MainWindowView::minimumWidth - VTAppShell::sidebarMinimumWidth
                                                 - 3 * VTAppShell::spacing,
            MainWindowView::minimumHeight - 2 * VTAppShell::spacing));
    window->resize(smallest);
    settle(window);
    check(area, name + QStringLiteral(" at its minimum ") + sizeText(window->size()), window);
    write(area, name + QStringLiteral("-minimum-light"), png(window));
    window->hide();
    if (holder) {
        vtSheetScrollArea(holder.get())->takeWidget();
        widget->hide();
    }
}

QByteArray ScreenshotWriter::png(QWidget* widget)
{
    widget->ensurePolished();
    QApplication::processEvents();
    const QPixmap pixmap = widget->grab();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    pixmap.save(&buffer, "PNG");
    return bytes;
}
