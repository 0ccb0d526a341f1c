#pragma once

#include "app/platform/frontmost/FrontmostApplication.h"

#include <QObject>
#include <optional>

namespace platform {

// Which application is in front, and word when that changes.
class FrontmostApplicationProviding : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // False without an X display, when no window manager publishes the
    // active window, or in a Wayland session (where X sees only some of the
    // windows); frontmostApplication() is then always empty.
    virtual bool isAvailable() const = 0;
    // Empty when unavailable or when no window is active.
    virtual std::optional<FrontmostApplication> frontmostApplication() const = 0;

signals:
    // Another application came to the front (not emitted for a second window
    // of the same application, nor when focus goes to no window at all).
    void frontmostApplicationChanged(const platform::FrontmostApplication& application);
    void availabilityChanged(bool available);
};

// A frontmost application set by hand.
class FakeFrontmostApplicationProvider final : public FrontmostApplicationProviding
{
    Q_OBJECT
public:
    using FrontmostApplicationProviding::FrontmostApplicationProviding;

    bool isAvailable() const override { return m_available; }
    std::optional<FrontmostApplication> frontmostApplication() const override
    {
        return m_available ? m_current : std::nullopt;
    }

    void setAvailable(bool available);
    // Sets the application and emits frontmostApplicationChanged when it differs.
    void activate(const FrontmostApplication& application);
    void activate(const QString& name, const QString& bundleIdentifier);
    void clear() { m_current.reset(); }

private:
    bool m_available = true;
    std::optional<FrontmostApplication> m_current;
};

} // namespace platform
