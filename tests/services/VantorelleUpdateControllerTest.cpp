/*
 * Drives the update controller with a fake updater and checks the status, the mirrored settings
 * and the failure texts. The controller's constructor loads the configuration, calls the factory
 * and, if allowed, starts the updater, so a state it must find at the start goes in through
 * prepare. After that a test reaches the same updater through the pointer in Made. Calls on the
 * controller end in the fake's counters, while the fake's signals come back as changes of status.
 * Made is filled by reference and has to be declared before the controller.
 */
#include "app/services/updates/VantorelleUpdateController.h"

#include "app/services/updates/FakeUpdater.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using json = nlohmann::json;
using Status = VantorelleUpdateStatus;

namespace {

// Passes the loader's rules with an HTTPS feed and a 32-byte key. It names no channel, so tests
// that use it unchanged get "Stable".
const json validInfo {{"VantorelleUpdaterFeedURL", "https://updates.example.com/feed.json"},
    {"VantorelleUpdaterPublicKey", QByteArray(32, '\x01').toBase64().toStdString()}};

// What the factory leaves behind for the test to inspect.
struct Made
{
    // Does not own the updater: it points into the unique_ptr the factory gives away, so use it
    // only while the controller lives.
    FakeUpdater* updater = nullptr;
    std::optional<VantorelleUpdateConfiguration> configuration;
    int calls = 0;
};

// The controller's updater factory, recording what it was given; `prepare`
// sets the fake up before the controller observes and starts it.
VantorelleUpdateController::UpdaterFactory factory(
    Made& made, std::function<void(FakeUpdater&)> prepare = [](FakeUpdater&) {})
{
    // made is captured by reference so the results reach the test. prepare is copied, because the
    // parameter is gone by the time the controller calls this lambda.
    return [&made, prepare](const std::optional<VantorelleUpdateConfiguration>& configuration) {
        auto updater = std::make_unique<FakeUpdater>();
        prepare(*updater);
        // The address has to be taken before the return moves the ownership out.
        made.updater = updater.get();
        made.configuration = configuration;
        ++made.calls;
        return updater;
    };
}

// A controller with a usable configuration whose updater has started without error, so its status
// begins as ready. The argument true permits the start; false gives disabledForAutomation.
std::unique_ptr<VantorelleUpdateController> running(Made& made)
{
    return std::make_unique<VantorelleUpdateController>(validInfo, true, factory(made));
}

} // namespace

TEST(VantorelleUpdateController, AnInvalidConfigurationMakesButNeverStartsTheUpdater)
{
    Made made;
    // The plain http feed decides the error, although the public key is missing as well.
    json info {
        {"VantorelleUpdaterFeedURL", "http://example.com/feed.json"}, {"VantorelleUpdateChannel", "  "}};
    VantorelleUpdateController controller(info, true, factory(made));
    EXPECT_EQ(controller.status(),
        Status::configurationRequired("The configured update feed must be a valid HTTPS URL."));
    // The updater is made even without a usable configuration, and the factory is told so with
    // nullopt. The checks on made.updater below depend on that.
    EXPECT_EQ(made.calls, 1);
    EXPECT_EQ(made.configuration, std::nullopt);
    EXPECT_EQ(made.updater->startCount(), 0);
    EXPECT_FALSE(controller.isUpdaterAvailable());
    EXPECT_FALSE(controller.canCheckForUpdates()); // although the updater would say yes
    EXPECT_EQ(controller.channelDisplayName(), "  "); // taken as written when the configuration is unusable

    // Both calls must stop at the controller: the updater sees neither of them and the status
    // keeps its reason.
    controller.checkForUpdates();
    controller.setAutomaticallyDownloadsUpdates(true);
    EXPECT_EQ(made.updater->checkCount(), 0);
    EXPECT_FALSE(made.updater->automaticallyDownloadsUpdates());
    EXPECT_EQ(controller.status().kind(), Status::Kind::configurationRequired);
}

TEST(VantorelleUpdateController, ChannelNames)
{
    struct Case
    {
        json info;
        const char* channel;
    };
    json validWithBeta = validInfo;
    validWithBeta["VantorelleUpdateChannel"] = " Beta\n";
    json validWithBlank = validInfo;
    validWithBlank["VantorelleUpdateChannel"] = "   ";
    // With a valid configuration the channel comes from the loader, trimmed, and blanks fall back
    // to "Stable". Without one the raw text is used: " Nightly " keeps its blanks, and only empty
    // or non-text values fall back.
    const Case cases[] = {
        {validInfo, "Stable"},
        {validWithBeta, "Beta"},
        {validWithBlank, "Stable"},
        {json::object(), "Stable"},
        {json {{"VantorelleUpdateChannel", " Nightly "}}, " Nightly "},
        {json {{"VantorelleUpdateChannel", ""}}, "Stable"},
        {json {{"VantorelleUpdateChannel", 3}}, "Stable"},
    };
    for (const auto& c : cases) {
        Made made;
        VantorelleUpdateController controller(c.info, true, factory(made));
        EXPECT_EQ(controller.channelDisplayName(), QString(c.channel)) << c.info.dump();
    }
}

TEST(VantorelleUpdateController, StartingGivesReadyDisabledOrFailed)
{
    {
        Made made;
        auto controller = running(made);
        EXPECT_EQ(controller->status(), Status::ready());
        EXPECT_TRUE(controller->isUpdaterAvailable());
        EXPECT_TRUE(controller->canCheckForUpdates());
        EXPECT_EQ(made.updater->startCount(), 1);
        EXPECT_EQ(made.configuration->feedURL, QUrl("https://updates.example.com/feed.json"));
    }
    {
        Made made;
        // The configuration is valid here, so the missing start comes from the false argument
        // alone.
        VantorelleUpdateController controller(validInfo, false, factory(made));
        EXPECT_EQ(controller.status(), Status::disabledForAutomation());
        EXPECT_EQ(made.updater->startCount(), 0);
        EXPECT_FALSE(controller.isUpdaterAvailable());
        EXPECT_FALSE(controller.canCheckForUpdates());
    }
    {
        Made made;
        // The error has to be in place before the constructor starts the updater; set afterwards
        // it would come too late. Its line break turns into a blank in the status.
        VantorelleUpdateController controller(validInfo, true, factory(made, [](FakeUpdater& updater) {
            updater.setStartError(UpdaterError {"No TLS here.\nSorry."});
        }));
        EXPECT_EQ(controller.status(), Status::failed("No TLS here. Sorry."));
        EXPECT_FALSE(controller.isUpdaterAvailable());
        EXPECT_FALSE(controller.canCheckForUpdates());
        // A failed start blocks later checks too, so the updater's count stays at zero.
        controller.checkForUpdates();
        EXPECT_EQ(made.updater->checkCount(), 0);
    }
}

TEST(VantorelleUpdateController, ObservesTheUpdatersStateFromTheStart)
{
    Made made;
    auto controller = std::make_unique<VantorelleUpdateController>(
        validInfo, true, factory(made, [](FakeUpdater& updater) {
            // These values are set before the controller observes the updater, so no change signal
            // brings them over; the controller has to read them itself.
            updater.setLastCheck(Date(700000000));
            updater.setAutomaticallyChecksForUpdates(true);
        }));
    EXPECT_TRUE(controller->automaticallyChecksForUpdates());
    EXPECT_EQ(controller->lastUpdateCheckDate(), Date(700000000));
    EXPECT_FALSE(controller->allowsAutomaticUpdates());

    // The spy sees one signal for false and one for true, which makes the two counted below.
    QSignalSpy canCheck(controller.get(), &VantorelleUpdateController::canCheckForUpdatesChanged);
    made.updater->setCanCheck(false);
    EXPECT_FALSE(controller->canCheckForUpdates());
    made.updater->setCanCheck(true);
    EXPECT_TRUE(controller->canCheckForUpdates());
    EXPECT_EQ(canCheck.count(), 2);
    made.updater->setLastCheck(Date(800000000));
    EXPECT_EQ(controller->lastUpdateCheckDate(), Date(800000000));
    made.updater->setAllowsAutomaticUpdates(true);
    EXPECT_TRUE(controller->allowsAutomaticUpdates());

    // The settings window writes the updater directly, then refreshes.
    made.updater->blockSignals(true);
    // With its signals blocked the updater changes unheard. The controller goes on answering true
    // from its own copy until refreshUpdaterState reads the updater again.
    made.updater->setAutomaticallyChecksForUpdates(false);
    made.updater->blockSignals(false);
    EXPECT_TRUE(controller->automaticallyChecksForUpdates());
    controller->refreshUpdaterState();
    EXPECT_FALSE(controller->automaticallyChecksForUpdates());
}

TEST(VantorelleUpdateController, AutomaticDownloadsOnlyWhenTheUpdaterAllowsThem)
{
    Made made;
    auto controller = running(made);
    // The updater does not allow automatic updates yet, so the controller drops the request and
    // both sides stay at false. It is made again once they are allowed.
    controller->setAutomaticallyDownloadsUpdates(true);
    EXPECT_FALSE(made.updater->automaticallyDownloadsUpdates());
    EXPECT_FALSE(controller->automaticallyDownloadsUpdates());
    made.updater->setAllowsAutomaticUpdates(true);
    controller->setAutomaticallyDownloadsUpdates(true);
    EXPECT_TRUE(made.updater->automaticallyDownloadsUpdates());
    EXPECT_TRUE(controller->automaticallyDownloadsUpdates());
}

TEST(VantorelleUpdateController, StatusTransitions)
{
    using Step = std::function<void(VantorelleUpdateController&, FakeUpdater&)>;
    // The only step that acts on the controller; the others emit the updater's signals, as a
    // running update cycle would.
    const Step check = [](VantorelleUpdateController& c, FakeUpdater&) { c.checkForUpdates(); };
    const Step found = [](VantorelleUpdateController&, FakeUpdater& u) {
        emit u.foundValidUpdate({"2.0", "1"});
    };
    const Step none = [](VantorelleUpdateController&, FakeUpdater& u) { emit u.foundNoUpdate({"newest"}); };
    const Step aborted
        = [](VantorelleUpdateController&, FakeUpdater& u) { emit u.abortedWithError({"Server said no."}); };
    const Step endOk = [](VantorelleUpdateController&, FakeUpdater& u) {
        emit u.finishedUpdateCycle(UpdateCheckKind::userInitiated, std::nullopt);
    };
    // The cycle ends as an automatic one, so the cases with it also show that a background failure
    // reaches the status.
    const Step endWithError = [](VantorelleUpdateController&, FakeUpdater& u) {
        emit u.finishedUpdateCycle(UpdateCheckKind::automatic, UpdaterError {"Cycle failed."});
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        Status expected;
    };
    // The steps of a case run in order and only the final status counts. In "aborted" the status
    // goes from checking to failed with "Server said no.", then the cycle's own error replaces the
    // text with "Cycle failed.". Up to date resists both kinds of error and gives way to a new
    // check. A cycle that ends without error turns checking into ready but leaves an outcome
    // already found alone.
    const Case cases[] = {
        {"a check in progress", {check}, Status::checking()},
        {"found", {check, found, endOk}, Status::updateAvailable()},
        {"none", {check, none, endOk}, Status::upToDate()},
        {"up to date is never replaced by failed", {check, none, endWithError}, Status::upToDate()},
        {"nor by an abort", {check, none, aborted}, Status::upToDate()},
        {"aborted", {check, aborted, endWithError}, Status::failed("Cycle failed.")},
        {"aborted alone", {check, aborted}, Status::failed("Server said no.")},
        {"a cycle without outcome ends ready", {check, endOk}, Status::ready()},
        {"an update stays when the cycle ends", {check, found, endOk, endOk}, Status::updateAvailable()},
        {"background outcomes count too", {none}, Status::upToDate()},
        {"a background failure", {endWithError}, Status::failed("Cycle failed.")},
        {"a new check replaces a failure", {endWithError, check}, Status::checking()},
        {"a new check replaces up to date", {check, none, endOk, check}, Status::checking()},
        {"ready stays ready", {endOk}, Status::ready()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs its own controller, since a status left over from the case before would
        // change the result.
        Made made;
        auto controller = running(made);
        for (const auto& step : c.steps)
            step(*controller, *made.updater);
        EXPECT_EQ(controller->status(), c.expected);
    }
}

TEST(VantorelleUpdateController, ACheckNeedsTheUpdatersConsent)
{
    Made made;
    auto controller = running(made);
    made.updater->setCanCheck(false);
    // A refused check must not show as checking: no cycle would follow to end that status.
    controller->checkForUpdates();
    EXPECT_EQ(made.updater->checkCount(), 0);
    EXPECT_EQ(controller->status(), Status::ready());
    made.updater->setCanCheck(true);
    // Made after the refused check, so the single signal counted below belongs to the accepted
    // one.
    QSignalSpy statuses(controller.get(), &VantorelleUpdateController::statusChanged);
    controller->checkForUpdates();
    EXPECT_EQ(made.updater->checkCount(), 1);
    ASSERT_EQ(statuses.count(), 1);
    // The first index picks the signal, the second its argument: the new status travels with the
    // signal.
    EXPECT_EQ(statuses.at(0).at(0).value<VantorelleUpdateStatus>(), Status::checking());
}

TEST(VantorelleUpdateController, FailureMessages)
{
    const QString fixed = "The Vantorelle Updater could not complete the update check.";
    // 300 user-perceived characters, each of several code points (a letter
    // with a combining accent, a flag, a family emoji).
    QString clusters;
    // One round adds 3 characters but 14 UTF-16 units: 2 for the letter and accent, 4 for the
    // flag, 8 for the family. Cutting at 240 units would keep only 52 characters, so the limit
    // must count whole characters.
    for (int i = 0; i < 100; ++i)
        clusters += QString::fromUtf8("e\u0301") + QString::fromUtf8("\U0001F1E9\U0001F1EA")
            + QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    QString first240;
    // 80 rounds of 3 characters make exactly the 240 that may remain.
    for (int i = 0; i < 80; ++i)
        first240 += QString::fromUtf8("e\u0301") + QString::fromUtf8("\U0001F1E9\U0001F1EA")
            + QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    struct Case
    {
        QString description;
        QString expected;
    };
    // Blanks at the ends go first, then inner line breaks become blanks, and text with nothing
    // left gives the fixed sentence. The 241 and 240 letter cases pin the limit: one letter too
    // many is cut off without an ellipsis, and exactly 240 pass unchanged.
    const Case cases[] = {
        {"The feed could not be read.", "The feed could not be read."},
        {"First line\nsecond line\n", "First line second line"},
        {"\n\n  padded \t\n", "padded"},
        {"", fixed},
        {" \n \t ", fixed},
        {QString(241, QLatin1Char('x')), QString(240, QLatin1Char('x'))},
        {QString(240, QLatin1Char('y')), QString(240, QLatin1Char('y'))},
        {clusters, first240},
    };
    // Only the first 40 units of the description are printed on failure, to keep the long cases
    // readable.
    for (const auto& c : cases)
        EXPECT_EQ(VantorelleUpdateController::failureMessage({c.description}), c.expected)
            << c.description.left(40).toStdString();
}
