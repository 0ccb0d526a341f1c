/*
 * Turns analytics figures into the page's texts, its choices of what to show, and the points of
 * its trend curve. The functions keep no state, so they can be called in any order.
 * showsFocusScore is the shared gate: the week summary, the drawn trend and the spoken trend go
 * through it, which keeps the picture and its description on the same days. Shares that have no
 * session time to divide by read as a dash rather than as 0%.
 */
#include "app/insights/view/InsightsPageText.h"

#include "app/format/DateStyle.h"
#include "app/format/VTFormat.h"
#include "app/insights/AnalyticsCalendar.h"
#include "common/values/TextMetrics.h"

#include <QSet>
#include <algorithm>
#include <cmath>

namespace InsightsPageText {

namespace {

// Clamping comes before rounding, so 103.2 reads "100%" and 66.5 reads "67%". A NaN would pass
// through the clamp and has no whole number to become, so it must be ruled out before the call.
QString wholePercent(double value)
{
    return QString::number(static_cast<qint64>(std::round(std::clamp(value, 0.0, 100.0)))) + u'%';
}

// Neutral, unclassified and passive time are left out: this is the time the score rests on, not
// the whole session.
double scoredTime(const ReceiptMetrics& m)
{
    return m.focusedDuration + m.distractedDuration;
}

QString weekdayOf(Date day, const AnalyticsCalendar& calendar, const QLocale& locale)
{
    return dateStyle::weekdayName(calendar.localDate(day), locale);
}

} // namespace

// Passive study counts as study here although scoredTime leaves it out, so a day can have study
// time and still show no score.
double studyTime(const ReceiptMetrics& metrics)
{
    return metrics.focusedDuration + metrics.passiveStudyDuration;
}

// Both parts are needed: 40 focused and 30 distracted make 70 and pass if a score is present,
// while 45 and 10 make 55 and fail even with one.
bool showsFocusScore(const ReceiptMetrics& metrics)
{
    return scoredTime(metrics) >= 60.0 && metrics.focusScore.has_value();
}

// The text starts in mid-sentence, so it has to follow a study time. It ends in one of three ways:
// no score, a score with its low coverage spelled out, or the plain score.
QString weekSummaryText(const WeeklyAnalytics& analytics)
{
    const ReceiptMetrics& m = analytics.metrics;
    QString text = QStringLiteral("of study across ")
        + text::counted(analytics.completedSessionCount, u"session", u"sessions") + QStringLiteral(" on ")
        + text::counted(analytics.activeStudyDays, u"day", u"days");
    if (!showsFocusScore(m))
        return text + u'.';
    const double scored = scoredTime(m);
    // Coverage is the scored share of all classified, unclassified and passive time. With 1800
    // scored, 600 neutral, 1200 unclassified and 2400 passive the base is 6000 and the coverage
    // 30%, so the long form is used. Without the passive time it would be 1800 of 3600, exactly
    // 50%, which is enough for the short form.
    const double base = scored + m.neutralDuration + m.unclassifiedDuration + m.passiveStudyDuration;
    const QString score = VTFormat::percentText(m.focusScore);
    if (base > 0.0) {
        const double coverage = std::max(0.0, scored / base * 100.0);
        if (coverage < 50.0) {
            return text + QStringLiteral(" \u00b7 ") + score + QStringLiteral(" focus, based on ")
                + VTFormat::minutesDuration(scored) + QStringLiteral(" of score data (")
                + QString::number(static_cast<qint64>(std::round(coverage)))
                + QStringLiteral("% coverage \u00b7 Low coverage).");
        }
    }
    return text + QStringLiteral(" \u00b7 ") + score + QStringLiteral(" focus.");
}

bool showsUncoveredWarning(const ReceiptMetrics& metrics)
{
    // A duration exactly at the tolerance gives no warning yet.
    return metrics.uncoveredDuration > uncoveredTolerance;
}

QString uncoveredWarningText(const ReceiptMetrics& metrics)
{
    return VTFormat::compactDuration(metrics.uncoveredDuration)
        + QStringLiteral(" of session time has no recorded activity. Vantorelle leaves that time uncovered "
                         "rather than guessing.");
}

QString activityCoverageText(const ReceiptMetrics& metrics)
{
    // This test comes first because the timer is the divisor below.
    if (!std::isfinite(metrics.timerDuration) || metrics.timerDuration <= 0.0)
        return QStringLiteral("\u2014");
    // Recorded time may exceed the timer: 3700 over 3600 still reads "100%" through the clamp in
    // wholePercent.
    return wholePercent(metrics.recordedDuration / metrics.timerDuration * 100.0);
}

bool showsStudyChart(const WeeklyAnalytics& analytics)
{
    double week = 0.0;
    int studyDays = 0;
    for (const DailyAnalytics& day : analytics.days) {
        const double study = studyTime(day.metrics);
        week += study;
        if (study > 0.0)
            ++studyDays;
    }
    // Two days of 40 and 30 qualify with 70 in total. One day of 5000 does not, as a single bar
    // compares nothing.
    return studyDays >= 2 && week >= 60.0;
}

QString studyChartAccessibilityValue(
    const WeeklyAnalytics& analytics, const AnalyticsCalendar& calendar, const QLocale& locale)
{
    QStringList days;
    // Days without study are spoken too, so the description has one entry for each day of the
    // analytics.
    for (const DailyAnalytics& day : analytics.days) {
        days << weekdayOf(day.date, calendar, locale) + QStringLiteral(", focused ")
                + VTFormat::compactDuration(day.metrics.focusedDuration)
                + QStringLiteral(", studying away from computer ")
                + VTFormat::compactDuration(day.metrics.passiveStudyDuration);
    }
    return days.join(QStringLiteral(". "));
}

QString unclassifiedReviewText(const WeeklyAnalytics& analytics)
{
    const ReceiptMetrics& m = analytics.metrics;
    const QString share = m.timerDuration > 0.0
        ? wholePercent(m.unclassifiedDuration / m.timerDuration * 100.0)
        : QStringLiteral("\u2014");
    return share + QStringLiteral(" of session duration across ")
        + text::counted(analytics.sessionsWithUnclassified, u"session", u"sessions") + u'.';
}

// The results are positions in analytics.days, not a running count: scores on the first, third and
// sixth day give 0, 2 and 5. The trend chart uses them as x values, so gaps keep their width and
// points stand over their own day.
std::vector<int> trendPointIndexes(const WeeklyAnalytics& analytics)
{
    std::vector<int> indexes;
    for (std::size_t i = 0; i < analytics.days.size(); ++i) {
        if (showsFocusScore(analytics.days[i].metrics))
            indexes.push_back(static_cast<int>(i));
    }
    return indexes;
}

QString trendAccessibilityValue(
    const WeeklyAnalytics& analytics, const AnalyticsCalendar& calendar, const QLocale& locale)
{
    QStringList points;
    for (const int i : trendPointIndexes(analytics)) {
        const DailyAnalytics& day = analytics.days[static_cast<std::size_t>(i)];
        const auto& score = day.metrics.focusScore;
        // The gate asks only that a score is present; the finite test keeps NaN and infinity away
        // from wholePercent.
        const QString value = showsFocusScore(day.metrics) && score && std::isfinite(*score)
            ? wholePercent(*score)
            : QStringLiteral("\u2014");
        points << weekdayOf(day.date, calendar, locale) + QStringLiteral(", ") + value;
    }
    return points.join(QStringLiteral(". "));
}

// Gives one category per day, in the order of the days, so that a day's index is also its place on
// the chart's axis. An invalid date still yields an entry, which keeps the later days from
// shifting.
QStringList narrowWeekdayCategories(
    const WeeklyAnalytics& analytics, const AnalyticsCalendar& calendar, const QLocale& locale)
{
    QStringList categories;
    QSet<QString> taken;
    for (const DailyAnalytics& day : analytics.days) {
        const QDate date = calendar.localDate(day.date);
        QString name = date.isValid() ? locale.dayName(date.dayOfWeek(), QLocale::NarrowFormat) : QString();
        // The C locale of a plain system (LANG=C.UTF-8) numbers the days
        // instead: the first letter of the day's name stands in.
        if (date.isValid() && (name.isEmpty() || !name.front().isLetter()))
            name = locale.dayName(date.dayOfWeek(), QLocale::LongFormat).left(1);
        // A category axis needs distinct names, yet narrow weekday names repeat. For T, W, T the
        // second T gets one zero-width space and looks the same; a third would get two. Without
        // this the repeated day would be dropped and the following labels would slide away from
        // their points.
        while (taken.contains(name))
            name += QChar(0x200B);
        taken.insert(name);
        categories << name;
    }
    return categories;
}

QString subjectDetailText(const SubjectAnalytics& subject)
{
    return text::counted(subject.sessionCount, u"session", u"sessions") + QStringLiteral(" \u00b7 ")
        + VTFormat::percentText(subject.focusScore) + QStringLiteral(" focus");
}

QString subjectAccessibilityLabel(const SubjectAnalytics& subject)
{
    return text::isolated(subject.subject) + QStringLiteral(", ")
        + VTFormat::compactDuration(subject.totalStudyTime) + QStringLiteral(", ")
        + VTFormat::compactDuration(subject.focusedTime) + QStringLiteral(" focused, ")
        + text::counted(subject.sessionCount, u"session", u"sessions");
}

QString evidenceQualityLabel(InsightEvidenceQuality quality)
{
    switch (quality) {
    case InsightEvidenceQuality::limited:
        return QStringLiteral("Early pattern");
    case InsightEvidenceQuality::moderate:
        return QStringLiteral("Moderate evidence");
    case InsightEvidenceQuality::strong:
        return QStringLiteral("Stronger evidence");
    }
    return {};
}

QString privacyLabel(InsightPrivacyClassification privacy)
{
    switch (privacy) {
    case InsightPrivacyClassification::aggregateOnly:
        return QStringLiteral("Calculated locally");
    case InsightPrivacyClassification::containsLocalLabel:
        return QStringLiteral("Local label \u00b7 stays on this computer");
    }
    return {};
}

QString insightSummaryLine(
    const LocalInsightFact& fact, const AnalyticsCalendar& calendar, const QLocale& locale)
{
    const QString separator = QStringLiteral(" \u00b7 ");
    return evidenceQualityLabel(fact.evidenceQuality) + separator
        + text::counted(fact.sampleSize, u"sample", u"samples") + separator
        + fact.period.displayLabel(calendar, locale) + separator + fact.calculationVersionLabel() + separator
        + privacyLabel(fact.privacyClassification);
}

QString evidenceRevisionLine(const LocalInsightFact& fact)
{
    // The ellipsis is added whatever the length, so a revision of ten characters or fewer ends in
    // it as well.
    return QStringLiteral("Evidence revision ") + fact.evidenceRevision.left(10) + QChar(0x2026);
}

// Evaluates a centripetal Catmull-Rom spline by repeated linear interpolation and passes through
// each input point. The result has 1 + (points - 1) * samplesPerSegment entries, so 3 points with
// 4 samples give 9. With fewer than two points, or no samples, the input comes back unchanged.
std::vector<QPointF> catmullRom(const std::vector<QPointF>& points, int samplesPerSegment)
{
    if (points.size() < 2 || samplesPerSegment < 1)
        return points;
    std::vector<QPointF> p;
    p.reserve(points.size() + 2);
    // Each segment needs a neighbour on both sides, so the ends are mirrored outwards: (0, 40) and
    // (1, 60) gain (-1, 20) in front and (2, 80) behind.
    p.push_back(2 * points[0] - points[1]);
    p.insert(p.end(), points.begin(), points.end());
    p.push_back(2 * points[points.size() - 1] - points[points.size() - 2]);

    // Knot spacing: the square root of the distance (alpha 0.5), never 0
    // so that repeated points do not divide by zero.
    const auto knot = [](const QPointF& a, const QPointF& b) {
        const QPointF d = b - a;
        return std::max(std::sqrt(std::hypot(d.x(), d.y())), 1e-6);
    };
    // Gives a at ta and b at tb, and goes on along the same line outside them. The two knots must
    // differ, which the minimum in knot ensures.
    const auto lerp = [](const QPointF& a, const QPointF& b, double ta, double tb, double t) {
        return (tb - t) / (tb - ta) * a + (t - ta) / (tb - ta) * b;
    };
    std::vector<QPointF> curve;
    curve.push_back(points.front());
    // Each pass draws from p1 to p2, with p0 and p3 only shaping the bend. Adding 2 to i avoids
    // subtracting from an unsigned size.
    for (std::size_t i = 1; i + 2 < p.size(); ++i) {
        const QPointF &p0 = p[i - 1], &p1 = p[i], &p2 = p[i + 1], &p3 = p[i + 2];
        const double t0 = 0.0;
        const double t1 = t0 + knot(p0, p1);
        const double t2 = t1 + knot(p1, p2);
        const double t3 = t2 + knot(p2, p3);
        for (int s = 1; s <= samplesPerSegment; ++s) {
            // The last sample is the input point itself rather than a computed value, so rounding
            // cannot move the curve off it. The next segment starts at s = 1 and does not repeat
            // it.
            if (s == samplesPerSegment) {
                curve.push_back(p2);
                break;
            }
            const double t = t1 + (t2 - t1) * s / samplesPerSegment;
            // Three lines through neighbouring points are blended into two, and those into one. As
            // t lies between t1 and t2, a1 and a3 run beyond their own points, which is what makes
            // the segments join smoothly.
            const QPointF a1 = lerp(p0, p1, t0, t1, t);
            const QPointF a2 = lerp(p1, p2, t1, t2, t);
            const QPointF a3 = lerp(p2, p3, t2, t3, t);
            const QPointF b1 = lerp(a1, a2, t0, t2, t);
            const QPointF b2 = lerp(a2, a3, t1, t3, t);
            curve.push_back(lerp(b1, b2, t1, t2, t));
        }
    }
    return curve;
}

} // namespace InsightsPageText
