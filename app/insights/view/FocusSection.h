#pragma once

#include "app/insights/AnalyticsCalendar.h"
#include "app/insights/AnalyticsModels.h"
#include "app/insights/WeeklyComparison.h"

#include <QLocale>
#include <QWidget>
#include <optional>

// The content of the "Focus" section: the daily focus score trend (or a note
// while fewer than two days have a score), the five rows compared with last
// week (or why there are none), and the week's four most common distractions.
class FocusSection final : public QWidget
{
    Q_OBJECT

public:
    FocusSection(const WeeklyAnalytics& analytics, const std::optional<WeeklyComparison>& comparison,
        const AnalyticsCalendar& calendar, const QLocale& locale, QWidget* parent = nullptr);

    static constexpr std::size_t maximumDistractions = 4;
};
