#include "app/settings/view/SettingsSectionsFrame.h"

#include "app/design/containers/VTScrollReveal.h"
#include "app/design/controls/VTButton.h"
#include "app/design/controls/VTTabOrder.h"
#include "app/settings/SettingsSectionsState.h"

#include <QPushButton>
#include <QVBoxLayout>

struct SettingsSectionsFrame::RebuildableGroup
{
    QWidget* container;
    QPointer<QWidget> content;
};

SettingsSectionsFrame::SettingsSectionsFrame(
    SettingsSectionsState& state, QuellmarchSettingsCategory category, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_category(category)
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("settings.sections"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(groupSpacing);
    connect(&m_state, &SettingsSectionsState::showsDeleteAllConfirmationChanged, this,
        &SettingsSectionsFrame::presentDeleteAllConfirmation);
    connect(&m_state, &SettingsSectionsState::deleteAllErrorChanged, this,
        &SettingsSectionsFrame::presentDeleteAllFailure);
    connect(&m_state, &SettingsSectionsState::showsResetChanged, this, &SettingsSectionsFrame::presentReset);
    connect(&m_state, &SettingsSectionsState::diagnosticReportChanged, this,
        &SettingsSectionsFrame::presentDiagnosticReport);
    buildCategory();
    // A field set before this frame existed still presents its dialog.
    if (m_state.showsDeleteAllConfirmation())
        presentDeleteAllConfirmation(true);
    if (m_state.showsReset())
        presentReset(true);
    if (m_state.deleteAllError())
        presentDeleteAllFailure();
}

SettingsSectionsFrame::~SettingsSectionsFrame() = default;

void SettingsSectionsFrame::setCategory(QuellmarchSettingsCategory category)
{
    if (category == m_category)
        return;
    m_category = category;
    buildCategory();
}

QList<QWidget*> SettingsSectionsFrame::groups() const
{
    QList<QWidget*> result;
    for (const auto& group : m_groups) {
        if (group)
            result << group;
    }
    return result;
}

QWidget* SettingsSectionsFrame::addGroup(const std::function<QWidget*()>& build,
    const std::function<void(const std::function<void()>& rebuild, QObject* scope)>& triggers)
{
    auto* container = new QWidget(this);
    auto* layout = new QVBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    auto group = std::make_shared<RebuildableGroup>(RebuildableGroup {container, build()});
    layout->addWidget(group->content);
    if (triggers) {
        const auto rebuild = [group, build] {
            QWidget* old = group->content;
            QWidget* fresh = build();
            auto* box = static_cast<QVBoxLayout*>(group->container->layout());
            box->addWidget(fresh);
            group->content = fresh;
            // Shown at once, not once the layout gets to it: a group built
            // anew after it, in answer to the same change, may hand it the
            // keyboard.
            if (group->container->isVisible())
                fresh->show();
            if (!old)
                return;
            // The control the keyboard is on (the list whose choice brought
            // the rebuild) is built anew: its new copy takes the keyboard
            // where it stands, before the old one goes and Qt hands the
            // keyboard to whatever control comes next. Where the copy cannot
            // hold it (a session started disables the Data page's buttons)
            // or there is none, the nearest control of the page does.
            if (QWidget* keyboard = old->window()->focusWidget();
                keyboard && old->isAncestorOf(keyboard) && group->container->isVisible()) {
                QWidget* heir = keyboard->objectName().isEmpty()
                    ? nullptr
                    : fresh->findChild<QWidget*>(keyboard->objectName());
                // A control that went with the change (the custom goal's
                // field once the goal is a preset) hands it to the one it
                // belonged to (the goal's list).
                if (!heir)
                    heir = vtStandInAfterRebuild(old, fresh, keyboard);
                QWidget* page = group->container->parentWidget();
                if (heir && heir->isVisible() && heir->isEnabled())
                    vtGiveFocusInPlace(heir);
                else if (QWidget* nearest = vtNearestTabStop(page, heir ? heir : keyboard, old))
                    vtGiveFocusInPlace(nearest);
            }
            // Removed later: the control that caused the rebuild may be
            // inside it and still running.
            box->removeWidget(old);
            old->hide();
            old->deleteLater();
        };
        triggers(rebuild, container);
    }
    m_layout->addWidget(container);
    m_groups << container;
    return container;
}

void SettingsSectionsFrame::buildCategory()
{
    for (const auto& group : std::as_const(m_groups)) {
        if (group) {
            m_layout->removeWidget(group);
            group->hide();
            group->deleteLater();
        }
    }
    m_groups.clear();
    switch (m_category) {
    case QuellmarchSettingsCategory::general:
        buildGeneral();
        break;
    case QuellmarchSettingsCategory::notifications:
        buildNotifications();
        break;
    case QuellmarchSettingsCategory::shortcuts:
        buildShortcuts();
        break;
    case QuellmarchSettingsCategory::appearance:
        buildAppearance();
        break;
    case QuellmarchSettingsCategory::about:
        buildAbout();
        break;
    case QuellmarchSettingsCategory::tracking:
        buildTracking();
        break;
    case QuellmarchSettingsCategory::classifications:
        buildClassifications();
        break;
    case QuellmarchSettingsCategory::privacy:
        buildPrivacy();
        break;
    case QuellmarchSettingsCategory::data:
        buildData();
        break;
    }
}

void SettingsSectionsFrame::presentDeleteAllConfirmation(bool shown)
{
    if (!shown) {
        if (m_deleteAllConfirmation)
            m_deleteAllConfirmation->close();
        return;
    }
    if (m_deleteAllConfirmation)
        return;
    auto* box = new VTAlert(this, QStringLiteral("settings.deleteAllConfirmation"),
        QStringLiteral("Delete All Vantorelle Sessions?"),
        QStringLiteral(
            "All sessions, activity segments, session-only browser overrides, and session-only labels will "
            "be "
            "deleted. Persistent classifications, preferences, and extension registration remain."));
    VTButton* remove = box->addButton(QStringLiteral("Delete All Sessions"), VTAlert::Role::destructive,
        QStringLiteral("settings.deleteAllConfirm"));
    VTButton* cancel = box->addButton(
        QStringLiteral("Cancel"), VTAlert::Role::reject, QStringLiteral("settings.deleteAllCancel"));
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    SettingsSectionsState* state = &m_state;
    connect(remove, &VTButton::clicked, this, [state] { state->deleteAllSessions(); });
    // Either choice, or closing the dialog otherwise, clears the field.
    connect(box, &VTAlert::finished, this, [state] { state->setShowsDeleteAllConfirmation(false); });
    m_deleteAllConfirmation = box;
    box->open();
}

void SettingsSectionsFrame::presentDeleteAllFailure()
{
    if (!m_state.deleteAllError()) {
        if (m_deleteAllFailure)
            m_deleteAllFailure->close();
        return;
    }
    if (m_deleteAllFailure) {
        m_deleteAllFailure->setMessage(*m_state.deleteAllError());
        return;
    }
    auto* box = new VTAlert(this, QStringLiteral("settings.deleteAllFailure"),
        QStringLiteral("Could Not Delete All Sessions"), m_state.deleteAllError().value_or(QString()));
    VTButton* ok = box->addButton(
        QStringLiteral("OK"), VTAlert::Role::reject, QStringLiteral("settings.deleteAllFailureOK"));
    box->setDefaultButton(ok);
    box->setEscapeButton(ok);
    SettingsSectionsState* state = &m_state;
    connect(box, &VTAlert::finished, this, [state] { state->setDeleteAllError(std::nullopt); });
    m_deleteAllFailure = box;
    box->open();
}
