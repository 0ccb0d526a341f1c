// The Shortcuts category: three groups of reference rows and the
// system-wide shortcut.
#include "app/design/containers/VTScrollReveal.h"
#include "app/design/containers/VTSettingsSection.h"
#include "app/design/rows/VTSettingsRow.h"
#include "app/preferences/PreferencesStore.h"
#include "app/settings/SettingsSectionsState.h"
#include "app/settings/ShortcutSettingsTables.h"
#include "app/settings/view/SettingsControls.h"
#include "app/settings/view/SettingsKeyCap.h"
#include "app/settings/view/SettingsNotice.h"
#include "app/settings/view/SettingsSectionsFrame.h"
#include "app/settings/view/SettingsShortcutRow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <memory>
#include <utility>

using namespace Qt::StringLiterals;
namespace controls = settingsControls;

// Each group is handed to addGroup() as a builder. The reference groups come from a fixed table
// and need nothing more, while the last group also passes a second function that is given a
// rebuild callback and watches the store. Builder and watcher share one flag.
void SettingsSectionsFrame::buildShortcuts()
{
    for (const auto& group : shortcutSettings::referenceGroups) {
        // The capture refers to the table element itself, not to the loop variable, so the builder
        // can still use it after this iteration as long as the table exists.
        addGroup([&group] {
            auto* section = new VTSettingsSection(shortcutSettings::text(group.title), std::nullopt);
            // The count stored with the group decides how many entries are read, not the size of
            // its rows container, so a new entry shows up once rowCount covers it.
            for (int i = 0; i < group.rowCount; ++i) {
                const auto& r = group.rows.at(static_cast<std::size_t>(i));
                section->addRow(
                    new SettingsShortcutRow(shortcutSettings::text(r.title), shortcutSettings::text(r.keys)));
            }
            return section;
        });
    }
    PreferencesStore* p = &m_state.preferences();
    // Set while the group is built anew for the switch turned on: the rows it
    // brings (the shortcut and what it does) come into view below the switch.
    auto revealRows = std::make_shared<bool>(false);
    // The last row is the warning, the explanation or nothing, by the switch
    // and the coordinator's message.
    addGroup(
        [this, revealRows] {
            auto* section = new VTSettingsSection(
                u"From any app"_s, u"Pause or resume a running session without switching to Vantorelle."_s);
            section->setObjectName(u"settings.group.fromAnyApp"_s);
            const QList<QWidget*> rows = hotkeyRows(section);
            for (QWidget* r : rows)
                section->addRow(r);
            // Reading the flag also clears it, so one turn-on leads to one reveal and a later
            // rebuild leaves the scroll position alone. Revealing the last row is enough to bring
            // the new rows up from below the switch.
            if (std::exchange(*revealRows, false) && !rows.isEmpty())
                vtRevealInScrollAreas(rows.constLast());
            return section;
        },
        [p, revealRows](const std::function<void()>& rebuild, QObject* scope) {
            // The two store values the group was last built from. They are compared to tell
            // whether a signal calls for a new build.
            struct Shown
            {
                bool enabled;
                std::optional<QString> message;
            };
            // Shared because the check is copied into two connections, and both copies must
            // compare against the same snapshot.
            auto shown
                = std::make_shared<Shown>(Shown {p->globalHotkeyEnabled(), p->globalHotkeyStatusMessage()});
            const auto check = [p, shown, rebuild, revealRows] {
                // One action can emit both signals. If both values have already changed when the
                // first arrives, that one rebuilds and updates the snapshot, and the second finds
                // nothing different and stops here.
                if (shown->enabled == p->globalHotkeyEnabled()
                    && shown->message == p->globalHotkeyStatusMessage())
                    return;
                *revealRows = !shown->enabled && p->globalHotkeyEnabled();
                *shown = Shown {p->globalHotkeyEnabled(), p->globalHotkeyStatusMessage()};
                // The flag is worked out before the snapshot is overwritten, since it needs the
                // old switch value: off before and on now gives true, while a new message with the
                // switch already on gives false. Both are stored before the rebuild because the
                // builder reads the flag.
                rebuild();
            };
            // With scope as the context object, both connections end when it is destroyed.
            QObject::connect(p, &PreferencesStore::globalHotkeyEnabledChanged, scope, check);
            QObject::connect(p, &PreferencesStore::globalHotkeyStatusMessageChanged, scope, check);
        });
}

// Returns the rows in display order for the caller to add. With the switch on there are three,
// since either the message or the explanation applies; with it off and no message there are two.
QList<QWidget*> SettingsSectionsFrame::hotkeyRows(QObject*)
{
    PreferencesStore* p = &m_state.preferences();
    SettingsSectionsState* state = &m_state;
    QList<QWidget*> rows;
    QCheckBox* enabled = controls::toggle(
        u"settings.hotkeyEnabled"_s, u"Enable a system-wide shortcut"_s,
        [p] { return p->globalHotkeyEnabled(); }, [p](bool v) { p->setGlobalHotkeyEnabled(v); });
    enabled->setAccessibleDescription(u"Claims this key combination while Vantorelle is running"_s);
    rows << new VTSettingsRow(u"Enable a system-wide shortcut"_s, std::nullopt, QString(), enabled);

    auto* combination = new QWidget;
    auto* layout = new QHBoxLayout(combination);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    QList<controls::PickerItem> modifierItems;
    for (const auto& choice : shortcutSettings::modifierChoices)
        modifierItems << controls::PickerItem {shortcutSettings::text(choice.label), choice.modifiers};
    // The current value is read from the store, but a choice is written through the settings
    // state. The tag is the numeric modifier set, the same form that the refresh further down
    // passes in.
    QComboBox* modifiers = controls::picker(
        u"settings.hotkeyModifiers"_s, u"Modifiers"_s, 132, modifierItems,
        [p] { return QVariant(p->globalHotkey().modifiers); },
        [state](const QVariant& tag) { state->setGlobalHotkeyModifiers(tag.toUInt()); });
    QList<controls::PickerItem> keyItems;
    for (const auto& key : GlobalHotkeyBinding::supportedKeys)
        keyItems << controls::PickerItem {QString(key.name), key.code};
    QComboBox* keys = controls::picker(
        u"settings.hotkeyKey"_s, u"Key"_s, 92, keyItems, [p] { return QVariant(p->globalHotkey().keyCode); },
        [state](const QVariant& tag) { state->setGlobalHotkeyKeyCode(tag.toUInt()); });
    // The cap takes a finished string and does not watch the binding, so it has to be given a new
    // one whenever the binding changes.
    auto* cap = new SettingsKeyCap(p->globalHotkey().displayString());
    cap->setObjectName(u"settings.hotkeyKeyCap"_s);
    layout->addWidget(modifiers);
    layout->addWidget(keys);
    layout->addWidget(cap);
    // The pickers are disabled with the switch off; the key cap stays.
    modifiers->setEnabled(p->globalHotkeyEnabled());
    keys->setEnabled(p->globalHotkeyEnabled());
    // Adding the widgets to the layout made them children of combination, which is also the
    // context here, so the captured pointers and the connection share one lifetime.
    QObject::connect(p, &PreferencesStore::globalHotkeyChanged, combination,
        [modifiers, keys, cap](const GlobalHotkeyBinding& binding) {
            controls::refresh(modifiers, binding.modifiers);
            controls::refresh(keys, binding.keyCode);
            cap->setKeys(binding.displayString());
        });
    // Updates the widgets that exist now. The watcher in buildShortcuts() listens to the same
    // signal and rebuilds the group, because the last row depends on the switch too.
    QObject::connect(
        p, &PreferencesStore::globalHotkeyEnabledChanged, combination, [enabled, modifiers, keys](bool v) {
            controls::refresh(enabled, v);
            modifiers->setEnabled(v);
            keys->setEnabled(v);
        });
    rows << new VTSettingsRow(u"Shortcut"_s, std::nullopt, QString(), combination);

    // A message wins over the explanation and is shown even with the switch off.
    if (const auto message = p->globalHotkeyStatusMessage()) {
        auto* notice = new SettingsNotice(*message, SettingsNoticeTone::warning);
        notice->setObjectName(u"settings.hotkeyWarning"_s);
        rows << notice;
    } else if (p->globalHotkeyEnabled()) {
        // The tray is asked while the row is being built, so the wording stays as it is until the
        // next rebuild.
        rows << new VTSettingsRow(u"With no session running"_s,
            m_state.trayAvailable()
                ? u"The shortcut opens the Vantorelle panel from the tray, so a session is always started deliberately."_s
                : u"The shortcut brings the Vantorelle window forward, so a session is always started deliberately."_s,
            QString(), nullptr);
    }
    return rows;
}
