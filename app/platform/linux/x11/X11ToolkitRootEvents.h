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
// thread of its own) is passed on with passOnWorkAreaChange(): Qt's
// connection selects them again for the length of an empty append to the
// property, a change notice that changes nothing, and Qt reads the new area
// as it always does. All three requests go in order on Qt's own connection.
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
};

} // namespace platform
