/*
 * Converts between the text of a number field and its double, each way by the given locale's
 * rules.
 */
#include "app/settings/SettingsMinuteText.h"

#include <cmath>

namespace settingsMinuteText {

std::optional<double> parse(const QString& text, const QLocale& locale)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double value = locale.toDouble(trimmed, &ok);
    if (!ok)
        return std::nullopt;
    return value;
}

QString format(double value, const QLocale& locale)
{
    QLocale plain = locale;
    // Set on a copy, so the caller's locale keeps its grouping: 1440 gives "1440", not "1,440".
    plain.setNumberOptions(plain.numberOptions() | QLocale::OmitGroupSeparator);
    if (!std::isfinite(value))
        return plain.toString(value);
    return plain.toString(value, 'f', QLocale::FloatingPointShortest);
}

} // namespace settingsMinuteText
