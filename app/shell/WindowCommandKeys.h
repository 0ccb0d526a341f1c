#pragma once

#include <QObject>
#include <functional>

class QWidget;

// Quit (Ctrl+Q) and Settings… (Ctrl+,) answer in every window of the app,
// as the application menu's items do whichever window is in front. The main
// window and the settings carry them in their menus; every other window (a
// sheet, an alert, About, the tray's panel) is given the two keys as it is
// first shown, and they take the menus' paths: the quit guard, and the
// settings brought forward. A window that holds the whole app until it is
// answered (the quit question itself, an application-modal dialog) is left
// without them, as the menus are blocked then too.
class WindowCommandKeys final : public QObject
{
public:
    WindowCommandKeys(
        std::function<void()> quit, std::function<void()> openSettings, QObject* parent = nullptr);

    // A pop-up window that counts as a window of the app of its own (the
    // tray's panel), unlike menus and lists, which belong to the window
    // they open from.
    static void countAsWindow(QWidget* popup);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void equip(QWidget* window);

    std::function<void()> m_quit;
    std::function<void()> m_openSettings;
};
