/*
 * Builds the opening block of the weekly page in one go: headline, optional notes, then a
 * disclosure with the measuring details. The headline has no layout of its own; one placement
 * routine decides between a row and a stack, and both the height reported to the parent layout and
 * the geometry set on resize come from it, so they agree. Texts are worked out during construction
 * and the analytics are not kept, so new figures need a new section. Opening or closing the
 * disclosure is passed on to the caller's callback.
 */
#include "app/insights/view/WeekSummarySection.h"

#include "app/design/controls/VTDisclosure.h"
#include "app/design/rows/VTValueRow.h"
#include "app/format/VTFormat.h"
#include "app/insights/view/InsightsPageText.h"
#include "app/insights/view/InsightsViewParts.h"
#include "app/receipts/ReceiptTexts.h"

#include <QResizeEvent>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The figure and the sentence side by side, 16 apart on their first
// baseline, when both fit at their ideal widths (the sentence then wraps in
// what is left); otherwise stacked 6 apart.
class SummaryHeadline final : public QWidget
{
public:
    // Takes both blocks as children but installs no layout; their geometry is set in `resizeEvent`
    // alone.
    SummaryHeadline(VTTextBlock* figure, VTTextBlock* sentence)
        : m_figure(figure)
        , m_sentence(sentence)
    {
        figure->setParent(this);
        sentence->setParent(this);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        QSizePolicy policy = sizePolicy();
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    // With a figure 100 wide and a sentence 300 wide, 416 is the narrowest width for a row; at 415
    // they stack.
    bool isSideBySide(int width) const
    {
        return m_figure->sizeHint().width() + spacing + m_sentence->sizeHint().width() <= width;
    }

    // The preferred width is exactly the narrowest one that passes `isSideBySide`, so the widget
    // asks for the row form.
    QSize sizeHint() const override
    {
        const int width = m_figure->sizeHint().width() + spacing + m_sentence->sizeHint().width();
        return {width, heightForWidth(width)};
    }
    // Width 0 lets a parent make this as narrow as it needs. The height is measured at the
    // figure's own width, which is too narrow for the row, so it is the height of a stack.
    QSize minimumSizeHint() const override { return {0, heightForWidth(m_figure->sizeHint().width())}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return place(width).height; }

protected:
    // Uses the same placement as `heightForWidth`, so the blocks fit the height that was reported
    // for this width.
    void resizeEvent(QResizeEvent* event) override
    {
        const Placement p = place(event->size().width());
        m_figure->setGeometry(p.figure);
        m_sentence->setGeometry(p.sentence);
        QWidget::resizeEvent(event);
    }

private:
    static constexpr int spacing = 16;
    static constexpr int stackedSpacing = 6;

    struct Placement
    {
        QRect figure;
        QRect sentence;
        int height = 0;
    };

    // Computes both rectangles and the total height without moving the children, so the size
    // queries can use it too.
    Placement place(int width) const
    {
        Placement p;
        const int figureWidth = std::min(width, m_figure->sizeHint().width());
        const int figureHeight = m_figure->heightForWidth(std::max(1, figureWidth));
        if (isSideBySide(width)) {
            const int sentenceWidth = width - figureWidth - spacing;
            const int sentenceHeight = m_sentence->heightForWidth(sentenceWidth);
            // The block whose baseline lies higher up moves down by the difference and the other
            // stays at 0. With the figure's baseline at 30 and the sentence's at 12, `sentenceTop`
            // is 18 and `figureTop` is 0.
            const int figureTop = std::max(0, m_sentence->firstBaseline() - m_figure->firstBaseline());
            const int sentenceTop = std::max(0, m_figure->firstBaseline() - m_sentence->firstBaseline());
            p.figure = QRect(0, figureTop, figureWidth, figureHeight);
            p.sentence = QRect(figureWidth + spacing, sentenceTop, sentenceWidth, sentenceHeight);
            // The lower of the two bottom edges counts: a sentence that wraps onto several lines
            // can reach below the figure.
            p.height = std::max(figureTop + figureHeight, sentenceTop + sentenceHeight);
            return p;
        }
        const int sentenceHeight = m_sentence->heightForWidth(std::max(1, width));
        p.figure = QRect(0, 0, figureWidth, figureHeight);
        p.sentence = QRect(0, figureHeight + stackedSpacing, width, sentenceHeight);
        p.height = figureHeight + stackedSpacing + sentenceHeight;
        return p;
    }

    VTTextBlock* m_figure;
    VTTextBlock* m_sentence;
};

} // namespace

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
    // The visible text is a bare duration; the spoken name adds what it measures.
    figure->setAccessibleName(QStringLiteral("Studied this week, ") + figureText);
    figure->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto* sentence = insightsText(InsightsPageText::weekSummaryText(analytics), VTFont::body(),
        VTPalette::secondaryText, 0, QStringLiteral("insights.summary.sentence"));
    sentence->setToolTip(VTFormat::scoreCoverageExplanation(VTFormat::scoreCoverageOfMetrics(metrics)));
    auto* headline = new SummaryHeadline(figure, sentence);
    headline->setObjectName(QStringLiteral("insights.summary.headline"));
    layout->addWidget(headline);

    if (!InsightsPageText::showsFocusScore(metrics)) {
        layout->addWidget(insightsText(
            QStringLiteral(
                "Record at least one minute of Focused + Distracted activity to show a focus score."),
            VTFont::caption(), VTPalette::secondaryText, 0, QStringLiteral("insights.summary.scoreNote")));
    }
    // Independent of the score note above, so both can appear together.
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
    // The disclosure gets its starting state before the signal is connected, so building the
    // section reports no change to the caller.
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
