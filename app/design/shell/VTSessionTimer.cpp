#include "app/design/shell/VTSessionTimer.h"

#include "app/design/controls/VTRollingText.h"
#include "app/design/controls/VTTextBlock.h"
#include "app/format/VTFormat.h"

#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QtMath>
#include <cmath>

VTSessionTimer::VTSessionTimer(Mode mode, double progress, const QString& time, const QString& status,
    bool isPaused, std::optional<double> pausedDuration, QWidget* primaryAction, QWidget* parent)
    : VTWidget(parent)
    , m_mode(mode)
    , m_progress(progress)
    , m_time(time)
    , m_status(status)
    , m_paused(isPaused)
    , m_pausedDuration(pausedDuration)
    , m_column(new QWidget(this))
    , m_columnLayout(new QVBoxLayout(m_column))
    , m_actionSpace(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed))
    , m_badge(new StatusBadge(status, QString(), QuellmarchStatusTone::success, m_column))
    , m_clock(new VTTextBlock(m_column))
    , m_caption(new VTTextBlock(m_column))
    , m_pausedLine(
          new VTRollingText(VTFont::system(13, VTFont::Weight::medium, VTFont::Design::standard, true),
              VTPalette::secondaryText, m_column))
    , m_drawnProgress(new VTNumberTransition(this, progressAnimationMs, QEasingCurve::InOutQuad))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setMinimumWidth(minimumTimerWidth);
    setMaximumWidth(maximumTimerWidth);
    m_columnLayout->setContentsMargins(24, 24, 24, 24);
    m_columnLayout->setSpacing(8);
    m_columnLayout->addWidget(m_badge, 0, Qt::AlignHCenter);
    m_columnLayout->addWidget(m_clock);
    m_columnLayout->addWidget(m_caption);
    m_columnLayout->addWidget(m_pausedLine);
    m_columnLayout->addSpacerItem(m_actionSpace);
    for (VTTextBlock* text : {m_clock, m_caption})
        text->setAlignment(Qt::AlignHCenter);
    m_drawnProgress->setValueNow(progress);
    setPrimaryAction(primaryAction);
    refresh();
}

QString VTSessionTimer::word(Mode mode)
{
    return mode == Mode::countdown ? QStringLiteral("remaining") : QStringLiteral("elapsed");
}

QString VTSessionTimer::spokenSummary(
    const QString& status, const QString& time, Mode mode, std::optional<double> pausedDuration)
{
    QString summary = status + QStringLiteral(", ") + time + QLatin1Char(' ') + word(mode);
    if (pausedDuration)
        summary += QStringLiteral(", paused for ") + VTFormat::compactDuration(*pausedDuration);
    return summary;
}

std::optional<QString> VTSessionTimer::pausedText(std::optional<double> pausedDuration)
{
    if (!pausedDuration)
        return std::nullopt;
    return QStringLiteral("Paused for ") + VTFormat::compactDuration(*pausedDuration);
}

VTSessionTimer::Badge VTSessionTimer::badge(bool isPaused)
{
    if (isPaused)
        return {QStringLiteral("pause.fill"), QuellmarchStatusTone::warning};
    return {QStringLiteral("record.circle.fill"), QuellmarchStatusTone::success};
}

qreal VTSessionTimer::clockOpacity(bool isPaused)
{
    return isPaused ? 0.74 : 1.0;
}

qreal VTSessionTimer::arcOpacity(bool isPaused)
{
    return isPaused ? 0.58 : 1.0;
}

bool VTSessionTimer::showsRing(Mode mode)
{
    return mode == Mode::countdown;
}

VTSessionTimer::Arc VTSessionTimer::arc(double progress)
{
    return {90.0, -360.0 * progress};
}

void VTSessionTimer::setMode(Mode mode)
{
    if (m_mode == mode)
        return;
    m_mode = mode;
    refresh();
}

void VTSessionTimer::setProgress(double progress)
{
    if (progress == m_progress)
        return;
    m_progress = progress;
    const double change = std::abs(progress - m_drawnProgress->current());
    // A second of a long timer moves the arc's end by less than a pixel:
    // the ring is drawn again once the end has moved by one (and when it
    // reaches either end of the ring).
    const bool settled = m_drawnProgress->current() == m_drawnProgress->target();
    if (settled && change < ringPixel() && progress > 0.0 && progress < 1.0)
        return;
    // Small moves are drawn at once, and the transition is kept for jumps one can see.
    if (change >= smallestAnimatedProgress)
        m_drawnProgress->setValue(progress);
    else if (!settled)
        m_drawnProgress->setValueNow(progress);
    else if (!showsRing(m_mode))
        m_drawnProgress->setValueNow(progress, QRegion());
    else
        m_drawnProgress->setValueNow(progress, arcEndRegion(m_drawnProgress->current(), progress));
}

QRegion VTSessionTimer::arcEndRegion(double from, double to) const
{
    const QRectF circle = ringCircle();
    const qreal radius = circle.width() / 2;
    // The last step of the line may turn; the round cap reaches half the
    // stroke beyond the end; antialiasing a pixel more.
    const qreal reach = radius * qDegreesToRadians(arcStepDegrees) + ringWidth / 2 + 2;
    QRectF box;
    for (const double progress : {from, to}) {
        const qreal angle = qDegreesToRadians(arc(progress).startDegrees + arc(progress).spanDegrees);
        const QPointF end = circle.center() + QPointF(radius * std::cos(angle), -radius * std::sin(angle));
        box |= QRectF(end - QPointF(reach, reach), end + QPointF(reach, reach));
    }
    return box.toAlignedRect().intersected(rect());
}

QRectF VTSessionTimer::ringCircle() const
{
    const qreal side = std::min(width(), height());
    const QRectF square((width() - side) / 2, (height() - side) / 2, side, side);
    // The stroke is centred on the circle; inset by half of it so that Qt's
    // clip to the widget keeps it whole.
    return square.adjusted(ringWidth / 2, ringWidth / 2, -ringWidth / 2, -ringWidth / 2);
}

double VTSessionTimer::ringPixel() const
{
    const qreal diameter = ringCircle().width();
    // Not laid out yet: every change counts.
    return diameter > 0 ? 1.0 / (M_PI * diameter) : 0.0;
}

bool VTSessionTimer::ringUntouchedBy(const QRegion& region) const
{
    const QRectF circle = ringCircle();
    const QPointF centre = circle.center();
    // Inside the inner edge of the stroke, with a pixel for antialiasing.
    const qreal inner = circle.width() / 2 - ringWidth / 2 - 1;
    if (inner <= 0)
        return false;
    const auto inside = [&](QPointF p) {
        const QPointF d = p - centre;
        return d.x() * d.x() + d.y() * d.y() < inner * inner;
    };
    // A rectangle whose corners lie inside the circle lies inside it.
    for (const QRect& r : region) {
        const QRectF f(r);
        if (!inside(f.topLeft()) || !inside(f.topRight()) || !inside(f.bottomLeft())
            || !inside(f.bottomRight()))
            return false;
    }
    return true;
}

void VTSessionTimer::setTime(const QString& time)
{
    if (time == m_time)
        return;
    // The clock's digits are of equal width: a new time of the same length
    // changes the clock alone, not the column's layout or the ring.
    const bool sameLength = time.size() == m_time.size();
    m_time = time;
    if (sameLength)
        refreshClock(ClockExtent::unchanged);
    else
        refresh();
}

void VTSessionTimer::setStatus(const QString& status)
{
    if (status == m_status)
        return;
    m_status = status;
    refresh();
}

void VTSessionTimer::setPaused(bool isPaused, std::optional<double> pausedDuration)
{
    if (isPaused == m_paused && pausedDuration == m_pausedDuration)
        return;
    m_paused = isPaused;
    m_pausedDuration = pausedDuration;
    refresh();
}

void VTSessionTimer::setPrimaryAction(QWidget* action)
{
    if (m_action == action)
        return;
    if (m_action) {
        m_columnLayout->removeWidget(m_action);
        m_action->deleteLater();
    }
    m_action = action;
    // The main button sits 8 further below than the column's spacing; the
    // space goes with the button, so replacing it never stacks a second one.
    m_actionSpace->changeSize(0, action ? 8 : 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_columnLayout->invalidate();
    if (action)
        m_columnLayout->addWidget(action, 0, Qt::AlignHCenter);
    refresh();
}

void VTSessionTimer::refreshClock(ClockExtent extent)
{
    VTTextLine clock;
    clock.text = m_time;
    clock.style.font = VTFont::system(clockSize, VTFont::Weight::medium, VTFont::Design::monospaced);
    clock.style.maxLines = 1;
    clock.style.minimumScale = clockMinimumScale;
    clock.color = VTPalette::primaryText.withOpacity(static_cast<float>(clockOpacity(m_paused)));
    if (extent == ClockExtent::unchanged)
        m_clock->setLinesOfTheSameSize({clock});
    else
        m_clock->setLines({clock});
    setAccessibleName(spokenSummary(m_status, m_time, m_mode, m_pausedDuration));
}

void VTSessionTimer::refresh()
{
    const Badge b = badge(m_paused);
    m_badge->setTitle(m_status);
    m_badge->setSystemImage(b.systemImage);
    m_badge->setTone(b.tone);

    refreshClock();

    m_caption->setLines(
        {VTTextLine::of(word(m_mode), VTFont::system(14, VTFont::Weight::medium), VTPalette::secondaryText)});

    const auto paused = pausedText(m_pausedDuration);
    if (paused)
        m_pausedLine->setText(*paused);
    m_pausedLine->setVisible(paused.has_value());

    updateGeometry();
    placeColumn();
    update();
}

int VTSessionTimer::columnHeight(int width) const
{
    return m_columnLayout->hasHeightForWidth() ? m_columnLayout->totalHeightForWidth(width)
                                               : m_columnLayout->totalSizeHint().height();
}

QSize VTSessionTimer::sizeHint() const
{
    return {idealTimerWidth, heightForWidth(idealTimerWidth)};
}

QSize VTSessionTimer::minimumSizeHint() const
{
    return {minimumTimerWidth, heightForWidth(minimumTimerWidth)};
}

int VTSessionTimer::heightForWidth(int width) const
{
    const int w = std::clamp(width, minimumTimerWidth, maximumTimerWidth);
    return showsRing(m_mode) ? w : columnHeight(w);
}

void VTSessionTimer::resizeEvent(QResizeEvent*)
{
    placeColumn();
}

void VTSessionTimer::placeColumn()
{
    // The column is centred over the ring; at the smallest sizes it may reach
    // into its own padding beyond the square.
    const int h = columnHeight(width());
    m_column->setGeometry(0, (height() - h) / 2, width(), h);
}

void VTSessionTimer::paintEvent(QPaintEvent* event)
{
    // The clock repaints every second within the ring, which need not be
    // stroked again for that.
    if (!showsRing(m_mode) || ringUntouchedBy(event->region()))
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle = ringCircle();
    painter.setPen(QPen(VTPalette::mutedFill.resolved(), ringWidth, Qt::SolidLine, Qt::RoundCap));
    painter.drawEllipse(circle);
    const qreal drawn = m_drawnProgress->current();
    if (drawn > 0) {
        painter.setPen(QPen(VTPalette::amber.withOpacity(static_cast<float>(arcOpacity(m_paused))).resolved(),
            ringWidth, Qt::SolidLine, Qt::RoundCap));
        painter.drawPolyline(arcLine(circle, drawn));
    }
}

QPolygonF VTSessionTimer::arcLine(const QRectF& circle, double progress)
{
    // Points at whole steps from the start, then the end: a longer arc keeps
    // the points of a shorter one, so only its end is drawn differently.
    // (Qt's arcs are curves fitted to the whole span: every pixel of the arc
    // may change with it.)
    const Arc a = arc(progress);
    const qreal radius = circle.width() / 2;
    const auto at = [&](qreal degrees) {
        const qreal angle = qDegreesToRadians(degrees);
        return circle.center() + QPointF(radius * std::cos(angle), -radius * std::sin(angle));
    };
    QPolygonF line;
    const qreal span = std::abs(a.spanDegrees);
    for (int step = 0; step * arcStepDegrees < span; ++step)
        line << at(a.startDegrees - step * arcStepDegrees);
    line << at(a.startDegrees + a.spanDegrees);
    return line;
}
