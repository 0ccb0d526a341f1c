#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <cstdlib>

// Compares two images pixel by pixel within a tolerance per channel (alpha
// included), and draws where they differ.
namespace imagecompare {

// A pixel matches when every channel is within 4; at most 0.2 % may miss.
inline constexpr int channelTolerance = 4;
inline constexpr double allowedMissFraction = 0.002;

struct Comparison
{
    bool sameSize = false;
    qint64 misses = 0;
    qint64 pixels = 0;
    QImage diff; // red where a pixel misses, a faint copy of the reference elsewhere

    double missFraction() const { return pixels ? double(misses) / double(pixels) : 1.0; }
    bool matches() const { return sameSize && missFraction() <= allowedMissFraction; }
};

inline Comparison compare(const QImage& actualImage, const QImage& expectedImage)
{
    Comparison out;
    const QImage actual = actualImage.convertToFormat(QImage::Format_ARGB32);
    const QImage expected = expectedImage.convertToFormat(QImage::Format_ARGB32);
    out.sameSize = actual.size() == expected.size();
    if (!out.sameSize)
        return out;
    out.pixels = qint64(actual.width()) * actual.height();
    out.diff = QImage(actual.size(), QImage::Format_ARGB32);
    for (int y = 0; y < actual.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(actual.constScanLine(y));
        const auto* e = reinterpret_cast<const QRgb*>(expected.constScanLine(y));
        auto* d = reinterpret_cast<QRgb*>(out.diff.scanLine(y));
        for (int x = 0; x < actual.width(); ++x) {
            const bool miss = std::abs(qRed(a[x]) - qRed(e[x])) > channelTolerance
                || std::abs(qGreen(a[x]) - qGreen(e[x])) > channelTolerance
                || std::abs(qBlue(a[x]) - qBlue(e[x])) > channelTolerance
                || std::abs(qAlpha(a[x]) - qAlpha(e[x])) > channelTolerance;
            if (miss) {
                ++out.misses;
                d[x] = qRgb(255, 0, 0);
            } else {
                const int grey = 255 - qGray(e[x]) * qAlpha(e[x]) / 255 / 4;
                d[x] = qRgb(grey, grey, grey);
            }
        }
    }
    return out;
}

// The image as it shows over white paper (what a PDF viewer draws).
inline QImage overWhite(const QImage& image)
{
    const QImage source = image.convertToFormat(QImage::Format_ARGB32);
    QImage out(image.size(), QImage::Format_RGB32);
    out.fill(Qt::white);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = source.pixel(x, y);
            const int a = qAlpha(p);
            auto blend = [a](int c) { return (c * a + 255 * (255 - a) + 127) / 255; };
            out.setPixel(x, y, qRgb(blend(qRed(p)), blend(qGreen(p)), blend(qBlue(p))));
        }
    }
    return out;
}

} // namespace imagecompare
