#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <functional>

struct _XDisplay;

namespace platform {

// Whether an XEmbed system tray (trayer, stalonetray, a panel's notification
// area) runs on the toolkit's display, the one Qt's tray icon docks into:
// the tray owns the selection _NET_SYSTEM_TRAY_S<screen>.
//
// It follows the tray without polling: a tray that starts announces itself
// with a MANAGER message to the root window (which Qt's connection hears
// already), and one that stops destroys the window owning the selection,
// which this watcher asks to hear of. Both arrive through Qt's own event
// queue, on the main thread.
class XEmbedTrayWatcher final : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    // Follows nothing (and reports no tray) unless the application runs on
    // Qt's xcb platform.
    explicit XEmbedTrayWatcher(QObject* parent = nullptr);
    ~XEmbedTrayWatcher() override;

    bool isPresent() const { return m_manager != 0; }
    // Runs during each look-up of the tray, after the tray's window was
    // found and before its destruction is asked for (tests: a tray that
    // stops right then).
    void setLookUpInterruption(std::function<void()> interruption)
    {
        m_interruption = std::move(interruption);
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    void presenceChanged(bool present);

private:
    // Reads the selection's owner again and watches it.
    void lookUpManager();
    // Asks for the window's destruction; false when it is gone already.
    bool watchManager(unsigned long manager);

    _XDisplay* m_display = nullptr;
    unsigned long m_root = 0;
    unsigned long m_selection = 0;
    unsigned long m_managerMessage = 0;
    unsigned long m_manager = 0;
    std::function<void()> m_interruption;
};

} // namespace platform
