#pragma once

#include <QKeySequence>
#include <QList>
#include <QPointer>
#include <QWidget>

class QAction;
class QShortcut;

class PassiveStudyStateBadge;
class PreferencesStore;
class SessionManager;
class VTButton;

// The control with which the student says they keep studying away from the
// computer while the session runs, and later that they are back: a badge of
// the live study state and the session's mode, one button that starts or
// ends studying away (Ctrl+Shift+P), and a tip the first time it is used.
// It keeps no copy of the engine's state and re-reads it on every change.
class PassiveStudyControlBar : public QWidget
{
    Q_OBJECT

public:
    PassiveStudyControlBar(SessionManager& manager, PreferencesStore& preferences, QWidget* parent = nullptr);

    PassiveStudyStateBadge* badge() const { return m_badge; }
    // Absent from the layout (hidden) when the engine offers neither action.
    VTButton* button() const { return m_button; }
    bool showsFirstUseHelp() const { return m_showsFirstUseHelp; }
    // The bar's own key binding; off while a menu of its window holds the key.
    QShortcut* shortcut() const { return m_shortcut; }

    static QKeySequence keySequence();

    static inline const QString startTitle = QStringLiteral("Study away from computer");
    static inline const QString returnTitle = QStringLiteral("Back to Computer Study");
    static inline const QString tipText
        = QStringLiteral("Working away from your computer? Mark that time as Studying away from computer so "
                         "it counts toward study "
                         "time without affecting your Focus Score.");

public slots:
    // Reads the engine again.
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;
    // The tip lasts while the bar is shown: once the app takes the bar away
    // (the session paused, the page or the window closed), it comes back
    // without it. The window system's hiding (minimised) keeps it.
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void activate();
    // Qt fires neither of two bindings of one key in a window. Where a menu
    // action of the bar's window holds the key, the bar turns its own
    // binding off and takes the action's key presses while it offers a
    // button; otherwise the key stays the menu's.
    void adoptWindowBinding();
    void setShowsFirstUseHelp(bool shows);

    SessionManager& m_manager;
    PreferencesStore& m_preferences;
    PassiveStudyStateBadge* m_badge;
    VTButton* m_button;
    QWidget* m_tip;
    QShortcut* m_shortcut;
    QList<QPointer<QAction>> m_watchedActions;
    bool m_showsFirstUseHelp = false;
};
