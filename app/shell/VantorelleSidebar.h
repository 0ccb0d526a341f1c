#pragma once

#include "app/shell/SidebarDestination.h"

#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class QLabel;
class SessionManager;
class VTNavigationRow;
class VTTextBlock;
class QBoxLayout;

// What the sidebar knows of one browser for its attention line.
struct SidebarBrowserStatus
{
    enum class State {
        notInstalled,
        installed,
        connecting,
        connected,
        permissionRequired,
        extensionDisabled,
        unsupportedVersion,
        connectionProblem
    };
    bool isGoogleChrome = true;
    // The platform finds the browser application.
    bool isInstalled = false;
    // Its native-messaging host manifest is in place and valid.
    bool isRegistered = false;
    State state = State::notInstalled;

    friend bool operator==(const SidebarBrowserStatus&, const SidebarBrowserStatus&) = default;
};

// The inputs of the sidebar footer, read on every refresh.
struct SidebarStatusInputs
{
    std::optional<QString> lastError;
    // Present with an active session: whether it is paused.
    std::optional<bool> activeSessionPaused;
    bool browserTrackingEnabled = false;
    bool pauseAllBrowserTracking = false;
    std::vector<SidebarBrowserStatus> browsers;
    std::optional<QString> shortVersion;
    std::optional<QString> buildVersion;
};

namespace SidebarStatus {

std::optional<QString> browserStatusText(const SidebarStatusInputs& inputs);
QString versionText(const std::optional<QString>& shortVersion, const std::optional<QString>& buildVersion);
// The error text, else the browser line.
std::optional<QString> attentionText(const SidebarStatusInputs& inputs);
QString accessibilitySummary(const SidebarStatusInputs& inputs);

} // namespace SidebarStatus

// The main window's left pane: branding, the Today, History and Insights
// rows, a gap, the Settings row and the status footer (attention or session
// state, then the version). It owns no data: the destination is the main
// window's, and the footer is refreshed from the session manager's change
// signals, never by a timer.
class VantorelleSidebar final : public QWidget
{
    Q_OBJECT

public:
    using InputsProvider = std::function<SidebarStatusInputs()>;

    VantorelleSidebar(InputsProvider inputs, QWidget* parent = nullptr);

    SidebarDestination destination() const { return m_destination; }
    // The window's destination changed; rows follow.
    void setDestination(SidebarDestination destination);
    VTNavigationRow* row(SidebarDestination destination) const;
    // The row shown selected: the destination's, History's for the review.
    VTNavigationRow* selectedRow() const;
    // Reads the inputs again and redraws the footer.
    void refreshStatus();

    // Follows the session manager's published values.
    void observe(SessionManager& sessionManager);

signals:
    // The user picked a row.
    void destinationPicked(SidebarDestination destination);

private:
    VTNavigationRow* makeRow(SidebarDestination destination);

    InputsProvider m_inputs;
    SidebarDestination m_destination = SidebarDestination::today;
    std::map<SidebarDestination, VTNavigationRow*> m_rows;
    QWidget* m_footer = nullptr;
    QWidget* m_stateRow = nullptr;
    VTTextBlock* m_stateText = nullptr;
    QWidget* m_stateDot = nullptr;
    VTTextBlock* m_versionText = nullptr;
};
