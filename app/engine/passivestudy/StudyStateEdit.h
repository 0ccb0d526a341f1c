#pragma once

#include "app/model/StudyRecordEnums.h"
#include "common/values/Date.h"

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

    friend bool operator==(const StudyStateEdit&, const StudyStateEdit&) = default;
};
