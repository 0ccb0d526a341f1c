#pragma once

#include "app/model/StudyRecordEnums.h"
#include "common/values/Date.h"

#include <QUuid>
#include <vector>

// A snapshot of one active no-input label. Plain value: safe on any thread.
struct ConfirmedStudyInterval
{
    QUuid id;
    Date startDate;
    Date endDate;
    ConfirmedStudyState state = ConfirmedStudyState::confirmedBreak;
    ConfirmedStudyStateSource source = ConfirmedStudyStateSource::replayEdit;

    // End minus start in seconds.
    double length() const { return endDate.secondsSince(startDate); }

    // Positive-length labels in start order without overlaps: a label that
    // starts inside an earlier one cuts it at its start (the rest of the
    // earlier one is dropped); of two with the same start the later given one
    // wins; labels of one state that touch or leave at most 0.01 s between
    // them are joined, keeping the earlier one's id and source.
    static std::vector<ConfirmedStudyInterval> normalized(
        const std::vector<ConfirmedStudyInterval>& intervals);

    friend bool operator==(const ConfirmedStudyInterval&, const ConfirmedStudyInterval&) = default;
};
