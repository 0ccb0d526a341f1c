#pragma once

#include "app/accounting/AnalyticsSessionInput.h"
#include "app/insights/AnalyticsCalendar.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <optional>
#include <vector>

// Builders shared by the insights tests. Every calendar is pinned to
// Europe/Berlin, never the machine's zone.
namespace insightstest {

using AC = ActivityClassification;
using Src = ActivitySourceType;

inline QTimeZone berlinZone()
{
    return qmtest::zone("Europe/Berlin");
}

// Weeks start on Monday unless a test says otherwise.
inline AnalyticsCalendar berlin(Qt::DayOfWeek firstWeekday = Qt::Monday)
{
    return AnalyticsCalendar(berlinZone(), firstWeekday);
}

// A wall-clock time in Berlin.
inline Date at(int y, int m, int d, int h = 0, int min = 0, int s = 0)
{
    return qmtest::local("Europe/Berlin", y, m, d, h, min, s);
}

inline double hours(double h)
{
    return h * 3600.0;
}

// One activity, in seconds after the session's start.
struct Act
{
    double from;
    double to;
    AC classification = AC::focused;
    Src source = Src::application;
    QString identity = QStringLiteral("com.example.Editor"); // bundle id, or the host of a website
    QString applicationName = QStringLiteral("Editor");
    std::optional<QString> hostname = std::nullopt;
    bool inactive = false;
};

inline AnalyticsActivityInput activity(Date sessionStart, const Act& a)
{
    AnalyticsActivityInput in;
    in.startDate = sessionStart.addingSeconds(a.from);
    in.endDate = sessionStart.addingSeconds(a.to);
    in.duration = a.to - a.from;
    in.classification = a.classification;
    in.isInactive = a.inactive;
    in.source = a.source;
    in.applicationName = a.applicationName;
    in.hostname = a.hostname;
    in.privateIdentity = a.identity;
    return in;
}

// A completed timer session of `length` seconds whose activities cover it;
// by default one focused stretch over the whole time, so it counts.
inline AnalyticsSessionInput session(
    Date start, double length, std::vector<Act> acts = {}, QString subject = QStringLiteral("Maths"))
{
    if (acts.empty())
        acts.push_back(Act {0, length});
    AnalyticsSessionInput s;
    s.id = QUuid::createUuid();
    s.subject = std::move(subject);
    s.startDate = start;
    s.endDate = start.addingSeconds(length);
    s.status = StudySessionStatus::completed;
    s.timerDuration = length;
    for (const auto& a : acts)
        s.activities.push_back(activity(start, a));
    s.calculationVersion = TrackingCalculationVersion::v3;
    s.hasValidTimingConfiguration = true;
    return s;
}

} // namespace insightstest
