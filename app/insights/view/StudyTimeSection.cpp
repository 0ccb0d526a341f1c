/*
 * Lays out the week's study time from top to bottom: the chart, or a placeholder while there is
 * too little data for one, then a divider, three figures and, when some sessions have unclassified
 * activity, a line that offers to review it. Everything is read from the analytics during
 * construction and is not updated later. The review buttons in the placeholder and in the line
 * both lead to the same callback.
 */
#include "app/insights/view/StudyTimeSection.h"

#include "app/design/controls/VTButton.h"
#include "app/design/rows/VTValueRow.h"
#include "app/format/VTFormat.h"
#include "app/insights/view/InsightsPageText.h"
#include "app/insights/view/InsightsViewParts.h"
#include "app/insights/view/StudyTimeChart.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// Builds the row shown in place of the chart: a symbol beside a column of texts, with a review
// button under them only if offersReview is true. The row has no parent until the caller adds it
// to a layout.
QWidget* placeholder(bool offersReview, const std::function<void()>& review)
{
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("insights.studyPlaceholder"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 5, 0, 5);
    layout->setSpacing(12);
    layout->addWidget(
        new InsightsSymbol(QStringLiteral("chart.bar.xaxis"), VTPalette::amber,
            VTFont::textStyleSize(VTFont::TextStyle::title3), VTFont::Weight::semibold, {28, 28}),
        0, Qt::AlignTop);
    const QFont callout = VTFont::textStyle(VTFont::TextStyle::callout);
    QList<QWidget*> texts {
        insightsText(QStringLiteral("Weekly trend needs more data"),
            VTFont::textStyle(VTFont::TextStyle::callout, VTFont::Weight::semibold)),
        insightsText(
            QStringLiteral("More classified study activity is needed to show a meaningful weekly trend."),
            callout, VTPalette::secondaryText),
    };
    if (offersReview) {
        auto* button
            = new VTButton(VTButton::Kind::secondary, QStringLiteral("Review Unclassified Activity"));
        button->setSystemImage(QStringLiteral("questionmark.circle"));
        button->setObjectName(QStringLiteral("insights.studyPlaceholder.review"));
        // The callback is copied, since the reference may be gone by the time of a click. The
        // button serves as the context because a free function has no object of its own. An empty
        // callback makes the click do nothing.
        QObject::connect(button, &QAbstractButton::clicked, button, [review] {
            if (review)
                review();
        });
        // The button sits in its own row with a stretch after it, so it keeps to the leading edge
        // instead of being widened to fill the column.
        auto* frame = new QWidget;
        auto* frameLayout = new QHBoxLayout(frame);
        frameLayout->setContentsMargins(0, 3, 0, 0);
        frameLayout->addWidget(button);
        frameLayout->addStretch(1);
        texts << frame;
    }
    layout->addWidget(insightsColumn(4, texts), 1);
    return row;
}

} // namespace

StudyTimeSection::StudyTimeSection(const WeeklyAnalytics& analytics, const AnalyticsCalendar& calendar,
    const QLocale& locale, std::function<void()> onReviewUnclassified, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("insights.studyTime"));
    const ReceiptMetrics& metrics = analytics.metrics;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    // One flag for both places that offer a review. With too little data for a chart and at least
    // one such session, the placeholder's button and the line at the bottom appear together.
    const bool hasUnclassified = analytics.sessionsWithUnclassified >= 1;
    if (InsightsPageText::showsStudyChart(analytics))
        layout->addWidget(new StudyTimeChart(analytics, calendar, locale));
    else
        layout->addWidget(placeholder(hasUnclassified, onReviewUnclassified));
    layout->addWidget(new InsightsDivider);

    auto* longest = new VTValueRow(
        QStringLiteral("Longest focus block"), VTFormat::compactDuration(metrics.longestFocusBlock));
    longest->setObjectName(QStringLiteral("insights.longestFocusBlock"));
    auto* interruptions = new VTValueRow(
        QStringLiteral("Meaningful interruptions"), QString::number(metrics.meaningfulInterruptions));
    interruptions->setObjectName(QStringLiteral("insights.meaningfulInterruptions"));
    // This row is shown even when the duration is zero; only the review line below depends on the
    // session count.
    auto* unclassified = new VTValueRow(QStringLiteral("Unclassified activity"),
        VTFormat::compactDuration(metrics.unclassifiedDuration), QString(), VTPalette::purple);
    unclassified->setObjectName(QStringLiteral("insights.unclassifiedActivity"));
    layout->addWidget(longest);
    layout->addWidget(interruptions);
    layout->addWidget(unclassified);

    if (hasUnclassified) {
        auto* line = new QWidget;
        line->setObjectName(QStringLiteral("insights.unclassifiedLine"));
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        row->addWidget(insightsText(InsightsPageText::unclassifiedReviewText(analytics), VTFont::caption(),
                           VTPalette::secondaryText, 0, QStringLiteral("insights.unclassifiedLine.text")),
            1, Qt::AlignVCenter);
        // Comes on top of the row's own spacing of 10, so the text and the button stand 20 apart.
        row->addSpacing(10);
        auto* review = new VTButton(VTButton::Kind::link, QStringLiteral("Review"));
        review->setTint(VTPalette::amber);
        // The visible label is just "Review", which says too little when a screen reader announces
        // it apart from the sentence beside it.
        review->setAccessibleName(QStringLiteral("Review unclassified activity"));
        review->setObjectName(QStringLiteral("insights.unclassifiedReview"));
        connect(review, &QAbstractButton::clicked, this, [onReviewUnclassified] {
            if (onReviewUnclassified)
                onReviewUnclassified();
        });
        row->addWidget(review, 0, Qt::AlignVCenter);
        layout->addWidget(line);
    }
}
