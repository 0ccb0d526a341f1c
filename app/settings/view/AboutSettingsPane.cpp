// The About category: the app's name and version, the update controls and
// the support link.
#include "app/design/containers/VTSettingsSection.h"
#include "app/design/controls/VTButton.h"
#include "app/design/controls/VTTextBlock.h"
#include "app/design/controls/VantorelleAppIcon.h"
#include "app/design/rows/VTSettingsRow.h"
#include "app/services/info/InfoDictionary.h"
#include "app/services/updates/VantorelleUpdateController.h"
#include "app/settings/AboutSettingsTexts.h"
#include "app/settings/SettingsSectionsState.h"
#include "app/settings/view/SettingsControls.h"
#include "app/settings/view/SettingsSectionsFrame.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;
namespace controls = settingsControls;

// The builder holds pointers to the state and its update controller instead of this frame, so both
// must still exist when the group is built and when one of its controls is later used. Status and
// settings are read from the controller, while the two switches write through the state.
void SettingsSectionsFrame::buildAbout()
{
    VantorelleUpdateController* updates = &m_state.updateController();
    SettingsSectionsState* state = &m_state;
    addGroup([updates, state] {
        auto* column = new QWidget;
        column->setObjectName(u"settings.about"_s);
        auto* layout = new QVBoxLayout(column);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(SettingsSectionsFrame::groupSpacing);

        // Header, one accessibility element.
        auto* header = new QWidget(column);
        auto* headerRow = new QHBoxLayout(header);
        headerRow->setContentsMargins(0, 0, 0, 0);
        headerRow->setSpacing(16);
        headerRow->addWidget(new VantorelleAppIcon(56, header), 0, Qt::AlignVCenter);
        auto* names = new VTTextBlock(header);
        names->setObjectName(u"settings.aboutHeader"_s);
        names->setSpacing(3);
        // These lines are filled once, when the group is built. The sync function further down
        // leaves them alone.
        names->setLines({VTTextLine::of(u"Vantorelle"_s, VTFont::pageTitle()),
            VTTextLine::of(aboutSettingsTexts::versionLine(infoDictionary::bundled()), VTFont::body(),
                VTPalette::secondaryText),
            VTTextLine::of(updates->channelDisplayName(), VTFont::caption(), VTPalette::tertiaryText)});
        // The stretch of 1 gives the texts all the spare width, while the icon beside them has
        // stretch 0 and keeps its own size.
        headerRow->addWidget(names, 1, Qt::AlignVCenter);
        layout->addWidget(header);

        // Updates.
        auto* section = new VTSettingsSection(u"Updates"_s, std::nullopt, {}, column);
        section->setObjectName(u"settings.group.updates"_s);
        // Made before its row because the row takes it as its control, and kept in a variable so
        // that sync can enable and disable it.
        VTButton* check = controls::button(
            u"settings.checkNow"_s, u"Check Now"_s, [updates] { updates->checkForUpdates(); });
        auto* statusRow = new VTSettingsRow(aboutSettingsTexts::statusTitle(updates->status()),
            aboutSettingsTexts::statusDetail(updates->status()), QString(), check);
        statusRow->setObjectName(u"settings.updateStatus"_s);
        section->addRow(statusRow);
        // Reading and writing take different paths: the box shows what the controller holds, and a
        // click goes to the state. The box therefore reports the setting in force, not merely the
        // last click.
        QCheckBox* automatic = controls::toggle(
            u"settings.checkAutomatically"_s, u"Check for updates automatically"_s,
            [updates] { return updates->automaticallyChecksForUpdates(); },
            [state](bool v) { state->setAutomaticallyChecksForUpdates(v); });
        // QLocale() is the application's default locale at the moment of the call, and sync asks
        // for it again, so a later refresh formats the date with whatever default holds by then.
        auto* automaticRow = new VTSettingsRow(u"Check automatically"_s,
            aboutSettingsTexts::lastCheckText(updates->lastUpdateCheckDate(), QLocale()), QString(),
            automatic);
        automaticRow->setObjectName(u"settings.lastCheck"_s);
        section->addRow(automaticRow);
        QCheckBox* downloads = controls::toggle(
            u"settings.downloadAutomatically"_s, u"Download updates automatically"_s,
            [updates] { return updates->automaticallyDownloadsUpdates(); },
            [state](bool v) { state->setAutomaticallyDownloadsUpdates(v); });
        // No variable is kept for this row, unlike the two above, because its texts stay fixed and
        // only its box is refreshed.
        section->addRow(new VTSettingsRow(u"Download automatically"_s, std::nullopt, QString(), downloads));
        layout->addWidget(section);

        // Everything follows the controller's published values; a write the
        // updater refuses snaps back at its next publish.
        const auto sync = [updates, check, statusRow, automatic, automaticRow, downloads] {
            statusRow->setTitle(aboutSettingsTexts::statusTitle(updates->status()));
            statusRow->setDetail(aboutSettingsTexts::statusDetail(updates->status()));
            check->setEnabled(updates->canCheckForUpdates());
            controls::refresh(automatic, updates->automaticallyChecksForUpdates());
            automatic->setEnabled(updates->isUpdaterAvailable());
            automaticRow->setDetail(
                aboutSettingsTexts::lastCheckText(updates->lastUpdateCheckDate(), QLocale()));
            controls::refresh(downloads, updates->automaticallyDownloadsUpdates());
            // Downloading needs both conditions, checking only the first. With an available
            // updater that does not allow automatic updates, the check box above stays usable
            // while this one is greyed out and still shows its stored value.
            downloads->setEnabled(updates->isUpdaterAvailable() && updates->allowsAutomaticUpdates());
        };
        // Signals only tell of later changes, so one call by hand sets the enabled states that the
        // construction above left open.
        sync();
        // The braced list compiles only while its entries have one and the same member pointer
        // type, so a signal with other parameters cannot join it and needs its own connect call.
        for (auto signal : {&VantorelleUpdateController::isUpdaterAvailableChanged,
                 &VantorelleUpdateController::canCheckForUpdatesChanged,
                 &VantorelleUpdateController::automaticallyChecksForUpdatesChanged,
                 &VantorelleUpdateController::automaticallyDownloadsUpdatesChanged,
                 &VantorelleUpdateController::allowsAutomaticUpdatesChanged})
            QObject::connect(updates, signal, column, sync);
        // Qt lets a functor take fewer arguments than the signal carries, so sync can ignore
        // whatever is sent and read the controller afresh.
        QObject::connect(updates, &VantorelleUpdateController::statusChanged, column, sync);
        QObject::connect(updates, &VantorelleUpdateController::lastUpdateCheckDateChanged, column, sync);

        // Support, where the build names a tip page.
        const QUrl tipPage = state->tipPage();
        // Without a page the column ends after the updates section. Content added below this
        // return would be missing in such a build, so anything meant for every build belongs above
        // it.
        if (tipPage.isEmpty())
            return column;
        // The address is captured by value, so the button opens the page that was read when the
        // group was built and does not ask the state again.
        auto* open = controls::button(
            u"settings.openSupport"_s, u"Open"_s, [tipPage] { QDesktopServices::openUrl(tipPage); });
        // The visible label is just "Open", which says little when read out alone, so the
        // accessible name and description carry the target instead.
        open->setAccessibleName(aboutSettingsTexts::supportTitle(tipPage));
        open->setAccessibleDescription(aboutSettingsTexts::supportOpenHint(tipPage));
        auto* support = new VTSettingsSection(u"Support"_s, std::nullopt, {}, column);
        auto* supportRow = new VTSettingsRow(
            aboutSettingsTexts::supportTitle(tipPage), aboutSettingsTexts::supportDetail(), QString(), open);
        supportRow->setObjectName(u"settings.support"_s);
        support->addRow(supportRow);
        layout->addWidget(support);
        return column;
    });
}
