/*
 * Covers how Chrome learns of the native host program and how the state of its extension is
 * judged. The first tests register, check and remove the manifest in a temporary home folder. The
 * later ones combine that manifest with the readiness record, the bridge token and recorded
 * events, and ask the status service for a state at a chosen second. The status tests use the same
 * installation fixture, so a manifest exists there only when a test registers it.
 */
#include "app/browser/BrowserExtensionStatusService.h"
#include "app/browser/NativeHostRegistrationChecker.h"
#include "app/platform/system/ApplicationBundle.h"
#include "common/time/FakeWallClock.h"
#include "tests/browser/BrowserTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QThread>
#include <cerrno>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace browsertest;
using bridge::SupportedBrowser;
using State = BrowserExtensionConnectionState;

namespace {

// A home folder and an installed bundle whose host program is a real
// executable file.
struct Install
{
    // The checker is given the home path when it is built, so the folder and the path must be
    // declared before it. EXPECT is used in the body because ASSERT returns from its function in a
    // way a constructor does not allow.
    Install()
        : home(dir.filePath(u"home"_s))
        , checker(home)
    {
        bundle.rootPath = dir.filePath(u"prefix"_s);
        bundle.executablePath = bundle.rootPath + u"/bin/Quellmarch"_s;
        bundle.hostProgramPath = bundle.rootPath + u"/libexec/quellmarch/QuellmarchBrowserHost"_s;
        // The program has to exist, be executable and lie under the bundle's root, since
        // registration refuses anything else. The bundle sits beside the home folder, not in it,
        // so home starts out empty.
        EXPECT_TRUE(qmtest::writeExecutable(bundle.hostProgramPath, "#!/bin/sh\nexit 0\n"));
        EXPECT_TRUE(qmtest::makeFolder(home));
    }

    QString chromeManifest() const
    {
        return home + u"/.config/google-chrome/NativeMessagingHosts/com.quellmarch.browser_host.json"_s;
    }

    // The outer list becomes a JSON object because each entry is a pair starting with a string.
    // The inner braces hold one string and so become an array of one, which is the form the
    // origins need.
    nlohmann::json validManifest() const
    {
        return nlohmann::json {{"name", "com.quellmarch.browser_host"}, {"type", "stdio"},
            {"path", bundle.hostProgramPath.toStdString()},
            {"allowed_origins", {NativeHostRegistrationChecker::allowedOrigin().toStdString()}},
            {"description", "Vantorelle privacy-first browser activity bridge"}};
    }

    qmtest::TemporaryFolder dir;
    QString home;
    NativeHostRegistrationChecker checker;
    platform::ApplicationBundle bundle;
};

} // namespace

TEST(NativeHostRegistration, TheManifestNamesTheHostProgramAndAllowsExactlyTheExtension)
{
    Install install;
    // One left by another copy of the app is replaced.
    ASSERT_TRUE(qmtest::writeAll(install.chromeManifest(), "{\"name\":\"old\"}"));
    ASSERT_TRUE(install.checker.registerHost(SupportedBrowser::googleChrome, install.bundle).ok());
    const QByteArray text = qmtest::readAll(install.chromeManifest());
    const auto manifest = nlohmann::json::parse(text.toStdString());
    // Comparing the whole object also rules out leftovers from the replaced file and members
    // nobody asked for.
    EXPECT_EQ(manifest, install.validManifest());
    EXPECT_EQ(NativeHostRegistrationChecker::allowedOrigin().size(), 52);
    // Keys in sorted order, pretty-printed.
    EXPECT_LT(text.indexOf("allowed_origins"), text.indexOf("description"));
    // The quotes are part of the search so that the same words inside a value are not found
    // instead of the key.
    EXPECT_LT(text.indexOf("\"path\""), text.indexOf("\"type\""));
    EXPECT_TRUE(text.contains('\n'));
    EXPECT_EQ(qmtest::modeOf(install.chromeManifest()), 0644);
    EXPECT_TRUE(install.checker.isRegistered(SupportedBrowser::googleChrome));
}

TEST(NativeHostRegistration, OnlyChromeIsWrittenAndADamagedBundleIsRefused)
{
    Install install;
    for (const auto browser : allCases<SupportedBrowser>()) {
        if (browser == SupportedBrowser::googleChrome)
            continue;
        // For the other browsers registration reports success but does nothing, so a caller may
        // loop over all of them; the empty home folder proves that no file was made.
        EXPECT_TRUE(install.checker.registerHost(browser, install.bundle).ok());
    }
    EXPECT_TRUE(qmtest::entries(install.home).isEmpty());

    // Each copy breaks one condition. The first program is a real executable but outside the
    // bundle's root, the second does not exist, and the third exists without being executable.
    auto outside = install.bundle;
    outside.hostProgramPath = install.dir.filePath(u"elsewhere/QuellmarchBrowserHost"_s);
    ASSERT_TRUE(qmtest::writeExecutable(outside.hostProgramPath, "#!/bin/sh\n"));
    auto missing = install.bundle;
    missing.hostProgramPath = install.bundle.rootPath + u"/libexec/quellmarch/Missing"_s;
    auto plain = install.bundle;
    plain.hostProgramPath = install.bundle.rootPath + u"/libexec/quellmarch/Plain"_s;
    ASSERT_TRUE(qmtest::writeAll(plain.hostProgramPath, "not a program"));
    for (const auto& bundle : {outside, missing, plain}) {
        const auto written = install.checker.registerHost(SupportedBrowser::googleChrome, bundle);
        ASSERT_FALSE(written.ok());
        // All three give the same code, even where the file exists, so callers cannot tell the
        // reasons apart by it.
        EXPECT_EQ(written.error().code, ENOENT);
    }
    // The refusal comes before any writing: no manifest is left behind, not even a partial one.
    EXPECT_FALSE(qmtest::entryExists(install.chromeManifest()));
}

TEST(NativeHostRegistration, ValidityTestsTheFiveMembersAndNothingElse)
{
    Install install;
    const auto origin = NativeHostRegistrationChecker::allowedOrigin().toStdString();
    struct Case
    {
        const char* name;
        std::function<void(nlohmann::json&)> change;
        bool valid;
    };
    // Each case changes one thing in a valid manifest. The allowed origins must be exactly the one
    // expected: a second entry beside the right one makes the manifest invalid. The path that is
    // no program names the manifest itself, an absolute path to an existing file.
    const Case cases[] = {
        {"as written", [](auto&) {}, true},
        {"another description", [](auto& m) { m["description"] = "mine"; }, true},
        {"an extra member", [](auto& m) { m["extra"] = 1; }, true},
        {"a second origin", [&](auto& m) { m["allowed_origins"].push_back("chrome-extension://x/"); }, false},
        {"another extension", [](auto& m) { m["allowed_origins"] = {"chrome-extension://abc/"}; }, false},
        {"a relative path", [](auto& m) { m["path"] = "bin/QuellmarchBrowserHost"; }, false},
        {"a path that is no program", [&](auto& m) { m["path"] = install.chromeManifest().toStdString(); },
            false},
        {"another name", [](auto& m) { m["name"] = "com.other.host"; }, false},
        {"type not stdio", [](auto& m) { m["type"] = "socket"; }, false},
        {"name of another JSON type", [](auto& m) { m["name"] = 1; }, false},
        {"origins not an array", [&](auto& m) { m["allowed_origins"] = origin; }, false},
        {"path missing", [](auto& m) { m.erase("path"); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so changes do not add up.
        auto manifest = install.validManifest();
        c.change(manifest);
        ASSERT_TRUE(qmtest::writeAll(install.chromeManifest(), QByteArray::fromStdString(manifest.dump())));
        EXPECT_EQ(install.checker.isRegistered(SupportedBrowser::googleChrome), c.valid);
    }
    // Three kinds of unusable content: text that does not parse, valid JSON that is an array and
    // not an object, and an empty file.
    for (const QByteArray& text : {QByteArray("not json"), QByteArray("[1,2]"), QByteArray()}) {
        ASSERT_TRUE(qmtest::writeAll(install.chromeManifest(), text));
        EXPECT_FALSE(install.checker.isRegistered(SupportedBrowser::googleChrome));
    }
    // A link in the manifest's place is not read.
    const QString target = install.dir.filePath(u"target.json"_s);
    // The link's target holds a fully valid manifest, so only the link itself can be the reason
    // for the refusal.
    ASSERT_TRUE(qmtest::writeAll(target, QByteArray::fromStdString(install.validManifest().dump())));
    // The file must go first, as a link cannot be made under a name that is taken.
    ASSERT_TRUE(::unlink(qmtest::encoded(install.chromeManifest()).constData()) == 0);
    ASSERT_TRUE(qmtest::makeLink(target, install.chromeManifest()));
    EXPECT_FALSE(install.checker.isRegistered(SupportedBrowser::googleChrome));
    // Browsers without a manifest of their own differ: Safari counts as registered with nothing
    // written, Edge does not.
    EXPECT_TRUE(install.checker.isRegistered(SupportedBrowser::safari));
    EXPECT_FALSE(install.checker.isRegistered(SupportedBrowser::microsoftEdge));
}

TEST(NativeHostRegistration, RemovingDeletesTheManifestAndAMissingOneIsFine)
{
    Install install;
    ASSERT_TRUE(install.checker.registerHost(SupportedBrowser::googleChrome, install.bundle).ok());
    EXPECT_TRUE(install.checker.removeRegistration(SupportedBrowser::googleChrome).ok());
    EXPECT_FALSE(qmtest::entryExists(install.chromeManifest()));
    // The second removal finds no file and still succeeds, so callers need not check first.
    EXPECT_TRUE(install.checker.removeRegistration(SupportedBrowser::googleChrome).ok());
    EXPECT_TRUE(install.checker.removeRegistration(SupportedBrowser::safari).ok());
    EXPECT_FALSE(install.checker.isRegistered(SupportedBrowser::googleChrome));
}

// ---- extension status ------------------------------------------------------

namespace {

// Plays the part of the running application: it resets the bridge folder, keeps the token that
// gives, and signs readiness records with it. The installation is declared first because the
// store's path lies in its folder.
struct StatusFixture
{
    StatusFixture()
        : store(install.dir.filePath(u"Bridge"_s))
        , wall(start)
    {
        token = store.resetForLaunch().value();
    }

    // The service is built on request and not with the fixture, because it already works out its
    // statuses while being built. A test can thus put the manifest, token or record in place
    // beforehand.
    std::unique_ptr<BrowserExtensionStatusService> make()
    {
        return std::make_unique<BrowserExtensionStatusService>(wall, store, install.checker);
    }

    // The record counts only together with the token passed here; the service ignores it once the
    // token on disk is a different one.
    void writeReadiness(Date updatedAt, bool available) const
    {
        const bridge::BrowserBridgeReadiness readiness {
            1, chrome, u"1.4.0"_s, u"1.0.0"_s, 1, available, updatedAt};
        ASSERT_TRUE(store.writeReadiness(readiness, token).ok());
    }

    Install install;
    bridge::BrowserBridgeStore store;
    FakeWallClock wall;
    QString token;
};

// Time passes only through the instant given to refresh; the fake wall clock stays at start. So
// stateAt(service, 21) asks for the state 21 seconds after the service was built.
State stateAt(BrowserExtensionStatusService& service, double seconds)
{
    service.refresh(start.addingSeconds(seconds));
    EXPECT_EQ(service.statuses().size(), 1);
    return service.statuses().front().state;
}

} // namespace

TEST(BrowserExtensionStatus, TheManifestGivesConnectingOnlyDuringTheLaunchGrace)
{
    StatusFixture f;
    {
        // Without a manifest the grace period does not help: the state is not installed even at
        // second 0.
        const auto service = f.make();
        EXPECT_EQ(stateAt(*service, 0), State::notInstalled);
    }
    ASSERT_TRUE(f.install.checker.registerHost(SupportedBrowser::googleChrome, f.install.bundle).ok());
    // A new service is made after registering, and its state is right before any refresh.
    const auto service = f.make();
    ASSERT_EQ(service->statuses().size(), 1);
    EXPECT_EQ(service->statuses().front().browser, SupportedBrowser::googleChrome);
    EXPECT_EQ(service->statuses().front().state, State::connecting);
    // The grace period includes its last second: 20 still gives connecting, 21 no longer does.
    EXPECT_EQ(stateAt(*service, 20), State::connecting);
    EXPECT_EQ(stateAt(*service, 21), State::notInstalled);
}

TEST(BrowserExtensionStatus, AReadinessRecordDecidesWhenThereIsOne)
{
    struct Case
    {
        const char* name;
        double writtenAt;
        bool available;
        // A negative value means that no event is recorded.
        double eventAt;
        State expected;
    };
    // All cases are judged at second 100. A record from 95 is 5 seconds old and fresh, one from 70
    // is 30 seconds old and past the limit. The events at 99 would give connected on their own,
    // but they cannot outweigh a record that is unavailable or too old.
    const Case cases[] = {
        {"fresh and available", 95, true, -1, State::connected},
        {"fresh but unavailable", 95, false, 99, State::connectionProblem},
        {"older than 20 s", 70, true, 99, State::connectionProblem},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StatusFixture f;
        const auto service = f.make();
        f.writeReadiness(start.addingSeconds(c.writtenAt), c.available);
        if (c.eventAt >= 0)
            service->recordEvent(
                SupportedBrowser::googleChrome, start.addingSeconds(c.eventAt), std::nullopt);
        EXPECT_EQ(stateAt(*service, 100), c.expected);
        // The time of the last response is the record's, even where a later event was seen.
        EXPECT_EQ(service->statuses().front().lastResponseReceived, start.addingSeconds(c.writtenAt));
        EXPECT_EQ(service->statuses().front().extensionVersion, u"1.4.0"_s);
    }
}

TEST(BrowserExtensionStatus, WithoutReadinessRecentEventsConnectAndOldOnesDoNot)
{
    StatusFixture f;
    const auto service = f.make();
    // No record is written and no manifest registered, so the event alone decides. It is 10
    // seconds old at second 100 and connects; at 120 it is 30 seconds old and no longer does.
    service->recordEvent(SupportedBrowser::googleChrome, start.addingSeconds(90),
        bridge::BrowserLocalFilePermission::permissionRequired);
    EXPECT_EQ(stateAt(*service, 100), State::connected);
    EXPECT_EQ(service->statuses().front().lastEventReceived, start.addingSeconds(90));
    // Without a record the event's time also serves as the time of the last response.
    EXPECT_EQ(service->statuses().front().lastResponseReceived, start.addingSeconds(90));
    EXPECT_EQ(stateAt(*service, 120), State::notInstalled);
    // The last reported permission stays when later events carry none.
    service->recordEvent(SupportedBrowser::googleChrome, start.addingSeconds(121), std::nullopt);
    EXPECT_EQ(stateAt(*service, 121), State::connected);
    EXPECT_EQ(service->statuses().front().localPDFPermission,
        bridge::BrowserLocalFilePermission::permissionRequired);
}

TEST(BrowserExtensionStatus, WithoutATokenNoReadinessRecordIsRead)
{
    StatusFixture f;
    f.writeReadiness(start, true);
    // The record stays on disk and only the token goes. Without it the record gives neither a
    // state nor an extension version.
    ASSERT_TRUE(::unlink(qmtest::encoded(f.store.tokenPath()).constData()) == 0);
    const auto service = f.make();
    EXPECT_EQ(service->statuses().front().state, State::notInstalled);
    EXPECT_FALSE(service->statuses().front().extensionVersion);
}

TEST(BrowserExtensionStatus, TokenAndReadinessChangedOnDiskAreSeenAfterLongQuiet)
{
    StatusFixture f;
    f.writeReadiness(start.addingSeconds(95), false);
    const auto service = f.make();
    // Files changed within the last second are always read again; older ones
    // only when their status on disk moved, which is what this looks at.
    QThread::msleep(1100);
    // The wait before this is real time, because files get their times from the system and not
    // from the fake clock. The second, equal call covers the case where nothing on disk has moved
    // since the last look.
    EXPECT_EQ(stateAt(*service, 100), State::connectionProblem);
    EXPECT_EQ(stateAt(*service, 100), State::connectionProblem);

    // The new record is picked up by the same service, without building another.
    f.writeReadiness(start.addingSeconds(99), true);
    EXPECT_EQ(stateAt(*service, 100), State::connected);

    // The token rewritten in place with as many bytes: the record no longer
    // carries it, and then does again.
    QThread::msleep(1100);
    EXPECT_EQ(stateAt(*service, 100), State::connected);
    // The new token is as long as the old one, so the file's size cannot give the change away.
    ASSERT_TRUE(qmtest::writeAll(f.store.tokenPath(), QByteArray(64, 'a')));
    EXPECT_EQ(stateAt(*service, 100), State::notInstalled);
    // The record was not touched in between; it counts again as soon as the token on disk matches
    // it.
    ASSERT_TRUE(qmtest::writeAll(f.store.tokenPath(), f.token.toLatin1()));
    EXPECT_EQ(stateAt(*service, 100), State::connected);
}
