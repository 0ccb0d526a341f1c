/*
 * Builds the locked page from one availability value and paints its progress bar. The bar's
 * fraction and its spoken text are worked out separately from the same two day counts, so a change
 * to one usually needs the other. Both are fixed at construction; a new count needs a new widget.
 * The button hands over to WeeklyAnalyticsView and leaves this page's own state alone.
 */
#include "app/insights/view/InsightsLockedState.h"

#include "app/design/controls/VTButton.h"
#include "app/design/controls/VTTextBlock.h"
#include "app/insights/view/InsightsViewParts.h"
#include "app/insights/view/WeeklyAnalyticsView.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

InsightsLockedState::InsightsLockedState(const InsightsAvailability& availability, QWidget* parent)
    : VTWidget(parent)
{
    setObjectName(QStringLiteral("insights.locked"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);

    auto* top = new QWidget;
    auto* row = new QHBoxLayout(top);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(new InsightsSymbol(QStringLiteral("chart.line.uptrend.xyaxis"), VTPalette::amber, 17,
                       VTFont::Weight::semibold, {26, 26}),
        0, Qt::AlignVCenter);
    auto* texts = new VTTextBlock;
    texts->setObjectName(QStringLiteral("insights.locked.texts"));
    texts->setLines({VTTextLine::of(availability.title(), VTFont::system(13, VTFont::Weight::semibold)),
        VTTextLine::of(availability.message(), VTFont::textStyle(VTFont::TextStyle::callout),
            VTPalette::secondaryText)});
    texts->setSpacing(3);
    // The stretch lets the texts take the width the symbol leaves.
    row->addWidget(texts, 1, Qt::AlignVCenter);
    layout->addWidget(top);

    auto* bar = new InsightsProgressBar(progress(availability),
        QStringLiteral("Progress toward enough study days for insights"), progressValueText(availability));
    bar->setObjectName(QStringLiteral("insights.locked.progress"));
    layout->addWidget(bar);

    auto* start = new VTButton(VTButton::Kind::primary, QStringLiteral("Start a session"));
    start->setSystemImage(QStringLiteral("play.fill"));
    start->setObjectName(QStringLiteral("insights.locked.start"));
    // Passing this as the context ends the connection together with the page.
    connect(start, &QAbstractButton::clicked, this, [] { WeeklyAnalyticsView::openToday(); });
    layout->addWidget(start, 0, Qt::AlignLeft);
}

double InsightsLockedState::progress(const InsightsAvailability& availability)
{
    // The casts come before the division because whole numbers would give 2 / 3 = 0 instead of
    // about 0.67. The clamp holds the result at 1 once the count passes the requirement.
    return std::clamp(static_cast<double>(availability.activeStudyDays)
            / static_cast<double>(InsightsAvailability::requiredStudyDays),
        0.0, 1.0);
}

QString InsightsLockedState::progressValueText(const InsightsAvailability& availability)
{
    return QString::number(availability.activeStudyDays) + QStringLiteral(" of ")
        + QString::number(InsightsAvailability::requiredStudyDays) + QStringLiteral(" study days");
}

// The fraction is clamped here as well, since the bar takes it from whoever builds it and
// paintEvent relies on a fill no wider than the track.
InsightsProgressBar::InsightsProgressBar(
    double fraction, const QString& label, const QString& value, QWidget* parent)
    : VTWidget(parent)
    , m_fraction(std::clamp(fraction, 0.0, 1.0))
    , m_value(value)
{
    setAccessibleName(label);
    setFixedHeight(6);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void InsightsProgressBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(rect());
    // A radius of half the height makes the ends full half circles.
    vtPaintShape(painter, track, track.height() / 2, VTPalette::mutedFill.resolved(), Qt::transparent, 0);
    if (m_fraction > 0.0) {
        QRectF filled = track;
        // The fill is never narrower than it is high, so its round ends keep their shape. On a
        // track 200 by 6, a fraction of 0.01 would be 2 wide and is drawn 6 wide, while 0.5 is
        // drawn 100 wide. A fraction of 0 skips the fill altogether.
        filled.setWidth(std::max(track.height(), track.width() * m_fraction));
        vtPaintShape(painter, filled, track.height() / 2, VTPalette::amber.resolved(), Qt::transparent, 0);
    }
}
