#pragma once

#include "app/design/controls/VTTextBlock.h"
#include "app/insights/AnalyticsCalculator.h"
#include "app/insights/view/WeeklyAnalyticsView.h"
#include "tests/insights/InsightsTestSupport.h"

#include <QApplication>
#include <QLocale>
#include <QWidget>

// Builders and readers for the Insights page's tests: weeks in Berlin with
// Monday first and days named in US English, whatever the machine says.
namespace insightsviewtest {

using namespace insightstest;

inline const QLocale& usEnglish()
{
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

// The week Monday 2 March 2026 to Monday 9 March 2026 in Berlin.
inline AnalyticsWeek marchWeek(int weeksLater = 0)
{
    return AnalyticsWeek::containing(at(2026, 3, 4 + 7 * weeksLater, 12), berlin());
}

// A week's analytics made by hand: seven empty days of the week and the
// given counts; tests fill in what they look at.
inline WeeklyAnalytics handWeek(std::int64_t sessions = 1, std::int64_t days = 1, int weeksLater = 0)
{
    WeeklyAnalytics week;
    week.week = marchWeek(weeksLater);
    week.completedSessionCount = sessions;
    week.activeStudyDays = days;
    for (int i = 0; i < 7; ++i)
        week.days.push_back(DailyAnalytics {*berlin().addingDays(week.week.start, i), {}, 0});
    return week;
}

// The real calculation over snapshots, as the view model would give it.
inline WeeklyAnalytics computedWeek(const std::vector<AnalyticsSessionInput>& sessions, int weeksLater = 0)
{
    return AnalyticsCalculator::weeklyAnalytics(marchWeek(weeksLater), sessions, berlin(), at(2026, 4, 1));
}

inline WeeklyAnalyticsViewInputs inputsFor(const WeeklyAnalytics& analytics, std::int64_t studyDays = 3)
{
    WeeklyAnalyticsViewInputs inputs;
    inputs.analytics = analytics;
    inputs.availability = InsightsAvailability {studyDays, studyDays};
    inputs.calendar = berlin();
    inputs.locale = usEnglish();
    return inputs;
}

// A page shown offscreen at a size, with its layouts settled.
struct ShownPage
{
    explicit ShownPage(WeeklyAnalyticsViewInputs inputs, QSize size = {900, 2400})
        : view(std::move(inputs))
    {
        view.resize(size);
        view.show();
        settle();
    }
    void settle() { QApplication::processEvents(); }
    template<typename T = QWidget> T* find(const QString& name) const { return view.findChild<T*>(name); }
    template<typename T = QWidget> QList<T*> all(const QString& name) const
    {
        return view.findChildren<T*>(name);
    }
    WeeklyAnalyticsView view;
};

// The texts of a design-kit text block, one per line, joined by line breaks.
inline QString textOf(const QWidget* widget)
{
    const auto* block = qobject_cast<const VTTextBlock*>(widget);
    if (!block)
        return {};
    QStringList parts;
    for (const VTTextLine& line : block->lines())
        parts << line.text;
    return parts.join(u'\n');
}

} // namespace insightsviewtest
