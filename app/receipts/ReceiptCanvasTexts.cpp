/*
 * Turns a receipt's content and metrics into what is drawn or spoken: duration rows, totals,
 * coverage, dates, a receipt number and one accessibility label. The figures build on one another:
 * scoredTime feeds both coverage and isScored, and the spoken label draws on studyTotal, isScored
 * and coverage. Nothing is stored between calls, so the functions can be called in whatever order
 * suits the drawing code.
 */
#include "app/receipts/ReceiptCanvasTexts.h"

#include "app/accounting/ReceiptMetrics.h"
#include "app/format/VTFormat.h"
#include "common/values/Duration.h"
#include "common/values/Rounding.h"
#include "common/values/TextMetrics.h"

#include <QDateTime>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace ReceiptCanvasView {

namespace {

void appendIfPositive(std::vector<ReceiptLine>& lines, const char* id, const char* label, double seconds)
{
    // NaN compares false here, so it gives no row, just like zero and negative durations.
    if (seconds > 0.0)
        lines.push_back({QString::fromLatin1(id), QString::fromLatin1(label), seconds});
}

QString upperDate(Date date, const QLocale& locale, const QTimeZone& zone)
{
    // The zone is applied before formatting because it decides the calendar day: 23:30 UTC on 12
    // March is already 13 March in a zone two hours ahead.
    const QDateTime local = date.toQDateTime().toTimeZone(zone);
    // QString::toUpper maps by Unicode alone; QLocale::toUpper would follow
    // the locale's rules (a Turkish i, for one).
    return locale.toString(local, QStringLiteral("dd MMM yyyy")).toUpper();
}

QString kindTitle(ReceiptKind kind)
{
    switch (kind) {
    case ReceiptKind::daily:
        return QStringLiteral("Daily Receipt");
    case ReceiptKind::weekly:
        return QStringLiteral("Weekly Receipt");
    case ReceiptKind::session:
        // Leaves the switch for the shared return below, which also serves as the result for a
        // value outside the enum. With no default label, the compiler can warn when a new kind is
        // added.
        break;
    }
    return QStringLiteral("Study Receipt");
}

} // namespace

std::vector<ReceiptLine> activityLines(const ReceiptMetrics& m)
{
    std::vector<ReceiptLine> lines;
    appendIfPositive(lines, "focused", "FOCUSED", m.focusedDuration);
    appendIfPositive(lines, "distracted", "DISTRACTED", m.distractedDuration);
    appendIfPositive(lines, "neutral", "NEUTRAL", m.neutralDuration);
    appendIfPositive(lines, "unclassified", "UNCLASSIFIED", m.unclassifiedDuration);
    return lines;
}

std::vector<ReceiptLine> offComputerLines(const ReceiptMetrics& m)
{
    std::vector<ReceiptLine> lines;
    appendIfPositive(lines, "away", "STUDY AWAY FROM COMPUTER", m.passiveStudyDuration);
    appendIfPositive(lines, "break", "BREAK", m.confirmedBreakDuration);
    appendIfPositive(lines, "unconfirmed", "UNCONFIRMED", m.inactiveDuration);
    appendIfPositive(lines, "excluded", "COMPUTER UNAVAILABLE", m.systemExcludedDuration);
    return lines;
}

double studyTotal(const ReceiptMetrics& m)
{
    return duration::saturatingAdd(m.focusedDuration, m.passiveStudyDuration);
}

double scoredTime(const ReceiptMetrics& m)
{
    return duration::saturatingAdd(m.focusedDuration, m.distractedDuration);
}

std::optional<double> coverage(const ReceiptMetrics& m)
{
    const double scored = scoredTime(m);
    double base = duration::saturatingAdd(scored, m.neutralDuration);
    base = duration::saturatingAdd(base, m.unclassifiedDuration);
    base = duration::saturatingAdd(base, m.passiveStudyDuration);
    // Written as a negated comparison so that a NaN base also counts as absent instead of reaching
    // the division. With 2400 s focused, 300 s distracted and 300 s neutral, scored is 2700, base
    // is 3000 and the result is 90.
    if (!(base > 0.0))
        return std::nullopt;
    return std::clamp(scored / base * 100.0, 0.0, 100.0);
}

bool isScored(const ReceiptMetrics& m)
{
    // The minimum is inclusive: 40 s focused plus 20 s distracted is enough, provided the metrics
    // carry a score.
    return scoredTime(m) >= minimumScoredTime && m.focusScore.has_value();
}

QString formatDuration(double seconds)
{
    // Finiteness is tested before the cap, so an infinite input becomes 0 and not the maximum
    // duration.
    const double s
        = std::isfinite(seconds) && seconds > 0.0 ? std::min(seconds, duration::maximumDuration) : 0.0;
    // Rounding comes before the split into units so that a carry moves up: 59.6 becomes 60 and
    // prints 1:00, and 3599.5 becomes 3600 and takes the hour form, 1:00:00.
    const auto t = static_cast<std::int64_t>(rounding::halfAwayFromZero(s));
    if (t < 3600)
        return QStringLiteral("%1:%2").arg(t / 60).arg(t % 60, 2, 10, QLatin1Char('0'));
    // 3725 s gives 1 hour, then 125 / 60 = 2 minutes and 5 seconds left, printed as 1:02:05.
    return QStringLiteral("%1:%2:%3")
        .arg(t / 3600)
        .arg((t % 3600) / 60, 2, 10, QLatin1Char('0'))
        .arg(t % 60, 2, 10, QLatin1Char('0'));
}

QString dateText(const ReceiptContent& content, const QLocale& locale, const QTimeZone& zone)
{
    QString text = upperDate(content.date, locale, zone);
    if (content.dateRangeEnd)
        text += QStringLiteral(" \u2013 ") + upperDate(*content.dateRangeEnd, locale, zone);
    return text;
}

QString dateText(const ReceiptContent& content)
{
    return dateText(content, QLocale(), QTimeZone::systemTimeZone());
}

QString clockText(Date date, const QTimeZone& zone)
{
    const QDateTime local = date.toQDateTime().toTimeZone(zone);
    if (!local.isValid())
        return QString();
    return local.toString(QStringLiteral("HH:mm"));
}

std::int64_t receiptNumberSeconds(Date date)
{
    const double seconds = date.secondsSinceReferenceDate();
    // NaN has to go here: both range comparisons below are false for it, so it would otherwise
    // reach the cast.
    if (!std::isfinite(seconds))
        return 0;
    // Rounded before the range check, so the value tested is exactly the value cast.
    const double rounded = rounding::halfAwayFromZero(seconds);
    // -2^63 is representable; 2^63 is not an int64.
    if (rounded < -9223372036854775808.0 || rounded >= 9223372036854775808.0)
        return 0;
    return static_cast<std::int64_t>(rounded);
}

QString receiptNumber(const ReceiptContent& content)
{
    const std::int64_t t1 = receiptNumberSeconds(content.date);
    const auto t2 = static_cast<std::int64_t>(
        rounding::halfAwayFromZero(duration::sanitizedDuration(content.metrics.timerDuration)));

    // The order of the three parts and their decimal form are part of the result: changing either
    // gives existing receipts different numbers.
    QByteArray bytes = content.title.toUtf8();
    bytes += QByteArray::number(static_cast<qlonglong>(t1));
    bytes += QByteArray::number(static_cast<qlonglong>(t2));

    // The FNV-1a offset basis; the multiplier in the loop is the matching prime. The hash relies
    // on unsigned multiplication wrapping modulo 2^64.
    std::uint64_t h = 14695981039346656037ULL;
    for (const char c : std::as_const(bytes)) {
        // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and widen with its
        // upper bits set. The cast keeps it to eight bits, so the number is the same on every
        // platform.
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ULL;
    }
    // XORs the upper half into the lower, so all 64 bits influence the 32 that are printed.
    const auto f = static_cast<std::uint32_t>(h) ^ static_cast<std::uint32_t>(h >> 32);
    // Each 16-bit half is padded to four hex digits: 0x12B4076E prints as 12B4 and 076E, keeping
    // the leading zero.
    return QStringLiteral("NO. VT-%1-%2")
        .arg(f >> 16, 4, 16, QLatin1Char('0'))
        .arg(f & 0xFFFFu, 4, 16, QLatin1Char('0'))
        .toUpper();
}

QString accessibilityLabelText(const ReceiptContent& content)
{
    const ReceiptMetrics& m = content.metrics;
    QStringList parts;
    // A session receipt's title is its subject; the others' are fixed texts.
    const bool named = content.kind == ReceiptKind::session;
    parts << kindTitle(content.kind) + QStringLiteral(" for ")
            + (named ? text::isolated(content.title) : content.title);
    parts << QStringLiteral("Total study ") + VTFormat::compactDuration(studyTotal(m));
    if (!isScored(m)) {
        parts << QStringLiteral("Focus score not available");
    } else {
        parts << QStringLiteral("Focus score ") + VTFormat::percentText(m.focusScore);
        if (const auto c = coverage(m)) {
            parts << QStringLiteral("Score coverage ") + VTFormat::percentText(c);
            // Compares the unrounded figure: 49.9 is still low, exactly 50 is not.
            if (*c < lowCoverageBelow)
                parts << QStringLiteral("Low coverage");
        }
    }
    return parts.join(QStringLiteral(". ")) + u'.';
}

} // namespace ReceiptCanvasView
