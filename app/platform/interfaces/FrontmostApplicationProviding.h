#pragma once

#include "app/platform/interfaces/FrontmostApplication.h"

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

    // Hands over the changes seen since the last call, each with its
    // frontmostApplicationChanged. A provider may hold a change for up to a
    // second and tell it here, so that one wake-up of the process serves
    // both the session's tick (which calls this first) and the switch; it
    // tells the change at once when no tick is due within the second. The
    // default tells every change at once and holds nothing.
    virtual void deliverPendingChanges() { }
    // How long before its frontmostApplicationChanged the latest application
    // came to the front, in seconds: 0 for a change told at once.
    virtual double secondsSinceLatestChange() const { return 0.0; }

signals:
    // Another application came to the front (not emitted for a second window
    // of the same application, nor when focus goes to no window at all).
    void frontmostApplicationChanged(const platform::FrontmostApplication& application);
    void availabilityChanged(bool available);
};

} // namespace platform
