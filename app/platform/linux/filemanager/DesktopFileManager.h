#pragma once

#include "app/platform/interfaces/FileManagerShowing.h"
#include "app/platform/linux/opener/DesktopOpener.h"

#include <QDBusConnection>
#include <chrono>

namespace platform {

// The file manager of the desktop, asked on the session bus
// (org.freedesktop.FileManager1: ShowItems for a file, ShowFolders for a
// folder). Where no file manager answers, the folder is opened with xdg-open
// through DesktopOpener, which answers as it tells: one still running after
// the grace counts as opened until it ends in a failure. Each answer comes
// after the call has returned, never inside it.
class DesktopFileManager final : public FileManagerShowing
{
public:
    static inline const QString service = QStringLiteral("org.freedesktop.FileManager1");
    static inline const QString objectPath = QStringLiteral("/org/freedesktop/FileManager1");

    explicit DesktopFileManager(const QDBusConnection& sessionBus = QDBusConnection::sessionBus(),
        std::chrono::milliseconds openingGrace = DesktopOpener::defaultGrace);

    void revealFile(const QString& path, Finished finished) override;
    void openFolder(const QString& path, Finished finished) override;

    static constexpr int callTimeoutMs = 10000;

private:
    // Asks the file manager to show `path` with `method`; falls back to
    // xdg-open on `folder` when the call fails (no such service, refused,
    // timed out).
    void ask(const QString& method, const QString& path, const QString& folder, Finished finished);

    QDBusConnection m_bus;
    std::chrono::milliseconds m_openingGrace;
};

} // namespace platform
