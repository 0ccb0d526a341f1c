#pragma once

#include "common/values/Date.h"

#include <QString>
#include <optional>

class ActivitySegment;
struct ActivitySegmentFields;

// One activity segment as an export file carries it: a copy of plain values,
// with the fallbacks of the export applied.
struct ExportSegment
{
    Date startDate;
    Date endDate;
    double duration = 0;
    QString resourceType;
    QString applicationDisplayName;
    std::optional<QString> browserDisplayName;
    std::optional<QString> hostname;
    std::optional<QString> pdfLabel;
    QString classification;
    bool inactive = false;

    friend bool operator==(const ExportSegment&, const ExportSegment&) = default;

    // Nothing for a segment whose start lies after its end. A PDF label is
    // kept when the user typed it, or when it came from the file name and
    // `filenameLabelsEnabled` allows such labels.
    static std::optional<ExportSegment> fromSegment(
        const ActivitySegment& segment, bool filenameLabelsEnabled);
    static std::optional<ExportSegment> fromFields(
        const ActivitySegmentFields& segment, bool filenameLabelsEnabled);
};
