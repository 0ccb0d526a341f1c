#include "app/insights/facts/InsightEvidenceValue.h"

#include "app/format/VTFormat.h"
#include "common/values/Rounding.h"
#include "common/values/TextMetrics.h"

#include <cmath>

namespace {

const QString emDash = QStringLiteral("\u2014");

// The nearest whole number, halves away from zero, without a "-0".
QString wholeNumberText(double value)
{
    return QString::number(rounding::halfAwayFromZero(value) + 0.0, 'f', 0);
}

} // namespace

QString InsightEvidenceValue::displayValue() const
{
    if (unit == InsightEvidenceUnit::text)
        return textValue.value_or(emDash);

    const double number = numericValue.value_or(0.0);
    // The builders store finite numbers only; anything else cannot be given.
    if (!std::isfinite(number))
        return emDash;
    switch (unit) {
    case InsightEvidenceUnit::seconds:
        return VTFormat::compactDuration(number);
    case InsightEvidenceUnit::percent:
        return wholeNumberText(number) + u'%';
    case InsightEvidenceUnit::percentagePoints: {
        // "+" for zero and above (and for no number), the minus sign below.
        const QString sign = number >= 0.0 ? QStringLiteral("+") : QStringLiteral("\u2212");
        const double size = rounding::halfAwayFromZero(std::fabs(number));
        return sign + wholeNumberText(size) + u' '
            + text::countNoun(size == 1.0 ? 1 : 0, u"point", u"points");
    }
    case InsightEvidenceUnit::count:
        return wholeNumberText(number);
    case InsightEvidenceUnit::text:
        break;
    }
    return emDash;
}
