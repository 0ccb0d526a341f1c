/*
 * Turns what is known about Chrome, its native host and its extension into one row state, and that
 * state into the row's badge and sentence. The functions are pure and share no state: listedStatus
 * picks the status to judge, state reduces it with four flags to a BrowsersRowState, and
 * needsAttention and presentation each read only that result. Inputs are judged in a fixed order,
 * so an earlier obstacle hides later ones.
 */
#include "app/settings/BrowsersSettingsRow.h"

using namespace Qt::StringLiterals;

namespace browsersRow {

BrowserExtensionStatus listedStatus(const QList<BrowserExtensionStatus>& statuses)
{
    for (const BrowserExtensionStatus& status : statuses) {
        // The first match wins, so a second Chrome entry in the list would be ignored.
        if (status.browser == bridge::SupportedBrowser::googleChrome)
            return status;
    }
    return BrowserExtensionStatus {};
}

BrowsersRowState state(bool chromeInstalled, bool hostRegistered, BrowserExtensionConnectionState connection,
    bool browserTrackingPaused, bool hasActiveSession)
{
    // Tested before the connection, so even a connected extension gives setupRequired while the
    // host is not registered.
    if (!chromeInstalled || !hostRegistered)
        return BrowsersRowState::setupRequired;
    using C = BrowserExtensionConnectionState;
    switch (connection) {
    case C::notInstalled:
    case C::extensionDisabled:
        return BrowsersRowState::setupRequired;
    case C::installed:
    case C::connecting:
        return BrowsersRowState::connecting;
    case C::connected:
        // Pause outranks the session: connected, paused and with an active session gives paused,
        // not recording.
        if (browserTrackingPaused)
            return BrowsersRowState::paused;
        return hasActiveSession ? BrowsersRowState::recording : BrowsersRowState::ready;
    case C::permissionRequired:
    case C::unsupportedVersion:
    case C::connectionProblem:
        return BrowsersRowState::connectionProblem;
    }
    // Reached only by a value outside the enumerators; without a default label, compilers can warn
    // about an unhandled new one.
    return BrowsersRowState::setupRequired;
}

bool needsAttention(BrowsersRowState state)
{
    return state == BrowsersRowState::setupRequired || state == BrowsersRowState::connectionProblem;
}

Presentation presentation(BrowsersRowState state)
{
    switch (state) {
    case BrowsersRowState::setupRequired:
        return {u"Setup required"_s, u"exclamationmark.triangle.fill"_s, BrowsersRowTone::warning,
            u"Install or enable the Vantorelle Chrome extension."_s};
    case BrowsersRowState::connecting:
        return {u"Connecting"_s, u"arrow.triangle.2.circlepath"_s, BrowsersRowTone::neutral,
            u"Checking the connection to Vantorelle."_s};
    case BrowsersRowState::ready:
        return {u"Ready"_s, u"checkmark.circle.fill"_s, BrowsersRowTone::success,
            u"Chrome is connected. Start a Vantorelle session to begin tracking."_s};
    case BrowsersRowState::recording:
        return {u"Recording"_s, u"checkmark.circle.fill"_s, BrowsersRowTone::success,
            u"Website domains are being recorded for the active session."_s};
    case BrowsersRowState::paused:
        return {u"Paused"_s, u"pause.circle.fill"_s, BrowsersRowTone::warning,
            u"Browser tracking is paused for this session."_s};
    case BrowsersRowState::connectionProblem:
        return {u"Connection problem"_s, u"exclamationmark.triangle.fill"_s, BrowsersRowTone::warning,
            u"Vantorelle could not communicate with the Chrome extension."_s};
    }
    return {};
}

} // namespace browsersRow
