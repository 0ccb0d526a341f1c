// The Privacy category: what is and is never recorded, and the diagnostics
// and feedback tools.
#include "app/design/containers/VTSettingsSection.h"
#include "app/design/controls/VTButton.h"
#include "app/design/controls/VTDisclosure.h"
#include "app/design/controls/VTTextBlock.h"
#include "app/design/rows/VTSettingsRow.h"
#include "app/design/tokens/VTFont.h"
#include "app/settings/SettingsSectionsState.h"
#include "app/settings/view/SettingsControls.h"
#include "app/settings/view/SettingsSectionsFrame.h"

#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
namespace controls = settingsControls;

namespace {

// Builds the Privacy category as four groups. The first three are fixed text: lists of `Fact` that
// `factGroup` turns into sections of rows without controls. The fourth folds a note, two lines of
// buttons and a message notice into one disclosure. Its buttons call member functions of the
// shared settings state, and whether it is open is kept in that state as well, with signals
// carrying changes both ways.
struct Fact
{
    QString title;
    // Empty for a fact that is a title alone, as in the two lists of what is and is not recorded.
    std::optional<QString> detail;
    QString symbol;
};

// Makes one row for each fact, in list order, and returns the section without a parent for
// `addGroup` to place. `objectName` is independent of the visible title, so rewording a title
// leaves the name alone.
VTSettingsSection* factGroup(const QString& objectName, const QString& title, const QList<Fact>& facts)
{
    auto* section = new VTSettingsSection(title, std::nullopt);
    section->setObjectName(objectName);
    for (const Fact& fact : facts)
        section->addRow(new VTSettingsRow(fact.title, fact.detail, fact.symbol, nullptr));
    return section;
}

} // namespace

// No group here passes `addGroup` a watcher as the Notifications group does: three never change,
// and the last updates its own widgets through signals.
void SettingsSectionsFrame::buildPrivacy()
{
    addGroup([] {
        return factGroup(u"settings.group.staysOnThisMac"_s, u"Everything stays on this computer"_s,
            {{u"No account, no cloud, no telemetry"_s,
                 u"Your sessions live in Vantorelle’s own folder on this computer. Nothing is uploaded, and there is no server to upload it to."_s,
                 u"lock.shield.fill"_s},
                {u"Insights are calculated here"_s,
                    u"Every pattern you see is worked out on this computer from your own sessions."_s,
                    u"chart.line.uptrend.xyaxis"_s}});
    });
    addGroup([] {
        return factGroup(u"settings.group.records"_s, u"While a session is running, Vantorelle records"_s,
            {{u"The app you are using"_s, std::nullopt, u"macwindow"_s},
                {u"The website you are on, by name only"_s, std::nullopt, u"globe"_s},
                {u"When each activity started, and for how long"_s, std::nullopt, u"clock"_s},
                {u"How you have classified that activity"_s, std::nullopt, u"tag"_s}});
    });
    addGroup([] {
        return factGroup(u"settings.group.neverRecords"_s, u"Vantorelle never records"_s,
            {{u"What you type, click, or search for"_s, std::nullopt, u"hand.raised.fill"_s},
                {u"Page contents, full web addresses, or file paths"_s, std::nullopt, u"doc.text"_s},
                {u"Screenshots or your clipboard"_s, std::nullopt, u"camera"_s},
                {u"Anything at all outside a running session"_s, std::nullopt, u"moon.zzz"_s}});
    });
    // The handlers below outlive this function, so they copy this pointer instead of referring to
    // a local.
    SettingsSectionsState* state = &m_state;
    addGroup([this, state] {
        // The section has no title of its own, as the disclosure that is its only row carries one.
        auto* section = new VTSettingsSection(std::nullopt, std::nullopt);
        section->setObjectName(u"settings.group.diagnostics"_s);
        // Made without a parent; the disclosure receives it below, once it is filled.
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(10);
        auto* note = new VTTextBlock(content);
        note->setLines({VTTextLine::of(
            u"Diagnostic reports exclude subjects, goals, notes, app and website names, PDF labels, addresses, paths, and historical timestamps."_s,
            VTFont::caption(), VTPalette::secondaryText)});
        column->addWidget(note);
        // Capturing by reference is sound only because `buttonRow` is called within this builder,
        // while `column` and `state` still exist. The click handlers run later and therefore
        // capture by value.
        const auto buttonRow
            = [&](const QList<std::tuple<QString, QString, void (SettingsSectionsState::*)()>>& buttons) {
                  auto* line = new QHBoxLayout;
                  line->setSpacing(10);
                  for (const auto& [key, title, action] : buttons) {
                      // The key completes the button's identifier: "copy" gives
                      // "settings.privacy.copy" and runs `copyDiagnosticSummary`. Each action must
                      // be a member taking no arguments and returning nothing. `action = action`
                      // makes a real copy, since a structured binding could not be captured by its
                      // plain name before C++20.
                      line->addWidget(controls::button(u"settings.privacy."_s + key, title,
                          [state, action = action] { (state->*action)(); }));
                  }
                  // The stretch takes the spare width, so the buttons stay together at the leading
                  // side.
                  line->addStretch(1);
                  // Joining `column`, which is already installed on `content`, is what makes the
                  // buttons children of `content`.
                  column->addLayout(line);
              };
        buttonRow({{u"preview"_s, u"Preview Report…"_s, &SettingsSectionsState::previewDiagnosticReport},
            {u"copy"_s, u"Copy Summary"_s, &SettingsSectionsState::copyDiagnosticSummary},
            {u"save"_s, u"Save…"_s, &SettingsSectionsState::saveDiagnosticReport}});
        buttonRow({{u"feedback"_s, u"Send Feedback…"_s, &SettingsSectionsState::sendFeedback},
            {u"clearBrowserDiagnostics"_s, u"Clear Browser Diagnostics"_s,
                &SettingsSectionsState::clearBrowserDiagnostics}});
        // Asks for messages of the diagnostics source, so results show under the buttons that lead
        // to them. The settings view clears the message when the category changes.
        column->addWidget(messageNotice(SettingsMessageSource::diagnostics, content));
        // Starts open or closed as the state says, so a pane built again keeps what the user
        // chose. Each copy of the settings has its own state, so opening it in one does not open
        // it in the other.
        auto* disclosure = new VTDisclosure(u"Diagnostics and feedback"_s,
            u"Nothing is sent automatically. You read the report before it goes anywhere."_s,
            state->showsDiagnosticsDetail(), content);
        disclosure->setObjectName(u"settings.diagnosticsDisclosure"_s);
        disclosure->setContentsMargins(0, 11, 0, 11);
        QObject::connect(disclosure, &VTDisclosure::expandedChanged, disclosure,
            [state](bool v) { state->setShowsDiagnosticsDetail(v); });
        // The way back: the handler takes no value from the signal but reads the flag again, so it
        // also suits a change to some other disclosure.
        QObject::connect(state, &SettingsSectionsState::disclosuresChanged, disclosure,
            [disclosure, state] { disclosure->setExpanded(state->showsDiagnosticsDetail()); });
        section->addRow(disclosure);
        return section;
    });
}
