#pragma once

#include "app/platform/interfaces/IdleTimeProviding.h"

#include <QObject>

namespace platform {

class X11Connection;

// The MIT-SCREEN-SAVER extension's idle counter on the shared connection.
// Unavailable while disconnected or when the server lacks the extension. Each
// reading is a round trip to the server, so a caller that only waits for the
// idle time to reach a limit is answered from the last reading while that
// rules the limit out.
class X11IdleTimeProvider final : public IdleTimeProviding
{
public:
    explicit X11IdleTimeProvider(X11Connection& connection);
    ~X11IdleTimeProvider() override;

    std::optional<double> secondsSinceLastInput() override;
    // Without a round trip to the server while the last reading rules out
    // reaching `limit`.
    std::optional<double> secondsSinceLastInputUpTo(double limit) override;

private:
    std::optional<double> query();

    X11Connection& m_connection;
    void* m_info = nullptr; // XScreenSaverInfo, reused between queries
    void* m_checkedDisplay = nullptr;
    bool m_extensionPresent = false;
    IdleTimeBound m_bound;
    QMetaObject::Connection m_lossObserver;
};

} // namespace platform
