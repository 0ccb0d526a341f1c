/*
 * Builds the texts of a timeline piece, all of them from the class title, the compact duration and
 * a localised start time.
 */
#include "app/visuals/TimelinePiece.h"

#include "app/format/TimeStyle.h"
#include "app/format/VTFormat.h"
#include "common/values/TextMetrics.h"

// accessibilitySummary() groups by these titles, so giving two classes the same title would merge
// their totals.
QString TimelinePiece::classificationTitle(ReceiptEffectiveClassification classification)
{
    switch (classification) {
    case ReceiptEffectiveClassification::focused:
        return QStringLiteral("Focused");
    case ReceiptEffectiveClassification::distracting:
        return QStringLiteral("Distracted");
    case ReceiptEffectiveClassification::neutral:
        return QStringLiteral("Neutral");
    case ReceiptEffectiveClassification::unclassified:
        return QStringLiteral("Unclassified");
    case ReceiptEffectiveClassification::ignored:
        return QStringLiteral("Ignored");
    case ReceiptEffectiveClassification::inactive:
        return QStringLiteral("Unconfirmed");
    case ReceiptEffectiveClassification::passiveStudy:
        return QStringLiteral("Studying Away from Computer");
    case ReceiptEffectiveClassification::confirmedBreak:
        return QStringLiteral("Break");
    case ReceiptEffectiveClassification::systemExcluded:
        return QStringLiteral("System-excluded");
    }
    // Reached only by a value outside the enumerators. The switch has no default, so compilers can
    // warn when a new class lacks a title.
    return QStringLiteral("Unclassified");
}

QString TimelinePiece::tooltip(const QLocale& locale, const QTimeZone& zone) const
{
    const QString separator = QStringLiteral(" · ");
    // Only the application name is isolated, being the one part that comes from recorded data
    // rather than from text made here.
    return text::isolated(applicationName) + separator + classificationTitle() + separator
        + timeStyle::mediumTime(startDate, locale, zone) + separator + VTFormat::compactDuration(duration);
}

// Leaves out the application name, which the tooltip does include.
QString TimelinePiece::accessibilityLabel(const QLocale& locale, const QTimeZone& zone) const
{
    return classificationTitle() + QStringLiteral(", ") + VTFormat::compactDuration(duration)
        + QStringLiteral(", starting ") + timeStyle::shortTime(startDate, locale, zone);
}
