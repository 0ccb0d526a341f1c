#pragma once

#include "common/RawText.h"

// The small enumerations inside a browser event and the recorded activity it
// becomes. Each travels as its case name.
namespace bridge {

// Where a stretch of recorded activity is attributed.
enum class ActivitySourceType { application, browserFallback, website, localPDF, system };

// What the extension reports.
enum class BrowserActivityEventType {
    browserBecameActive,
    tabActivated,
    tabNavigated,
    browserWindowFocused,
    browserWindowBlurred,
    tabClosed,
    extensionDisconnected,
    heartbeat
};

// What the tab shows.
enum class BrowserActivityResourceType { website, localPDF };

// Where a local PDF's label came from.
enum class BrowserPDFLabelSource { filename, manual };

// The extension's access to local files, as the extension reports it.
enum class BrowserLocalFilePermission { enabled, permissionRequired, unsupported };

template<> struct RawTextTraits<ActivitySourceType>
{
    using E = ActivitySourceType;
    static constexpr std::array cases {
        E::application, E::browserFallback, E::website, E::localPDF, E::system};
    static constexpr std::array<std::string_view, 5> rawTexts {
        "application", "browserFallback", "website", "localPDF", "system"};
};

template<> struct RawTextTraits<BrowserActivityEventType>
{
    using E = BrowserActivityEventType;
    static constexpr std::array cases {E::browserBecameActive, E::tabActivated, E::tabNavigated,
        E::browserWindowFocused, E::browserWindowBlurred, E::tabClosed, E::extensionDisconnected,
        E::heartbeat};
    static constexpr std::array<std::string_view, 8> rawTexts {"browserBecameActive", "tabActivated",
        "tabNavigated", "browserWindowFocused", "browserWindowBlurred", "tabClosed", "extensionDisconnected",
        "heartbeat"};
};

template<> struct RawTextTraits<BrowserActivityResourceType>
{
    using E = BrowserActivityResourceType;
    static constexpr std::array cases {E::website, E::localPDF};
    static constexpr std::array<std::string_view, 2> rawTexts {"website", "localPDF"};
};

template<> struct RawTextTraits<BrowserPDFLabelSource>
{
    using E = BrowserPDFLabelSource;
    static constexpr std::array cases {E::filename, E::manual};
    static constexpr std::array<std::string_view, 2> rawTexts {"filename", "manual"};
};

template<> struct RawTextTraits<BrowserLocalFilePermission>
{
    using E = BrowserLocalFilePermission;
    static constexpr std::array cases {E::enabled, E::permissionRequired, E::unsupported};
    static constexpr std::array<std::string_view, 3> rawTexts {
        "enabled", "permissionRequired", "unsupported"};
};

} // namespace bridge
