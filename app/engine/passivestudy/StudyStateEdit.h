#pragma once

#include "app/model/StudyRecordEnums.h"
#include "common/values/Date.h"

#include <QString>
#include <QUuid>
#include <optional>

// The last relabelling of time without input, for its confirmation and undo.
// An absent state means unconfirmed.
struct StudyStateEdit
{
    QUuid id;
    QUuid sessionID;
    Date startDate;
    Date endDate;
    std::optional<ConfirmedStudyState> previousState;
    std::optional<ConfirmedStudyState> newState;

    // "5m marked as Break", "5m marked as Studying away from computer" or "5m
    // returned to Unconfirmed", with the range's length as a compact
    // duration (0 when the end lies before the start).
    QString summary() const;

    friend bool operator==(const StudyStateEdit&, const StudyStateEdit&) = default;
};
