#pragma once

#include "common/values/Date.h"

#include <QUuid>
#include <optional>

// The question to the user after a run without computer input in a running
// session: what was that time?
struct NoInputClassificationPrompt
{
    QUuid id;
    QUuid sessionID;
    // Wall-clock start of the run without input.
    Date startDate;
    // startDate plus the run's monotonic length.
    Date endDate;
    // The timer value at startDate.
    std::optional<double> timerDurationAtStartDate;

    friend bool operator==(const NoInputClassificationPrompt&, const NoInputClassificationPrompt&) = default;
};
