#pragma once

#include "app/today/TodaySummary.h"

#include <QWidget>

class VTTextBlock;

// A thin bar of today's progress towards the daily goal.
class DailyGoalProgressBar final : public QWidget
{
    Q_OBJECT

public:
    DailyGoalProgressBar(double progress, bool reached, QWidget* parent = nullptr);
    double progress() const { return m_progress; }
    bool isReached() const { return m_reached; }
    QSize sizeHint() const override { return {320, 3}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_progress;
    bool m_reached;
};

// The idle page's summary: "TODAY", the study time of today's finished
// sessions with its sentence beside it (under it when narrow), and the daily
// goal card when a goal is set. Built afresh at each render of the page.
class TodaySummarySection final : public QWidget
{
    Q_OBJECT

public:
    TodaySummarySection(const QString& figure, const QString& sentence,
        const std::optional<TodaySummary::DailyGoalCard>& goal, QWidget* parent = nullptr);

    VTTextBlock* figure() const { return m_figure; }
    VTTextBlock* sentence() const { return m_sentence; }
    VTTextBlock* goalText() const { return m_goalText; }
    DailyGoalProgressBar* goalBar() const { return m_goalBar; }

private:
    VTTextBlock* m_figure;
    VTTextBlock* m_sentence;
    VTTextBlock* m_goalText = nullptr;
    DailyGoalProgressBar* m_goalBar = nullptr;
};
