#pragma once

#include "app/platform/interfaces/FileManagerShowing.h"

#include <QDBusConnection>
#include <functional>
#include <optional>

class QUrl;

namespace platform {

// The file manager of the desktop: a file is revealed through
// org.freedesktop.FileManager1.ShowItems on the session bus; without such a
// service (or when it refuses) its folder is opened with the desktop's
// handler for folders, as openFolder does.
class DesktopFileManager final : public FileManagerShowing
{
public:
    // `openUrl` opens a folder's URL; the desktop's handler unless given.
    // `bus` is the session bus unless given.
    explicit DesktopFileManager(
        std::function<bool(const QUrl&)> openUrl = {}, std::optional<QDBusConnection> bus = std::nullopt);

    bool revealFile(const QString& path) override;
    bool openFolder(const QString& path) override;

    static inline constexpr int callTimeoutMs = 2000;

private:
    std::function<bool(const QUrl&)> m_openUrl;
    std::optional<QDBusConnection> m_bus;
};

} // namespace platform
