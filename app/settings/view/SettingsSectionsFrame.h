#pragma once

#include "app/design/containers/VTAlert.h"
#include "app/settings/QuellmarchSettingsCategory.h"
#include "app/settings/SettingsMessage.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QDialog;
class QVBoxLayout;
class SettingsSectionsState;
class VTSettingsSection;

// The frame every settings pane is built in: the groups of one settings
// category, in their fixed order with their fixed titles, over the state
// the panes share (which outlives category switches), and the dialogs that
// the panes open by setting the state's fields. Each group is an entry of
// its own in the settings' detail column.
// Groups whose rows depend on a value (the custom goal, the notification
// permission, the hot key's switch and warning) are built again when it
// changes; the controls of the other rows follow their values in place.
//
// Its members live in one file per pane: composition, hooks and dialogs
// here; General in GeneralSettingsPane.cpp; Notifications, Shortcuts,
// Appearance and About in their own files.
class SettingsSectionsFrame : public QWidget
{
    Q_OBJECT
public:
    SettingsSectionsFrame(
        SettingsSectionsState& state, QuellmarchSettingsCategory category, QWidget* parent = nullptr);
    ~SettingsSectionsFrame() override;

    QuellmarchSettingsCategory category() const { return m_category; }
    // Replaces the groups; the shared state stays.
    void setCategory(QuellmarchSettingsCategory category);
    SettingsSectionsState& state() const { return m_state; }

    // The groups shown now, in order (a Setup or About column counts as one).
    QList<QWidget*> groups() const;

    // The open dialogs, for tests and screenshots; null when not shown.
    VTAlert* deleteAllConfirmation() const { return m_deleteAllConfirmation; }
    VTAlert* deleteAllFailureAlert() const { return m_deleteAllFailure; }
    // The reset sheet while it is shown.
    QDialog* resetSheet() const { return m_resetSheet; }

    static constexpr int groupSpacing = 32;

private:
    // A group built by `build`; built again (the old one removed later, so
    // that a control may trigger its own group's rebuild) whenever `rebuild`
    // is called.
    struct RebuildableGroup;
    QWidget* addGroup(const std::function<QWidget*()>& build,
        const std::function<void(const std::function<void()>& rebuild, QObject* scope)>& triggers = {});
    void buildCategory();

    // General (GeneralSettingsPane.cpp).
    void buildGeneral();
    QList<QWidget*> personalisationRows(QObject* scope);
    QList<QWidget*> startupRows(QObject* scope);
    QList<QWidget*> newSessionRows(QObject* scope);
    QWidget* setupAssistantRow();
    QWidget* firstNameControls(QObject* scope);
    QWidget* dailyGoalPicker(QObject* scope);
    QWidget* defaultTextField(const QString& accessibilityLabel, const std::function<QString()>& read,
        const std::function<void(const QString&)>& write, QObject* scope,
        const std::function<void(QObject* context, const std::function<void()>&)>& onChange);
    QWidget* rememberCheckboxes(QObject* scope);
    // Notifications (NotificationSettingsPane.cpp).
    void buildNotifications();
    QList<QWidget*> notificationRows(QObject* scope);
    // Shortcuts (ShortcutSettingsPane.cpp).
    void buildShortcuts();
    QList<QWidget*> hotkeyRows(QObject* scope);
    // Appearance (AppearanceSettingsPane.cpp).
    void buildAppearance();
    // About (AboutSettingsPane.cpp).
    void buildAbout();
    // Tracking (TrackingSettingsPane.cpp).
    void buildTracking();
    QList<QWidget*> idleTimeRows(QObject* scope);
    QList<QWidget*> browserDetailRows(QObject* scope);
    QList<QWidget*> pdfNameRows(QObject* scope);
    QWidget* trackingAdvancedDisclosure(QObject* scope);
    // Classifications (ClassificationSettingsPane.cpp).
    void buildClassifications();
    // Privacy (PrivacySettingsPane.cpp).
    void buildPrivacy();
    // Data and the permanent actions (DataSettingsPane.cpp).
    void buildData();
    QWidget* permanentActions();
    void presentReset(bool shown);
    void presentDiagnosticReport();
    // The notice of the actions of `source`, beside them; hidden, with the
    // card's divider above it, while the latest message answers other
    // actions or there is none.
    QWidget* messageNotice(SettingsMessageSource source, QObject* scope);

    void presentDeleteAllConfirmation(bool shown);
    void presentDeleteAllFailure();

    SettingsSectionsState& m_state;
    QuellmarchSettingsCategory m_category;
    QVBoxLayout* m_layout;
    QList<QPointer<QWidget>> m_groups;
    QPointer<VTAlert> m_deleteAllConfirmation;
    QPointer<VTAlert> m_deleteAllFailure;
    QPointer<QDialog> m_resetSheet;
    bool m_diagnosticPreviewShown = false;
};
