#pragma once

#include "app/insights/AnalyticsCalendar.h"
#include "app/insights/AnalyticsModels.h"

#include <QLocale>
#include <QWidget>
#include <functional>

// The content of the "Study time" section: the seven-day chart (or, with too
// little study, a placeholder), three measures of the week, and while
// sessions still hold unclassified activity a line with its share and a link
// to review it.
class StudyTimeSection final : public QWidget
{
    Q_OBJECT

public:
    StudyTimeSection(const WeeklyAnalytics& analytics, const AnalyticsCalendar& calendar,
        const QLocale& locale, std::function<void()> onReviewUnclassified, QWidget* parent = nullptr);
};
