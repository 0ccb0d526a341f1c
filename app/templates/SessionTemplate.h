#pragma once

#include "app/model/StudyRecordEnums.h"
#include "common/values/Date.h"

#include <QList>
#include <QString>
#include <QUuid>
#include <cstdint>
#include <optional>

// A reusable preset for a new study session. Fields are in the order they are
// declared and encoded; two templates are equal when every field is.
struct SessionTemplate
{
    QUuid id;
    QString name;
    QString subject;
    // Planned length in seconds; kept even when the template is open-ended.
    double duration = 0.0;
    // Absent for a timer template, "open_ended" for an open-ended one. Other
    // texts (including "timer") are read as timer.
    std::optional<QString> timingModeStorage;
    QString defaultGoal;
    std::optional<double> breakDuration;
    Date createdDate;
    Date modifiedDate;
    std::int64_t manualSortOrder = 0;
    std::optional<Date> lastUsedDate;
    bool isEnabled = true;
    bool isFavorite = false;

    SessionTimingMode timingMode() const;
    // Stores nothing for timer and "open_ended" for open-ended, so a file
    // written by this app never holds "timer".
    void setTimingMode(SessionTimingMode mode);
    // No planned duration for an open-ended template.
    std::optional<double> effectivePlannedDuration() const;
    // What assistive technology reads for the template: name, subject, the
    // planned length or "Open-ended", and the goal or "Goal added before
    // starting", as stored.
    QString accessibilitySummary() const;

    friend bool operator==(const SessionTemplate&, const SessionTemplate&) = default;
};

// The root of the template file.
struct SessionTemplateDocument
{
    static constexpr std::int64_t currentFormatVersion = 1;

    std::int64_t formatVersion = currentFormatVersion;
    QList<SessionTemplate> templates;

    friend bool operator==(const SessionTemplateDocument&, const SessionTemplateDocument&) = default;
};
