#include "app/format/MinutesText.h"

#include <QByteArray>
#include <charconv>
#include <cmath>

namespace MinutesText {

QString fromSeconds(double seconds)
{
    const double minutes = seconds / 60.0;
    // Whole numbers of any size a double holds exactly print without a point.
    if (std::isfinite(minutes) && minutes == std::floor(minutes) && std::fabs(minutes) < 9.0e15)
        return QString::number(static_cast<qlonglong>(minutes));
    return QString::asprintf("%.1f", minutes);
}

std::optional<double> readNumber(QStringView text)
{
    const QByteArray bytes = text.toUtf8();
    const char* first = bytes.constData();
    const char* last = first + bytes.size();
    // from_chars takes no plus sign; strtod does, once, before the number.
    if (first != last && *first == '+') {
        ++first;
        if (first != last && (*first == '-' || *first == '+'))
            return std::nullopt;
    }
    if (first == last)
        return std::nullopt;
    double value = 0.0;
    // chars_format::general: fixed or scientific, never hexadecimal.
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
    if (error != std::errc() || end != last)
        return std::nullopt;
    return value;
}

} // namespace MinutesText
