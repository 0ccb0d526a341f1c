/*
 * Builds the main window's navigation column and the status footer at its foot. A click on a row
 * only emits destinationPicked; the selection moves when setDestination() is called, so the
 * receiver decides whether to navigate. The footer works by pulling: refreshStatus() takes a
 * snapshot from the inputs provider, lets the SidebarStatus functions choose the texts, and writes
 * them to the widgets. observe() ties that to the session manager's signals, while a change in
 * other inputs shows at the next refreshStatus().
 */
#include "app/shell/VantorelleSidebar.h"

#include "app/design/controls/VantorelleAppIcon.h"
#include "app/design/rows/VTNavigationRow.h"
#include "app/design/tokens/VTFont.h"
#include "app/design/tokens/VTPalette.h"
#include "app/design/tokens/VTSymbol.h"
#include "app/engine/SessionManager.h"
#include "app/shell/ShellIcons.h"
#include "app/shell/ShellText.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace sidebarDestination {

QString title(SidebarDestination destination)
{
    switch (destination) {
    case SidebarDestination::today:
        return QStringLiteral("Today");
    case SidebarDestination::replay:
        return QStringLiteral("Session review");
    case SidebarDestination::history:
        return QStringLiteral("History");
    case SidebarDestination::insights:
        return QStringLiteral("Insights");
    case SidebarDestination::settings:
        return QStringLiteral("Settings");
    }
    return {};
}

QString systemImage(SidebarDestination destination)
{
    switch (destination) {
    case SidebarDestination::today:
        return QStringLiteral("sun.max");
    case SidebarDestination::replay:
        return QStringLiteral("chart.bar.xaxis");
    case SidebarDestination::history:
        return QStringLiteral("clock.arrow.circlepath");
    case SidebarDestination::insights:
        return QStringLiteral("chart.xyaxis.line");
    case SidebarDestination::settings:
        return QStringLiteral("gearshape");
    }
    return {};
}

bool isRowSelected(SidebarDestination row, SidebarDestination current)
{
    // With replay shown, today, insights and settings give false and history gives true, so one
    // row stays selected.
    return row == current || (row == SidebarDestination::history && current == SidebarDestination::replay);
}

} // namespace sidebarDestination

namespace SidebarStatus {

// No text means nothing to report: tracking is off or paused, no browser is installed, or the
// installed ones raise no problem.
std::optional<QString> browserStatusText(const SidebarStatusInputs& inputs)
{
    static const QString install = QStringLiteral("Install or enable the Vantorelle Chrome extension.");
    if (!inputs.browserTrackingEnabled || inputs.pauseAllBrowserTracking)
        return std::nullopt;
    using State = SidebarBrowserStatus::State;
    // List order counts: the first installed browser with something to report decides the text,
    // and those after it are not looked at.
    for (const SidebarBrowserStatus& status : inputs.browsers) {
        if (!status.isInstalled)
            continue;
        // Tested before the state, so an installed Chrome without a registered host manifest gets
        // the install text even while its state is connecting.
        if (!status.isGoogleChrome || !status.isRegistered)
            return install;
        switch (status.state) {
        case State::connected:
            // This continues the loop, not the switch: a connected browser lets the next one be
            // examined.
            continue;
        case State::permissionRequired:
        case State::unsupportedVersion:
        case State::connectionProblem:
            return QStringLiteral("Vantorelle could not communicate with the Chrome extension.");
        case State::notInstalled:
        case State::extensionDisabled:
            return install;
        case State::installed:
        case State::connecting:
            return QStringLiteral("Chrome connection is still being checked.");
        }
    }
    return std::nullopt;
}

QString versionText(const std::optional<QString>& shortVersion, const std::optional<QString>& buildVersion)
{
    const QString prefix = QStringLiteral("Stable · Version ");
    // The build is added only when it says more: version 1.4 with build 27 ends in "1.4 (27)",
    // version 1.4 with build 1.4 just in "1.4".
    if (shortVersion && buildVersion && *buildVersion != *shortVersion)
        return prefix + *shortVersion + QStringLiteral(" (") + *buildVersion + QStringLiteral(")");
    if (shortVersion)
        return prefix + *shortVersion;
    // A build number alone takes the version's place, without brackets.
    if (buildVersion)
        return prefix + *buildVersion;
    return prefix + QStringLiteral("Development");
}

std::optional<QString> attentionText(const SidebarStatusInputs& inputs)
{
    // An error hides any browser text; the footer has room for one message at a time.
    if (inputs.lastError)
        return inputs.lastError;
    return browserStatusText(inputs);
}

QString accessibilitySummary(const SidebarStatusInputs& inputs)
{
    const QString version = versionText(inputs.shortVersion, inputs.buildVersion);
    // The order matches the branches of refreshStatus(), so that the spoken footer agrees with the
    // drawn one. A change of precedence has to be made in both.
    if (const auto attention = attentionText(inputs))
        return QStringLiteral("Needs attention. ") + *attention + QStringLiteral(". ") + version;
    // Three cases in one optional: absent means no active session, false means recording, true
    // means paused.
    if (inputs.activeSessionPaused)
        return (*inputs.activeSessionPaused ? QStringLiteral("Paused") : QStringLiteral("Recording"))
            + QStringLiteral(". ") + version;
    return version;
}

} // namespace SidebarStatus

namespace {

// The footer's small round state dot.
class StateDot final : public QWidget
{
public:
    explicit StateDot(QWidget* parent = nullptr)
        : QWidget(parent)
    {
        setFixedSize(6, 6);
        vtFollowAppearance(this);
    }
    void setColor(VTColor color)
    {
        m_color = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Without this the painter's default pen would draw an outline around the dot.
        p.setPen(Qt::NoPen);
        // The member keeps the unresolved colour and each paint resolves it afresh, so nothing has
        // to be set again when the appearance changes.
        p.setBrush(m_color.resolved());
        p.drawEllipse(rect());
    }

private:
    VTColor m_color = VTPalette::focused;
};

// The attention row's warning symbol.
class WarningSymbol final : public QWidget
{
public:
    explicit WarningSymbol(QWidget* parent = nullptr)
        : QWidget(parent)
    {
        setFixedSize(14, 14);
        vtFollowAppearance(this);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        VTSymbol::paint(p, QRectF(rect()), QStringLiteral("exclamationmark.triangle.fill"),
            VTPalette::gold.resolved(), 12);
    }
};

} // namespace

VantorelleSidebar::VantorelleSidebar(InputsProvider inputs, QWidget* parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
{
    setObjectName(QStringLiteral("sidebar"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Branding.
    auto* branding = new QWidget;
    branding->setObjectName(QStringLiteral("sidebar.branding"));
    auto* brandingRow = new QHBoxLayout(branding);
    brandingRow->setContentsMargins(16, 22, 16, 24);
    brandingRow->setSpacing(12);
    brandingRow->addWidget(new VantorelleAppIcon(60));
    auto* names = new VTTextBlock;
    VTTextLine name
        = VTTextLine::of(QStringLiteral("Vantorelle"), VTFont::system(15, VTFont::Weight::semibold));
    VTTextLine tagline = VTTextLine::of(
        QStringLiteral("Private study tracking"), VTFont::system(12), VTPalette::secondaryText);
    names->setLines({name, tagline});
    brandingRow->addWidget(names, 1);
    layout->addWidget(branding);

    // The primary rows.
    auto* primary = new QVBoxLayout;
    primary->setContentsMargins(14, 0, 14, 0);
    primary->setSpacing(2);
    for (SidebarDestination destination : sidebarDestination::primaryDestinations)
        primary->addWidget(makeRow(destination));
    layout->addLayout(primary);
    layout->addSpacing(18);
    // Takes up the spare height, which keeps the settings row and the footer at the bottom; the
    // spacing before it is the gap that remains in a low window.
    layout->addStretch(1);

    // Settings and the footer.
    auto* bottom = new QVBoxLayout;
    bottom->setContentsMargins(14, 0, 14, 18);
    bottom->setSpacing(10);
    bottom->addWidget(makeRow(SidebarDestination::settings));

    m_footer = new QWidget;
    m_footer->setObjectName(QStringLiteral("sidebar.status"));
    auto* footer = new QVBoxLayout(m_footer);
    footer->setContentsMargins(0, 0, 0, 0);
    footer->setSpacing(6);
    m_stateRow = new QWidget;
    auto* stateRow = new QHBoxLayout(m_stateRow);
    stateRow->setContentsMargins(0, 0, 0, 0);
    stateRow->setSpacing(7);
    m_stateDot = new StateDot;
    auto* warning = new WarningSymbol;
    // refreshStatus() finds this widget by its object name, as no member holds it, so the two
    // strings must stay the same.
    warning->setObjectName(QStringLiteral("sidebar.status.warning"));
    // Both signs sit in the same row, and refreshStatus() shows one and hides the other.
    stateRow->addWidget(warning, 0, Qt::AlignTop);
    stateRow->addWidget(m_stateDot, 0, Qt::AlignVCenter);
    m_stateText = new VTTextBlock;
    m_stateText->setObjectName(QStringLiteral("sidebar.status.state"));
    stateRow->addWidget(m_stateText, 1);
    footer->addWidget(m_stateRow);
    m_versionText = new VTTextBlock;
    m_versionText->setObjectName(QStringLiteral("sidebar.status.version"));
    footer->addWidget(m_versionText);
    bottom->addWidget(m_footer);
    layout->addLayout(bottom);

    // These two calls come last because they work on the rows and footer widgets made above. The
    // second also runs the inputs provider, which must therefore be ready to be called while the
    // sidebar is still being constructed.
    setDestination(SidebarDestination::today);
    refreshStatus();
}

// Makes a row and enters it in m_rows, where row(), selectedRow() and setDestination() look. The
// row has no parent yet: the caller must add it to a layout, through which the sidebar comes to
// own it.
VTNavigationRow* VantorelleSidebar::makeRow(SidebarDestination destination)
{
    auto* row = new VTNavigationRow(
        sidebarDestination::title(destination), sidebarDestination::systemImage(destination), false);
    row->setObjectName(QStringLiteral("sidebar.") + toRawValue(destination));
    // Tab reaches the row, but a click leaves the keyboard focus where it was.
    row->setFocusPolicy(Qt::TabFocus);
    connect(
        row, &QAbstractButton::clicked, this, [this, destination] { emit destinationPicked(destination); });
    m_rows[destination] = row;
    return row;
}

VTNavigationRow* VantorelleSidebar::row(SidebarDestination destination) const
{
    const auto it = m_rows.find(destination);
    // Null for a destination without a row, such as replay, so callers need to check.
    return it == m_rows.end() ? nullptr : it->second;
}

VTNavigationRow* VantorelleSidebar::selectedRow() const
{
    // Applies the same rule as setDestination() instead of remembering a row, so during a replay
    // it returns the history row.
    for (const auto& [rowDestination, row] : m_rows) {
        if (sidebarDestination::isRowSelected(rowDestination, m_destination))
            return row;
    }
    return nullptr;
}

void VantorelleSidebar::setDestination(SidebarDestination destination)
{
    m_destination = destination;
    for (const auto& [rowDestination, row] : m_rows) {
        const bool selected = sidebarDestination::isRowSelected(rowDestination, destination);
        // Each row is set, not just the two that change, so calling this again with the same
        // destination is harmless.
        row->setSelected(selected);
        // Gives the selection to assistive technology in words, and clears it from the rows that
        // lost it.
        row->setAccessibleDescription(selected ? QStringLiteral("Selected") : QString());
    }
}

void VantorelleSidebar::refreshStatus()
{
    // One snapshot serves the whole refresh, so the state row, the version and the accessible name
    // cannot disagree. Without a provider, default inputs are used.
    const SidebarStatusInputs inputs = m_inputs ? m_inputs() : SidebarStatusInputs {};
    auto* warning = m_stateRow->findChild<QWidget*>(QStringLiteral("sidebar.status.warning"));
    // Attention outranks the session: while there is a message, neither "Recording" nor "Paused"
    // is shown, even with a session active.
    if (const auto attention = SidebarStatus::attentionText(inputs)) {
        warning->show();
        m_stateDot->hide();
        m_stateText->setLines({VTTextLine::of(*attention, VTFont::system(12), VTPalette::primaryText)});
        m_stateRow->show();
    } else if (inputs.activeSessionPaused) {
        const bool paused = *inputs.activeSessionPaused;
        warning->hide();
        // The member has a more general type because StateDot is known only in this file; the cast
        // holds as long as the constructor puts nothing else there.
        static_cast<StateDot*>(m_stateDot)->setColor(paused ? VTPalette::inactive : VTPalette::focused);
        m_stateDot->show();
        m_stateText->setLines({VTTextLine::of(paused ? QStringLiteral("Paused") : QStringLiteral("Recording"),
            VTFont::system(12, VTFont::Weight::medium), VTPalette::secondaryText)});
        m_stateRow->show();
    } else {
        // Only the version is left. The two signs keep their last visibility inside the hidden
        // row, which is why the branches above set both before showing it.
        m_stateRow->hide();
    }
    m_versionText->setLines(
        {VTTextLine::of(SidebarStatus::versionText(inputs.shortVersion, inputs.buildVersion),
            VTFont::system(11), VTPalette::tertiaryText)});
    m_footer->setAccessibleName(SidebarStatus::accessibilitySummary(inputs));
}

// Call it once for each manager: a second call would connect again and refresh twice for every
// signal. It does not refresh by itself, and the connections end when either object is destroyed.
void VantorelleSidebar::observe(SessionManager& sessionManager)
{
    connect(&sessionManager, &SessionManager::lastErrorChanged, this, &VantorelleSidebar::refreshStatus);
    connect(&sessionManager, &SessionManager::activeSessionChanged, this, &VantorelleSidebar::refreshStatus);
}
