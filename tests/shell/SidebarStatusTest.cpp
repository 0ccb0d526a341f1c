// The sidebar footer's texts, worked out from their inputs.
#include "app/shell/VantorelleSidebar.h"

#include <gtest/gtest.h>

using State = SidebarBrowserStatus::State;

namespace {

// Builds the common starting point: tracking switched on and one entry for Chrome. Everything else
// in the inputs keeps its default, so a test that changes one field sees the effect of that field
// alone.
SidebarStatusInputs withChrome(bool installed, bool registered, State state)
{
    SidebarStatusInputs inputs;
    inputs.browserTrackingEnabled = true;
    inputs.browsers = {SidebarBrowserStatus {true, installed, registered, state}};
    return inputs;
}

const QString install = QStringLiteral("Install or enable the Vantorelle Chrome extension.");
const QString communicate = QStringLiteral("Vantorelle could not communicate with the Chrome extension.");
const QString checking = QStringLiteral("Chrome connection is still being checked.");

} // namespace

TEST(SidebarStatus, browserLineByChromesStateAndManifest)
{
    struct Case
    {
        bool installed;
        bool registered;
        State state;
        // nullopt means that the sidebar has no browser line at all, which is a different outcome
        // from an empty text.
        std::optional<QString> expected;
    };
    // The manifest counts even while Chrome is connected: connected but not registered still gives
    // the install text. A Chrome that is not installed gives no line even with a connection
    // problem.
    const Case cases[] = {
        {true, true, State::connected, std::nullopt},
        {true, false, State::connected, install},
        {false, false, State::connectionProblem, std::nullopt},
        {true, true, State::permissionRequired, communicate},
        {true, true, State::unsupportedVersion, communicate},
        {true, true, State::connectionProblem, communicate},
        {true, true, State::notInstalled, install},
        {true, true, State::extensionDisabled, install},
        {true, true, State::installed, checking},
        {true, true, State::connecting, checking},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            SidebarStatus::browserStatusText(withChrome(c.installed, c.registered, c.state)), c.expected)
            << int(c.state) << c.installed << c.registered;
    }
}

TEST(SidebarStatus, browserLineIsSilentWhileTrackingIsOffOrPausedAndForOtherBrowsers)
{
    // Chrome is installed, lacks its manifest and has a connection problem here and in the next
    // case, so the silence comes from the switch and not from a browser in order.
    SidebarStatusInputs off = withChrome(true, false, State::connectionProblem);
    off.browserTrackingEnabled = false;
    EXPECT_FALSE(SidebarStatus::browserStatusText(off));
    SidebarStatusInputs paused = withChrome(true, false, State::connectionProblem);
    paused.pauseAllBrowserTracking = true;
    EXPECT_FALSE(SidebarStatus::browserStatusText(paused));
    // A connected, registered browser that is not Chrome does not stand in for it, so the install
    // text appears. An empty browser list, checked last, gives no line.
    SidebarStatusInputs other = withChrome(true, true, State::connected);
    other.browsers.front().isGoogleChrome = false;
    EXPECT_EQ(SidebarStatus::browserStatusText(other), install);
    SidebarStatusInputs none;
    none.browserTrackingEnabled = true;
    EXPECT_FALSE(SidebarStatus::browserStatusText(none));
}

TEST(SidebarStatus, versionLine)
{
    const auto v
        = [](std::optional<QString> s, std::optional<QString> b) { return SidebarStatus::versionText(s, b); };
    // The build goes in brackets when it differs from the version. Equal values are written once,
    // a lone build takes the version's place, and with neither the word Development stands there.
    EXPECT_EQ(v(u"1.4"_qs, u"212"_qs), u"Stable · Version 1.4 (212)"_qs);
    EXPECT_EQ(v(u"1.4"_qs, u"1.4"_qs), u"Stable · Version 1.4"_qs);
    EXPECT_EQ(v(u"1.4"_qs, std::nullopt), u"Stable · Version 1.4"_qs);
    EXPECT_EQ(v(std::nullopt, u"212"_qs), u"Stable · Version 212"_qs);
    EXPECT_EQ(v(std::nullopt, std::nullopt), u"Stable · Version Development"_qs);
}

TEST(SidebarStatus, theErrorComesBeforeTheBrowserAndTheSummaryKeepsItsPeriods)
{
    SidebarStatusInputs inputs = withChrome(true, false, State::connected);
    inputs.shortVersion = u"1.4"_qs;
    inputs.lastError = u"Study activity could not be saved: full."_qs;
    EXPECT_EQ(SidebarStatus::attentionText(inputs), inputs.lastError);
    // The parts are joined with a full stop and a space, and the error keeps its own full stop,
    // hence the two after "full".
    EXPECT_EQ(SidebarStatus::accessibilitySummary(inputs),
        u"Needs attention. Study activity could not be saved: full.. Stable · Version 1.4"_qs);
    inputs.lastError.reset();
    EXPECT_EQ(SidebarStatus::attentionText(inputs), install);

    SidebarStatusInputs quiet;
    // The flag has three values: true reads Paused, false reads Recording, and absent leaves the
    // session out of the summary.
    quiet.activeSessionPaused = true;
    EXPECT_EQ(SidebarStatus::accessibilitySummary(quiet), u"Paused. Stable · Version Development"_qs);
    quiet.activeSessionPaused = false;
    EXPECT_EQ(SidebarStatus::accessibilitySummary(quiet), u"Recording. Stable · Version Development"_qs);
    quiet.activeSessionPaused.reset();
    EXPECT_EQ(SidebarStatus::accessibilitySummary(quiet), u"Stable · Version Development"_qs);
}

TEST(SidebarDestination, rawValuesAreExactAndCaseSensitive)
{
    EXPECT_EQ(fromRawValue<SidebarDestination>(QStringLiteral("insights")), SidebarDestination::insights);
    EXPECT_FALSE(fromRawValue<SidebarDestination>(QStringLiteral("Insights")));
    EXPECT_FALSE(fromRawValue<SidebarDestination>(QString()));
    // A destination added to or taken from the enum has to change this count too.
    EXPECT_EQ(allCases<SidebarDestination>().size(), 5u);
}
