#include "tests/screens/ScreenshotWriter.h"

#include "app/design/tokens/VTAppearance.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QPixmap>
#include <QTextStream>
#include <QWidget>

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
