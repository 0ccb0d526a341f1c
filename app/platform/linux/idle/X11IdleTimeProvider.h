#pragma once

#include "app/platform/interfaces/IdleTimeProviding.h"

namespace platform {

class X11Connection;

// The MIT-SCREEN-SAVER extension's idle counter on the shared connection.
// Unavailable while disconnected or when the server lacks the extension.
class X11IdleTimeProvider final : public IdleTimeProviding
{
public:
    explicit X11IdleTimeProvider(X11Connection& connection);
    ~X11IdleTimeProvider() override;

    std::optional<double> secondsSinceLastInput() override;

private:
    X11Connection& m_connection;
    void* m_info = nullptr; // XScreenSaverInfo, reused between queries
    void* m_checkedDisplay = nullptr;
    bool m_extensionPresent = false;
};

} // namespace platform
