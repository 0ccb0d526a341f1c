/*
 * Picks the fixed wording for a calculation version, with an absent version handled first in both
 * functions.
 */
#include "app/session/CalculationMethodText.h"

namespace calculationMethodText {

QString label(std::optional<TrackingCalculationVersion> version)
{
    if (!version)
        return QStringLiteral("Unavailable");
    return QStringLiteral("Calculation v") + QString::number(version->rawValue());
}

QString description(std::optional<TrackingCalculationVersion> version)
{
    if (!version)
        return QStringLiteral(
            "This session uses a calculation method that this version of Vantorelle cannot reinterpret.");
    // The v3 case leaves the switch for the return below it, so a value without its own case would
    // also get the v3 sentence. A new version therefore needs a case here, while label builds its
    // text from the raw number and needs no change.
    switch (version->value()) {
    case TrackingCalculationVersion::v1:
        return QStringLiteral(
            "This session keeps the original Vantorelle calculation method used by earlier versions.");
    case TrackingCalculationVersion::v2:
        return QStringLiteral(
            "Calculation v2 reconciles overlapping activity and limits totals to accountable "
            "session duration.");
    case TrackingCalculationVersion::v3:
        break;
    }
    return QStringLiteral("Calculation v3 keeps the v2 computer focus score unchanged and reports confirmed "
                          "off-computer study and Break time separately.");
}

} // namespace calculationMethodText
