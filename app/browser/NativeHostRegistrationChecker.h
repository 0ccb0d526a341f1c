#pragma once

#include "common/Result.h"
#include "common/browser/SupportedBrowser.h"

#include <QString>
#include <nlohmann/json_fwd.hpp>
#include <optional>

namespace platform {
struct ApplicationBundle;
}

// Why the manifest could not be written or removed: an errno value and the
// system's description of it.
struct NativeHostRegistrationError
{
    int code = 0;
    QString description;

    friend bool operator==(const NativeHostRegistrationError&, const NativeHostRegistrationError&) = default;
};

// The native-messaging host manifest through which Google Chrome starts
// QuellmarchBrowserHost for the product's extension: writes it, locates it
// for every browser, tells whether one is valid and removes it. Keeps no
// state; every call works on the disk afresh. Its home folder is the real
// user's unless a test gives another.
class NativeHostRegistrationChecker
{
public:
    // The configured identifier of the product's extension in Google Chrome,
    // fixed when the app is built (QM_CHROME_EXTENSION_ID).
    static inline const QString extensionIdentifier = QStringLiteral(QM_CHROME_EXTENSION_ID);
    static inline const QString description
        = QStringLiteral("Vantorelle privacy-first browser activity bridge");
    static inline const QString transportType = QStringLiteral("stdio");
    // "chrome-extension://" + the identifier + "/".
    static QString allowedOrigin();

    // Over the real user's home folder; the browsers' folders under
    // ".config" follow $XDG_CONFIG_HOME, as the browsers themselves do.
    NativeHostRegistrationChecker();
    // Over `homePath`, with its ".config" as the configuration folder.
    explicit NativeHostRegistrationChecker(QString homePath);

    const QString& homePath() const { return m_homePath; }

    // The manifest file of the browser; none for a browser without a folder.
    std::optional<QString> manifestPath(bridge::SupportedBrowser browser) const;
    // Writes the manifest for Google Chrome naming the bundle's host program;
    // any other browser returns at once. ENOENT when the host program is not
    // an executable file inside the bundle.
    Result<void, NativeHostRegistrationError> registerHost(
        bridge::SupportedBrowser browser, const platform::ApplicationBundle& bundle) const;
    // The manifest exists and is valid; true for Safari without looking.
    bool isRegistered(bridge::SupportedBrowser browser) const;
    // The five tests of a valid manifest, in order.
    static bool isValidManifest(const nlohmann::json& manifest);
    // Deletes the browser's manifest; a missing one is success.
    Result<void, NativeHostRegistrationError> removeRegistration(bridge::SupportedBrowser browser) const;

private:
    QString m_homePath;
    QString m_configHome;
};
