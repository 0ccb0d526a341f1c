#pragma once

#include "app/model/RawValueEnum.h"
#include "common/browser/BrowserActivityEnums.h"
#include "common/browser/SupportedBrowser.h"

#include <span>

// Browser-side kinds that the stored activity records name.

// The browser kinds are defined once, with the bridge that exchanges them
// (header-only there, so the model names them without linking the bridge).
using ActivitySourceType = bridge::ActivitySourceType;
using BrowserPDFLabelSource = bridge::BrowserPDFLabelSource;
using SupportedBrowser = bridge::SupportedBrowser;

// Stored records read and write these through the model's raw-value machinery;
// the texts come from the bridge's single table.
template<typename E> struct BridgeRawValueTraits
{
    static constexpr auto cases = bridge::RawTextTraits<E>::cases;
    static constexpr auto rawValues = bridge::RawTextTraits<E>::rawTexts;
};

template<> struct RawValueTraits<ActivitySourceType> : BridgeRawValueTraits<ActivitySourceType>
{ };
template<> struct RawValueTraits<BrowserPDFLabelSource> : BridgeRawValueTraits<BrowserPDFLabelSource>
{ };
template<> struct RawValueTraits<SupportedBrowser> : BridgeRawValueTraits<SupportedBrowser>
{
    static constexpr auto bundleIdentifiers = bridge::RawTextTraits<SupportedBrowser>::bundleIdentifiers;
    static constexpr auto displayNames = bridge::RawTextTraits<SupportedBrowser>::displayNames;
};

namespace storedValue {

// A missing or unknown activity source reads as plain application activity.
inline ActivitySourceType activitySource(const std::optional<QString>& raw)
{
    if (!raw)
        return ActivitySourceType::application;
    return fromRawValue<ActivitySourceType>(*raw).value_or(ActivitySourceType::application);
}

} // namespace storedValue

namespace browser {

// "com.google.Chrome" and so on.
inline QString bundleIdentifier(SupportedBrowser b)
{
    return bridge::bundleIdentifier(b);
}

// "Google Chrome" and so on.
inline QString displayName(SupportedBrowser b)
{
    return bridge::displayName(b);
}

// The first browser in table order whose bundle identifier equals the text
// exactly (case-sensitive, no trimming).
inline std::optional<SupportedBrowser> fromBundleIdentifier(QStringView text)
{
    return bridge::supportedBrowserForBundleIdentifier(text);
}

// The browsers for which extension status and diagnostics are computed.
inline constexpr auto trackedBrowsers = bridge::trackedBrowsers;

} // namespace browser
