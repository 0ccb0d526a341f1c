#pragma once

#include "app/design/containers/VTSectionHeader.h"
#include "app/design/containers/VTSettingsSection.h"
#include "app/design/controls/VTTextBlock.h"
#include "app/design/rows/VTNavigationRow.h"
#include "app/design/rows/VTSettingsRow.h"
#include "app/preferences/PreferencesStore.h"
#include "app/preferences/defaults/FileUserDefaults.h"
#include "app/services/notifications/QuellmarchNotificationService.h"
#include "app/services/updates/FakeUpdater.h"
#include "app/services/updates/VantorelleUpdateController.h"
#include "app/settings/view/QuellmarchSettingsView.h"
#include "app/settings/view/SettingsKeyCap.h"
#include "app/settings/view/SettingsNotice.h"
#include "app/settings/view/SettingsSectionsFrame.h"
#include "app/settings/view/SettingsShortcutRow.h"
#include "app/shell/AppDependencies.h"
#include "tests/shell/ShellHarness.h"

#include <QApplication>
#include <QTest>
#include <memory>
#include <nlohmann/json.hpp>

namespace settingstest {

// The app launched over a real store and a real user-defaults file in a
// temporary home (fake clocks, fake notification daemon and login item),
// with an update controller over the fake updater; settings views are made
// over these parts as the shell makes them.
class SettingsFixture
{
public:
    SettingsFixture()
    {
        h.launch();
        h.manager().setOnboardingPresented(false);
        updates = std::make_unique<VantorelleUpdateController>(
            nlohmann::json {{"VantorelleUpdaterFeedURL", "https://updates.example.com/feed.json"},
                {"VantorelleUpdaterPublicKey", QByteArray(32, '\x01').toBase64().toStdString()}},
            true, [this](const std::optional<VantorelleUpdateConfiguration>&) {
                auto made = std::make_unique<FakeUpdater>();
                updater = made.get();
                return made;
            });
    }

    PreferencesStore& preferences() { return *h.app->dependencies().preferences(); }
    QuellmarchNotificationService& notifications() { return *h.app->dependencies().notificationService(); }

    SettingsSectionsState::Services services(platform::LoginItemRegistering* loginItem = nullptr)
    {
        return {
            .sessionManager = h.manager(),
            .preferences = preferences(),
            .notifications = notifications(),
            .updateController = *updates,
            .loginItem = loginItem ? *loginItem : h.loginItem,
            .trayAvailable = [this] { return trayAvailable; },
            .tipPage = tipPage,
        };
    }

    // A shown settings view at its minimum size.
    std::unique_ptr<QuellmarchSettingsView> view(
        bool embedded = false, platform::LoginItemRegistering* loginItem = nullptr)
    {
        auto v = std::make_unique<QuellmarchSettingsView>(services(loginItem), embedded);
        v->resize(embedded ? 700 : 880, 520);
        v->show();
        QApplication::processEvents();
        return v;
    }

    // The preferences as a later launch reads them from the file.
    std::unique_ptr<PreferencesStore> reopenedPreferences()
    {
        m_reopenedDefaults
            = std::make_unique<FileUserDefaults>(h.home() + QStringLiteral("/config/Quellmarch"));
        return std::make_unique<PreferencesStore>(*m_reopenedDefaults);
    }

    shelltest::ShellHarness h;
    // Whether the desktop shows the app's tray item, as the views ask it.
    bool trayAvailable = true;
    // The tip page the build names; none by default.
    QUrl tipPage;
    FakeUpdater* updater = nullptr;
    std::unique_ptr<VantorelleUpdateController> updates;

private:
    std::unique_ptr<FileUserDefaults> m_reopenedDefaults;
};

template<typename T = QWidget> T* find(const QObject* root, const QString& name)
{
    return root->findChild<T*>(name);
}

inline QString textOf(const VTTextBlock* block)
{
    QStringList parts;
    if (block) {
        for (const VTTextLine& line : block->lines())
            parts << line.text;
    }
    return parts.join(u'\n');
}

// What a group's rows say, one line each: a settings row's title (and
// detail), a notice's text, a shortcut row's spoken label.
inline QStringList rowTexts(const QWidget* group)
{
    QStringList texts;
    const auto* section = qobject_cast<const VTSettingsSection*>(group);
    if (!section)
        section = group->findChild<VTSettingsSection*>();
    if (!section)
        return texts;
    for (QWidget* row : section->rows()) {
        if (auto* settingsRow = qobject_cast<VTSettingsRow*>(row))
            texts << textOf(settingsRow->labelBlock()).replace(u'\n', QStringLiteral(" | "));
        else if (auto* notice = qobject_cast<SettingsNotice*>(row))
            texts << QStringLiteral("notice: ") + notice->text();
        else
            texts << row->accessibleName();
    }
    return texts;
}

// The section titles of the groups shown.
inline QStringList groupTitles(const SettingsSectionsFrame* sections)
{
    QStringList titles;
    for (QWidget* group : sections->groups()) {
        for (auto* section : group->findChildren<VTSettingsSection*>()) {
            if (section->isHidden())
                continue;
            titles << (section->header() ? textOf(section->header()).section(u'\n', 0, 0)
                                         : QStringLiteral("(untitled)"));
        }
    }
    return titles;
}

// The group shown now whose section has `objectName`.
inline QWidget* group(const QuellmarchSettingsView& view, const QString& objectName)
{
    for (QWidget* g : view.sections()->groups()) {
        for (auto* section : g->findChildren<QWidget*>(objectName)) {
            if (!section->isHidden())
                return section;
        }
    }
    return nullptr;
}

inline void select(QuellmarchSettingsView& view, QuellmarchSettingsCategory category)
{
    QTest::mouseClick(view.sidebarRow(category), Qt::LeftButton);
    QApplication::processEvents();
}

// Removed groups go at the next turn of the event loop.
inline void settle()
{
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

} // namespace settingstest
