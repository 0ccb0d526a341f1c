#pragma once

#include "app/model/BrowserEnums.h"

#include <QString>
#include <QUuid>

// A website in the frontmost browser's active tab.
struct ResolvedBrowserActivity
{
    ActivitySourceType sourceType = ActivitySourceType::website;
    QString browserDisplayName;
    QString browserBundleIdentifier;
    QString hostname;
    // The tab's alias, stable while the tab lives.
    QUuid tabSessionIdentifier;
    bool isPrivate = false;

    friend bool operator==(const ResolvedBrowserActivity&, const ResolvedBrowserActivity&) = default;
};
