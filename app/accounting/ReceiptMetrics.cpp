/*
 * Produces the metrics of a session and converts them to and from bytes. forSession() sends a
 * snapshot either to the tracking calculation or, without a version, to fromStoredTotals(), which
 * rebuilds the derived figures from saved ones. classDuration() and setClassDuration() map a class
 * to its field, which lets totals be summed in a loop over the classes. keptForm() and
 * fromKeptForm() mirror each other and share one field order, so they have to change together.
 */
#include "app/accounting/ReceiptMetrics.h"

#include "app/accounting/SessionSnapshot.h"
#include "app/accounting/TrackingCalculationService.h"
#include "common/values/Duration.h"

#include <QDataStream>
#include <QIODevice>
#include <algorithm>
#include <cmath>

double ReceiptMetrics::classDuration(ReceiptEffectiveClassification c) const
{
    switch (c) {
    case ReceiptEffectiveClassification::focused:
        return focusedDuration;
    case ReceiptEffectiveClassification::distracting:
        return distractedDuration;
    case ReceiptEffectiveClassification::neutral:
        return neutralDuration;
    case ReceiptEffectiveClassification::unclassified:
        return unclassifiedDuration;
    case ReceiptEffectiveClassification::ignored:
        return ignoredDuration;
    case ReceiptEffectiveClassification::inactive:
        return inactiveDuration;
    case ReceiptEffectiveClassification::passiveStudy:
        return passiveStudyDuration;
    case ReceiptEffectiveClassification::confirmedBreak:
        return confirmedBreakDuration;
    case ReceiptEffectiveClassification::systemExcluded:
        return systemExcludedDuration;
    }
    // Reached only by a value outside the enumeration, as the switch names every class.
    return 0.0;
}

// Stores the seconds as given. The recorded total and the focus score are not refreshed, so a
// caller that changes a class has to update them itself.
void ReceiptMetrics::setClassDuration(ReceiptEffectiveClassification c, double seconds)
{
    switch (c) {
    case ReceiptEffectiveClassification::focused:
        focusedDuration = seconds;
        break;
    case ReceiptEffectiveClassification::distracting:
        distractedDuration = seconds;
        break;
    case ReceiptEffectiveClassification::neutral:
        neutralDuration = seconds;
        break;
    case ReceiptEffectiveClassification::unclassified:
        unclassifiedDuration = seconds;
        break;
    case ReceiptEffectiveClassification::ignored:
        ignoredDuration = seconds;
        break;
    case ReceiptEffectiveClassification::inactive:
        inactiveDuration = seconds;
        break;
    case ReceiptEffectiveClassification::passiveStudy:
        passiveStudyDuration = seconds;
        break;
    case ReceiptEffectiveClassification::confirmedBreak:
        confirmedBreakDuration = seconds;
        break;
    case ReceiptEffectiveClassification::systemExcluded:
        systemExcludedDuration = seconds;
        break;
    }
}

std::optional<double> ReceiptMetrics::focusScoreFor(double focused, double distracted)
{
    const double scored = duration::saturatingAdd(focused, distracted);
    // The negated test also turns away NaN. Focused 0.6 s and distracted 0.3 s sum to 0.9 s and
    // give no score, which also keeps the division below away from zero.
    if (!(scored >= 1.0))
        return std::nullopt;
    // Focused 2700 s and distracted 900 s give 2700 / 3600 * 100 = 75.
    const double score = duration::sanitizedDuration(focused) / scored * 100.0;
    return std::clamp(score, 0.0, 100.0);
}

double ReceiptMetrics::totalOfClassDurations() const
{
    double total = 0.0;
    // Floating-point sums depend on the order of the terms, so the fixed class order keeps the
    // total reproducible.
    for (const auto c : allReceiptEffectiveClassifications)
        total = duration::saturatingAdd(total, classDuration(c));
    return total;
}

ReceiptMetrics ReceiptMetrics::fromStoredTotals(const StoredSessionTotals& totals, double timerDuration)
{
    using duration::sanitizedDuration;
    ReceiptMetrics metrics;
    metrics.timerDuration = sanitizedDuration(timerDuration);
    metrics.focusedDuration = sanitizedDuration(totals.focusedDuration);
    metrics.distractedDuration = sanitizedDuration(totals.distractedDuration);
    metrics.neutralDuration = sanitizedDuration(totals.neutralDuration);
    metrics.unclassifiedDuration = sanitizedDuration(totals.unclassifiedDurationStorage.value_or(0.0));
    metrics.ignoredDuration = sanitizedDuration(totals.ignoredDurationStorage.value_or(0.0));
    metrics.inactiveDuration = sanitizedDuration(totals.inactiveDuration);
    metrics.passiveStudyDuration = sanitizedDuration(totals.passiveStudyDurationStorage.value_or(0.0));
    metrics.confirmedBreakDuration = sanitizedDuration(totals.confirmedBreakDurationStorage.value_or(0.0));
    metrics.systemExcludedDuration = sanitizedDuration(totals.systemExcludedDurationStorage.value_or(0.0));
    // Needs all nine class durations set first; the uncovered and overrun figures below build on
    // it.
    metrics.recordedDuration = metrics.totalOfClassDurations();
    // The stored score is shown as saved, never recomputed, but only when it
    // is a real percentage.
    if (totals.focusScore && std::isfinite(*totals.focusScore) && *totals.focusScore >= 0.0
        && *totals.focusScore <= 100.0)
        metrics.focusScore = totals.focusScore;
    // Timer 3600 s and recorded 3000 s leave 600 s uncovered, while the overrun difference is -600
    // and is sanitised into the valid range.
    metrics.uncoveredDuration = sanitizedDuration(metrics.timerDuration - metrics.recordedDuration);
    // No uncut total exists for stored totals: overrun is measured against
    // the recorded total.
    metrics.overrunDuration = sanitizedDuration(metrics.recordedDuration - metrics.timerDuration);
    return metrics;
}

ReceiptMetrics ReceiptMetrics::forSession(const SessionSnapshot& session)
{
    const auto version = session.calculationVersion();
    if (!version)
        return fromStoredTotals(session.storedTotals(), session.fields.timerDuration);
    return TrackingCalculationService::calculate(*version, session.samples, session.fields.startDate,
        session.fields.endDate, session.confirmedIntervals, session.fields.timerDuration);
}

namespace {

// The doubles of the kept form, in their order.
template<typename Metrics, typename F> void forEachKeptDuration(Metrics& m, F&& f)
{
    // This order is the byte layout for both writing and reading. Swapping two entries would keep
    // the length the same, so older bytes would be read into the wrong fields without an error
    // unless the tag changes too.
    for (auto* value : {&m.timerDuration, &m.focusedDuration, &m.distractedDuration, &m.neutralDuration,
             &m.unclassifiedDuration, &m.ignoredDuration, &m.inactiveDuration, &m.passiveStudyDuration,
             &m.confirmedBreakDuration, &m.systemExcludedDuration, &m.longestFocusBlock, &m.recordedDuration,
             &m.uncoveredDuration, &m.overrunDuration})
        f(*value);
}

// First byte of the kept form; fromKeptForm() refuses bytes that start with another value.
constexpr quint8 keptFormTag = 1;

} // namespace

QByteArray ReceiptMetrics::keptForm() const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Pinning the stream version and the precision keeps the layout independent of the Qt
    // defaults; the reader has to set the same two.
    out.setVersion(QDataStream::Qt_6_0);
    out.setFloatingPointPrecision(QDataStream::DoublePrecision);
    out << keptFormTag;
    // The helper passes each field as a non-const reference, which a const object cannot give,
    // hence the copy.
    ReceiptMetrics copy = *this;
    forEachKeptDuration(copy, [&](double& value) { out << value; });
    // The score is written even when absent, as 0 behind a 0 flag, so the form always has the same
    // length.
    out << quint8(focusScore.has_value()) << focusScore.value_or(0.0);
    out << qint64(meaningfulInterruptions);
    quint8 versions = 0;
    for (const auto v : TrackingCalculationVersion::allCases()) {
        // Each version takes the bit at its raw value, for example raw value 2 sets 4. One byte
        // has room for raw values 0 to 7.
        if (calculationVersions.contains(v))
            versions |= quint8(1u << v.rawValue());
    }
    out << versions;
    return bytes;
}

std::optional<ReceiptMetrics> ReceiptMetrics::fromKeptForm(const QByteArray& bytes)
{
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_0);
    in.setFloatingPointPrecision(QDataStream::DoublePrecision);
    // Empty input leaves the tag at 0, which differs from the expected one, so it yields nothing.
    quint8 tag = 0;
    in >> tag;
    if (tag != keptFormTag)
        return std::nullopt;
    ReceiptMetrics metrics;
    forEachKeptDuration(metrics, [&](double& value) { in >> value; });
    quint8 hasScore = 0;
    double score = 0.0;
    qint64 interruptions = 0;
    quint8 versions = 0;
    in >> hasScore >> score >> interruptions >> versions;
    // One check after all reads is enough, because a QDataStream keeps its first error. Short
    // input fails on the status, surplus bytes on atEnd(), and a flag other than 0 or 1 on the
    // last test.
    if (in.status() != QDataStream::Ok || !in.atEnd() || hasScore > 1)
        return std::nullopt;
    // Without the flag the score that was read is dropped, so an absent score comes back absent
    // and not as 0.
    if (hasScore)
        metrics.focusScore = score;
    metrics.meaningfulInterruptions = interruptions;
    // Bits that belong to no version in allCases() are ignored.
    for (const auto v : TrackingCalculationVersion::allCases()) {
        if (versions & (1u << v.rawValue()))
            metrics.calculationVersions.insert(v);
    }
    return metrics;
}

QString ReceiptMetrics::keptFormRevision()
{
    // The macro has to expand to a string literal, since QStringLiteral builds the string at
    // compile time.
    return QStringLiteral(QM_CALCULATION_DIGEST);
}
