/*
 * Sets up the frame the Insights charts share and recolours it on demand. The constructor does not
 * call applyPalette: the subclass has no axes or series yet, and its applySeriesPalette cannot be
 * reached from a base constructor. A subclass therefore calls applyPalette once its axes and
 * series are in the chart, and the appearance signal repeats it from then on.
 */
#include "app/insights/view/InsightsChartView.h"

#include "app/design/tokens/VTFont.h"
#include "app/design/tokens/VTPalette.h"

#include <QGraphicsLayout>
#include <QtCharts/QAbstractAxis>
#include <QtCharts/QLegend>

InsightsChartView::InsightsChartView(
    const QString& accessibleLabel, const QString& accessibleValue, QWidget* parent)
    : QChartView(parent)
    , m_value(accessibleValue)
{
    VTAccessibleElement::installFactory();
    setAccessibleName(accessibleLabel);
    setFixedHeight(chartHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setRenderHint(QPainter::Antialiasing);
    setFrameShape(QFrame::NoFrame);
    setStyleSheet(QStringLiteral("background: transparent"));
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    chart()->setBackgroundVisible(false);
    chart()->setMargins(QMargins(0, 4, 0, 0));
    chart()->layout()->setContentsMargins(0, 0, 0, 0);
    chart()->setBackgroundRoundness(0);
    chart()->legend()->setFont(VTFont::caption());
    connect(&VTAppearance::instance(), &VTAppearance::changed, this, &InsightsChartView::applyPalette);
}

void InsightsChartView::applyPalette()
{
    const QColor secondary = VTPalette::secondaryText.resolved();
    const QColor grid = VTPalette::hairline.resolved();
    // The loop reaches the axes the chart holds at this moment; one added later keeps its default
    // look until the next call.
    for (QAbstractAxis* axis : chart()->axes()) {
        axis->setLabelsColor(secondary);
        axis->setLabelsFont(VTFont::caption());
        // The axis makes room for its labels rather than cutting them.
        axis->setTruncateLabels(false);
        axis->setTitleBrush(secondary);
        axis->setTitleFont(VTFont::caption());
        axis->setGridLineColor(grid);
        axis->setLinePenColor(grid);
    }
    chart()->legend()->setLabelColor(VTPalette::primaryText.resolved());
    applySeriesPalette();
    viewport()->update();
}
