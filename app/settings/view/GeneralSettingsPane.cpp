// The General category: Personalisation, Startup, New sessions and Setup.
#include "app/design/containers/VTSettingsSection.h"
#include "app/design/controls/VTButton.h"
#include "app/design/controls/VTEditingEnd.h"
#include "app/design/controls/VTInputFieldModifier.h"
#include "app/design/rows/VTSettingsRow.h"
#include "app/design/tokens/VTFont.h"
#include "app/format/VTFormat.h"
#include "app/preferences/PreferencesStore.h"
#include "app/settings/SettingsSectionsState.h"
#include "app/settings/view/SettingsControls.h"
#include "app/settings/view/SettingsMinuteField.h"
#include "app/settings/view/SettingsNotice.h"
#include "app/settings/view/SettingsSectionsFrame.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <array>
#include <memory>

using namespace Qt::StringLiterals;
namespace controls = settingsControls;

namespace {

constexpr std::array<double, 5> lengthPresets {900, 1500, 2700, 3600, 5400};

// Shortens the row calls in this pane by filling in the empty third argument, which none of them
// uses.
VTSettingsRow* row(const QString& title, const std::optional<QString>& detail, QWidget* trailing)
{
    return new VTSettingsRow(title, detail, QString(), trailing);
}

} // namespace

// Adds four groups. Personalisation and Startup contain a row that comes and goes, so they pass a
// second function that asks for a rebuild when that row has to change. New sessions and Setup have
// a fixed set of rows, and their controls take new values in place.
void SettingsSectionsFrame::buildGeneral()
{
    PreferencesStore* p = &m_state.preferences();
    SettingsSectionsState* state = &m_state;

    // Personalisation: the Custom goal row comes and goes with the goal.
    addGroup(
        [this] {
            auto* section = new VTSettingsSection(u"Personalisation"_s, std::nullopt);
            section->setObjectName(u"settings.group.personalisation"_s);
            for (QWidget* r : personalisationRows(section))
                section->addRow(r);
            return section;
        },
        [p](const std::function<void()>& rebuild, QObject* scope) {
            // Remembers which kind of goal the group was last built for. It lives behind a shared
            // pointer because the connected lambda has to change it between calls, after this
            // function has returned.
            auto wasPreset
                = std::make_shared<bool>(SettingsSectionsState::isPresetGoal(p->dailyStudyGoalMinutes()));
            QObject::connect(
                p, &PreferencesStore::dailyStudyGoalMinutesChanged, scope, [wasPreset, rebuild](qint64 goal) {
                    // Rebuilds only when the goal crosses between preset and custom. If 60 is a
                    // preset and 50 and 55 are not, going from 60 to 50 rebuilds and adds the
                    // Custom goal row, while going from 50 to 55 returns early. Without that
                    // return, typing in the custom field would replace the very field in use.
                    const bool preset = SettingsSectionsState::isPresetGoal(goal);
                    if (preset == *wasPreset)
                        return;
                    *wasPreset = preset;
                    // The new kind is stored before this call, so a goal change arriving during
                    // the rebuild is compared with the current kind.
                    rebuild();
                });
        });

    // Startup: the notice follows the login item's state and message.
    addGroup(
        [this] {
            auto* section = new VTSettingsSection(u"Startup"_s, std::nullopt);
            section->setObjectName(u"settings.group.startup"_s);
            for (QWidget* r : startupRows(section))
                section->addRow(r);
            return section;
        },
        [state](const std::function<void()>& rebuild, QObject* scope) {
            // Starts with the present notice, so the first signal causes a rebuild only if the
            // text really differs, or if a notice has appeared or gone.
            auto shown = std::make_shared<std::optional<QString>>(state->loginItemNotice());
            const auto check = [state, shown, rebuild] {
                const auto notice = state->loginItemNotice();
                if (notice == *shown)
                    return;
                *shown = notice;
                rebuild();
            };
            // The notice can depend on the state and on the message, so both signals run the same
            // check. When both fire but the notice is the same at the second, the group is rebuilt
            // once.
            QObject::connect(&state->loginItem(), &LoginItemService::stateChanged, scope, check);
            QObject::connect(&state->loginItem(), &LoginItemService::messageChanged, scope, check);
        });

    addGroup([this] {
        auto* section = new VTSettingsSection(
            u"New sessions"_s, u"Pre-filled, and always editable before you start."_s);
        section->setObjectName(u"settings.group.newSessions"_s);
        for (QWidget* r : newSessionRows(section))
            section->addRow(r);
        // The search is recursive, which it has to be, as the boxes sit inside the container made
        // by rememberCheckboxes. It runs after the rows are added, and it picks boxes by the start
        // of their object names, so a renamed box would drop out of this step.
        for (QCheckBox* box : section->findChildren<QCheckBox*>()) {
            if (box->objectName().startsWith(u"settings.remember"_s))
                controls::keepCheckboxLook(box);
        }
        return section;
    });

    addGroup([this] {
        auto* section = new VTSettingsSection(u"Setup"_s, std::nullopt);
        section->setObjectName(u"settings.group.setup"_s);
        section->addRow(setupAssistantRow());
        return section;
    });
    // The login item's state as the system has it now, each time General
    // comes on screen.
    m_state.refreshLoginItem();
}

// Returns the rows in the order in which they are shown. It runs again on each rebuild of the
// group, so the test for the custom row below uses the goal stored at that time.
QList<QWidget*> SettingsSectionsFrame::personalisationRows(QObject* scope)
{
    PreferencesStore* p = &m_state.preferences();
    SettingsSectionsState* state = &m_state;
    QList<QWidget*> rows;
    rows << row(u"Your name"_s, u"Used only for greetings on this computer."_s, firstNameControls(scope));
    rows << row(u"Daily study goal"_s, u"How much study time you want to complete each day."_s,
        dailyGoalPicker(scope));
    if (!SettingsSectionsState::isPresetGoal(p->dailyStudyGoalMinutes())) {
        // The field gets a reader and a writer and keeps to minutes. Both go through the state,
        // not straight to the store as the celebrations toggle below does.
        auto* field = new SettingsMinuteField(
            {[state] { return state->customDailyGoalMinutes(); },
                [state](double minutes) { state->setCustomDailyGoalMinutes(minutes); }},
            u"min"_s, u"120"_s, u"Custom daily study goal in minutes"_s);
        field->field()->setObjectName(u"settings.customGoal"_s);
        // Picks up goals set elsewhere while the row stays in place, such as a change from one
        // custom value to another, which causes no rebuild.
        QObject::connect(
            p, &PreferencesStore::dailyStudyGoalMinutesChanged, field, [field] { field->refresh(); });
        rows << row(u"Custom goal"_s, std::nullopt, field);
    }
    QCheckBox* celebrations = controls::toggle(
        u"settings.celebrations"_s, u"Session celebrations"_s,
        [p] { return p->sessionCelebrationsEnabled(); },
        [p](bool v) { p->setSessionCelebrationsEnabled(v); });
    // The toggle writes its own changes; this connection brings back changes made elsewhere, so
    // that the box and the store do not drift apart.
    QObject::connect(p, &PreferencesStore::sessionCelebrationsEnabledChanged, celebrations,
        [celebrations](bool v) { controls::refresh(celebrations, v); });
    rows << row(
        u"Session celebrations"_s, u"Show a brief celebration when you complete a session."_s, celebrations);
    Q_UNUSED(scope);
    return rows;
}

// Keeps the field, the Clear button and the stored name together in both directions. Typing writes
// to the store, the store's signal updates the button and an unfocused field, and the end of
// editing settles what is left.
QWidget* SettingsSectionsFrame::firstNameControls(QObject*)
{
    PreferencesStore* p = &m_state.preferences();
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* field = vtInputField(new QLineEdit(p->firstName(), box));
    field->setObjectName(u"settings.firstName"_s);
    field->setPlaceholderText(u"Optional"_s);
    field->setAccessibleName(u"First name"_s);
    field->setFixedWidth(160);
    layout->addWidget(field);
    auto* clear = new VTButton(VTButton::Kind::link, u"Clear"_s, box);
    clear->setObjectName(u"settings.firstNameClear"_s);
    clear->setTint(VTPalette::amber);
    clear->setEnabled(!p->firstName().isEmpty());
    layout->addWidget(clear);

    // Every edit goes to the store, but the field keeps what is being typed:
    // showing the stored (trimmed) name on each key would swallow the blank
    // between two words. The stored name shows once editing ends.
    QObject::connect(
        field, &QLineEdit::textEdited, field, [p](const QString& text) { p->setFirstName(text); });
    // Clear follows the stored name at once, but the text waits while the field has the focus.
    // After typing "Ann " the store holds "Ann"; leaving the field alone lets the next letter give
    // "Ann L" and not "AnnL".
    QObject::connect(p, &PreferencesStore::firstNameChanged, box, [field, clear](const QString& name) {
        clear->setEnabled(!name.isEmpty());
        if (!field->hasFocus() && field->text() != name)
            field->setText(name);
    });
    // Catches up on what was skipped during typing, for example by dropping a blank left at the
    // end of the name.
    vtOnEditingEnd(field, [field, p] {
        if (field->text() != p->firstName())
            field->setText(p->firstName());
    });
    // The field is set here directly because the handler above leaves a focused field as it is,
    // and the old name could then stay visible after Clear.
    QObject::connect(clear, &VTButton::clicked, box, [p, field] {
        p->setFirstName(QString());
        field->setText(p->firstName());
    });
    return box;
}

// Items are tagged with strings, since "custom" is a choice that has no number of its own. The
// state turns the stored goal into one of these tags and a chosen tag back into a goal.
QWidget* SettingsSectionsFrame::dailyGoalPicker(QObject*)
{
    PreferencesStore* p = &m_state.preferences();
    SettingsSectionsState* state = &m_state;
    QComboBox* combo = controls::picker(
        u"settings.dailyGoal"_s, u"Daily study goal"_s, 150,
        {{u"Off"_s, u"0"_s}, {u"30 minutes"_s, u"30"_s}, {u"45 minutes"_s, u"45"_s},
            {u"60 minutes"_s, u"60"_s}, {u"90 minutes"_s, u"90"_s}, {u"Custom"_s, u"custom"_s}},
        [state] { return QVariant(state->dailyGoalSelection()); },
        [state](const QVariant& tag) { state->setDailyGoalSelection(tag.toString()); });
    // The signal's number is ignored and the tag is asked from the state again, so the same
    // mapping serves the first display and later refreshes.
    QObject::connect(p, &PreferencesStore::dailyStudyGoalMinutesChanged, combo,
        [combo, state] { controls::refresh(combo, state->dailyGoalSelection()); });
    return combo;
}

QList<QWidget*> SettingsSectionsFrame::startupRows(QObject*)
{
    PreferencesStore* p = &m_state.preferences();
    SettingsSectionsState* state = &m_state;
    QList<QWidget*> rows;
    // Shows the stored preference but writes through the state, unlike the toggle below, which
    // writes straight to the store. The connection after it then shows whatever value the store
    // ends up with.
    QCheckBox* launch = controls::toggle(
        u"settings.launchAtLogin"_s, u"Launch Vantorelle at login"_s, [p] { return p->launchAtLogin(); },
        [state](bool v) { state->setLaunchAtLogin(v); });
    QObject::connect(p, &PreferencesStore::launchAtLoginChanged, launch,
        [launch](bool v) { controls::refresh(launch, v); });
    rows << row(u"Launch Vantorelle at login"_s, std::nullopt, launch);
    // The toggle stays usable when there is no tray; only the detail text under its title changes,
    // and that is decided when the row is built.
    QCheckBox* hidden = controls::toggle(
        u"settings.startHidden"_s, u"Start hidden in the tray"_s, [p] { return p->startHidden(); },
        [p](bool v) { p->setStartHidden(v); });
    QObject::connect(
        p, &PreferencesStore::startHiddenChanged, hidden, [hidden](bool v) { controls::refresh(hidden, v); });
    // Without a tray nothing would bring a hidden app back, so the window opens.
    rows << row(u"Start hidden in the tray"_s,
        state->trayAvailable()
            ? std::nullopt
            : std::optional(u"This desktop shows no tray, so Vantorelle opens its window at start."_s),
        hidden);
    // The row exists only while there is a notice. Its text is fixed here, because buildGeneral
    // rebuilds the group when the notice changes.
    if (const auto notice = m_state.loginItemNotice()) {
        auto* n = new SettingsNotice(*notice, SettingsNoticeTone::warning);
        n->setObjectName(u"settings.loginItemNotice"_s);
        rows << n;
    }
    return rows;
}

// Length, subject and goal each write straight to the store or through the state, and each listens
// to the matching store signal, so that edits made in one control reach the others that show the
// same value.
QList<QWidget*> SettingsSectionsFrame::newSessionRows(QObject* scope)
{
    PreferencesStore* p = &m_state.preferences();
    SettingsSectionsState* state = &m_state;
    QList<QWidget*> rows;

    QList<controls::PickerItem> presets;
    // The label is formatted from the same number that serves as the tag, so the two cannot
    // disagree.
    for (double seconds : lengthPresets)
        presets << controls::PickerItem {VTFormat::compactDuration(seconds), seconds};
    QComboBox* length = controls::picker(
        u"settings.defaultLength"_s, u"Default length"_s, 110, presets,
        [p] { return QVariant(p->defaultDuration()); },
        [p](const QVariant& tag) { p->setDefaultDuration(tag.toDouble()); },
        // A length of no preset (typed into Custom length, restored) is
        // named rather than left blank.
        controls::unlistedLengthName);
    // The picker and the custom field below show one stored duration and listen to the same
    // signal, so a change in either reaches both. A stored 3000 seconds matches none of the
    // presets, and the picker then shows the name given by unlistedLengthName.
    QObject::connect(p, &PreferencesStore::defaultDurationChanged, length,
        [length](double seconds) { controls::refresh(length, seconds); });
    rows << row(u"Default length"_s, std::nullopt, length);

    auto* custom
        = new SettingsMinuteField({[state] { return state->customDefaultLengthMinutes(); },
                                      [state](double m) { state->setCustomDefaultLengthMinutes(m); }},
            u"min"_s, u"25"_s, u"Custom default session length in minutes"_s);
    custom->field()->setObjectName(u"settings.customLength"_s);
    QObject::connect(p, &PreferencesStore::defaultDurationChanged, custom, [custom] { custom->refresh(); });
    rows << row(u"Custom length"_s, std::nullopt, custom);

    rows << row(u"Default subject"_s, std::nullopt,
        defaultTextField(
            u"Default subject"_s, [p] { return p->defaultSubject(); },
            [p](const QString& t) { p->setDefaultSubject(t); }, scope,
            [p](QObject* context, const std::function<void()>& f) {
                // The field passes itself as the context, which ends the connection along with it.
                // The function takes no arguments, so the signal's text is dropped and the field
                // reads the store itself.
                QObject::connect(p, &PreferencesStore::defaultSubjectChanged, context, f);
            }));
    rows << row(u"Default goal"_s, std::nullopt,
        defaultTextField(
            u"Default goal"_s, [p] { return p->defaultGoal(); },
            [p](const QString& t) { p->setDefaultGoal(t); }, scope,
            [p](QObject* context, const std::function<void()>& f) {
                QObject::connect(p, &PreferencesStore::defaultGoalChanged, context, f);
            }));
    rows << row(u"Reuse the last session's details"_s,
        u"Carry the previous length, subject, and goal into the next session."_s, rememberCheckboxes(scope));
    return rows;
}

// Serves both the subject and the goal. The caller supplies the reader, the writer and a function
// that makes the connection, since the two texts have different signals.
QWidget* SettingsSectionsFrame::defaultTextField(const QString& accessibilityLabel,
    const std::function<QString()>& read, const std::function<void(const QString&)>& write, QObject*,
    const std::function<void(QObject* context, const std::function<void()>&)>& onChange)
{
    auto* field = vtInputField(new QLineEdit(read()));
    // The label also decides the object name: any text other than "Default subject" gets the
    // goal's name, so a third use of this function would need a case of its own.
    field->setObjectName(accessibilityLabel == u"Default subject"_s ? u"settings.defaultSubject"_s
                                                                    : u"settings.defaultGoal"_s);
    field->setPlaceholderText(u"Optional"_s);
    field->setAccessibleName(accessibilityLabel);
    field->setFixedWidth(200);
    // The writer is captured by copy, because the reference parameter is gone by the time the user
    // types.
    QObject::connect(field, &QLineEdit::textEdited, field, [write](const QString& text) { write(text); });
    // The store only cuts these texts to length; a cut shows at once, and a
    // change from elsewhere shows when the field is not being typed in.
    onChange(field, [field, read] {
        const QString stored = read();
        // While the field has the focus, the stored text replaces the typed one only if it is
        // shorter. If "Maths 2" were cut to "Maths", 7 characters against 5, the cut would show at
        // once; a different text of equal length would wait. Without focus, any difference is
        // shown.
        if (field->text() != stored && (!field->hasFocus() || field->text().size() > stored.size()))
            field->setText(stored);
    });
    return field;
}

QWidget* SettingsSectionsFrame::rememberCheckboxes(QObject*)
{
    PreferencesStore* p = &m_state.preferences();
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    // Makes one box and its connection. The outer lambda may capture by reference, as it is called
    // only inside this function, but the inner one outlives it and therefore copies the check
    // pointer. The signal is a template parameter so that each call can pass a different member of
    // the store.
    const auto add = [&](const QString& name, const QString& text, auto read, auto write, auto signal) {
        QCheckBox* check = controls::checkbox(name, text, read, write);
        check->setFont(VTFont::caption());
        QObject::connect(p, signal, check, [check](bool v) { controls::refresh(check, v); });
        layout->addWidget(check);
    };
    // The object names in these three calls share the start "settings.remember", which
    // buildGeneral uses to find the boxes.
    add(
        u"settings.rememberLength"_s, u"Length"_s, [p] { return p->rememberLastDuration(); },
        [p](bool v) { p->setRememberLastDuration(v); }, &PreferencesStore::rememberLastDurationChanged);
    add(
        u"settings.rememberSubject"_s, u"Subject"_s, [p] { return p->rememberLastSubject(); },
        [p](bool v) { p->setRememberLastSubject(v); }, &PreferencesStore::rememberLastSubjectChanged);
    add(
        u"settings.rememberGoal"_s, u"Goal"_s, [p] { return p->rememberLastGoal(); },
        [p](bool v) { p->setRememberLastGoal(v); }, &PreferencesStore::rememberLastGoalChanged);
    return box;
}

// This row shows no stored value, so it has nothing to refresh; the click simply goes to the
// state.
QWidget* SettingsSectionsFrame::setupAssistantRow()
{
    SettingsSectionsState* state = &m_state;
    VTButton* again = controls::button(
        u"settings.runSetupAgain"_s, u"Run Again…"_s, [state] { state->runSetupAssistantAgain(); });
    return row(u"Setup Assistant"_s,
        u"Reopening setup does not change sessions, classifications, or preferences."_s, again);
}
