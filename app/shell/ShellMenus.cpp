#include "app/shell/ShellMenus.h"

#include "app/services/commands/CommandBus.h"
#include "app/services/commands/CommandNames.h"
#include "app/services/info/InfoDictionary.h"
#include "app/services/updates/VantorelleUpdateController.h"
#include "app/shell/ShellIcons.h"

#include <QApplication>
#include <QGridLayout>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <nlohmann/json.hpp>

namespace {

QAction* addAction(QMenu* menu, const QString& objectName, const QString& title, const QKeySequence& shortcut,
    std::function<void()> run)
{
    QAction* action = menu->addAction(title);
    action->setObjectName(objectName);
    if (!shortcut.isEmpty()) {
        action->setShortcut(shortcut);
        action->setShortcutContext(Qt::WindowShortcut);
    }
    QObject::connect(action, &QAction::triggered, menu, [run = std::move(run)] {
        if (run)
            run();
    });
    return action;
}

std::function<void()> post(QLatin1StringView name)
{
    return [name] { CommandBus::instance().post(QString(name)); };
}

std::function<void()> postAfterToday(QLatin1StringView name)
{
    return [name] { CommandBus::instance().postNavigateTodayThen(QString(name)); };
}

} // namespace

void installShellMenus(QMainWindow& window, const ShellMenuActions& actions)
{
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
    VantorelleUpdateController* updates = actions.updateController;
    QAction* check = addAction(help, QStringLiteral("command.checkForUpdates"),
        QStringLiteral("Check for Updates…"), QKeySequence(), [updates] {
            if (updates)
                updates->checkForUpdates();
        });
    if (updates) {
        check->setEnabled(updates->canCheckForUpdates());
        QObject::connect(
            updates, &VantorelleUpdateController::canCheckForUpdatesChanged, check, &QAction::setEnabled);
    } else {
        check->setEnabled(false);
    }
    addAction(help, QStringLiteral("command.about"), QStringLiteral("About Vantorelle"), QKeySequence(),
        actions.showAbout);

    auto* openMenus = new QAction(&window);
    openMenus->setObjectName(QStringLiteral("command.openMenus"));
    openMenus->setShortcut(QKeySequence(Qt::Key_F10));
    openMenus->setShortcutContext(Qt::WindowShortcut);
    window.addAction(openMenus);
    QObject::connect(openMenus, &QAction::triggered, bar, [bar, file] {
        if (bar->isVisible())
            bar->setActiveAction(file->menuAction());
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
    auto* box = new QMessageBox(parent);
    box->setObjectName(QStringLiteral("about"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(QStringLiteral("About Vantorelle"));
    box->setTextFormat(Qt::PlainText);
    box->setIconPixmap(ShellIcons::appIconPixmap(64, parent ? parent->devicePixelRatioF() : 1.0));
    box->setText(QStringLiteral("Vantorelle"));
    box->setInformativeText(texts.version + QLatin1Char('\n') + texts.build);
    box->setStandardButtons(QMessageBox::Ok);
    // The box sizes itself to its texts; a window manager shows the title in
    // its bar beside the window's buttons, and cut it ("About … torelle")
    // where the texts were narrower than the title.
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout()))
        grid->addItem(new QSpacerItem(aboutTitleWidth(box->windowTitle()), 0, QSizePolicy::Minimum),
            grid->rowCount(), 0, 1, grid->columnCount());
    box->open();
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
    if (font.pixelSize() > 0)
        font.setPixelSize(font.pixelSize() * 5 / 4);
    else
        font.setPointSizeF(font.pointSizeF() * 1.25);
    return QFontMetrics(font).horizontalAdvance(title) + titleBarButtons * titleBarButtonWidth
        + titleBarMargins;
}
