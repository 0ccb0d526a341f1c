// The Classifications category: the built-in starter tables and the four
// ways to start over.
#include "app/design/containers/VTDivider.h"
#include "app/design/containers/VTScrollReveal.h"
#include "app/design/containers/VTSettingsSection.h"
#include "app/design/controls/VTButton.h"
#include "app/design/rows/VTSettingsRow.h"
#include "app/model/AppClassification.h"
#include "app/model/BuiltInClassifications.h"
#include "app/model/WebsiteClassification.h"
#include "app/settings/SettingsSectionsState.h"
#include "app/settings/view/SettingsControls.h"
#include "app/settings/view/SettingsNotice.h"
#include "app/settings/view/SettingsSectionsFrame.h"
#include "app/settings/view/StarterClassificationRow.h"

#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
namespace controls = settingsControls;

namespace {

// One shape for both built-in tables, so that starterList can draw either. The detail is an
// application's identifier or a website's host name.
struct StarterEntry
{
    QString name;
    QString detail;
    ActivityClassification classification;
};

// The size of this list is also the number shown in the row's text, so skipped programs are not
// counted there.
QList<StarterEntry> applicationEntries()
{
    // Only programs that can run here: a row kept for the other platform's
    // identifier still answers for stored rules, but nothing here matches it.
    QList<StarterEntry> entries;
    for (const auto& app : AppClassification::builtInApplications())
        if (app.hasLinuxProgram)
            entries << StarterEntry {app.applicationName, app.bundleIdentifier.toLower(), app.classification};
    return entries;
}

QList<StarterEntry> websiteEntries()
{
    QList<StarterEntry> entries;
    for (const auto& site : WebsiteClassification::builtInWebsites())
        entries << StarterEntry {site.siteName, site.hostname, site.classification};
    return entries;
}

// A divider goes before each entry except the first, so three entries get two dividers and none is
// left at the end. An empty list gives a widget with just its margins. The result has no parent,
// and the caller hands it to a section.
QWidget* starterList(const QString& objectName, const QList<StarterEntry>& entries)
{
    auto* list = new QWidget;
    list->setObjectName(objectName);
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 6, 0, 6);
    column->setSpacing(0);
    bool first = true;
    for (const StarterEntry& entry : entries) {
        if (!first)
            column->addWidget(new VTDivider(list));
        first = false;
        column->addWidget(new StarterClassificationRow(entry.name, entry.detail, entry.classification, list));
    }
    return list;
}

} // namespace

// Returns a slot that shows the state's message only while it comes from the given source. The
// scope is the context of the message connection, with the slot itself standing in for null. It
// must not outlive the slot, because the handler works on the slot's raw pointer.
QWidget* SettingsSectionsFrame::messageNotice(SettingsMessageSource source, QObject* scope)
{
    auto* slot = new QWidget;
    slot->setObjectName(u"settings.messageSlot"_s);
    auto* layout = new QVBoxLayout(slot);
    layout->setContentsMargins(0, 0, 0, 0);
    SettingsSectionsState* state = &m_state;
    const auto show = [slot, layout, state, source](bool reveal) {
        // Each run starts from nothing: old notices are hidden at once, as deleteLater waits for
        // the event loop, and a fresh one is made if needed. The search covers direct children
        // only, so it does not reach into nested widgets.
        for (auto* old : slot->findChildren<SettingsNotice*>(Qt::FindDirectChildrenOnly)) {
            old->hide();
            old->deleteLater();
        }
        const auto& message = state->message();
        // A message from another source makes this false, so a result shown here disappears as
        // soon as a different part of the settings reports something.
        const bool shown = message && message->source == source && !message->text.isEmpty();
        if (shown) {
            auto* notice = new SettingsNotice(message->text, message->tone, slot);
            notice->setObjectName(u"settings.message"_s);
            layout->addWidget(notice);
            // A child added to a slot already on screen is not shown by itself.
            notice->show();
        }
        // Without a notice its row (the slot and the divider that the
        // section drew above it) is hidden and takes no room: no empty band
        // in or under the card.
        QWidget* card = slot->parentWidget();
        // Before the slot has been placed in a section there is no parent, so the layout is null
        // and the position -1, and the divider step is skipped.
        QLayout* rows = card ? card->layout() : nullptr;
        const int at = rows ? rows->indexOf(slot) : -1;
        // A slot at position 8 looks at item 7, while one at position 0 has nothing above it. An
        // item that is not a widget gives null, which the next check covers.
        QWidget* above = at > 0 ? rows->itemAt(at - 1)->widget() : nullptr;
        // The name is compared so that an ordinary row standing above the slot is not hidden by
        // mistake.
        if (above && above->objectName() == u"vtSettingsDivider"_s)
            above->setVisible(shown);
        slot->setVisible(shown);
        // A result must be seen beside the action that produced it, even
        // where it lands below the visible part of the page.
        if (shown && reveal)
            vtRevealInScrollAreas(slot);
    };
    // This first call sets the slot's own visibility; the divider has to wait for the delayed call
    // below.
    show(false);
    // Once the slot is in its section, which draws the divider above it.
    QTimer::singleShot(0, slot, [show] { show(false); });
    // Only a changed message asks to be revealed. The two calls above pass false, so merely
    // building the page does not scroll it.
    QObject::connect(
        state, &SettingsSectionsState::messageChanged, scope ? scope : slot, [show] { show(true); });
    return slot;
}

void SettingsSectionsFrame::buildClassifications()
{
    SettingsSectionsState* state = &m_state;
    // This group takes a second function besides its builder: it receives a rebuild callback and
    // watches the state for the moment the group has to be drawn again.
    addGroup(
        [state] {
            auto* section = new VTSettingsSection(u"Starter suggestions"_s,
                u"Fallbacks only. Your own choices always win, and anything Vantorelle does not recognise stays Unclassified."_s);
            section->setObjectName(u"settings.group.starterSuggestions"_s);
            // One helper serves both tables, taking the setter as a member pointer. It captures by
            // reference, which is fine only because it is called inside this builder and not kept.
            const auto listRow
                = [&](const QString& title, const QString& key, const QList<StarterEntry>& entries,
                      bool shown, void (SettingsSectionsState::*set)(bool)) {
                      auto* toggle = new VTButton(VTButton::Kind::link, shown ? u"Hide"_s : u"Show"_s);
                      toggle->setObjectName(u"settings.starter."_s + key + u"Toggle"_s);
                      toggle->setTint(VTPalette::amber);
                      // Captured by value, since the click comes long after the builder has
                      // returned. The shown flag is the one from build time: a group built closed
                      // calls the setter with true, and the rebuild that follows makes a button
                      // that passes false.
                      QObject::connect(
                          toggle, &VTButton::clicked, toggle, [state, set, shown] { (state->*set)(!shown); });
                      section->addRow(new VTSettingsRow(title,
                          QString::number(entries.size()) + u" recognised by default"_s, QString(), toggle));
                      // The entries become widgets only while the list is open, so a closed list
                      // costs a single row.
                      if (shown)
                          section->addRow(starterList(u"settings.starter."_s + key, entries));
                  };
            listRow(u"Applications"_s, u"applications"_s, applicationEntries(),
                state->showsStarterApplications(), &SettingsSectionsState::setShowsStarterApplications);
            listRow(u"Websites"_s, u"websites"_s, websiteEntries(), state->showsStarterWebsites(),
                &SettingsSectionsState::setShowsStarterWebsites);
            return section;
        },
        [state](const std::function<void()>& rebuild, QObject* scope) {
            // Remembers which lists were open when the group was last drawn. The handler's
            // captures are const, so the pair sits behind a shared pointer where it can still be
            // updated.
            auto shown = std::make_shared<std::pair<bool, bool>>(
                state->showsStarterApplications(), state->showsStarterWebsites());
            QObject::connect(
                state, &SettingsSectionsState::disclosuresChanged, scope, [state, shown, rebuild] {
                    const std::pair now {state->showsStarterApplications(), state->showsStarterWebsites()};
                    // The signal may come without either flag having changed. Going from (false,
                    // false) to (true, false) rebuilds, while an equal pair returns and keeps the
                    // existing widgets.
                    if (now == *shown)
                        return;
                    *shown = now;
                    // The new pair is stored before this call, so a signal raised during the
                    // rebuild compares equal and does not start another one.
                    rebuild();
                });
        });

    // Unlike the first group, this builder captures the frame, because messageNotice is a member
    // function.
    addGroup([this, state] {
        auto* section = new VTSettingsSection(u"Start over"_s,
            u"These remove rules only. Your sessions and recorded activity are never deleted."_s);
        section->setObjectName(u"settings.group.startOver"_s);
        // The outer lambda may use references because it runs during the build. The click handler
        // inside it copies the state pointer and the action, as both locals are gone by the time a
        // button is pressed.
        const auto clearRow = [&](const QString& title, const std::optional<QString>& detail,
                                  const QString& key, void (SettingsSectionsState::*action)()) {
            section->addRow(new VTSettingsRow(title, detail, QString(),
                controls::button(
                    u"settings.clear."_s + key, u"Clear"_s, [state, action] { (state->*action)(); })));
        };
        clearRow(u"Application rules"_s, u"Affected activity returns to Unclassified."_s,
            u"applicationRules"_s, &SettingsSectionsState::clearApplicationRules);
        clearRow(u"Website rules"_s, u"Affected activity returns to Unclassified."_s, u"websiteRules"_s,
            &SettingsSectionsState::clearWebsiteRules);
        clearRow(u"PDF labels you typed"_s, std::nullopt, u"manualPDFLabels"_s,
            &SettingsSectionsState::clearManualPDFLabels);
        clearRow(u"PDF labels from file names"_s, std::nullopt, u"filenamePDFLabels"_s,
            &SettingsSectionsState::clearFilenamePDFLabels);
        // Added last so that a result appears under the four clear rows. Passing the section as
        // scope ends the message connection together with the section that owns the slot.
        section->addRow(messageNotice(SettingsMessageSource::classifications, section));
        return section;
    });
}
