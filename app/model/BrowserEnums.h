#pragma once

#include "common/RawText.h"
#include "common/browser/BrowserActivityEnums.h"
#include "common/browser/SupportedBrowser.h"

#include <QString>
#include <optional>

// Browser-side kinds that the stored activity records name.

// The browser kinds are defined once, with the bridge that exchanges them
// (header-only there, so the model names them without linking the bridge);
// their raw texts come from that single table.
using ActivitySourceType = bridge::ActivitySourceType;
using BrowserPDFLabelSource = bridge::BrowserPDFLabelSource;
using SupportedBrowser = bridge::SupportedBrowser;

namespace storedValue {

// A missing or unknown activity source reads as plain application activity.
inline ActivitySourceType activitySource(const std::optional<QString>& raw)
{
    if (!raw)
        return ActivitySourceType::application;
    return fromRawValue<ActivitySourceType>(*raw).value_or(ActivitySourceType::application);
}

} // namespace storedValue
