#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

class QSocketNotifier;
class QTimer;
struct _XDisplay;
union _XEvent;

namespace platform {

// The one long-lived Xlib connection that the X11 services share. Its socket
// is watched with a QSocketNotifier, so events arrive on the owning thread's
// event loop with no polling. X protocol errors (BadWindow from a window that
// vanished, BadAccess from a key someone else grabbed) are recorded, never
// fatal; when the server goes away the connection reports disconnected() and
// tries again every reconnectInterval() until a server answers.
class X11Connection final : public QObject
{
    Q_OBJECT
public:
    // An empty display name means $DISPLAY. Without one there is nothing to
    // connect to and no retries are made.
    explicit X11Connection(const QString& displayName = {}, QObject* parent = nullptr);
    ~X11Connection() override;

    bool isConnected() const { return m_display != nullptr; }
    _XDisplay* display() const { return m_display; }
    unsigned long rootWindow() const { return m_root; }
    QString displayName() const { return m_displayName; }

    // Interned atom, cached for the life of the connection; 0 when not connected.
    unsigned long atom(const char* name);

    int reconnectIntervalMs() const { return m_reconnectIntervalMs; }
    void setReconnectIntervalMs(int ms);

    // Error trapping: between beginErrorTrap() and endErrorTrap() every X error
    // of this connection is counted; endErrorTrap() syncs with the server and
    // returns the first error code seen (0 when none).
    void beginErrorTrap();
    int endErrorTrap();

    // Reads every event already queued and dispatches it (tests and callers
    // that just flushed a request use it to see the reply's events at once).
    void processPendingEvents();

    // Called from the Xlib handlers; not for general use.
    void noteProtocolError(int errorCode);
    void noteConnectionLost();

signals:
    void connected();
    void disconnected();
    void eventReceived(const _XEvent* event);

private:
    bool tryConnect();
    void tearDown();
    void scheduleReconnect();

    QString m_displayName;
    _XDisplay* m_display = nullptr;
    unsigned long m_root = 0;
    QSocketNotifier* m_notifier = nullptr;
    QTimer* m_reconnectTimer = nullptr;
    int m_reconnectIntervalMs = 2000;
    QHash<QByteArray, unsigned long> m_atoms;
    int m_trapDepth = 0;
    int m_firstTrappedError = 0;
    bool m_lost = false;
    bool m_dispatching = false;
};

} // namespace platform
