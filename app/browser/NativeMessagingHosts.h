#pragma once

#include "common/browser/SupportedBrowser.h"

#include <QString>
#include <optional>

// Where each browser looks for native-messaging host manifests on Linux,
// relative to the user's real home folder. One table for the writer, the
// checker and the extension status, so they can never disagree. Safari has
// no Linux build and Arc none either: neither has a folder.
namespace nativeMessagingHosts {

inline const QString hostName = QStringLiteral("com.quellmarch.browser_host");
inline const QString manifestFileName = QStringLiteral("com.quellmarch.browser_host.json");

inline std::optional<QString> directory(bridge::SupportedBrowser browser)
{
    using B = bridge::SupportedBrowser;
    switch (browser) {
    case B::googleChrome:
        return QStringLiteral(".config/google-chrome/NativeMessagingHosts");
    case B::microsoftEdge:
        return QStringLiteral(".config/microsoft-edge/NativeMessagingHosts");
    case B::brave:
        return QStringLiteral(".config/BraveSoftware/Brave-Browser/NativeMessagingHosts");
    case B::opera:
        return QStringLiteral(".config/opera/NativeMessagingHosts");
    case B::vivaldi:
        return QStringLiteral(".config/vivaldi/NativeMessagingHosts");
    case B::firefox:
        return QStringLiteral(".mozilla/native-messaging-hosts");
    case B::arc:
    case B::safari:
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace nativeMessagingHosts
