/*
 * Runs the updater against a scripted transport, in-memory user defaults and a fake clock, so a
 * check neither touches the network nor waits for real time. A test builds an updater, starts it,
 * asks for a check and then hands the transport an answer; the outcome comes back through signals
 * recorded as text. Defaults and clock belong to the fixture, so two updaters in one test share
 * the stored setting and the last check. Feed parsing and version comparison are also tested
 * directly, and the closing tests put the updater under its controller.
 */
#include "app/services/updates/VantorelleUpdater.h"

#include "app/preferences/defaults/InMemoryUserDefaults.h"
#include "app/services/info/InfoDictionary.h"
#include "app/services/updates/UpdateFeed.h"
#include "app/services/updates/VantorelleUpdateController.h"
#include "common/time/FakeWallClock.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using json = nlohmann::json;

namespace {

// Base64 of exactly 32 bytes, which start() accepts; the table of start cases shows that a key of
// 16 bytes is refused.
const QString validKey = QString::fromLatin1(QByteArray(32, '\x07').toBase64());
const VantorelleUpdateConfiguration configuration {
    QUrl("https://updates.example.com/feed.json"), validKey, "Stable"};

// Hands each fetch to the test, which answers it when it likes.
class ScriptedTransport final : public UpdateFeedTransport
{
public:
    // Read through unavailableReason() at call time, so a test can set it after the updater has
    // been built and before it is started.
    std::optional<QString> unavailable;
    // Grows for the life of one transport and is not cleared by an answer, so the sizes in the
    // tests are running totals. A new updater gets a new transport and counts from zero again.
    QList<QUrl> requested;
    // Holds one callback: a second fetch before the answer would replace the first, whose callback
    // would then be lost. The tests compare the size of the request list to show that this does
    // not happen.
    std::function<void(FeedFetchResult)> pending;

    std::optional<QString> unavailableReason() const override { return unavailable; }
    void fetch(const QUrl& url, qint64, std::function<void(FeedFetchResult)> done) override
    {
        requested << url;
        pending = std::move(done);
    }
    // Returns false when no fetch is waiting, so asserting on the result also proves that the
    // updater had asked for the feed.
    bool answer(FeedFetchResult result)
    {
        if (!pending)
            return false;
        // The callback is taken out and the slot emptied before the call, because the callback may
        // start another fetch. Clearing the slot afterwards would throw away the callback of that
        // new fetch.
        auto done = std::move(pending);
        pending = {};
        done(std::move(result));
        return true;
    }
    bool answerBody(const char* body) { return answer({QByteArray(body), QString()}); }
};

QByteArray feed(const char* releases)
{
    // Puts a bare release list into a document of format 1: feed("[]") gives
    // {"formatVersion":1,"releases":[]}. Tests of a wrong format or a missing list write the whole
    // document themselves.
    return QByteArray(R"({"formatVersion":1,"releases":)") + releases + "}";
}

class VantorelleUpdaterTest : public ::testing::Test
{
protected:
    std::unique_ptr<VantorelleUpdater> makeUpdater(
        std::optional<VantorelleUpdateConfiguration> config = configuration, QString version = "1.4.2",
        QString build = "140")
    {
        // The raw pointer is kept before ownership moves into the updater. It refers to the
        // transport of the updater made last and may be used only while that updater lives.
        auto owned = std::make_unique<ScriptedTransport>();
        transport = owned.get();
        return std::make_unique<VantorelleUpdater>(
            std::move(config), std::move(version), std::move(build), defaults, clock, std::move(owned));
    }

    // Declared in the fixture so that it outlives each updater of a test; a second updater finds
    // here what the first one stored.
    InMemoryUserDefaults defaults;
    FakeWallClock clock {Date(780000000)};
    ScriptedTransport* transport = nullptr;
};

// Every signal of an updater, in order, as text.
class Recorder
{
public:
    // The connections name no receiver object, so they last as long as the updater and not as long
    // as the recorder. The recorder must therefore be alive whenever the updater can emit.
    explicit Recorder(Updater& updater)
    {
        QObject::connect(&updater, &Updater::foundValidUpdate, [this](const UpdateItem& item) {
            events << QStringLiteral("found %1 (%2)").arg(item.version, item.build);
        });
        QObject::connect(
            &updater, &Updater::foundNoUpdate, [this](const UpdaterError&) { events << "none"; });
        QObject::connect(&updater, &Updater::abortedWithError,
            [this](const UpdaterError& error) { events << "aborted: " + error.description; });
        QObject::connect(&updater, &Updater::finishedUpdateCycle,
            [this](UpdateCheckKind kind, const std::optional<UpdaterError>& error) {
                // Both values go into one arg() call, which replaces them in a single pass, so a
                // percent sign inside an error text is not taken for a placeholder. The results
                // look like "end automatic" or "end user: offline".
                events << QStringLiteral("end %1%2")
                              .arg(kind == UpdateCheckKind::automatic ? "automatic" : "user",
                                  error ? ": " + error->description : QString());
            });
    }
    QStringList events;
};

} // namespace

TEST_F(VantorelleUpdaterTest, StartsOnlyWhenItCanDoItsWork)
{
    struct Case
    {
        const char* name;
        std::optional<VantorelleUpdateConfiguration> config;
        QString version;
        std::optional<QString> transportProblem;
        // Empty means that start() must succeed, and that a check must be possible afterwards.
        std::optional<QString> expectedError;
    };
    VantorelleUpdateConfiguration badKey = configuration;
    // Still valid Base64, so it is the decoded length of 16 bytes that is wrong here and not the
    // encoding.
    badKey.publicKey = QString::fromLatin1(QByteArray(16, 'k').toBase64());
    const Case cases[] = {
        {"ready", configuration, "1.4.2", std::nullopt, std::nullopt},
        {"no configuration", std::nullopt, "1.4.2", std::nullopt,
            QString("The Vantorelle Updater has no update configuration.")},
        {"a key of another size", badKey, "1.4.2", std::nullopt,
            QString("The Vantorelle Updater's configured public key is invalid.")},
        {"a version it cannot compare", configuration, "Development", std::nullopt,
            QString(
                "The Vantorelle Updater cannot compare versions: \"Development\" is not a release version.")},
        {"no TLS", configuration, "1.4.2", QString("No TLS."), QString("No TLS.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto updater = makeUpdater(c.config, c.version);
        // Set after construction, so the "no TLS" case passes only if the updater asks the
        // transport when it starts and does not rely on an answer from its constructor.
        transport->unavailable = c.transportProblem;
        // Even a complete configuration allows no check before start().
        EXPECT_FALSE(updater->canCheckForUpdates());
        const auto error = updater->start();
        EXPECT_EQ(error ? std::optional<QString>(error->description) : std::nullopt, c.expectedError);
        EXPECT_EQ(updater->canCheckForUpdates(), !c.expectedError);
    }
}

TEST_F(VantorelleUpdaterTest, FindsANewerReleaseAndEndsTheCycle)
{
    auto updater = makeUpdater();
    // start() returns an error or nothing, so false means that the updater is running.
    ASSERT_FALSE(updater->start());
    Recorder recorder(*updater);
    // Connected after start(), so the change to "can check" made by starting is not among the two
    // counted below.
    QSignalSpy canCheck(updater.get(), &Updater::canCheckForUpdatesChanged);

    updater->checkForUpdates();
    EXPECT_FALSE(updater->canCheckForUpdates());
    ASSERT_EQ(transport->requested, QList<QUrl> {configuration.feedURL});
    // The date is set when the check begins: no answer has been given yet at this point.
    EXPECT_EQ(updater->lastUpdateCheckDate(), clock.now());
    updater->checkForUpdates(); // one check at a time
    EXPECT_EQ(transport->requested.size(), 1);
    EXPECT_TRUE(recorder.events.isEmpty()); // nothing before the answer

    // The newest release stands neither first nor last in the list. 1.10.0 must win over 1.9.9,
    // since the parts compare as numbers (10 > 9) where a text comparison would choose 1.9.9. It
    // has no build, hence the empty brackets in the recorded event.
    ASSERT_TRUE(
        transport->answer({feed(R"([{"version":"1.4.2","build":"140"},{"version":"1.5","build":"150"},)"
                                R"({"version":"1.10.0"},{"version":"1.9.9","build":"199"}])"),
            QString()}));
    EXPECT_EQ(recorder.events, (QStringList {"found 1.10.0 ()", "end user"}));
    EXPECT_TRUE(updater->canCheckForUpdates());
    // One change to false when the check begins and one back to true when it ends; the second
    // request, made during the check, adds none.
    ASSERT_EQ(canCheck.count(), 2);
    EXPECT_FALSE(canCheck.at(0).at(0).toBool());
    EXPECT_TRUE(canCheck.at(1).at(0).toBool());
}

TEST_F(VantorelleUpdaterTest, NoNewerReleaseAndAbortedChecks)
{
    struct Case
    {
        const char* name;
        FeedFetchResult answer;
        // The complete list in order: the result comes first and the end of the cycle last, and an
        // abort repeats its error in the end event.
        QStringList events;
    };
    // A bad entry and a bad document are treated differently. Entries with version "v2", build
    // "x1", a numeric version, no version, or no object at all are passed over, and the check ends
    // with "none". A document that is not JSON, has another format or has no list aborts the
    // check.
    const Case cases[] = {
        {"only this and older",
            {feed(R"([{"version":"1.4.2","build":"140"},{"version":"1.4.1"}])"), QString()},
            {"none", "end user"}},
        {"empty list", {feed("[]"), QString()}, {"none", "end user"}},
        {"entries it cannot read are skipped",
            {feed(R"([{"version":"v2"},{"version":"2.0","build":"x1"},{"version":2},"2.0",{"build":"9"}])"),
                QString()},
            {"none", "end user"}},
        {"fetch failed", {std::nullopt, "The update feed could not be downloaded (HTTP 404)."},
            {"aborted: The update feed could not be downloaded (HTTP 404).",
                "end user: The update feed could not be downloaded (HTTP 404)."}},
        {"not JSON", {QByteArray("<rss/>"), QString()},
            {"aborted: The update feed is not a valid feed document.",
                "end user: The update feed is not a valid feed document."}},
        {"another format", {QByteArray(R"({"formatVersion":2,"releases":[]})"), QString()},
            {"aborted: The update feed has a format this version of Vantorelle cannot read.",
                "end user: The update feed has a format this version of Vantorelle cannot read."}},
        {"no list", {QByteArray(R"({"formatVersion":1})"), QString()},
            {"aborted: The update feed lists no releases.", "end user: The update feed lists no releases."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new updater for each case, but with the same defaults and an unmoved clock. Each case
        // still fetches, so a check by the user does not wait for the daily interval.
        auto updater = makeUpdater();
        ASSERT_FALSE(updater->start());
        Recorder recorder(*updater);
        updater->checkForUpdates();
        ASSERT_TRUE(transport->answer(c.answer));
        EXPECT_EQ(recorder.events, c.events);
        // An aborted check must release the updater too, or one failed download would block later
        // checks.
        EXPECT_TRUE(updater->canCheckForUpdates());
    }
}

TEST_F(VantorelleUpdaterTest, ComparesVersionsAndBuilds)
{
    struct Case
    {
        const char* releases;
        const char* version;
        const char* build;
        std::optional<UpdateItem> expected;
    };
    // Missing parts count as zero, so 1.2 equals 1.2.0 and the build decides: 5 is later than 4,
    // while 5 against 5, a missing build or "Development" offers nothing. A higher version needs
    // no build. Eight parts are read and nine are not. Of two releases with one version, build 12
    // beats build 3 because builds compare as numbers.
    const Case cases[] = {
        {R"([{"version":"1.2.0","build":"5"}])", "1.2", "4",
            UpdateItem {"1.2.0", "5"}}, // same version, later build
        {R"([{"version":"1.2.0","build":"5"}])", "1.2", "5", std::nullopt},
        {R"([{"version":"1.2.0"}])", "1.2", "4", std::nullopt}, // no build to compare
        {R"([{"version":"1.2.0","build":"5"}])", "1.2", "Development", std::nullopt},
        {R"([{"version":"1.2.1"}])", "1.2", "99", UpdateItem {"1.2.1", ""}},
        {R"([{"version":"2"},{"version":"10"},{"version":"9.99"}])", "1", "1", UpdateItem {"10", ""}},
        {R"([{"version":"1.0.0.0.0.0.0.1"}])", "1", "1", UpdateItem {"1.0.0.0.0.0.0.1", ""}},
        {R"([{"version":"1.0.0.0.0.0.0.0.1"}])", "1", "1", std::nullopt}, // too many parts
        {R"([{"version":"1.1","build":"3"},{"version":"1.1","build":"12"}])", "1.0", "1",
            UpdateItem {"1.1", "12"}},
        {R"([{"version":"0.9"}])", "1.0", "1", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto parsed = updateFeed::parse(feed(c.releases));
        // parse() gives either the list or an error text; std::get below would throw if it held
        // the text.
        ASSERT_TRUE(std::holds_alternative<QList<UpdateItem>>(parsed)) << c.releases;
        EXPECT_EQ(
            updateFeed::newestAfter(std::get<QList<UpdateItem>>(parsed), c.version, c.build), c.expected)
            << c.releases << " after " << c.version;
    }
    EXPECT_FALSE(updateFeed::parseVersion(""));
    EXPECT_FALSE(updateFeed::parseVersion("1..2"));
    EXPECT_FALSE(updateFeed::parseVersion("1.2-beta"));
    // 1234567890 would fit into a quint32, so the parser's limit for one part is tighter than
    // overflow alone would require.
    EXPECT_FALSE(updateFeed::parseVersion("1.1234567890"));
    EXPECT_FALSE(updateFeed::parseVersion(" 1.2"));
    // A leading zero is accepted and dropped: "02" is read as 2.
    EXPECT_EQ(updateFeed::parseVersion("1.02.3"), (QList<quint32> {1, 2, 3}));
}

TEST_F(VantorelleUpdaterTest, RefusesAnOversizedFeed)
{
    QByteArray big = feed(R"([{"version":"9.0"}])");
    // Spaces after a JSON document are allowed, so the feed stays well formed and its size is the
    // one reason to refuse it. The padding alone equals the limit, which puts the total over it by
    // the length of the feed.
    big.append(QByteArray(updateFeed::maximumBytes, ' '));
    const auto parsed = updateFeed::parse(big);
    ASSERT_TRUE(std::holds_alternative<QString>(parsed));
}

TEST_F(VantorelleUpdaterTest, AutomaticChecksAreOffByDefaultAndRunAtMostDaily)
{
    auto updater = makeUpdater();
    ASSERT_FALSE(updater->start());
    QCoreApplication::processEvents(); // the look at start
    EXPECT_FALSE(updater->automaticallyChecksForUpdates());
    updater->checkIfDue();
    EXPECT_TRUE(transport->requested.isEmpty());

    Recorder recorder(*updater);
    updater->setAutomaticallyChecksForUpdates(true); // never checked: due at once
    EXPECT_EQ(defaults.boolValue(VantorelleUpdater::automaticChecksKey), true);
    // No events were processed since the setting changed, so switching it on starts the check
    // directly.
    ASSERT_EQ(transport->requested.size(), 1);
    ASSERT_TRUE(transport->answerBody(feed("[]")));
    EXPECT_EQ(recorder.events, (QStringList {"none", "end automatic"}));
    EXPECT_EQ(defaults.numberValue(VantorelleUpdater::lastCheckKey), clock.now().secondsSinceReferenceDate());

    // The limit is tested from both sides: after 23 hours no check is due, and one hour later, at
    // exactly 24 hours, it is.
    clock.advance(23 * 3600);
    updater->checkIfDue();
    EXPECT_EQ(transport->requested.size(), 1);
    clock.advance(3600);
    updater->checkIfDue();
    ASSERT_EQ(transport->requested.size(), 2);
    // A failed attempt also counts: no retry within the day.
    ASSERT_TRUE(transport->answer({std::nullopt, "offline"}));
    clock.advance(3600);
    updater->checkIfDue();
    EXPECT_EQ(transport->requested.size(), 2);
    // A clock set back before the last check does not silence checks for good.
    clock.advance(-10 * 24 * 3600);
    // The last check was at hour 24, and the clock now stands ten days before hour 25. The stored
    // date thus lies 9 days and 23 hours ahead, and waiting for it to pass would stop checks for
    // that long.
    updater->checkIfDue();
    EXPECT_EQ(transport->requested.size(), 3);
    ASSERT_TRUE(transport->answerBody(feed("[]")));

    // Switched off: nothing more, even long after.
    updater->setAutomaticallyChecksForUpdates(false);
    clock.advance(30 * 24 * 3600);
    updater->checkIfDue();
    EXPECT_EQ(transport->requested.size(), 3);
}

TEST_F(VantorelleUpdaterTest, TheSettingAndTheLastCheckAreKeptInTheUserDefaults)
{
    {
        // This updater is destroyed at the end of the block, so the next one can know the setting
        // and the date only from the defaults.
        auto updater = makeUpdater();
        ASSERT_FALSE(updater->start());
        updater->setAutomaticallyChecksForUpdates(true);
        ASSERT_TRUE(transport->answerBody(feed("[]")));
    }
    clock.advance(3600);
    auto again = makeUpdater();
    // Both values are read before start(), so they must be available as soon as the updater is
    // built.
    EXPECT_TRUE(again->automaticallyChecksForUpdates());
    EXPECT_EQ(again->lastUpdateCheckDate(), clock.now().addingSeconds(-3600));
    ASSERT_FALSE(again->start());
    QCoreApplication::processEvents();
    EXPECT_TRUE(transport->requested.isEmpty()); // checked an hour ago
    // Now 25 hours after the last check, so one is due.
    clock.advance(24 * 3600);
    QCoreApplication::processEvents();
    again->checkIfDue();
    EXPECT_EQ(transport->requested.size(), 1);
}

TEST_F(VantorelleUpdaterTest, ItInstallsNothingSoNothingIsDownloadedAutomatically)
{
    auto updater = makeUpdater();
    ASSERT_FALSE(updater->start());
    EXPECT_FALSE(updater->allowsAutomaticUpdates());
    // The call is accepted but has no effect; the value read back stays false.
    updater->setAutomaticallyDownloadsUpdates(true);
    EXPECT_FALSE(updater->automaticallyDownloadsUpdates());
}

TEST_F(VantorelleUpdaterTest, UnderTheControllerAUserCheckGoesThroughItsStatuses)
{
    // The factory passes through makeUpdater(), so the transport pointer refers to the updater
    // inside the controller. The test does not call start() itself, yet the controller is ready
    // once built.
    VantorelleUpdateController controller(
        json {{"VantorelleUpdaterFeedURL", "https://updates.example.com/feed.json"},
            {"VantorelleUpdaterPublicKey", validKey.toStdString()}},
        true,
        [this](const std::optional<VantorelleUpdateConfiguration>& config) { return makeUpdater(config); });
    EXPECT_EQ(controller.status(), VantorelleUpdateStatus::ready());
    EXPECT_TRUE(controller.canCheckForUpdates());
    EXPECT_FALSE(controller.allowsAutomaticUpdates());

    controller.checkForUpdates();
    EXPECT_EQ(controller.status(), VantorelleUpdateStatus::checking());
    EXPECT_FALSE(controller.canCheckForUpdates());
    EXPECT_EQ(controller.lastUpdateCheckDate(), clock.now());
    ASSERT_TRUE(transport->answerBody(feed(R"([{"version":"1.5.0"}])")));
    EXPECT_EQ(controller.status(), VantorelleUpdateStatus::updateAvailable());
    EXPECT_TRUE(controller.canCheckForUpdates());

    controller.checkForUpdates();
    ASSERT_TRUE(transport->answerBody(feed(R"([{"version":"1.4.2"}])")));
    EXPECT_EQ(controller.status(), VantorelleUpdateStatus::upToDate());

    controller.checkForUpdates();
    // The error text ends with a line break that the expected status does not have: the controller
    // trims it.
    ASSERT_TRUE(
        transport->answer({std::nullopt, "The update feed could not be downloaded: Connection refused\n"}));
    EXPECT_EQ(controller.status(),
        VantorelleUpdateStatus::failed("The update feed could not be downloaded: Connection refused"));

    // The settings window switches automatic checks on through the updater.
    controller.updater().setAutomaticallyChecksForUpdates(true);
    // The setting was changed on the updater and not on the controller, so the controller is told
    // to read it again.
    controller.refreshUpdaterState();
    EXPECT_TRUE(controller.automaticallyChecksForUpdates());
}

TEST_F(VantorelleUpdaterTest, ADefaultBuildAsksForConfigurationAndCannotCheck)
{
    VantorelleUpdateController controller(infoDictionary::bundled(), true,
        [this](const std::optional<VantorelleUpdateConfiguration>& config) { return makeUpdater(config); });
    // A build may carry its own feed URL, and then the expectations below do not apply.
    if (infoDictionary::bundled().contains("VantorelleUpdaterFeedURL"))
        GTEST_SKIP() << "this build names an update feed";
    EXPECT_EQ(controller.status(),
        VantorelleUpdateStatus::configurationRequired(
            "The update configuration requires the HTTPS URL of the Vantorelle Updater feed."));
    EXPECT_FALSE(controller.canCheckForUpdates());
    EXPECT_FALSE(controller.isUpdaterAvailable());
    controller.checkForUpdates();
    // Reading the transport relies on the controller having called the factory even without a
    // configuration.
    EXPECT_TRUE(transport->requested.isEmpty());
}
