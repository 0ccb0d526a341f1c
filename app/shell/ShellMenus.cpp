/*
 * Builds a window's menu bar and the About dialog. installShellMenus() makes the menu entries
 * through one helper, addAction(), and gives each a callable: some come from the caller's
 * ShellMenuActions and act directly, the others put a command name on the CommandBus, so the menus
 * need not know who carries it out. Around the menus it adds an event filter for Escape and window
 * actions for F10 and Shift+F10. showAboutPanel() stands apart from the bar and fills an alert
 * from the bundled version information.
 */
#include "app/shell/ShellMenus.h"

#include "app/design/containers/PageHeader.h"
#include "app/design/containers/VTAlert.h"
#include "app/design/containers/VTModal.h"
#include "app/design/controls/VTButton.h"
#include "app/design/controls/VantorelleAppIcon.h"
#include "app/services/commands/CommandBus.h"
#include "app/services/commands/CommandNames.h"
#include "app/services/info/InfoDictionary.h"
#include "app/services/updates/VantorelleUpdateController.h"
#include "app/shell/ShellIcons.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <nlohmann/json.hpp>

namespace {

// An empty `run` leaves an entry that does nothing when chosen, and an empty shortcut, as for
// About, an action without a key. The menu is the connection's context, so the callable goes when
// the menu does.
QAction* addAction(QMenu* menu, const QString& objectName, const QString& title, const QKeySequence& shortcut,
    std::function<void()> run)
{
    QAction* action = menu->addAction(title);
    action->setObjectName(objectName);
    if (!shortcut.isEmpty()) {
        action->setShortcut(shortcut);
        // Each window has its own bar with the same keys. Were the keys valid across the
        // application, two open windows would make them ambiguous, and Qt does not trigger an
        // action on an ambiguous key.
        action->setShortcutContext(Qt::WindowShortcut);
    }
    QObject::connect(action, &QAction::triggered, menu, [run = std::move(run)] {
        if (run)
            run();
    });
    return action;
}

// Escape in a menu opened from the bar (by F10, Alt and a letter, or a
// click) closes it and gives the keyboard back to the control that had it,
// as on the rest of the desktop. Qt leaves the bar holding the keyboard
// instead, with no title lit and Tab doing nothing, until a second Escape.
class MenuEscape final : public QObject
{
public:
    explicit MenuEscape(QMenuBar* bar)
        : QObject(bar)
        , m_bar(bar)
    { }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The sendEvent() below brings the same key press through this filter again. m_passing
        // lets that second pass go on to the menu; without it the filter would call itself without
        // end.
        if (event->type() != QEvent::KeyPress || m_passing
            || !static_cast<QKeyEvent*>(event)->matches(QKeySequence::Cancel))
            return false;
        // The menu closes as Qt closes it; then the bar lets go at once.
        m_passing = true;
        QCoreApplication::sendEvent(watched, event);
        m_passing = false;
        // The bar gets its own Escape only if it still has the keyboard and no popup is left open;
        // a menu that is still up keeps the keyboard.
        if (m_bar->hasFocus() && !QApplication::activePopupWidget()) {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(m_bar, &escape);
        }
        // The menu has had the key already; passed on from here, it would reach the menu twice.
        return true;
    }

private:
    QMenuBar* m_bar;
    bool m_passing = false;
};

// The view is captured, not its characters, so `name` has to refer to text that outlives the menu,
// such as a constant. The QString is made when the entry is chosen.
std::function<void()> post(QLatin1StringView name)
{
    return [name] { CommandBus::instance().post(QString(name)); };
}

// Unlike post(), this hands the bus the name together with a move to Today; New Study Session and
// Review Unclassified Activity use it.
std::function<void()> postAfterToday(QLatin1StringView name)
{
    return [name] { CommandBus::instance().postNavigateTodayThen(QString(name)); };
}

} // namespace

void installShellMenus(QMainWindow& window, const ShellMenuActions& actions)
{
    // QMainWindow makes the bar at the first call and returns the same one later, so installing
    // twice on one window would double the menus.
    QMenuBar* bar = window.menuBar();
    bar->setObjectName(QStringLiteral("menuBar"));
    // The menu titles take Alt and their underlined letter, and F10 opens
    // the first menu, as on the rest of the desktop.

    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("menu.file"));
    addAction(file, QStringLiteral("command.newSession"), QStringLiteral("New Study Session"),
        QKeySequence(Qt::CTRL | Qt::Key_N), postAfterToday(CommandNames::newSession));
    addAction(file, QStringLiteral("command.reviewUnclassified"),
        QStringLiteral("Review Unclassified Activity"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R),
        postAfterToday(CommandNames::reviewUnclassified));
    file->addSeparator();
    addAction(file, QStringLiteral("command.settings"), QStringLiteral("Settings…"),
        QKeySequence(Qt::CTRL | Qt::Key_Comma), actions.openSettings);
    file->addSeparator();
    addAction(file, QStringLiteral("command.quit"), QStringLiteral("Quit"),
        QKeySequence(Qt::CTRL | Qt::Key_Q), actions.quit);

    QMenu* navigate = bar->addMenu(QStringLiteral("&Navigate"));
    navigate->setObjectName(QStringLiteral("menu.navigate"));
    addAction(navigate, QStringLiteral("command.today"), QStringLiteral("Today"),
        QKeySequence(Qt::CTRL | Qt::Key_1), post(CommandNames::navigateToday));
    addAction(navigate, QStringLiteral("command.replay"), QStringLiteral("Session Review"),
        QKeySequence(Qt::CTRL | Qt::Key_2), post(CommandNames::navigateReplay));
    addAction(navigate, QStringLiteral("command.history"), QStringLiteral("History"),
        QKeySequence(Qt::CTRL | Qt::Key_3), post(CommandNames::navigateHistory));
    addAction(navigate, QStringLiteral("command.insights"), QStringLiteral("Insights"),
        QKeySequence(Qt::CTRL | Qt::Key_4), post(CommandNames::navigateInsights));
    addAction(navigate, QStringLiteral("command.navigateSettings"), QStringLiteral("Settings"),
        QKeySequence(Qt::CTRL | Qt::Key_5), post(CommandNames::navigateSettings));

    QMenu* session = bar->addMenu(QStringLiteral("&Session"));
    session->setObjectName(QStringLiteral("menu.session"));
    addAction(session, QStringLiteral("command.startPassiveStudy"),
        QStringLiteral("Study away from computer"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P),
        post(CommandNames::startPassiveStudy));
    addAction(session, QStringLiteral("command.returnToComputerStudy"),
        QStringLiteral("Return to Computer Study"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_R),
        post(CommandNames::returnToComputerStudy));
    session->addSeparator();
    addAction(session, QStringLiteral("command.togglePause"), QStringLiteral("Pause or Resume Session"),
        QKeySequence(Qt::CTRL | Qt::Key_Period), post(CommandNames::togglePause));
    addAction(session, QStringLiteral("command.endSession"), QStringLiteral("End Session"),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E), post(CommandNames::endSession));

    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("menu.help"));
    addAction(help, QStringLiteral("command.runSetupAssistantAgain"),
        QStringLiteral("Run Setup Assistant Again…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O),
        actions.runSetupAssistantAgain);
    help->addSeparator();
    // The controller is kept as a plain pointer and has to outlive the entry. It may be null: then
    // the entry stays in the menu, greyed out.
    VantorelleUpdateController* updates = actions.updateController;
    QAction* check = addAction(help, QStringLiteral("command.checkForUpdates"),
        QStringLiteral("Check for Updates…"), QKeySequence(), [updates] {
            if (updates)
                updates->checkForUpdates();
        });
    if (updates) {
        // The signal reports later changes only, so the present state is read once here.
        check->setEnabled(updates->canCheckForUpdates());
        QObject::connect(
            updates, &VantorelleUpdateController::canCheckForUpdatesChanged, check, &QAction::setEnabled);
    } else {
        check->setEnabled(false);
    }
    addAction(help, QStringLiteral("command.about"), QStringLiteral("About Vantorelle"), QKeySequence(),
        actions.showAbout);

    // One filter serves the four menus and belongs to the bar. A new menu has to join the loop
    // below, or Escape in it leaves the keyboard on the bar.
    auto* escape = new MenuEscape(bar);
    for (QMenu* menu : {file, navigate, session, help})
        menu->installEventFilter(escape);

    auto* openMenus = new QAction(&window);
    openMenus->setObjectName(QStringLiteral("command.openMenus"));
    openMenus->setShortcut(QKeySequence(Qt::Key_F10));
    openMenus->setShortcutContext(Qt::WindowShortcut);
    // The action sits on the window and in no menu, so the key works without an entry showing it.
    window.addAction(openMenus);
    QObject::connect(openMenus, &QAction::triggered, bar, [bar, file] {
        if (bar->isVisible())
            bar->setActiveAction(file->menuAction());
    });

    // Shift+F10 asks the control with the keyboard for its menu, as the Menu
    // key does (Qt maps only the latter).
    auto* contextMenu = new QAction(&window);
    contextMenu->setObjectName(QStringLiteral("command.contextMenu"));
    contextMenu->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10));
    contextMenu->setShortcutContext(Qt::WindowShortcut);
    window.addAction(contextMenu);
    QObject::connect(contextMenu, &QAction::triggered, &window, [&window] {
        QWidget* focus = QApplication::focusWidget();
        // The keyboard may be in another window of the app, whose controls are not this window's
        // to ask.
        if (!focus || focus->window() != &window)
            return;
        // A control that takes text gets its menu at the caret, others at their middle: a button
        // of 100 by 30 is asked at (49, 14).
        const QPoint at = focus->testAttribute(Qt::WA_InputMethodEnabled)
            ? focus->inputMethodQuery(Qt::ImCursorRectangle).toRect().center()
            : focus->rect().center();
        QContextMenuEvent event(QContextMenuEvent::Keyboard, at, focus->mapToGlobal(at));
        QApplication::sendEvent(focus, &event);
    });
}

AboutTexts AboutTexts::make(const QString& shortVersion, const QString& buildVersion, const QString& channel)
{
    return AboutTexts {QStringLiteral("Version ") + shortVersion,
        QStringLiteral("Build ") + buildVersion + QStringLiteral(" • ") + channel};
}

void showAboutPanel(QWidget* parent, const QString& channelDisplayName)
{
    const nlohmann::json info = infoDictionary::bundled();
    const AboutTexts texts
        = AboutTexts::make(infoDictionary::textOrDevelopment(info, infoDictionary::shortVersionKey),
            infoDictionary::textOrDevelopment(info, infoDictionary::buildVersionKey), channelDisplayName);
    // The app's one dialog look: the name as the heading, the logo beside it,
    // the version and the build under it, and OK (Return and Escape alike).
    auto* about = new VTAlert(parent, QStringLiteral("about"), QStringLiteral("Vantorelle"), texts.build);
    about->modal()->setSubtitle(texts.version);
    about->modal()->header()->setActions(new VantorelleAppIcon(aboutLogoSize));
    about->setWindowTitle(QStringLiteral("About Vantorelle"));
    about->setWindowIcon(ShellIcons::appIcon());
    VTButton* ok = about->addButton(QStringLiteral("OK"), VTAlert::Role::accept, QStringLiteral("about.ok"));
    about->setDefaultButton(ok);
    about->setEscapeButton(ok);
    // The window manager shows the title in its bar, in its own font.
    about->setMinimumWidth(aboutTitleWidth(about->windowTitle()));
    about->open();
}

int aboutTitleWidth(const QString& title)
{
    // The title bar's font is the window manager's own, often bold and
    // larger than the application's; the bar also holds the window's icon
    // and its buttons.
    constexpr int titleBarButtons = 4;
    constexpr int titleBarButtonWidth = 26;
    constexpr int titleBarMargins = 40;
    QFont font = QApplication::font();
    font.setBold(true);
    // pixelSize() is -1 for a font set in points, so the font grows by a quarter in whichever unit
    // it has: 16 pixels become 20, 10 points 12.5.
    if (font.pixelSize() > 0)
        font.setPixelSize(font.pixelSize() * 5 / 4);
    else
        font.setPointSizeF(font.pointSizeF() * 1.25);
    // The fixed part is 4 * 26 + 40 = 144, so a title 150 pixels wide in the enlarged font gives
    // 294.
    return QFontMetrics(font).horizontalAdvance(title) + titleBarButtons * titleBarButtonWidth
        + titleBarMargins;
}
