#pragma once

#include "common/values/Date.h"

#include <QLocale>
#include <QString>
#include <QTimeZone>
#include <QUuid>
#include <optional>

// The question to the user after a run without computer input in a running
// session: what was that time?
struct NoInputClassificationPrompt
{
    // From a run this long the prompt offers to end the session where the
    // run began, and says so instead of counting minutes.
    static constexpr double endSessionGap = 2700.0;

    QUuid id;
    QUuid sessionID;
    // Wall-clock start of the run without input.
    Date startDate;
    // startDate plus the run's monotonic length.
    Date endDate;
    // The timer value at startDate.
    std::optional<double> timerDurationAtStartDate;

    // endDate minus startDate.
    double gap() const { return endDate.secondsSince(startDate); }
    // Whether the run is long enough to end the session at its start (a gap
    // that is not a number is not).
    bool offersEndingSession() const { return gap() >= endSessionGap; }

    // "You had no computer input for 5 minutes. What were you doing?", or
    // from endSessionGap on "No meaningful activity was recorded after
    // 10:05. End the session there?" with the start in the locale's short
    // time style, in `zone`.
    QString message(
        const QLocale& locale = QLocale(), const QTimeZone& zone = QTimeZone::systemTimeZone()) const;

    friend bool operator==(const NoInputClassificationPrompt&, const NoInputClassificationPrompt&) = default;
};
