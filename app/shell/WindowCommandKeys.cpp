#include "app/shell/WindowCommandKeys.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QKeySequence>
#include <QMainWindow>
#include <QWidget>

namespace {

// Set on a window once it carries the two keys, and on a pop-up that counts
// as a window of its own.
constexpr char equippedProperty[] = "_qm_commandKeys";
constexpr char windowOfItsOwnProperty[] = "_qm_windowOfItsOwn";

bool wantsKeys(const QWidget* window)
{
    if (!window->isWindow() || window->property(equippedProperty).toBool())
        return false;
    // The main window and the settings: their menus hold the two.
    if (qobject_cast<const QMainWindow*>(window))
        return false;
    if (window->windowModality() == Qt::ApplicationModal)
        return false;
    switch (window->windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Tool:
        return true;
    case Qt::Popup:
        return window->property(windowOfItsOwnProperty).toBool();
    default:
        return false;
    }
}

} // namespace

WindowCommandKeys::WindowCommandKeys(
    std::function<void()> quit, std::function<void()> openSettings, QObject* parent)
    : QObject(parent)
    , m_quit(std::move(quit))
    , m_openSettings(std::move(openSettings))
{
    qApp->installEventFilter(this);
}

void WindowCommandKeys::countAsWindow(QWidget* popup)
{
    if (popup)
        popup->setProperty(windowOfItsOwnProperty, true);
}

bool WindowCommandKeys::eventFilter(QObject* watched, QEvent* event)
{
    // Before the window is shown, so that a key pressed as it opens finds
    // them there.
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* window = static_cast<QWidget*>(watched);
        if (wantsKeys(window))
            equip(window);
    }
    return QObject::eventFilter(watched, event);
}

void WindowCommandKeys::equip(QWidget* window)
{
    window->setProperty(equippedProperty, true);
    const auto add
        = [window](const QString& name, const QKeySequence& keys, const std::function<void()>& run) {
              auto* action = new QAction(window);
              action->setObjectName(name);
              action->setShortcut(keys);
              action->setShortcutContext(Qt::WindowShortcut);
              QObject::connect(action, &QAction::triggered, window, [run] {
                  if (run)
                      run();
              });
              window->addAction(action);
          };
    add(QStringLiteral("windowCommand.quit"), QKeySequence(Qt::CTRL | Qt::Key_Q), m_quit);
    add(QStringLiteral("windowCommand.settings"), QKeySequence(Qt::CTRL | Qt::Key_Comma), m_openSettings);
}
