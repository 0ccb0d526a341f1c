#pragma once

#include "app/model/BrowserEnums.h"
#include "app/model/StudyRecordEnums.h"

#include <QString>

// The frontmost browser itself, when no usable website or PDF is known, and why.
struct BrowserFallbackActivity
{
    ActivitySourceType sourceType = ActivitySourceType::browserFallback;
    QString browserDisplayName;
    QString browserBundleIdentifier;
    bool isPrivate = false;
    BrowserFallbackReason reason = BrowserFallbackReason::awaitingFreshEvent;

    // Names the browser by its display name and canonical bundle identifier.
    static BrowserFallbackActivity make(
        SupportedBrowser browser, bool isPrivate, BrowserFallbackReason reason)
    {
        return BrowserFallbackActivity {ActivitySourceType::browserFallback, bridge::displayName(browser),
            bridge::bundleIdentifier(browser), isPrivate, reason};
    }

    friend bool operator==(const BrowserFallbackActivity&, const BrowserFallbackActivity&) = default;
};
