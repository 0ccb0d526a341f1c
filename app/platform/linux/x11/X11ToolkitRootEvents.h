#pragma once

#include <QObject>

struct _XDisplay;

namespace platform {

// Qt's own connection selects property changes on the root window to follow
// the work area (_NET_WORKAREA) and for nothing else there. Window managers
// rewrite several root properties at every switch of windows (the active
// window, the stacking order), and each burst wakes the main thread.
//
// While this object lives, Qt's connection does not select them. A change of
// the work area seen elsewhere (the frontmost watcher follows the root on a
// thread of its own) is passed on with passOnWorkAreaChange(): a
// PropertyNotify for the root's _NET_WORKAREA is sent to a window that Qt's
// connection created, with no event mask, so the X server hands it to Qt's
// connection alone. Qt reads the new area as it would after a real notice.
// Nothing on the server changes, so no other client (the window manager, a
// panel, the frontmost watcher itself) hears of it: passing a change on can
// never start another.
class X11ToolkitRootEvents final : public QObject
{
    Q_OBJECT
public:
    // Does nothing unless the application runs on Qt's xcb platform.
    explicit X11ToolkitRootEvents(QObject* parent = nullptr);
    // Gives Qt its selection back.
    ~X11ToolkitRootEvents() override;

    bool isActive() const { return m_display != nullptr; }
    void passOnWorkAreaChange();

private:
    _XDisplay* m_display = nullptr;
    unsigned long m_root = 0;
    long m_toolkitMask = 0;
    // An unmapped input-only window made on Qt's connection: what is sent to
    // it with no event mask reaches that connection and no other.
    unsigned long m_recipient = 0;
    unsigned long m_workArea = 0;
};

} // namespace platform
