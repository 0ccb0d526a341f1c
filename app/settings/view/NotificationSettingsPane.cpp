// The Notifications category: one group whose rows follow the permission.
#include "app/design/containers/VTSettingsSection.h"
#include "app/design/controls/VTButton.h"
#include "app/design/rows/VTSettingsRow.h"
#include "app/preferences/NotificationTexts.h"
#include "app/preferences/PreferencesStore.h"
#include "app/services/notifications/QuellmarchNotificationService.h"
#include "app/settings/SettingsSectionsState.h"
#include "app/settings/view/SettingsControls.h"
#include "app/settings/view/SettingsSectionsFrame.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QTimer>

using namespace Qt::StringLiterals;
namespace controls = settingsControls;

// Builds the Notifications group from the authorization state that the notification service
// reports. `buildNotifications` gives `addGroup` two functions: one fills a section with the rows
// from `notificationRows`, the other listens to the service and calls `rebuild` when the state has
// changed. `notificationRows` reads the state afresh on each call, so a rebuild swaps the rows for
// those of the new state. The buttons act on the shared settings state, and what they change in
// the permission comes back through the service's signal rather than by touching the rows.
void SettingsSectionsFrame::buildNotifications()
{
    QuellmarchNotificationService* service = &m_state.notifications();
    SettingsSectionsState* state = &m_state;
    QWidget* group = addGroup(
        [this] {
            auto* section = new VTSettingsSection(
                u"When a session finishes"_s, u"Optional. Vantorelle works fully without notifications."_s);
            section->setObjectName(u"settings.group.notifications"_s);
            for (QWidget* r : notificationRows(section))
                section->addRow(r);
            return section;
        },
        [service](const std::function<void()>& rebuild, QObject* scope) {
            // Shared because the handler below keeps the last state between calls. A signal that
            // repeats it builds nothing: after notDetermined, a first authorized rebuilds and a
            // second one returns early.
            auto shown = std::make_shared<NotificationAuthorizationState>(service->authorizationState());
            QObject::connect(service, &QuellmarchNotificationService::authorizationStateChanged, scope,
                [shown, rebuild](NotificationAuthorizationState s) {
                    if (s == *shown)
                        return;
                    *shown = s;
                    rebuild();
                });
        });
    // The permission is read again when the group comes on screen and each
    // time the app becomes active while it is shown: a change made outside
    // the app shows when the user comes back.
    state->refreshNotificationPermission();
    // With `group` as the context, Qt drops this connection when the group is destroyed.
    connect(qApp, &QGuiApplication::applicationStateChanged, group, [state](Qt::ApplicationState s) {
        if (s == Qt::ApplicationActive)
            state->refreshNotificationPermission();
    });
}

// Returns the rows from top to bottom, made without a parent; the caller hands each to its
// section. The argument is not used.
QList<QWidget*> SettingsSectionsFrame::notificationRows(QObject*)
{
    PreferencesStore* p = &m_state.preferences();
    SettingsSectionsState* state = &m_state;
    QList<QWidget*> rows;
    const auto row = [](const QString& title, const std::optional<QString>& detail, QWidget* trailing) {
        return new VTSettingsRow(title, detail, QString(), trailing);
    };
    // The buttons' actions return at once; the work runs from the event loop.
    const auto later
        = [](std::function<void()> f) { return [f = std::move(f)] { QTimer::singleShot(0, qApp, f); }; };
    // One case gives the rows for the state as it is now. There is no default: a state added to
    // the enum without a case here would show the closing row alone.
    switch (m_state.notifications().authorizationState()) {
    case NotificationAuthorizationState::authorized: {
        QCheckBox* notify = controls::toggle(
            u"settings.notifyMe"_s, u"Notify me when a session finishes"_s,
            [p] { return p->notificationsEnabled(); }, [p](bool v) { p->setNotificationsEnabled(v); });
        QCheckBox* subject = controls::toggle(
            u"settings.includeSubject"_s, u"Include the subject name in notifications"_s,
            [p] { return p->notificationsIncludeSubject(); },
            [p](bool v) { p->setNotificationsIncludeSubject(v); });
        // Disabling the row leaves the stored subject preference as it was, so it is back in force
        // when notifications are turned on again.
        subject->setEnabled(p->notificationsEnabled());
        // Preferences can change from the other copy of the settings too, so both boxes follow the
        // store's signals and not just their own clicks.
        QObject::connect(
            p, &PreferencesStore::notificationsEnabledChanged, notify, [notify, subject](bool v) {
                controls::refresh(notify, v);
                subject->setEnabled(v);
            });
        QObject::connect(p, &PreferencesStore::notificationsIncludeSubjectChanged, subject,
            [subject](bool v) { controls::refresh(subject, v); });
        rows << row(u"Notify me"_s, std::nullopt, notify);
        rows << row(u"Include the subject name"_s, std::nullopt, subject);
        break;
    }
    case NotificationAuthorizationState::notDetermined: {
        // The state may be destroyed between the click and the timer, so the deferred call checks
        // a QPointer first.
        QPointer<SettingsSectionsState> weak(state);
        rows << row(u"Notify me"_s, u"The desktop will ask for permission once."_s,
            controls::button(u"settings.enableNotifications"_s, u"Enable"_s, later([weak] {
                if (weak)
                    weak->enableNotifications();
            })));
        break;
    }
    // This action runs inside the click itself, so it needs no QPointer as the deferred ones do.
    case NotificationAuthorizationState::denied:
        rows << row(u"Notifications are turned off for Vantorelle"_s,
            u"You can allow them in the desktop's settings."_s,
            controls::button(u"settings.openNotificationSettings"_s, u"Open Desktop Settings"_s,
                [state] { state->openSystemNotificationSettings(); }));
        break;
    // Trying again only reads the permission anew. If the service then signals another state, the
    // watcher in `buildNotifications` replaces these rows; otherwise they stay.
    case NotificationAuthorizationState::unavailable: {
        QPointer<SettingsSectionsState> weak(state);
        rows << row(u"No notification service is running"_s, NotificationTexts::noServiceExplanation(),
            controls::button(u"settings.retryNotificationPermission"_s, u"Try Again"_s, later([weak] {
                if (weak)
                    weak->refreshNotificationPermission();
            })));
        break;
    }
    }
    // Added after the switch, so it closes the group in each state.
    rows << row(u"What a notification contains"_s,
        u"The session finished, and optionally its subject. Never websites, applications, PDFs, goals, or notes."_s,
        nullptr);
    return rows;
}
