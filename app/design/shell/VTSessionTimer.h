#pragma once

#include "app/design/controls/StatusBadge.h"

#include <QPointer>
#include <QPolygonF>
#include <optional>

class QSpacerItem;
class QVBoxLayout;
class VTNumberTransition;
class VTRollingText;
class VTTextBlock;

// The large round timer of the active session: status badge, clock, a word
// for what the clock counts, the pause so far and the screen's main button;
// a progress ring around it for timed sessions. The screen computes every
// value and replaces them when they change.
class VTSessionTimer : public VTWidget
{
    Q_OBJECT

public:
    enum class Mode { countdown, elapsed };

    VTSessionTimer(Mode mode, double progress, const QString& time, const QString& status, bool isPaused,
        std::optional<double> pausedDuration, QWidget* primaryAction, QWidget* parent = nullptr);

    void setMode(Mode mode);
    void setProgress(double progress);
    void setTime(const QString& time);
    void setStatus(const QString& status);
    void setPaused(bool isPaused, std::optional<double> pausedDuration);
    void setPrimaryAction(QWidget* action);

    Mode mode() const { return m_mode; }
    double progress() const { return m_progress; }

    // "remaining" or "elapsed": the caption and part of the spoken summary.
    static QString word(Mode mode);
    // "Paused, 12:00 elapsed, paused for 1m 30s".
    static QString spokenSummary(
        const QString& status, const QString& time, Mode mode, std::optional<double> pausedDuration);
    // "Paused for 1m 30s", only when a pause duration is given.
    static std::optional<QString> pausedText(std::optional<double> pausedDuration);

    struct Badge
    {
        QString systemImage;
        QuellmarchStatusTone tone;
    };
    static Badge badge(bool isPaused);
    static qreal clockOpacity(bool isPaused);
    static qreal arcOpacity(bool isPaused);
    static bool showsRing(Mode mode);

    // The progress arc in Qt's angles (degrees, counter-clockwise from 3
    // o'clock): it starts at 12 o'clock and grows clockwise.
    struct Arc
    {
        qreal startDegrees;
        qreal spanDegrees;
    };
    static Arc arc(double progress);
    // The arc as drawn: a line through the circle `circle` (the stroke's
    // centre) from the start to the end of the progress.
    static QPolygonF arcLine(const QRectF& circle, double progress);
    static constexpr qreal arcStepDegrees = 1;

    static constexpr int minimumTimerWidth = 230;
    static constexpr int idealTimerWidth = 280;
    static constexpr int maximumTimerWidth = 300;
    static constexpr qreal ringWidth = 16;
    static constexpr int clockSize = 64;
    static constexpr qreal clockMinimumScale = 0.65;
    static constexpr int progressAnimationMs = 180;
    // Smaller changes of the progress (a second of a timer) are drawn at once.
    static constexpr double smallestAnimatedProgress = 0.005;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    // `unchanged`: the new time has as many characters as the shown one, so
    // (the digits being of equal width) it takes the same room.
    enum class ClockExtent { unchanged, mayChange };
    void refreshClock(ClockExtent extent = ClockExtent::mayChange);
    QRectF ringCircle() const;
    // The progress that moves the arc's end by one pixel.
    double ringPixel() const;
    bool ringUntouchedBy(const QRegion& region) const;
    // Where the arc's end lies at either progress: all that a small move of
    // it changes.
    QRegion arcEndRegion(double from, double to) const;
    void placeColumn();
    int columnHeight(int width) const;

    Mode m_mode;
    double m_progress;
    QString m_time;
    QString m_status;
    bool m_paused;
    std::optional<double> m_pausedDuration;
    QPointer<QWidget> m_action;
    QWidget* m_column;
    QVBoxLayout* m_columnLayout;
    // The extra space above the primary action, present only with an action.
    QSpacerItem* m_actionSpace;
    StatusBadge* m_badge;
    VTTextBlock* m_clock;
    VTTextBlock* m_caption;
    VTRollingText* m_pausedLine;
    VTNumberTransition* m_drawnProgress;
};
