// The settings' rules without widgets: the categories, the minutes text in
// two locales, the goal and length bindings through a real preferences store
// over the engine, the login-item notice, the update texts, and the browser
// switches' observers.
#include "app/platform/fakes/FakeLoginItem.h"
#include "app/services/notifications/QuellmarchNotificationService.h"
#include "app/services/updates/FakeUpdater.h"
#include "app/services/updates/VantorelleUpdateController.h"
#include "app/settings/AboutSettingsTexts.h"
#include "app/settings/BrowsersSettingsRow.h"
#include "app/settings/QuellmarchSettingsCategory.h"
#include "app/settings/SettingsMinuteText.h"
#include "app/settings/SettingsSectionsState.h"
#include "tests/engine/EngineHarness.h"
#include "tests/engine/SessionDriving.h"

#include <QObject>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <nlohmann/json.hpp>

using enginetest::EngineHarness;

namespace {

// The shared settings state over the engine harness (real SQLite store,
// fake clocks, browser tracking recorded).
struct StateFixture
{
    // The harness has to be built before anything else, because the services below dereference its
    // manager and take its preferences. The update controller comes next, since it is dereferenced
    // in the same list.
    StateFixture()
    {
        h.build();
        // The controller gets an empty JSON object as its configuration source and a factory that
        // returns a fake updater whatever configuration it is handed, so no test here starts a
        // real update check.
        updates = std::make_unique<VantorelleUpdateController>(
            nlohmann::json::object(), false, [](const std::optional<VantorelleUpdateConfiguration>&) {
                return std::make_unique<FakeUpdater>();
            });
        state = std::make_unique<SettingsSectionsState>(SettingsSectionsState::Services {
            .sessionManager = *h.manager,
            .preferences = h.preferences,
            .notifications = notifications,
            .updateController = *updates,
            .loginItem = loginItem,
        });
    }

    // Member order matters. The notification service is initialised from the harness, so the
    // harness must be declared first. Destruction runs in reverse, so the state goes before the
    // controller, login item and harness it was given.
    EngineHarness h;
    QuellmarchNotificationService notifications {h.notifications};
    platform::FakeLoginItem loginItem;
    std::unique_ptr<VantorelleUpdateController> updates;
    std::unique_ptr<SettingsSectionsState> state;
};

} // namespace

// The raw names are compared as one ordered list, so adding, renaming or moving a category fails
// here. The second loop then proves that each name leads back to its own category.
TEST(QuellmarchSettingsCategory, ListsTheNineCategoriesInSidebarOrderAndReadsOnlyTheirExactNames)
{
    QStringList names;
    for (auto category : allCases<QuellmarchSettingsCategory>())
        names << toRawValue(category);
    EXPECT_EQ(names,
        QStringList({"general", "tracking", "classifications", "notifications", "privacy", "shortcuts",
            "appearance", "data", "about"}));
    for (auto category : allCases<QuellmarchSettingsCategory>())
        EXPECT_EQ(fromRawValue<QuellmarchSettingsCategory>(toRawValue(category)), category);
    // Near misses must give nothing: a capital letter, an empty text, a leading space and a word
    // that is no category. Matching neither trims nor folds case.
    for (const char* text : {"General", "", " general", "settings"})
        EXPECT_EQ(fromRawValue<QuellmarchSettingsCategory>(QString::fromLatin1(text)), std::nullopt) << text;
    // The subtitle is optional, and the about category has none, so a caller must handle the
    // missing value.
    EXPECT_EQ(settingsCategory::subtitle(QuellmarchSettingsCategory::about), std::nullopt);
    EXPECT_EQ(settingsCategory::subtitle(QuellmarchSettingsCategory::appearance),
        "How Vantorelle looks on this computer.");
    EXPECT_EQ(settingsCategory::systemImage(QuellmarchSettingsCategory::privacy), "lock.shield");
}

struct MinuteTextCase
{
    const char* locale;
    const char* text;
    // Nothing means the text is rejected as a whole, as with "12abc", where the leading digits are
    // not salvaged.
    std::optional<double> value;
};

class MinuteText : public ::testing::TestWithParam<MinuteTextCase>
{ };

TEST_P(MinuteText, ReadsACommittedTextInTheLocaleAndNothingThatIsNoNumber)
{
    const auto& c = GetParam();
    const QLocale locale(QString::fromLatin1(c.locale));
    EXPECT_EQ(settingsMinuteText::parse(QString::fromUtf8(c.text), locale), c.value)
        << c.locale << " " << c.text;
}

// The same character changes its role with the locale: "1,000" is one thousand in C, while "1,5"
// is one and a half in German and "1.000" is one thousand there. Spaces around a number are
// ignored. "-5" parses as -5, because limits belong to the store and not to the parser.
INSTANTIATE_TEST_SUITE_P(Locales, MinuteText,
    ::testing::Values(MinuteTextCase {"C", "45", 45.0}, MinuteTextCase {"C", " 12.5 ", 12.5},
        MinuteTextCase {"C", "abc", std::nullopt}, MinuteTextCase {"C", "", std::nullopt},
        MinuteTextCase {"C", "-5", -5.0}, MinuteTextCase {"C", "1,000", 1000.0},
        MinuteTextCase {"C", "12abc", std::nullopt}, MinuteTextCase {"de_DE", "1,5", 1.5},
        MinuteTextCase {"de_DE", "1.000", 1000.0}, MinuteTextCase {"de_DE", "abc", std::nullopt}));

TEST(MinuteTextFormat, ShowsAPlainDecimalNumberWithTheLocaleSeparatorAndNoGrouping)
{
    const QLocale c(QLocale::C);
    const QLocale german(QLocale::German, QLocale::Germany);
    EXPECT_EQ(settingsMinuteText::format(25, c), "25");
    EXPECT_EQ(settingsMinuteText::format(12.5, c), "12.5");
    EXPECT_EQ(settingsMinuteText::format(1440, c), "1440");
    // A very large value is written out in full digits, never in exponent form.
    EXPECT_EQ(settingsMinuteText::format(1e20, c), "100000000000000000000");
    EXPECT_EQ(settingsMinuteText::format(1.5, german), "1,5");
    EXPECT_EQ(settingsMinuteText::format(1440, german), "1440");
    // What is shown reads back as the same number.
    for (double v : {0.1, 12.5, 1440.0, 2.0 / 3.0}) {
        // The comparison is exact, without a tolerance, so the format must print enough digits for
        // values such as two thirds to survive the trip through text.
        EXPECT_EQ(settingsMinuteText::parse(settingsMinuteText::format(v, german), german), v);
    }
}

// A typed number of minutes and the goal the store should hold afterwards.
struct GoalCase
{
    double typed;
    std::optional<qint64> stored; // nothing: the goal keeps its value
};

class CustomGoal : public ::testing::TestWithParam<GoalCase>
{ };

TEST_P(CustomGoal, RoundsHalfAwayFromZeroSaturatesAndStoresThroughTheStoresRange)
{
    StateFixture f;
    // 75 is neither a preset nor a result expected by any row, so a goal still at 75 shows that
    // the typed value was ignored.
    f.h.preferences.setDailyStudyGoalMinutes(75);
    f.state->setCustomDailyGoalMinutes(GetParam().typed);
    EXPECT_EQ(f.h.preferences.dailyStudyGoalMinutes(), GetParam().stored.value_or(75)) << GetParam().typed;
}

// Rounding happens first and the store's limits follow: 2.5 becomes 3, 1000 is cut to 720, and
// -0.5 rounds to -1 and is then raised to 1. Zero is kept as it is, although negative values end
// at 1. Infinity ends at 720, while NaN stores nothing.
INSTANTIATE_TEST_SUITE_P(Values, CustomGoal,
    ::testing::Values(GoalCase {30, 30}, GoalCase {0, 0}, GoalCase {1000, 720}, GoalCase {-5, 1},
        GoalCase {0.5, 1}, GoalCase {2.5, 3}, GoalCase {-0.5, 1}, GoalCase {44.4, 44},
        GoalCase {99999999999999999999.0, 720}, GoalCase {-1e300, 1},
        GoalCase {std::numeric_limits<double>::infinity(), 720},
        GoalCase {std::numeric_limits<double>::quiet_NaN(), std::nullopt}));

TEST(CustomGoalRounding, IsHalfAwayFromZeroAndNeverConvertsOutOfRange)
{
    // This is the step before the store's limits. Rounding -0.5 to zero instead would make the
    // stored goal 0 rather than 1.
    EXPECT_EQ(SettingsSectionsState::roundedGoalMinutes(-0.5), -1);
    EXPECT_EQ(SettingsSectionsState::roundedGoalMinutes(-2.5), -3);
    // Converting a double outside the qint64 range is undefined behaviour in C++, so the function
    // must saturate before it casts.
    EXPECT_EQ(SettingsSectionsState::roundedGoalMinutes(1e30), std::numeric_limits<qint64>::max());
    EXPECT_EQ(SettingsSectionsState::roundedGoalMinutes(-1e30), std::numeric_limits<qint64>::min());
    // NaN has no nearest integer and no side to saturate to, so the result is empty and the caller
    // leaves the goal alone.
    EXPECT_EQ(SettingsSectionsState::roundedGoalMinutes(std::nan("")), std::nullopt);
}

// The goal before the choice, the tag that is picked, and the goal expected afterwards.
struct SelectionCase
{
    qint64 before;
    const char* tag;
    qint64 after;
};

class GoalSelection : public ::testing::TestWithParam<SelectionCase>
{ };

TEST_P(GoalSelection, StoresTheChosenPresetOrStartsACustomGoalOnlyFromAPreset)
{
    const auto& c = GetParam();
    StateFixture f;
    f.h.preferences.setDailyStudyGoalMinutes(c.before);
    f.state->setDailyGoalSelection(QString::fromLatin1(c.tag));
    EXPECT_EQ(f.h.preferences.dailyStudyGoalMinutes(), c.after);
    // The selection is compared with the tag derived from the expected goal, so a custom choice
    // made from 90 must read back as "custom" once 120 is stored.
    EXPECT_EQ(f.state->dailyGoalSelection(), SettingsSectionsState::dailyGoalTag(c.after));
}

// Picking "custom" from the presets 0 and 90 moves the goal to 120, a value that is no preset;
// otherwise the selection would fall straight back to a preset. From 75 the goal is custom already
// and stays. Tags that are no number, such as "sixty" or the empty text, change nothing.
INSTANTIATE_TEST_SUITE_P(Tags, GoalSelection,
    ::testing::Values(SelectionCase {0, "custom", 120}, SelectionCase {90, "custom", 120},
        SelectionCase {75, "custom", 75}, SelectionCase {75, "45", 45}, SelectionCase {30, "0", 0},
        SelectionCase {30, "sixty", 30}, SelectionCase {30, "", 30}));

TEST(GoalSelection, ReadsPresetsByTheirNumberAndEverythingElseAsCustom)
{
    for (qint64 goal : {0, 30, 45, 60, 90})
        EXPECT_EQ(SettingsSectionsState::dailyGoalTag(goal), QString::number(goal));
    // Values on either side of the presets count as custom, including 29, which is not snapped to
    // 30, and the limits 1 and 720.
    for (qint64 goal : {1, 29, 120, 720})
        EXPECT_EQ(SettingsSectionsState::dailyGoalTag(goal), "custom");
}

// The length is typed and shown in minutes but stored in seconds, so each row states both sides of
// the conversion.
struct LengthCase
{
    double typedMinutes;
    double storedSeconds;
    double shownMinutes;
};

class CustomLength : public ::testing::TestWithParam<LengthCase>
{ };

TEST_P(CustomLength, StoresMinutesAsSecondsUnroundedWithinTheStoresRange)
{
    const auto& c = GetParam();
    StateFixture f;
    f.state->setCustomDefaultLengthMinutes(c.typedMinutes);
    EXPECT_EQ(f.h.preferences.defaultDuration(), c.storedSeconds);
    EXPECT_EQ(f.state->customDefaultLengthMinutes(), c.shownMinutes);
}

// 12.5 minutes gives 750 seconds, with no rounding to whole minutes. Zero is raised to 60 seconds
// and 2000 minutes is cut to 86400, and the field then shows the limited value, 1 or 1440. For NaN
// the length is expected to be 1500 seconds.
INSTANTIATE_TEST_SUITE_P(Values, CustomLength,
    ::testing::Values(LengthCase {25, 1500, 25}, LengthCase {50, 3000, 50}, LengthCase {12.5, 750, 12.5},
        LengthCase {0, 60, 1}, LengthCase {2000, 86400, 1440}, LengthCase {90, 5400, 90},
        LengthCase {std::numeric_limits<double>::quiet_NaN(), 1500, 25}));

// A failure text wins in both states tried with it. Without one, only the approval state produces
// a notice, and the other three states give none.
TEST(LoginItemNotice, PrefersTheFailureAndAsksForApprovalOnlyWithoutOne)
{
    const QString failure = LoginItemService::failureMessage();
    const QString approval = QStringLiteral("Approval is required in the desktop's settings.");
    EXPECT_EQ(
        SettingsSectionsState::loginItemNotice(LoginItemState::approvalRequired, std::nullopt), approval);
    EXPECT_EQ(SettingsSectionsState::loginItemNotice(LoginItemState::approvalRequired, failure), failure);
    EXPECT_EQ(SettingsSectionsState::loginItemNotice(LoginItemState::registered, failure), failure);
    for (auto state :
        {LoginItemState::registered, LoginItemState::notRegistered, LoginItemState::unavailable})
        EXPECT_EQ(SettingsSectionsState::loginItemNotice(state, std::nullopt), std::nullopt);
}

TEST(LaunchAtLogin, KeepsTheChosenValueWhenTheSystemRefusesAndClearsTheWarningOnSuccess)
{
    StateFixture f;
    // The fake refuses the change, yet the preference must still become true: it records what the
    // user chose, and the notice reports that the system did not follow.
    f.loginItem.setFailChanges(true);
    f.state->setLaunchAtLogin(true);
    EXPECT_TRUE(f.h.preferences.launchAtLogin());
    EXPECT_EQ(f.state->loginItemNotice(), LoginItemService::failureMessage());
    f.loginItem.setFailChanges(false);
    // This change succeeds, which must clear the earlier failure as well as store the new value.
    f.state->setLaunchAtLogin(false);
    EXPECT_FALSE(f.h.preferences.launchAtLogin());
    EXPECT_EQ(f.state->loginItemNotice(), std::nullopt);
}

// A status with the title and detail sentence expected for it.
struct UpdateTextCase
{
    VantorelleUpdateStatus status;
    const char* title;
    const char* detail;
};

class UpdateStatusTexts : public ::testing::TestWithParam<UpdateTextCase>
{ };

TEST_P(UpdateStatusTexts, NameTheStatusAndCarryItsMessageUnchanged)
{
    const auto& c = GetParam();
    EXPECT_EQ(aboutSettingsTexts::statusTitle(c.status), QString::fromUtf8(c.title));
    EXPECT_EQ(aboutSettingsTexts::statusDetail(c.status), QString::fromUtf8(c.detail));
}

// The first two statuses carry their own message, and the spaces around "Feed missing." show that
// it is not trimmed. The others use fixed sentences.
INSTANTIATE_TEST_SUITE_P(Statuses, UpdateStatusTexts,
    ::testing::Values(
        UpdateTextCase {VantorelleUpdateStatus::configurationRequired(QStringLiteral("  Feed missing. ")),
            "Configuration required", "  Feed missing. "},
        UpdateTextCase {VantorelleUpdateStatus::failed(QStringLiteral("Server said no.")),
            "Update check failed", "Server said no."},
        UpdateTextCase {VantorelleUpdateStatus::disabledForAutomation(), "Disabled for this fixture",
            "Update checks do not run in automated tests or screenshot fixtures."},
        UpdateTextCase {VantorelleUpdateStatus::ready(), "Ready",
            "The Vantorelle Updater can securely check the configured update feed."},
        UpdateTextCase {VantorelleUpdateStatus::checking(), "Checking for updates",
            "The Vantorelle Updater is securely checking the configured update feed."},
        UpdateTextCase {VantorelleUpdateStatus::updateAvailable(), "Update available",
            "The Vantorelle Updater found an eligible signed update."},
        UpdateTextCase {VantorelleUpdateStatus::upToDate(), "Vantorelle is up to date",
            "No newer eligible release was found."}));

TEST(AboutTexts, ReadDevelopmentForAMissingOrNonTextVersion)
{
    EXPECT_EQ(aboutSettingsTexts::versionLine(
                  nlohmann::json {{"CFBundleShortVersionString", "2.3.1"}, {"CFBundleVersion", "417"}}),
        "Version 2.3.1 (417)");
    EXPECT_EQ(aboutSettingsTexts::versionLine(nlohmann::json {{"CFBundleVersion", "417"}}),
        "Version Development (417)");
    // A number in place of a text counts as missing and is not converted to "2". The build is
    // absent here too, so both parts fall back separately; an array instead of an object does the
    // same.
    EXPECT_EQ(aboutSettingsTexts::versionLine(nlohmann::json {{"CFBundleShortVersionString", 2}}),
        "Version Development (Development)");
    EXPECT_EQ(aboutSettingsTexts::versionLine(nlohmann::json::array()), "Version Development (Development)");
}

TEST(AboutTexts, SayWhenTheLastCheckCompletedInTheLocalesShortForms)
{
    const QLocale c(QLocale::C);
    EXPECT_EQ(aboutSettingsTexts::lastCheckText(std::nullopt, c), "No completed check yet.");
    const Date when = Date::fromUnixSeconds(1772442000);
    // The expected text is built from the local date and time, so the test holds in any time zone.
    const QDateTime local = when.toQDateTime().toLocalTime();
    EXPECT_EQ(aboutSettingsTexts::lastCheckText(when, c),
        "Last checked " + c.toString(local.date(), QLocale::ShortFormat) + ", "
            + local.time().toString(QStringLiteral("HH:mm")) + ".");
    // A date holding NaN is no usable moment and reads like no check at all.
    EXPECT_EQ(aboutSettingsTexts::lastCheckText(Date::fromReferenceSeconds(std::nan("")), c),
        "No completed check yet.");
}

TEST(BrowserDetailObservers, ApplyTheBrowserPreferencesOnlyWhenASwitchReallyChanges)
{
    StateFixture f;
    // Counts the recorded browser calls whose text contains this name; each time the preferences
    // are applied, at least one such call is recorded.
    const auto applied
        = [&f] { return f.h.browser.calls().filter(QStringLiteral("setBrowserTrackingPaused")).size(); };
    // This object bounds the observers' lifetime: they work as long as it exists, and resetting it
    // below ends them.
    auto scope = std::make_unique<QObject>();
    f.state->observeBrowserDetailPreferences(scope.get());
    // Drops whatever was recorded during setup, so the counts start from zero.
    f.h.browser.clearCalls();

    // The store tells observers of every assignment; unchanged values are no change.
    f.h.preferences.setBrowserTrackingEnabled(true);
    f.h.preferences.setPauseAllBrowserTracking(false);
    f.h.preferences.setHostnameTrackingEnabled(true);
    f.h.preferences.setLocalPDFDetectionEnabled(true);
    EXPECT_EQ(applied(), 0);

    f.h.preferences.setPauseAllBrowserTracking(true); // paused: one call
    EXPECT_EQ(applied(), 1);
    f.h.preferences.setPauseAllBrowserTracking(true);
    EXPECT_EQ(applied(), 1);
    f.h.preferences.setPauseAllBrowserTracking(false); // resumed: paused and unpaused
    f.h.preferences.setHostnameTrackingEnabled(false);
    f.h.preferences.setLocalPDFDetectionEnabled(false);
    const auto afterChanges = applied();
    // The running total is one call for the pause and two for the resume, which leaves four for
    // the two switches turned off while tracking is not paused.
    EXPECT_EQ(afterChanges, 7);

    // Once the group is gone, nothing is applied.
    scope.reset();
    f.h.preferences.setHostnameTrackingEnabled(true);
    EXPECT_EQ(applied(), afterChanges);
}

TEST(RunSetupAssistantAgain, StartsTheAssistantFromTheFirstStepAlsoDuringASession)
{
    StateFixture f;
    ASSERT_TRUE(f.h.manager->startSession(enginetest::timerRequest(1500)));
    // Step 6 and a hidden assistant are set first, so that the reset to step 0 and the
    // presentation below are visible changes.
    f.h.preferences.setOnboardingLastStep(6);
    f.h.manager->setOnboardingPresented(false);
    f.state->runSetupAssistantAgain();
    EXPECT_EQ(f.h.preferences.onboardingLastStep(), 0);
    // Reads the key from the underlying defaults as well, so a reset that only reached the
    // property would fail.
    EXPECT_EQ(f.h.preferences.defaults().integerValue(QStringLiteral("onboarding.lastStep")), 0);
    EXPECT_TRUE(f.h.manager->isOnboardingPresented());
    EXPECT_NE(f.h.manager->activeSession(), nullptr);
}

TEST(DeleteAll, IsRefusedDuringASessionWithTheEnginesSentenceAndClosesTheConfirmation)
{
    StateFixture f;
    // The refusal depends on a running session, so the test stops here if none starts.
    ASSERT_TRUE(f.h.manager->startSession(enginetest::timerRequest(1500)));
    f.state->setShowsDeleteAllConfirmation(true);
    f.state->deleteAllSessions();
    EXPECT_FALSE(f.state->showsDeleteAllConfirmation());
    EXPECT_EQ(f.state->deleteAllError(), "End the active session before deleting all sessions.");
    // Reads through a reopened store rather than the manager's memory. The assertion also guards
    // the next line, which dereferences the result; the single row is the session that was started
    // above.
    ASSERT_TRUE(f.h.reopen()->fetchSessions());
    EXPECT_EQ(f.h.reopen()->fetchSessions()->size(), 1u);
}

TEST(BrowsersSettingsRow, MapsInstallationRegistrationConnectionPauseAndSessionToOneRowState)
{
    using C = BrowserExtensionConnectionState;
    using R = BrowsersRowState;
    struct Case
    {
        bool installed;
        bool registered;
        C connection;
        bool paused;
        bool session;
        R expected;
    };
    // The rows show the precedence. A missing installation or registration gives setup required
    // whatever else is set. Then the connection decides: connecting or a problem wins over pause
    // and session. Only a connected browser looks at those two, and pause beats session, so
    // connected, paused and in a session reads as paused.
    const Case cases[] = {
        {false, true, C::connected, false, false, R::setupRequired},
        {true, false, C::connected, false, true, R::setupRequired},
        {false, false, C::connecting, true, true, R::setupRequired},
        {true, true, C::notInstalled, false, false, R::setupRequired},
        {true, true, C::installed, false, false, R::connecting},
        {true, true, C::connecting, true, true, R::connecting},
        {true, true, C::connected, false, false, R::ready},
        {true, true, C::connected, false, true, R::recording},
        {true, true, C::connected, true, false, R::paused},
        {true, true, C::connected, true, true, R::paused},
        {true, true, C::permissionRequired, false, false, R::connectionProblem},
        {true, true, C::extensionDisabled, false, false, R::setupRequired},
        {true, true, C::unsupportedVersion, false, true, R::connectionProblem},
        {true, true, C::connectionProblem, true, true, R::connectionProblem},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toRawValue(c.connection).toStdString() + (c.installed ? " installed" : "")
            + (c.registered ? " registered" : "") + (c.paused ? " paused" : "")
            + (c.session ? " session" : ""));
        const R state = browsersRow::state(c.installed, c.registered, c.connection, c.paused, c.session);
        EXPECT_EQ(state, c.expected);
        // Attention is needed in just two row states, setup required and connection problem; a
        // paused or connecting row does not ask for it.
        EXPECT_EQ(browsersRow::needsAttention(state),
            c.expected == R::setupRequired || c.expected == R::connectionProblem);
    }
    // A list without Chrome yields a blank Chrome status.
    BrowserExtensionStatus other;
    // Firefox is given as connected, so a lookup that simply took the first entry would report the
    // wrong browser and state.
    other.browser = bridge::SupportedBrowser::firefox;
    other.state = C::connected;
    const BrowserExtensionStatus listed = browsersRow::listedStatus({other});
    EXPECT_EQ(listed.browser, bridge::SupportedBrowser::googleChrome);
    EXPECT_EQ(listed.state, C::notInstalled);
    EXPECT_FALSE(listed.lastEventReceived.has_value());
    EXPECT_EQ(browsersRow::presentation(R::paused).systemImage, QStringLiteral("pause.circle.fill"));
    EXPECT_EQ(browsersRow::presentation(R::connecting).tone, BrowsersRowTone::neutral);
}
