/*
 * Writes, finds, checks and deletes the JSON manifest that tells a browser how to start the native
 * messaging host. Each operation gets its path from manifestPath(), which joins the browser's
 * folder to one of two base folders fixed at construction. registerHost() builds the JSON and
 * replaces the file; isRegistered() reads it back and passes it to isValidManifest(), which
 * expects the same name, type and origin the writer used. Changing one of those constants
 * therefore makes manifests already on disk count as unregistered.
 */
#include "app/browser/NativeHostRegistrationChecker.h"

#include "app/browser/NativeMessagingHosts.h"
#include "app/platform/system/ApplicationBundle.h"
#include "common/files/AppPaths.h"
#include "common/files/SafeFile.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

namespace {

NativeHostRegistrationError systemError(int code)
{
    // A failed call can leave errno at zero, whose text would describe success, so zero is
    // reported as EIO.
    if (code == 0)
        code = EIO;
    return NativeHostRegistrationError {code, QString::fromLocal8Bit(std::strerror(code))};
}

bool isExecutableFile(const QString& path)
{
    // Both tests are needed because directories normally carry execute permission too. A symbolic
    // link is judged by its target.
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

// A manifest larger than this is not one of ours.
constexpr qint64 manifestReadLimit = 65536;

} // namespace

QString NativeHostRegistrationChecker::allowedOrigin()
{
    return QStringLiteral("chrome-extension://") + extensionIdentifier + QLatin1Char('/');
}

NativeHostRegistrationChecker::NativeHostRegistrationChecker()
    : m_homePath(paths::realHomeDirectory())
    , m_configHome(paths::configHome())
{ }

// m_configHome is built from the member because the parameter has been moved from, which relies on
// m_homePath being declared first.
NativeHostRegistrationChecker::NativeHostRegistrationChecker(QString homePath)
    : m_homePath(std::move(homePath))
    , m_configHome(m_homePath + QStringLiteral("/.config"))
{ }

std::optional<QString> NativeHostRegistrationChecker::manifestPath(bridge::SupportedBrowser browser) const
{
    const auto folder = nativeMessagingHosts::directory(browser);
    if (!folder)
        return std::nullopt;
    // With the home folder /home/a and its .config, Chrome's manifest lies in
    // /home/a/.config/google-chrome/NativeMessagingHosts and Firefox's in
    // /home/a/.mozilla/native-messaging-hosts.
    const QString& base
        = folder->base == nativeMessagingHosts::Folder::Base::configurationHome ? m_configHome : m_homePath;
    return base + QLatin1Char('/') + folder->relativePath + QLatin1Char('/')
        + nativeMessagingHosts::manifestFileName;
}

Result<void, NativeHostRegistrationError> NativeHostRegistrationChecker::registerHost(
    bridge::SupportedBrowser browser, const platform::ApplicationBundle& bundle) const
{
    // Success here means only that nothing was attempted, so isRegistered() may still be false for
    // that browser afterwards.
    if (browser != bridge::SupportedBrowser::googleChrome)
        return {};
    const auto location = manifestPath(browser);
    if (!location)
        return {};
    // The slash appended to the root below keeps /opt/app2/host from passing as part of a bundle
    // at /opt/app.
    const QString hostPath = bundle.hostProgramPath;
    // A host program outside the bundle or not executable means a damaged
    // or moved install: the browser must not be pointed at it.
    if (bundle.rootPath.isEmpty() || !hostPath.startsWith(bundle.rootPath + QLatin1Char('/'))
        || !isExecutableFile(hostPath))
        return systemError(ENOENT);

    nlohmann::json manifest = nlohmann::json::object();
    manifest["allowed_origins"] = nlohmann::json::array({allowedOrigin().toStdString()});
    manifest["description"] = description.toStdString();
    manifest["name"] = nativeMessagingHosts::hostName.toStdString();
    manifest["path"] = hostPath.toStdString();
    manifest["type"] = transportType.toStdString();
    // nlohmann's object keeps its keys sorted, so the members come in key order.
    const std::string text = manifest.dump(2) + "\n";

    const QFileInfo file(*location);
    const QString folder = file.absolutePath();
    // mkpath() also succeeds when the folder already exists. EACCES stands in when a failure
    // leaves errno at zero.
    if (!QDir().mkpath(folder))
        return systemError(errno ? errno : EACCES);
    safefile::AtomicWriteOptions options;
    options.mode = 0644;
    const auto written
        = safefile::writeAtomically(folder, file.fileName(), QByteArray::fromStdString(text), options);
    if (!written.ok())
        return systemError(written.error);
    // chmod() ignores the umask, so the file ends up 0644 however it was created. If this fails,
    // an error is returned although the new manifest is already in place.
    if (::chmod(QFile::encodeName(*location).constData(), 0644) != 0)
        return systemError(errno);
    return {};
}

bool NativeHostRegistrationChecker::isRegistered(bridge::SupportedBrowser browser) const
{
    // Safari has no folder, so without this early answer it would get false below, as Arc does.
    if (browser == bridge::SupportedBrowser::safari)
        return true;
    const auto location = manifestPath(browser);
    if (!location)
        return false;
    const auto read = safefile::readRegularFile(*location, manifestReadLimit);
    if (!read.hasData())
        return false;
    // The final false turns exceptions off: malformed JSON comes back as a discarded value.
    const nlohmann::json manifest = nlohmann::json::parse(
        read.data.constData(), read.data.constData() + read.data.size(), nullptr, false);
    if (manifest.is_discarded() || !manifest.is_object())
        return false;
    return isValidManifest(manifest);
}

bool NativeHostRegistrationChecker::isValidManifest(const nlohmann::json& manifest)
{
    if (!manifest.is_object())
        return false;
    // A missing or non-string member becomes nullopt, which equals no string, so the comparisons
    // below reject it without a separate test.
    const auto stringMember = [&](const char* key) -> std::optional<std::string> {
        const auto it = manifest.find(key);
        if (it == manifest.end() || !it->is_string())
            return std::nullopt;
        return it->get<std::string>();
    };
    if (stringMember("name") != nativeMessagingHosts::hostName.toStdString())
        return false;
    if (stringMember("type") != transportType.toStdString())
        return false;
    const auto path = stringMember("path");
    if (!path || path->empty() || path->front() != '/')
        return false;
    // Exactly one origin is accepted; a second one invalidates the manifest even beside the right
    // one. Testing the size first keeps index 0 in range.
    const auto origins = manifest.find("allowed_origins");
    if (origins == manifest.end() || !origins->is_array() || origins->size() != 1
        || !(*origins)[0].is_string() || (*origins)[0].get<std::string>() != allowedOrigin().toStdString())
        return false;
    return isExecutableFile(QString::fromStdString(*path));
}

Result<void, NativeHostRegistrationError> NativeHostRegistrationChecker::removeRegistration(
    bridge::SupportedBrowser browser) const
{
    const auto location = manifestPath(browser);
    if (!location)
        return {};
    // ENOENT also covers a missing folder, so removal can be repeated or run for a browser that
    // was never set up.
    if (::unlink(QFile::encodeName(*location).constData()) != 0 && errno != ENOENT)
        return systemError(errno);
    return {};
}
