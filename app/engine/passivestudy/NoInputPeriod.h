#pragma once

#include "app/model/StudyRecordEnums.h"
#include "common/values/Date.h"

#include <QString>
#include <QUuid>
#include <optional>

// One stretch of a run without computer input that carries one label, as the
// screens list it. Unconfirmed time has no state, source or label id.
struct NoInputPeriod
{
    Date startDate;
    Date endDate;
    std::optional<ConfirmedStudyState> confirmedState;
    std::optional<ConfirmedStudyStateSource> source;
    // The id of the label row that gives the label.
    std::optional<QUuid> confirmationID;

    // The start's and the end's seconds since the reference date, each in
    // its shortest round-trip decimal form, joined by "-": "0.0-300.0". The
    // screens keep this text across refreshes to find the period again.
    QString id() const;

    friend bool operator==(const NoInputPeriod&, const NoInputPeriod&) = default;
};
