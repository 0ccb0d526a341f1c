#pragma once

#include "app/browser/BrowserFallbackActivity.h"
#include "app/browser/ResolvedBrowserActivity.h"
#include "app/browser/ResolvedLocalPDFActivity.h"

#include <variant>

// What browser tracking hands to the session engine: a website, a local PDF,
// the browser itself with a fallback reason, or one of four answers without
// a payload. Equal when the same case with equal payloads.
class BrowserActivityResolution
{
public:
    enum class Kind {
        website,
        localPDF,
        browserFallback,
        // The answer equals the previous one.
        unchanged,
        // No supported browser is in front: the frontmost application counts.
        applicationTracking,
        // The user is inactive.
        inactive,
        // No session is being tracked.
        sessionNotRunning
    };

    static BrowserActivityResolution website(const ResolvedBrowserActivity& activity) { return {activity}; }
    static BrowserActivityResolution localPDF(const ResolvedLocalPDFActivity& activity) { return {activity}; }
    static BrowserActivityResolution browserFallback(const BrowserFallbackActivity& activity)
    {
        return {activity};
    }
    static BrowserActivityResolution unchanged() { return {Kind::unchanged}; }
    static BrowserActivityResolution applicationTracking() { return {Kind::applicationTracking}; }
    static BrowserActivityResolution inactive() { return {Kind::inactive}; }
    static BrowserActivityResolution sessionNotRunning() { return {Kind::sessionNotRunning}; }

    Kind kind() const { return m_kind; }
    // The payload of its case, else null.
    const ResolvedBrowserActivity* websiteActivity() const
    {
        return std::get_if<ResolvedBrowserActivity>(&m_payload);
    }
    const ResolvedLocalPDFActivity* localPDFActivity() const
    {
        return std::get_if<ResolvedLocalPDFActivity>(&m_payload);
    }
    const BrowserFallbackActivity* fallbackActivity() const
    {
        return std::get_if<BrowserFallbackActivity>(&m_payload);
    }

    friend bool operator==(const BrowserActivityResolution&, const BrowserActivityResolution&) = default;

private:
    using Payload = std::variant<std::monostate, ResolvedBrowserActivity, ResolvedLocalPDFActivity,
        BrowserFallbackActivity>;

    BrowserActivityResolution(Kind kind)
        : m_kind(kind)
    { }
    BrowserActivityResolution(const ResolvedBrowserActivity& a)
        : m_kind(Kind::website)
        , m_payload(a)
    { }
    BrowserActivityResolution(const ResolvedLocalPDFActivity& a)
        : m_kind(Kind::localPDF)
        , m_payload(a)
    { }
    BrowserActivityResolution(const BrowserFallbackActivity& a)
        : m_kind(Kind::browserFallback)
        , m_payload(a)
    { }

    Kind m_kind;
    Payload m_payload;
};
