#pragma once

#include "bridge/BrowserDiagnosticIssue.h"
#include "common/RawText.h"
#include "common/browser/SupportedBrowser.h"
#include "common/values/Date.h"

#include <optional>

namespace bridge {

// What the browser last showed, as diagnostics name it. The raw texts are the
// words shown to the user, not the case names.
enum class BrowserDiagnosticResource { website, localPDF, genericBrowser, restrictedPage, unavailable };

} // namespace bridge

template<> struct RawValueTraits<bridge::BrowserDiagnosticResource>
{
    using E = bridge::BrowserDiagnosticResource;
    static constexpr std::array cases {
        E::website, E::localPDF, E::genericBrowser, E::restrictedPage, E::unavailable};
    static constexpr std::array<std::string_view, 5> rawValues {
        "Website", "Local PDF", "Generic browser", "Restricted page", "Unavailable"};
};

namespace bridge {

// The verdict on the most recent browser event that browser tracking
// processed; equal only when every field is.
struct BrowserLiveDiagnostic
{
    Date receivedAt;
    // The browser the event named; empty for a rejected event.
    std::optional<SupportedBrowser> browser;
    BrowserDiagnosticResource resource = BrowserDiagnosticResource::unavailable;
    // The event passed validation.
    bool accepted = false;
    // Empty for an accepted event.
    std::optional<BrowserDiagnosticIssue> issue;
    bool sessionMatched = false;
    bool browserFrontmost = false;
    // The event's own time was at most 15 seconds old when processed.
    bool eventFresh = false;

    friend bool operator==(const BrowserLiveDiagnostic&, const BrowserLiveDiagnostic&) = default;
};

} // namespace bridge
