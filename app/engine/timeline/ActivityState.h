#pragma once

#include "app/model/BrowserEnums.h"
#include "app/model/StudyRecordEnums.h"

#include <QString>
#include <QUuid>
#include <optional>

// What the user is doing now: the activity of one stretch of the timeline.
// Two states are equal only when all twelve fields are (an absent optional
// equals only an absent one), so a change in any of them starts a new stretch.
struct ActivityState
{
    QString applicationName;
    QString bundleIdentifier;
    ActivityClassification classification = ActivityClassification::unclassified;
    // No input for at least the inactivity threshold, or the machine asleep.
    bool isInactive = false;
    ActivitySourceType activitySource = ActivitySourceType::application;
    // The browser that reported the website or PDF.
    std::optional<QString> browserBundleIdentifier;
    std::optional<QString> hostname;
    // The tab's alias, never the browser's own tab identifier.
    std::optional<QUuid> tabSessionIdentifier;
    std::optional<QUuid> pdfIdentifier;
    std::optional<QString> pdfDisplayLabel;
    std::optional<BrowserPDFLabelSource> pdfLabelSource;
    std::optional<BrowserFallbackReason> browserFallbackReason;

    friend bool operator==(const ActivityState&, const ActivityState&) = default;
};
