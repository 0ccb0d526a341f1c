#pragma once

#include "app/model/StudyRecordEnums.h"

#include <QStringList>
#include <functional>
#include <optional>

class StudySession;
struct ActivitySegmentFields;

// Which segments a filtered read of the store hands on. The store leaves out
// the rows it can rule out before they are read; what it reads is then
// tested with matches(), so that a stored value the store compares
// differently from the records (a number or a blob in a text column) is
// judged as the records read it.
struct SegmentReadFilter
{
    // The sessions whose segments are read; every session's when empty.
    std::function<bool(const StudySession&)> sessions;
    // Leaves out the segments without input.
    bool withInputOnly = false;
    // Only the segments whose classification reads as this one (an unknown
    // text reads as unclassified).
    std::optional<ActivityClassification> classification;

    // Whether a segment's values pass (its session aside).
    bool matches(const ActivitySegmentFields& segment) const;
    // The stored segment fields that matches() reads.
    QStringList fieldNames() const;
};
