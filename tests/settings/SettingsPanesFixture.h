/*
 * Lets a test open the settings window over a running app and decide the outcome of what would
 * otherwise need a dialog, the desktop or the clipboard. panesServices() extends the base
 * fixture's services with the fakes held here, and panesView() builds a shown window from them. A
 * press that goes through the fake data actions is recorded and stays open until the test calls
 * answer(). The services capture the fixture itself, so a view must be destroyed before its
 * fixture, which declaring the fixture first ensures.
 */
#pragma once

#include "app/browser/BrowserExtensionStatusService.h"
#include "app/browser/BrowserTrackingCoordinator.h"
#include "app/diagnostics/ClipboardWriting.h"
#include "app/engine/lifecycle/StartSessionRequest.h"
#include "app/platform/fakes/FakeFileManager.h"
#include "app/settings/SettingsDataActions.h"
#include "app/shell/QuellmarchApp.h"
#include "bridge/BrowserBridgeStore.h"
#include "tests/settings/SettingsViewFixture.h"

#include <QDir>
#include <QFile>
#include <deque>
#include <gtest/gtest.h>

namespace settingstest {

// Keeps what was copied.
class FakeClipboard final : public ClipboardWriting
{
public:
    bool writeText(const QString& text) override
    {
        // Reporting success sends the caller down its copied path; the list keeps every text in
        // order, so its size also tells how many copies were made.
        copied << text;
        return true;
    }
    QStringList copied;
};

// Data actions whose outcome the test gives: each call is kept with its
// completion until answer(); what was asked is recorded.
class FakeSettingsDataActions final : public SettingsDataActions
{
public:
    void exportAllSessions(SettingsExportFormat format, QWidget*, Completion done) override
    {
        calls << (format == SettingsExportFormat::json ? QStringLiteral("export json")
                                                       : QStringLiteral("export csv"));
        pending.push_back(std::move(done));
    }
    void createBackup(QWidget*, Completion done) override
    {
        calls << QStringLiteral("backup");
        pending.push_back(std::move(done));
    }
    void restoreBackup(QWidget*, Completion done) override
    {
        calls << QStringLiteral("restore");
        pending.push_back(std::move(done));
    }
    void saveDiagnosticReport(const DiagnosticReport& report, QWidget*, Completion done) override
    {
        calls << QStringLiteral("save report");
        savedReports << report;
        pending.push_back(std::move(done));
    }
    void previewDiagnosticReport(
        const DiagnosticReport& report, QWidget*, std::function<void()> dismissed) override
    {
        calls << QStringLiteral("preview");
        previewed << report;
        // A preview has no outcome, so nothing joins the pending queue and answer() cannot end it.
        // The test calls dismissPreview itself, and a second preview replaces the first one's
        // callback.
        dismissPreview = std::move(dismissed);
    }

    // Completes the oldest open call.
    void answer(const SettingsActionOutcome& outcome)
    {
        // Ends only this helper when nothing is open; the calling test goes on with a recorded
        // failure.
        ASSERT_FALSE(pending.empty());
        // Taken off the queue before it runs, so a completion that starts another action appends
        // to a queue that no longer holds the finished one.
        Completion done = std::move(pending.front());
        pending.pop_front();
        done(outcome);
    }

    QStringList calls;
    QList<DiagnosticReport> savedReports;
    QList<DiagnosticReport> previewed;
    std::function<void()> dismissPreview;
    std::deque<Completion> pending;
};

// The settings over the launched app with the real engine, its real browser
// status service over the temporary bridge folder, the fake catalog, a host
// registration in a temporary home, and fake data actions, clipboard and
// file manager.
class PanesFixture : public SettingsFixture
{
public:
    PanesFixture()
    {
        hostHome = h.home() + QStringLiteral("/hosthome");
        const QString root = h.home() + QStringLiteral("/install");
        // Only the libexec folder is created; executablePath is a path with no file behind it.
        QDir().mkpath(root + QStringLiteral("/libexec/quellmarch"));
        bundle.rootPath = root;
        bundle.executablePath = root + QStringLiteral("/bin/Quellmarch");
        bundle.hostProgramPath = root + QStringLiteral("/libexec/quellmarch/QuellmarchBrowserHost");
        QFile host(bundle.hostProgramPath);
        host.open(QIODevice::WriteOnly);
        // A small script with the owner's execute bit stands at the host path, so the path names a
        // real, executable file.
        host.write("#!/bin/sh\n");
        host.close();
        host.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    BrowserTrackingCoordinator& coordinator()
    {
        // Dereferenced without a check: the app must have been built with this concrete
        // coordinator.
        return *dynamic_cast<BrowserTrackingCoordinator*>(h.app->dependencies().browserTracking());
    }
    BrowserExtensionStatusService& statusService() { return coordinator().statusService(); }
    NativeHostRegistrationChecker registration() const { return NativeHostRegistrationChecker(hostHome); }

    SettingsSectionsState::Services panesServices()
    {
        // Starts from the base fixture's services, so a test may change single entries of the
        // result before it builds its own view.
        SettingsSectionsState::Services s = services();
        s.browserCoordinator = &coordinator();
        s.diagnostics.emplace(BrowserDiagnosticsViewModel::Environment {
            .catalog = h.applications,
            .wallClock = h.wall,
            .clipboard = clipboard,
            .bundle = bundle,
            .appVersion = QStringLiteral("1.4.0"),
            .system = SystemDescription {QStringLiteral("Linux debian 12"), QStringLiteral("x86-64")},
            .registration = registration(),
        });
        s.buildVersion = QStringLiteral("140");
        s.dataActions = &actions;
        s.fileManager = &files;
        s.openFeedbackMail = [this](std::function<void(bool)> answered) {
            ++mailRequests;
            // Answers before the call returns, with the value mailOpens has at that moment, so a
            // test can switch it between two presses.
            answered(mailOpens);
        };
        return s;
    }

    std::unique_ptr<QuellmarchSettingsView> panesView()
    {
        auto v = std::make_unique<QuellmarchSettingsView>(panesServices(), false);
        v->resize(880, 620);
        v->show();
        // Runs the events that showing has queued, so the window has its first layout before a
        // test looks at it.
        QApplication::processEvents();
        return v;
    }

    void installChrome()
    {
        platform::ApplicationInfo info;
        info.bundleIdentifier = QStringLiteral("com.google.Chrome");
        info.desktopEntryId = QStringLiteral("google-chrome");
        info.displayName = QStringLiteral("Google Chrome");
        info.executable = QStringLiteral("/usr/bin/google-chrome-stable");
        h.applications.install(info);
    }
    void registerHost()
    {
        ASSERT_TRUE(registration().registerHost(bridge::SupportedBrowser::googleChrome, bundle).ok());
    }

    // The host's readiness record for Chrome, written now.
    void writeReadiness(bool connectionAvailable)
    {
        const bridge::BrowserBridgeStore store(h.home() + QStringLiteral("/bridge"));
        // The bridge folder must already hold a readable token; without one the helper fails here
        // and writes no record.
        const auto token = store.readToken();
        ASSERT_TRUE(token.ok());
        bridge::BrowserBridgeReadiness readiness;
        readiness.browserBundleIdentifier = QStringLiteral("com.google.Chrome");
        readiness.extensionVersion = QStringLiteral("1.4.0");
        readiness.nativeHostVersion = QStringLiteral("1.4.0");
        readiness.connectionAvailable = connectionAvailable;
        // Stamped from the fixture's clock, the same one the diagnostics receive, so the record's
        // age does not depend on the real time.
        readiness.updatedAt = h.wall.now();
        ASSERT_TRUE(store.writeReadiness(readiness, *token).ok());
    }

    bool startSession(const QString& subject = QStringLiteral("Organic chemistry"))
    {
        StartSessionRequest request;
        request.subject = subject;
        request.timingMode = SessionTimingMode::openEnded;
        return h.manager().startSession(request);
    }

    QString hostHome;
    platform::ApplicationBundle bundle;
    FakeClipboard clipboard;
    FakeSettingsDataActions actions;
    platform::FakeFileManager files;
    bool mailOpens = true;
    int mailRequests = 0;
};

} // namespace settingstest
