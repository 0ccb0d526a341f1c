/*
 * Builds the sentences that explain how a receipt's figures were calculated, and a summary of the
 * receipt to be read aloud. The label and the detail of the calculation method branch alike on the
 * versions held in the metrics: none, several, or exactly one. The summary works directly from the
 * durations in the metrics, adding the score, its evidence and its coverage only when the score
 * can be spoken.
 */
#include "app/receipts/ReceiptTexts.h"

#include "app/accounting/ReceiptMetrics.h"
#include "app/format/VTFormat.h"
#include "app/receipts/ReceiptContent.h"
#include "common/values/Duration.h"
#include "common/values/Rounding.h"
#include "common/values/TextMetrics.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace ReceiptTexts {

namespace {

// A score needs this much focused plus distracted time to be spoken.
constexpr double minimumScoredDuration = 60.0;
// ReceiptCanvasView has its own constants for this limit and the one above, with the same values.
// Changing one side alone would make the two spoken texts disagree about the same receipt.
constexpr double lowCoverageBelow = 50.0;

// Rounds before the cast, which alone would cut 79.6 down to 79. The value must be finite and fit
// in 64 bits; accessibilitySummary ensures finiteness by testing the score and clamping the
// coverage.
QString wholeNumber(double value)
{
    return QString::number(static_cast<qint64>(rounding::halfAwayFromZero(value)));
}

} // namespace

QString calculationMethodLabel(const ReceiptMetrics& metrics)
{
    const auto versions = metrics.calculationVersions.versions();
    if (versions.empty())
        return QStringLiteral("Calculation method unavailable");
    if (versions.size() > 1)
        return QStringLiteral("Mixed calculation versions");
    return QStringLiteral("Calculation v") + QString::number(versions.front().rawValue());
}

QString calculationMethodDetail(const ReceiptMetrics& metrics)
{
    const auto versions = metrics.calculationVersions.versions();
    if (versions.empty()) {
        return QStringLiteral(
            "This session was created by a newer or unsupported calculation method, so Vantorelle "
            "preserves its stored totals without reinterpreting its activity.");
    }
    if (versions.size() > 1) {
        return QStringLiteral(
            "Each session keeps the calculation method it was created with, then the versioned "
            "results are combined.");
    }
    // Exactly one version remains at this point, so front() speaks for all the metrics.
    switch (versions.front().value()) {
    case TrackingCalculationVersion::v1:
        return QStringLiteral(
            "This session keeps the original Vantorelle calculation method used by earlier versions.");
    case TrackingCalculationVersion::v2:
        return QStringLiteral("Calculation v2 reconciles overlapping activity and limits totals to "
                              "accountable session duration.");
    case TrackingCalculationVersion::v3:
        return QStringLiteral(
            "Calculation v3 keeps the v2 computer focus score unchanged and reports confirmed "
            "off-computer study and Break time separately.");
    }
    // Reached only by a version that no case names. A new version needs its own case, or its
    // detail text is empty.
    return QString();
}

QString accessibilitySummary(const ReceiptContent& content)
{
    const ReceiptMetrics& m = content.metrics;
    QStringList sentences;
    // A session receipt's title is its subject; the others' are fixed texts.
    sentences << (content.kind == ReceiptKind::session ? text::isolated(content.title) : content.title)
            + u'.';
    sentences << QStringLiteral("Study time ")
            + VTFormat::compactDuration(duration::saturatingAdd(m.focusedDuration, m.passiveStudyDuration))
            + u'.';

    const double scored = duration::saturatingAdd(m.focusedDuration, m.distractedDuration);
    // The order matters: the score is dereferenced only after it is known to be present. An
    // infinite or NaN score must not reach the integer cast in wholeNumber.
    if (scored >= minimumScoredDuration && m.focusScore && std::isfinite(*m.focusScore)) {
        sentences << QStringLiteral("Focus score ") + wholeNumber(*m.focusScore)
                + QStringLiteral(" percent.");
        sentences << QStringLiteral("Based on ") + VTFormat::compactDuration(scored)
                + QStringLiteral(" of Focused plus Distracted activity.");
        double base = duration::saturatingAdd(m.passiveStudyDuration, m.focusedDuration);
        base = duration::saturatingAdd(base, m.distractedDuration);
        base = duration::saturatingAdd(base, m.neutralDuration);
        base = duration::saturatingAdd(base, m.unclassifiedDuration);
        if (base > 0.0) {
            // With 1200 s focused, 300 s distracted, 1500 s passive study, 300 s neutral and 200 s
            // unclassified, this is 100 * 1500 / 3500, about 42.9: spoken as 43 percent and
            // followed by the low coverage sentence.
            const double coverage = std::clamp(100.0 * scored / base, 0.0, 100.0);
            sentences << wholeNumber(coverage) + QStringLiteral(" percent score coverage.");
            // Tests the figure before rounding, so 49.6 is spoken as 50 percent and still counts
            // as low.
            if (coverage < lowCoverageBelow)
                sentences << QStringLiteral("Low coverage.");
        }
    } else {
        sentences << QStringLiteral(
            "Focus score not scored because there is less than one minute of evidence.");
    }
    // Each sentence already ends in its own full stop, so only a space goes between them.
    return sentences.join(u' ');
}

} // namespace ReceiptTexts
