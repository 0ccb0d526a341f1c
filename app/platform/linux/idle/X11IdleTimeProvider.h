#pragma once

#include "app/platform/interfaces/IdleTimeProviding.h"

#include <QObject>

union _XEvent;

namespace platform {

class X11Connection;

// The MIT-SCREEN-SAVER extension's idle counter on the shared connection.
// Unavailable while disconnected or when the server lacks the extension. Each
// reading is a round trip to the server, so a caller that only waits for the
// idle time to reach a limit is answered from the last reading while that
// rules the limit out, and one that only waits for input to come back is
// answered from the last reading until the server's SYNC alarm on its
// IDLETIME counter says that input came.
class X11IdleTimeProvider final : public IdleTimeProviding
{
public:
    explicit X11IdleTimeProvider(X11Connection& connection);
    ~X11IdleTimeProvider() override;

    std::optional<double> secondsSinceLastInput() override;
    // Without a round trip to the server while the last reading rules out
    // reaching `limit`.
    std::optional<double> secondsSinceLastInputUpTo(double limit) override;
    // Without a round trip to the server while no input came since a
    // reading at or above `limit` (the server reports input to an alarm).
    std::optional<double> secondsSinceLastInputFrom(double limit) override;

private:
    std::optional<double> query();
    bool checkServer();
    bool watchForInput(double idle);
    void noteEvent(const _XEvent* event);
    void forgetServer();

    X11Connection& m_connection;
    void* m_info = nullptr; // XScreenSaverInfo, reused between queries
    void* m_checkedDisplay = nullptr;
    bool m_extensionPresent = false;
    IdleTimeBound m_bound;

    // The SYNC extension's IDLETIME counter and the alarm that fires when
    // input resets it below the reading it was armed with.
    bool m_syncPresent = false;
    int m_syncEventBase = 0;
    unsigned long m_idleCounter = 0;
    unsigned long m_inputAlarm = 0;
    // An alarm armed at a reading at or above the caller's limit has not
    // fired: no input came since, so m_bound's reading still holds.
    bool m_watching = false;

    QMetaObject::Connection m_lossObserver;
    QMetaObject::Connection m_eventObserver;
};

} // namespace platform
