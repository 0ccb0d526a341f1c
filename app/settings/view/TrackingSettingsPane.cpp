// The Tracking category: Idle time, Browser detail, PDF names and the
// Advanced disclosure (the browsers pane above them is the window's).
#include "app/browser/BrowserTrackingCoordinator.h"
#include "app/design/containers/VTSettingsSection.h"
#include "app/design/controls/VTDisclosure.h"
#include "app/design/controls/VTTextBlock.h"
#include "app/design/rows/VTSettingsRow.h"
#include "app/design/tokens/VTFont.h"
#include "app/engine/SessionManager.h"
#include "app/preferences/PreferencesStore.h"
#include "app/settings/SettingsSectionsState.h"
#include "app/settings/view/SettingsControls.h"
#include "app/settings/view/SettingsMinuteField.h"
#include "app/settings/view/SettingsSectionsFrame.h"
#include "app/settings/view/StarterClassificationRow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
namespace controls = settingsControls;

namespace {

VTSettingsRow* row(const QString& title, const std::optional<QString>& detail, QWidget* trailing)
{
    return new VTSettingsRow(title, detail, QString(), trailing);
}

// The wording is picked when the row is built. It stays right because the group is rebuilt
// whenever a session starts or ends.
QString pauseDetail(bool sessionActive)
{
    return sessionActive ? u"Pausing closes the current browser detail; re-enabling needs a fresh event."_s
                         : u"Applies to every session until you turn it back on."_s;
}

} // namespace

// Adds the groups in the order they appear. Browser detail alone passes a watcher, because its set
// of rows depends on whether a session is active; the other groups have fixed rows.
void SettingsSectionsFrame::buildTracking()
{
    SessionManager* manager = &m_state.sessionManager();
    addGroup([this] {
        auto* section = new VTSettingsSection(u"Idle time"_s,
            u"Vantorelle only checks how long it has been since your last input. It never records keys, clicks, or pointer movement."_s);
        section->setObjectName(u"settings.group.idleTime"_s);
        for (QWidget* r : idleTimeRows(section))
            section->addRow(r);
        return section;
    });
    // "Pause for this session only" comes and goes with the session.
    QWidget* browserDetail = addGroup(
        [this] {
            auto* section = new VTSettingsSection(u"Browser detail"_s,
                u"While a session is running, Vantorelle can record which site you were on — never the page, the URL, or what you typed."_s);
            section->setObjectName(u"settings.group.browserDetail"_s);
            for (QWidget* r : browserDetailRows(section))
                section->addRow(r);
            return section;
        },
        [manager](const std::function<void()>& rebuild, QObject* scope) {
            // Remembers whether the current rows were built for an active session. It is shared
            // because the connected function outlives this call and has to update the value.
            auto active = std::make_shared<bool>(manager->activeSession() != nullptr);
            QObject::connect(
                manager, &SessionManager::activeSessionChanged, scope, [manager, active, rebuild] {
                    const bool now = manager->activeSession() != nullptr;
                    // Only the presence of a session matters. If one session directly replaces
                    // another, the value goes from true to true and the rows stay; a start or an
                    // end flips it and leads to a rebuild.
                    if (now == *active)
                        return;
                    *active = now;
                    // The new value is stored first, so a signal that arrives during the rebuild
                    // is compared with the present situation.
                    rebuild();
                });
        });
    m_state.observeBrowserDetailPreferences(browserDetail);
    addGroup([this] {
        auto* section = new VTSettingsSection(
            u"PDF names"_s, u"PDFs are anonymous and session-scoped unless you choose otherwise."_s);
        section->setObjectName(u"settings.group.pdfNames"_s);
        for (QWidget* r : pdfNameRows(section))
            section->addRow(r);
        return section;
    });
    addGroup([this] {
        // A bare widget takes the place of a section here, with its margins at zero so that the
        // disclosure's own margins set the spacing.
        auto* box = new QWidget;
        box->setObjectName(u"settings.group.trackingAdvanced"_s);
        auto* layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(trackingAdvancedDisclosure(box));
        return box;
    });
}

// Both pickers write straight to the store and listen to its change signals, so a value changed
// elsewhere shows up here without rebuilding the group.
QList<QWidget*> SettingsSectionsFrame::idleTimeRows(QObject*)
{
    PreferencesStore* p = &m_state.preferences();
    QList<QWidget*> rows;
    // The tags are seconds held as doubles, like the preference itself, so a stored 120.0 selects
    // "2 minutes".
    QComboBox* threshold = controls::picker(
        u"settings.inactivityThreshold"_s, u"Mark as Unconfirmed after"_s, 130,
        {{u"90 seconds"_s, 90.0}, {u"2 minutes"_s, 120.0}, {u"5 minutes"_s, 300.0}},
        [p] { return QVariant(p->inactivityThreshold()); },
        [p](const QVariant& v) { p->setInactivityThreshold(v.toDouble()); },
        // A threshold of no preset (typed into the custom field, restored)
        // is named rather than left blank.
        controls::unlistedThresholdName);
    // The custom field under Advanced edits the same preference. Entering 600 there, once stored,
    // reaches this picker as 600.0, which matches none of the three presets and is therefore shown
    // under the name from unlistedThresholdName.
    QObject::connect(p, &PreferencesStore::inactivityThresholdChanged, threshold,
        [threshold](double v) { controls::refresh(threshold, v); });
    rows << row(u"Mark as Unconfirmed after"_s, std::nullopt, threshold);

    // Used for the item tags, the current value and the refresh alike, so all three hold the same
    // integer type and can be matched. A tag with another type or another conversion could leave
    // the picker without a selection.
    const auto seconds
        = [](LongSleepPreference v) { return QVariant(static_cast<qlonglong>(longSleep::seconds(v))); };
    QComboBox* sleep = controls::picker(
        u"settings.longSleep"_s, u"Auto-pause after computer sleep"_s, 170,
        {{u"5 minutes"_s, seconds(LongSleepPreference::fiveMinutes)},
            {u"10 minutes"_s, seconds(LongSleepPreference::tenMinutes)},
            {u"30 minutes"_s, seconds(LongSleepPreference::thirtyMinutes)},
            {u"Never auto-pause"_s, seconds(LongSleepPreference::never)}},
        [p, seconds] { return seconds(p->longSleep()); },
        [p](const QVariant& v) {
            // The conversion back from seconds can fail. A number that stands for no choice leaves
            // the preference as it was.
            if (const auto choice = longSleep::fromSeconds(v.toLongLong()))
                p->setLongSleep(*choice);
        });
    QObject::connect(p, &PreferencesStore::longSleepChanged, sleep,
        [sleep, seconds](LongSleepPreference v) { controls::refresh(sleep, seconds(v)); });
    rows << row(u"Auto-pause after computer sleep"_s, std::nullopt, sleep);
    return rows;
}

// Whether a session is active is read once, at the start, and decides both the pause text and the
// number of rows: four without a session, five with one. The watcher in buildTracking() must
// rebuild the group when that changes, since nothing in here adds or removes a row later.
QList<QWidget*> SettingsSectionsFrame::browserDetailRows(QObject*)
{
    PreferencesStore* p = &m_state.preferences();
    SettingsSectionsState* state = &m_state;
    const bool sessionActive = m_state.sessionManager().activeSession() != nullptr;
    QList<QWidget*> rows;

    QCheckBox* browser = controls::toggle(
        u"settings.recordBrowserActivity"_s, u"Record browser activity"_s,
        [p] { return p->browserTrackingEnabled(); }, [p](bool v) { p->setBrowserTrackingEnabled(v); });
    rows << row(u"Record browser activity"_s, std::nullopt, browser);

    QCheckBox* hostnames = controls::toggle(
        u"settings.recordWebsiteNames"_s, u"Record website names"_s,
        [p] { return p->hostnameTrackingEnabled(); }, [p](bool v) { p->setHostnameTrackingEnabled(v); });
    rows << row(u"Record website names"_s,
        u"Domains only, such as “"_s + SettingsSectionsState::exampleDomain() + u"”."_s, hostnames);

    QCheckBox* pdfs = controls::toggle(
        u"settings.detectPDFs"_s, u"Detect PDFs opened in the browser"_s,
        [p] { return p->localPDFDetectionEnabled(); }, [p](bool v) { p->setLocalPDFDetectionEnabled(v); });
    rows << row(u"Detect PDFs opened in the browser"_s, std::nullopt, pdfs);
    // The two finer switches depend on browser recording and are greyed out without it. Their
    // preferences are not written here, so website names can stay checked while disabled and be
    // usable again once recording is back on. This sets the starting state, and the connection
    // below keeps it current.
    hostnames->setEnabled(p->browserTrackingEnabled());
    pdfs->setEnabled(p->browserTrackingEnabled());
    // One handler covers all three switches: it corrects the main one if the preference was
    // changed elsewhere, and enables or disables the two that depend on it.
    QObject::connect(
        p, &PreferencesStore::browserTrackingEnabledChanged, browser, [browser, hostnames, pdfs](bool v) {
            controls::refresh(browser, v);
            hostnames->setEnabled(v);
            pdfs->setEnabled(v);
        });
    QObject::connect(p, &PreferencesStore::hostnameTrackingEnabledChanged, hostnames,
        [hostnames](bool v) { controls::refresh(hostnames, v); });
    QObject::connect(p, &PreferencesStore::localPDFDetectionEnabledChanged, pdfs,
        [pdfs](bool v) { controls::refresh(pdfs, v); });

    // This preference is separate from the recording switch, and its control stays enabled whether
    // recording is on or off.
    QCheckBox* pauseAll = controls::toggle(
        u"settings.pauseBrowserDetail"_s, u"Pause browser detail"_s,
        [p] { return p->pauseAllBrowserTracking(); }, [p](bool v) { p->setPauseAllBrowserTracking(v); });
    QObject::connect(p, &PreferencesStore::pauseAllBrowserTrackingChanged, pauseAll,
        [pauseAll](bool v) { controls::refresh(pauseAll, v); });
    rows << row(u"Pause browser detail"_s, pauseDetail(sessionActive), pauseAll);

    // A pause for one session has no meaning without a session, so the row is left out instead of
    // being disabled.
    if (sessionActive) {
        QCheckBox* pauseSession = controls::toggle(
            u"settings.pauseForThisSession"_s, u"Pause browser detail for this session only"_s,
            [state] { return state->pauseForThisSession(); },
            [state](bool v) { state->setPauseForThisSession(v); });
        // There may be no coordinator. The row is still added then, but without a signal to
        // refresh it from outside.
        if (BrowserTrackingCoordinator* coordinator = m_state.browserCoordinator()) {
            // The handler asks the state for the value again, through the same getter the switch
            // was built with, so both follow one definition of the session pause.
            QObject::connect(coordinator, &BrowserTrackingCoordinator::browserTrackingPausedChanged,
                pauseSession,
                [pauseSession, state] { controls::refresh(pauseSession, state->pauseForThisSession()); });
        }
        rows << row(u"Pause for this session only"_s, std::nullopt, pauseSession);
    }
    return rows;
}

// The rows draw on different owners: file name labels and the class for new PDFs go through the
// settings state, while manual labels are a plain preference in the store.
QList<QWidget*> SettingsSectionsFrame::pdfNameRows(QObject*)
{
    PreferencesStore* p = &m_state.preferences();
    SettingsSectionsState* state = &m_state;
    SessionManager* manager = &m_state.sessionManager();
    QList<QWidget*> rows;
    QCheckBox* filenames = controls::toggle(
        u"settings.filenameLabels"_s, u"Use the PDF file name as a label"_s,
        [state] { return state->filenameLabels(); }, [state](bool v) { state->setFilenameLabels(v); });
    // The value is read through the state, but its change is announced by the session manager, so
    // that is the object to connect to.
    QObject::connect(manager, &SessionManager::localPDFFilenameLabelsEnabledChanged, filenames,
        [filenames, state] { controls::refresh(filenames, state->filenameLabels()); });
    rows << row(u"Use the file name as a label"_s,
        u"Only a sanitized name is used. Raw paths, URLs, contents, and titles never leave the extension."_s,
        filenames);

    QCheckBox* manual = controls::toggle(
        u"settings.manualPDFLabels"_s, u"Allow manual PDF labels"_s,
        [p] { return p->manualPDFLabelsEnabled(); }, [p](bool v) { p->setManualPDFLabelsEnabled(v); });
    QObject::connect(p, &PreferencesStore::manualPDFLabelsEnabledChanged, manual,
        [manual](bool v) { controls::refresh(manual, v); });
    rows << row(u"Let me rename PDFs myself"_s, std::nullopt, manual);

    // The list order is the menu order. Labels come from the same function that names the
    // classification chips, so the wording matches, and the raw value serves as the tag because it
    // can be turned back into the enum.
    QList<controls::PickerItem> classes;
    for (ActivityClassification c : {ActivityClassification::focused, ActivityClassification::distracting,
             ActivityClassification::neutral, ActivityClassification::unclassified,
             ActivityClassification::ignored})
        classes << controls::PickerItem {StarterClassificationRow::title(c), toRawValue(c)};
    QComboBox* newPDFs = controls::picker(
        u"settings.newPDFClassification"_s, u"New PDFs count as"_s, 150, classes,
        [state] { return QVariant(toRawValue(state->newPDFClassification())); },
        [state](const QVariant& v) {
            // A string that names no classification gives no value here, and the setting is left
            // alone.
            if (const auto c = fromRawValue<ActivityClassification>(v.toString()))
                state->setNewPDFClassification(*c);
        });
    rows << row(u"New PDFs count as"_s, std::nullopt, newPDFs);
    return rows;
}

// Builds the content first and then wraps it in the disclosure. Whether it is open is kept in the
// settings state instead of the widget, so a newly built disclosure opens the way the last one was
// left.
QWidget* SettingsSectionsFrame::trackingAdvancedDisclosure(QObject*)
{
    PreferencesStore* p = &m_state.preferences();
    SettingsSectionsState* state = &m_state;
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* line = new QHBoxLayout;
    line->setSpacing(10);
    auto* label = new VTTextBlock(content);
    label->setLines({VTTextLine::of(u"Custom no-input threshold"_s, VTFont::body())});
    line->addWidget(label, 0, Qt::AlignVCenter);
    line->addStretch(1);
    // Getter, setter and unit label are all in seconds, so nothing is converted on this side. The
    // preference is the one behind the preset picker in idleTimeRows().
    auto* field = new SettingsMinuteField({[p] { return p->inactivityThreshold(); },
                                              [p](double seconds) { p->setInactivityThreshold(seconds); }},
        u"sec"_s, u"90"_s, u"Custom no-input threshold in seconds"_s, content);
    field->field()->setObjectName(u"settings.customThreshold"_s);
    // Picking a preset changes the same preference, so choosing "5 minutes" makes this field read
    // its value again and get 300.
    QObject::connect(p, &PreferencesStore::inactivityThresholdChanged, field, [field] { field->refresh(); });
    line->addWidget(field, 0, Qt::AlignVCenter);
    column->addLayout(line);
    auto* note = new VTTextBlock(content);
    // The range is written out as fixed text, so a change to the permitted values has to be made
    // here as well.
    note->setLines(
        {VTTextLine::of(u"Allowed range: 90–1800 seconds."_s, VTFont::caption(), VTPalette::secondaryText)});
    column->addWidget(note);

    auto* disclosure = new VTDisclosure(u"Advanced"_s, u"Exact thresholds for how idle time is measured."_s,
        m_state.showsTrackingAdvanced(), content);
    disclosure->setObjectName(u"settings.trackingAdvanced"_s);
    disclosure->setContentsMargins(0, 11, 0, 11);
    // Together with the next connection this keeps widget and state in step in both directions: a
    // click on the disclosure is stored, and a change made through the state opens or closes it.
    QObject::connect(disclosure, &VTDisclosure::expandedChanged, disclosure,
        [state](bool v) { state->setShowsTrackingAdvanced(v); });
    QObject::connect(state, &SettingsSectionsState::disclosuresChanged, disclosure,
        [disclosure, state] { disclosure->setExpanded(state->showsTrackingAdvanced()); });
    return disclosure;
}
