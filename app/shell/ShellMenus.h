#pragma once

#include <QString>
#include <functional>

class QMainWindow;
class QMenuBar;
class QWidget;
class VantorelleUpdateController;

// What the menu commands that act directly need.
struct ShellMenuActions
{
    VantorelleUpdateController* updateController = nullptr;
    std::function<void()> openSettings;
    std::function<void()> quit;
    std::function<void()> runSetupAssistantAgain;
    std::function<void()> showAbout;
};

// The menu bar of a window: File (New Study Session, Review Unclassified
// Activity, Settings…, Quit), Navigate, Session and Help (Run Setup Assistant
// Again…, Check for Updates…, About Vantorelle). Every window gets its own,
// so the shortcuts work from each. The titles open with Alt and their first
// letter, and F10 opens File. Navigation and session commands only post on
// the CommandBus.
void installShellMenus(QMainWindow& window, const ShellMenuActions& actions);

// The About dialog's texts: "Version 1.2" and "Build 45 • Stable".
struct AboutTexts
{
    QString version;
    QString build;
    static AboutTexts make(const QString& shortVersion, const QString& buildVersion, const QString& channel);
};
// The About dialog over `parent`'s window, in the app's alert look, titled
// "About Vantorelle".
void showAboutPanel(QWidget* parent, const QString& channelDisplayName);
inline constexpr int aboutLogoSize = 56;
// The narrowest the About window may be for a window manager to show all of
// `title` in its title bar.
int aboutTitleWidth(const QString& title);
