#pragma once

#include "app/platform/interfaces/FileSharing.h"
#include "app/platform/linux/opener/DesktopOpener.h"

#include <QDBusConnection>
#include <QString>
#include <QStringList>
#include <chrono>

namespace platform {

// Sharing on a Linux desktop, without a shell anywhere:
// - Open With: the portal's OpenURI.OpenFile with "ask" (its application
//   chooser), handed an open descriptor so a sandboxed portal can read the
//   file; when the portal is missing or refuses, xdg-open (the default
//   application).
// - Send by Email: xdg-email --attach, offered only when xdg-email is on PATH.
// - Show in Files: the desktop's file manager, as DesktopFileManager asks it.
// Programs are looked up on PATH when used and started detached, with the
// path as one argument.
class DesktopFileSharing final : public FileSharing
{
public:
    static inline const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
    static inline const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
    static inline const QString openUriInterface = QStringLiteral("org.freedesktop.portal.OpenURI");

    // `openingGrace`: how long xdg-open may run before Show in Files counts
    // as done (DesktopOpener).
    explicit DesktopFileSharing(const QDBusConnection& sessionBus = QDBusConnection::sessionBus(),
        std::chrono::milliseconds openingGrace = DesktopOpener::defaultGrace);

    void openWith(const QString& path) override;
    bool canSendByEmail() const override;
    void sendByEmail(const QString& path) override;
    void showInFiles(const QString& path, std::function<void(bool shown)> finished) override;

    // The argument lists the programs get, for the tests.
    static QStringList emailArguments(const QString& path);

private:
    // Starts `program` found on PATH; false when it is not there or did not start.
    static bool startProgram(const QString& program, const QStringList& arguments);

    QDBusConnection m_bus;
    std::chrono::milliseconds m_openingGrace;
};

} // namespace platform
