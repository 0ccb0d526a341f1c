#pragma once

#include "common/browser/SupportedBrowser.h"

#include <QString>
#include <optional>

// Where each browser looks for native-messaging host manifests on Linux. One
// table for the writer, the checker and the extension status, so they can
// never disagree. Chromium-based browsers keep theirs in the configuration
// home ($XDG_CONFIG_HOME, ~/.config by default), Firefox under the home
// folder. Safari has no Linux build and Arc none either: neither has a folder.
namespace nativeMessagingHosts {

inline const QString hostName = QStringLiteral("com.quellmarch.browser_host");
inline const QString manifestFileName = QStringLiteral("com.quellmarch.browser_host.json");

struct Folder
{
    enum class Base { configurationHome, home };
    Base base;
    QString relativePath;
};

inline std::optional<Folder> directory(bridge::SupportedBrowser browser)
{
    using B = bridge::SupportedBrowser;
    constexpr auto config = Folder::Base::configurationHome;
    switch (browser) {
    case B::googleChrome:
        return Folder {config, QStringLiteral("google-chrome/NativeMessagingHosts")};
    case B::microsoftEdge:
        return Folder {config, QStringLiteral("microsoft-edge/NativeMessagingHosts")};
    case B::brave:
        return Folder {config, QStringLiteral("BraveSoftware/Brave-Browser/NativeMessagingHosts")};
    case B::opera:
        return Folder {config, QStringLiteral("opera/NativeMessagingHosts")};
    case B::vivaldi:
        return Folder {config, QStringLiteral("vivaldi/NativeMessagingHosts")};
    case B::firefox:
        return Folder {Folder::Base::home, QStringLiteral(".mozilla/native-messaging-hosts")};
    case B::arc:
    case B::safari:
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace nativeMessagingHosts
