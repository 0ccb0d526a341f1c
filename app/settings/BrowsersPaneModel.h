#pragma once

#include "app/browser/NativeHostRegistrationChecker.h"
#include "app/settings/BrowsersSettingsRow.h"

#include <QObject>
#include <optional>

class BrowserTrackingCoordinator;
class SessionManager;

namespace platform {
class ApplicationCatalogProviding;
class DeadlineTimer;
} // namespace platform

// The state behind the browsers pane: Chrome's row, the bridge warning and
// the advanced disclosure. While shown it refreshes the extension status at
// once and then every two seconds on the session manager's monotonic clock
// (which counts during suspend), and when the app becomes active; while
// hidden nothing runs. Whether Chrome is installed and the host registered
// is checked again at each refresh and each published change the row
// depends on, never while painting. Main thread only.
class BrowsersPaneModel final : public QObject
{
    Q_OBJECT
public:
    static constexpr double refreshInterval = 2.0;

    // `catalog` null: Chrome counts as not installed.
    BrowsersPaneModel(BrowserTrackingCoordinator& coordinator, SessionManager& sessionManager,
        platform::ApplicationCatalogProviding* catalog, NativeHostRegistrationChecker registration,
        QObject* parent = nullptr);
    ~BrowsersPaneModel() override;

    BrowserTrackingCoordinator& coordinator() const { return m_coordinator; }

    BrowsersRowState rowState() const { return m_rowState; }
    bool needsAttention() const { return browsersRow::needsAttention(m_rowState); }
    // The coordinator's last bridge error, only while the row needs attention.
    std::optional<QString> bridgeWarning() const;

    // The advanced disclosure; opens by itself when the row comes to need
    // attention (not for the value seen when the pane appeared); only the
    // user closes it.
    bool showsDiagnostics() const { return m_showsDiagnostics; }
    void setShowsDiagnostics(bool shown);

    bool isShown() const { return m_shown; }
    void setShown(bool shown);
    void applicationBecameActive();
    // The status service refreshed at the wall clock's now, then the row.
    void refresh();
    // The row recomputed from what is published now.
    void update();

signals:
    void changed();
    void showsDiagnosticsChanged(bool shown);

private:
    void scheduleNext();

    BrowserTrackingCoordinator& m_coordinator;
    SessionManager& m_sessionManager;
    platform::ApplicationCatalogProviding* m_catalog;
    NativeHostRegistrationChecker m_registration;
    platform::DeadlineTimer* m_timer;
    BrowsersRowState m_rowState = BrowsersRowState::setupRequired;
    bool m_showsDiagnostics = false;
    bool m_shown = false;
};
