#pragma once

#include <QList>
#include <QString>
#include <optional>
#include <utility>

namespace platform {
class X11Connection;
}

// Small readers of window properties; each returns nothing (or empty) when the
// property is absent, has another type, or the window is gone.
namespace platform::x11 {

std::optional<unsigned long> windowProperty(
    X11Connection& connection, unsigned long window, unsigned long property);
std::optional<unsigned long> cardinalProperty(
    X11Connection& connection, unsigned long window, unsigned long property);
QList<unsigned long> atomListProperty(
    X11Connection& connection, unsigned long window, unsigned long property);
// Up to `maxItems` CARDINALs.
QList<unsigned long> cardinalListProperty(
    X11Connection& connection, unsigned long window, unsigned long property, long maxItems);
// WM_CLASS as (instance, class).
std::pair<QString, QString> wmClass(X11Connection& connection, unsigned long window);

} // namespace platform::x11
