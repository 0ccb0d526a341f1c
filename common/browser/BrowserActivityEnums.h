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

} // namespace bridge

template<> struct RawValueTraits<bridge::ActivitySourceType>
{
    using E = bridge::ActivitySourceType;
    static constexpr std::array cases {
        E::application, E::browserFallback, E::website, E::localPDF, E::system};
    static constexpr std::array<std::string_view, 5> rawValues {
        "application", "browserFallback", "website", "localPDF", "system"};
};

template<> struct RawValueTraits<bridge::BrowserActivityEventType>
{
    using E = bridge::BrowserActivityEventType;
    static constexpr std::array cases {E::browserBecameActive, E::tabActivated, E::tabNavigated,
        E::browserWindowFocused, E::browserWindowBlurred, E::tabClosed, E::extensionDisconnected,
        E::heartbeat};
    static constexpr std::array<std::string_view, 8> rawValues {"browserBecameActive", "tabActivated",
        "tabNavigated", "browserWindowFocused", "browserWindowBlurred", "tabClosed", "extensionDisconnected",
        "heartbeat"};
};

template<> struct RawValueTraits<bridge::BrowserActivityResourceType>
{
    using E = bridge::BrowserActivityResourceType;
    static constexpr std::array cases {E::website, E::localPDF};
    static constexpr std::array<std::string_view, 2> rawValues {"website", "localPDF"};
};

template<> struct RawValueTraits<bridge::BrowserPDFLabelSource>
{
    using E = bridge::BrowserPDFLabelSource;
    static constexpr std::array cases {E::filename, E::manual};
    static constexpr std::array<std::string_view, 2> rawValues {"filename", "manual"};
};

template<> struct RawValueTraits<bridge::BrowserLocalFilePermission>
{
    using E = bridge::BrowserLocalFilePermission;
    static constexpr std::array cases {E::enabled, E::permissionRequired, E::unsupported};
    static constexpr std::array<std::string_view, 3> rawValues {
        "enabled", "permissionRequired", "unsupported"};
};
