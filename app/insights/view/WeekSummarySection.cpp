#include "app/insights/view/WeekSummarySection.h"

#include "app/design/controls/VTDisclosure.h"
#include "app/design/controls/VTFitLayout.h"
#include "app/design/rows/VTValueRow.h"
#include "app/format/VTFormat.h"
#include "app/insights/view/InsightsPageText.h"
#include "app/insights/view/InsightsViewParts.h"
#include "app/receipts/ReceiptTexts.h"

#include <QVBoxLayout>

WeekSummarySection::WeekSummarySection(const WeeklyAnalytics& analytics, bool showsMethodDetail,
    std::function<void(bool)> onMethodDetailChanged, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("insights.summary"));
    const ReceiptMetrics& metrics = analytics.metrics;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);

    // The figure and the sentence, side by side on their first baseline
    // when both fit, else stacked.
    const QString figureText = VTFormat::minutesDuration(InsightsPageText::studyTime(metrics));
    auto* figure = new VTTextBlock;
    VTTextLine figureLine = VTTextLine::of(figureText, VTFont::metricHero(), VTPalette::primaryText);
    figureLine.style.maxLines = 1;
    figureLine.style.minimumScale = 0.7;
    figure->setLines({figureLine});
    figure->setObjectName(QStringLiteral("insights.summary.figure"));
    figure->setAccessibleName(QStringLiteral("Studied this week, ") + figureText);
    figure->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto* sentence = insightsText(InsightsPageText::weekSummaryText(analytics), VTFont::body(),
        VTPalette::secondaryText, 0, QStringLiteral("insights.summary.sentence"));
    sentence->setToolTip(VTFormat::scoreCoverageExplanation(VTFormat::scoreCoverageOfMetrics(metrics)));
    auto* headline = new QWidget;
    headline->setObjectName(QStringLiteral("insights.summary.headline"));
    VTFitLayout::Metrics fit;
    fit.wideSpacing = 16;
    fit.minimumSpacer = -1;
    fit.narrowSpacing = 6;
    fit.rowAlignment = VTFitLayout::RowAlignment::firstBaseline;
    new VTFitLayout(figure, sentence, fit, headline);
    layout->addWidget(headline);

    if (!InsightsPageText::showsFocusScore(metrics)) {
        layout->addWidget(insightsText(
            QStringLiteral(
                "Record at least one minute of Focused + Distracted activity to show a focus score."),
            VTFont::caption(), VTPalette::secondaryText, 0, QStringLiteral("insights.summary.scoreNote")));
    }
    if (InsightsPageText::showsUncoveredWarning(metrics)) {
        auto* warning = new VTTextBlock;
        warning->setObjectName(QStringLiteral("insights.summary.warning"));
        VTTextLine line = VTTextLine::of(
            InsightsPageText::uncoveredWarningText(metrics), VTFont::caption(), VTPalette::gold);
        line.systemImage = QStringLiteral("exclamationmark.triangle");
        warning->setLines({line});
        layout->addWidget(warning);
    }

    auto* coverage = new VTValueRow(
        QStringLiteral("Activity coverage"), InsightsPageText::activityCoverageText(metrics));
    coverage->setObjectName(QStringLiteral("insights.summary.activityCoverage"));
    auto* method
        = new VTValueRow(QStringLiteral("Calculation method"), ReceiptTexts::calculationMethodLabel(metrics));
    method->setObjectName(QStringLiteral("insights.summary.calculationMethod"));
    auto* detail = insightsText(ReceiptTexts::calculationMethodDetail(metrics), VTFont::caption(),
        VTPalette::secondaryText, 0, QStringLiteral("insights.summary.methodDetail"));
    auto* detailFrame = insightsColumn(0, {detail});
    detailFrame->layout()->setContentsMargins(0, 2, 0, 0);
    auto* content = insightsColumn(6, {coverage, method, detailFrame});
    m_disclosure = new VTDisclosure(
        QStringLiteral("How these numbers were measured"), std::nullopt, showsMethodDetail, content);
    m_disclosure->setObjectName(QStringLiteral("insights.summary.method"));
    connect(m_disclosure, &VTDisclosure::expandedChanged, this,
        [onMethodDetailChanged = std::move(onMethodDetailChanged)](bool expanded) {
            if (onMethodDetailChanged)
                onMethodDetailChanged(expanded);
        });
    layout->addWidget(m_disclosure);
}
