/*
 * Backs the settings panes with one object that reads and writes the preferences, the session
 * manager, the login item, notifications and the updater on their behalf. Setters for what the
 * panes themselves show, such as notices, disclosures and errors, compare first and emit only on a
 * change. Most other setters pass the value straight to the service that owns it and keep no copy.
 * Answers that arrive through callbacks are guarded, as this object may be gone by then. One
 * observer also passes changes of browser preferences on to the session manager.
 */
#include "app/settings/SettingsSectionsState.h"

#include "app/engine/SessionManager.h"
#include "app/preferences/PreferenceKeys.h"
#include "app/preferences/PreferencesStore.h"
#include "app/preferences/defaults/UserDefaults.h"
#include "app/services/notifications/QuellmarchNotificationService.h"
#include "app/services/updates/VantorelleUpdateController.h"

#include <QPointer>
#include <array>
#include <cmath>
#include <limits>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Goals in minutes that have a tag of their own; any other value shows as custom. 0 is among them,
// so a goal of zero is a preset. The starting value for "Custom" must stay out of this list, or
// choosing it would select a preset again.
constexpr std::array<qint64, 5> presetGoals {0, 30, 45, 60, 90};
// What "Custom" stores when the goal was a preset.
constexpr qint64 customGoalStart = 120;

} // namespace

// The members after m_services are taken from it, since the parameter has been moved from.
// Initialisation follows the order of declaration, so m_services has to be declared before them.
SettingsSectionsState::SettingsSectionsState(Services services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_sessionManager(m_services.sessionManager)
    , m_preferences(m_services.preferences)
    , m_notifications(m_services.notifications)
    , m_updateController(m_services.updateController)
    , m_loginItem(m_services.loginItem)
{
    // "Last Export" opens the folder of the last export, also after the app
    // was started again.
    if (const auto folder = m_preferences.defaults().stringValue(preferenceKeys::lastExportFolder);
        folder && !folder->isEmpty())
        m_lastExportFolder = *folder;
}

SettingsSectionsState::~SettingsSectionsState() = default;

// Holds the one notice shared by all panes: a new one replaces the last, whatever its source, and
// nullopt removes it. Setting an equal notice emits nothing.
void SettingsSectionsState::setMessage(const std::optional<SettingsMessage>& message)
{
    if (m_message == message)
        return;
    m_message = message;
    emit messageChanged();
}

// Generates the setters of the simple disclosure flags. They share disclosuresChanged, which
// carries no value, so a listener has to read the flags again to see which one moved.
#define QM_SETTINGS_FLAG(setter, field)                                                                      \
    void SettingsSectionsState::setter(bool value)                                                           \
    {                                                                                                        \
        if (field == value)                                                                                  \
            return;                                                                                          \
        field = value;                                                                                       \
        emit disclosuresChanged();                                                                           \
    }
QM_SETTINGS_FLAG(setShowsTrackingAdvanced, m_showsTrackingAdvanced)
QM_SETTINGS_FLAG(setShowsStarterApplications, m_showsStarterApplications)
QM_SETTINGS_FLAG(setShowsStarterWebsites, m_showsStarterWebsites)
QM_SETTINGS_FLAG(setShowsDiagnosticsDetail, m_showsDiagnosticsDetail)
#undef QM_SETTINGS_FLAG

void SettingsSectionsState::setShowsDeleteAllConfirmation(bool value)
{
    if (m_showsDeleteAllConfirmation == value)
        return;
    m_showsDeleteAllConfirmation = value;
    emit showsDeleteAllConfirmationChanged(value);
}

void SettingsSectionsState::setDeleteAllError(const std::optional<QString>& value)
{
    // Kept apart from the shared notice, so an error from deleting all sessions does not replace
    // it.
    if (m_deleteAllError == value)
        return;
    m_deleteAllError = value;
    emit deleteAllErrorChanged();
}

void SettingsSectionsState::runSetupAssistantAgain()
{
    // The step goes back to 0 before the assistant is presented, so that it is already in place
    // when the assistant appears.
    m_preferences.setOnboardingLastStep(0);
    m_sessionManager.setOnboardingPresented(true);
}

void SettingsSectionsState::deleteAllSessions()
{
    // The confirmation closes before the deletion runs, so an error is set only once it is out of
    // the way.
    setShowsDeleteAllConfirmation(false);
    if (m_sessionManager.deleteAllSessions())
        return;
    // An empty string is still a value, so a failure without a sentence is still recorded as an
    // error, which nullopt would not be.
    setDeleteAllError(m_sessionManager.lastError().value_or(QString()));
}

void SettingsSectionsState::refreshLoginItem()
{
    m_loginItem.refresh();
}

void SettingsSectionsState::setLaunchAtLogin(bool enabled)
{
    // The user's choice is stored whether or not the login item can follow it; what became of the
    // item is told by loginItemNotice.
    m_preferences.setLaunchAtLogin(enabled);
    m_loginItem.setEnabled(enabled);
}

std::optional<QString> SettingsSectionsState::loginItemNotice() const
{
    return loginItemNotice(m_loginItem.state(), m_loginItem.message());
}

std::optional<QString> SettingsSectionsState::loginItemNotice(
    LoginItemState state, const std::optional<QString>& message)
{
    // The login item's own message comes first; the approval sentence is used only when there is
    // none.
    if (message)
        return message;
    if (state == LoginItemState::approvalRequired)
        return u"Approval is required in the desktop's settings."_s;
    return std::nullopt;
}

bool SettingsSectionsState::isPresetGoal(qint64 minutes)
{
    return std::find(presetGoals.begin(), presetGoals.end(), minutes) != presetGoals.end();
}

QString SettingsSectionsState::dailyGoalTag(qint64 minutes)
{
    // 45 gives "45", while 50 is no preset and gives "custom".
    return isPresetGoal(minutes) ? QString::number(minutes) : u"custom"_s;
}

QString SettingsSectionsState::dailyGoalSelection() const
{
    return dailyGoalTag(m_preferences.dailyStudyGoalMinutes());
}

void SettingsSectionsState::setDailyGoalSelection(const QString& tag)
{
    if (tag == u"custom"_s) {
        // Choosing custom changes only a preset goal: 45 becomes 120, which then reads as custom,
        // while a goal of 50 is kept.
        if (isPresetGoal(m_preferences.dailyStudyGoalMinutes()))
            m_preferences.setDailyStudyGoalMinutes(customGoalStart);
        return;
    }
    bool ok = false;
    const qint64 minutes = tag.toLongLong(&ok);
    // A tag that is no whole number is ignored and the goal stays.
    if (ok)
        m_preferences.setDailyStudyGoalMinutes(minutes);
}

double SettingsSectionsState::customDailyGoalMinutes() const
{
    return static_cast<double>(m_preferences.dailyStudyGoalMinutes());
}

// Turns a typed goal into whole minutes: 37.5 gives 38 and NaN gives nothing. Infinities pass the
// NaN test and end at the limits of qint64.
std::optional<qint64> SettingsSectionsState::roundedGoalMinutes(double minutes)
{
    if (std::isnan(minutes))
        return std::nullopt;
    const double rounded = std::round(minutes); // halves away from zero
    // Converting a double beyond the range of qint64 is undefined; such a
    // goal is past the store's bounds either way.
    constexpr double limit = 9.0e18;
    // The limit lies a little under 2^63, about 9.22e18, so whatever passes both tests can be
    // converted.
    if (rounded >= limit)
        return std::numeric_limits<qint64>::max();
    if (rounded <= -limit)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(rounded);
}

void SettingsSectionsState::setCustomDailyGoalMinutes(double minutes)
{
    if (const auto goal = roundedGoalMinutes(minutes))
        m_preferences.setDailyStudyGoalMinutes(*goal);
}

double SettingsSectionsState::customDefaultLengthMinutes() const
{
    // The preference is in seconds and the field in minutes: 750 is shown as 12.5. The setter
    // multiplies back without rounding.
    return m_preferences.defaultDuration() / 60.0;
}

void SettingsSectionsState::setCustomDefaultLengthMinutes(double minutes)
{
    m_preferences.setDefaultDuration(minutes * 60.0);
}

void SettingsSectionsState::refreshNotificationPermission()
{
    QPointer<SettingsSectionsState> self(this);
    m_notifications.refreshAuthorization([self] {
        if (!self)
            return;
        const auto state = self->m_notifications.authorizationState();
        // A refresh can only switch notifications off. Any other state leaves the preference
        // alone, so permission granted elsewhere does not turn on what the user had off.
        if (state == NotificationAuthorizationState::denied
            || state == NotificationAuthorizationState::unavailable)
            self->m_preferences.setNotificationsEnabled(false);
    });
}

void SettingsSectionsState::enableNotifications()
{
    QPointer<SettingsSectionsState> self(this);
    // The preference is written only when the answer arrives, and a refusal stores false.
    m_notifications.requestAuthorization([self](bool authorized) {
        if (self)
            self->m_preferences.setNotificationsEnabled(authorized);
    });
}

void SettingsSectionsState::openSystemNotificationSettings()
{
    (void)m_notifications.openNotificationSettings();
}

void SettingsSectionsState::setGlobalHotkeyModifiers(std::uint32_t modifiers)
{
    // Modifiers and key code are stored as one binding, so it is read, changed in one part and
    // written back whole; the other part is kept.
    GlobalHotkeyBinding binding = m_preferences.globalHotkey();
    binding.modifiers = modifiers;
    m_preferences.setGlobalHotkey(binding);
}

void SettingsSectionsState::setGlobalHotkeyKeyCode(std::uint32_t keyCode)
{
    GlobalHotkeyBinding binding = m_preferences.globalHotkey();
    binding.keyCode = keyCode;
    m_preferences.setGlobalHotkey(binding);
}

void SettingsSectionsState::setAutomaticallyChecksForUpdates(bool enabled)
{
    if (!m_updateController.isUpdaterAvailable())
        return;
    m_updateController.updater().setAutomaticallyChecksForUpdates(enabled);
    // The line above changes the updater directly, so the controller is asked to take up the new
    // state.
    m_updateController.refreshUpdaterState();
}

void SettingsSectionsState::setAutomaticallyDownloadsUpdates(bool enabled)
{
    m_updateController.setAutomaticallyDownloadsUpdates(enabled);
}

// Has the session manager apply its browser preferences again when one of four of them really
// changes. The connections end with scope, and each call adds its own set, so two live scopes
// would apply every change twice.
void SettingsSectionsState::observeBrowserDetailPreferences(QObject* scope)
{
    struct Seen
    {
        bool browserTracking;
        bool paused;
        bool hostnames;
        bool pdfs;
    };
    PreferencesStore& p = m_preferences;
    // Starts from the current values, so a signal that merely repeats one applies nothing. It is
    // shared because the connected lambdas outlive this call.
    auto seen = std::make_shared<Seen>(Seen {p.browserTrackingEnabled(), p.pauseAllBrowserTracking(),
        p.hostnameTrackingEnabled(), p.localPDFDetectionEnabled()});
    SessionManager* manager = &m_sessionManager;
    const auto watch = [&](auto signal, bool Seen::*field) {
        connect(&p, signal, scope, [seen, field, manager](bool value) {
            if (seen.get()->*field == value)
                return;
            // Recorded before the manager is called, so a repeat of the same value emitted during
            // that call is dropped.
            seen.get()->*field = value;
            manager->applyBrowserTrackingPreferences();
        });
    };
    watch(&PreferencesStore::browserTrackingEnabledChanged, &Seen::browserTracking);
    watch(&PreferencesStore::pauseAllBrowserTrackingChanged, &Seen::paused);
    watch(&PreferencesStore::hostnameTrackingEnabledChanged, &Seen::hostnames);
    watch(&PreferencesStore::localPDFDetectionEnabledChanged, &Seen::pdfs);
}
