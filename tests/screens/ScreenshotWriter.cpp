#include "tests/screens/ScreenshotWriter.h"

#include <QFile>
#include <QTextStream>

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
