#pragma once

#include "app/platform/interfaces/ApplicationCatalogProviding.h"
#include "app/platform/interfaces/ApplicationIdentityProviding.h"
#include "app/platform/linux/applications/IconFileLookup.h"
#include "app/platform/linux/interfaces/ApplicationIconProviding.h"

#include <QDateTime>
#include <QHash>
#include <QString>

namespace platform {

class DesktopEntryIndex;
struct DesktopEntry;

// Applications from the desktop entries of the XDG data folders: a bundle
// identifier is looked up as a desktop id itself and then as each Linux id
// that BundleIdentifierAliases maps to it. An entry counts as installed when
// its program (TryExec, else Exec) is an executable file. Applications are
// started from their Exec line without a shell; URLs go to
// QDesktopServices in a GUI application, else to xdg-open. An entry's icon is
// its absolute path, else found by name in the icon themes and pixmap folders
// of the same data folders; the app's own icon is the running program's
// window icon when one is set. A change of the entries is told as
// applicationsChanged().
//
// A program is one program under the identifier its window gives it and
// under its desktop entry's: the entry found for either (by id or alias,
// StartupWMClass, or its program's name) joins them, under the entry's
// identifier and its name, whether or not the program is installed still.
class DesktopApplicationCatalog final : public ApplicationCatalogProviding,
                                        public ApplicationIconProviding,
                                        public ApplicationIdentityProviding
{
public:
    // `dpkgDirectory` is the package database (for versions); empty means
    // /var/lib/dpkg.
    explicit DesktopApplicationCatalog(DesktopEntryIndex& index, QString dpkgDirectory = {});

    std::optional<ApplicationInfo> application(const QString& bundleIdentifier) override;
    bool isInstalled(const QString& bundleIdentifier) override;
    QIcon icon(const QString& bundleIdentifier) override;
    QIcon contentTypeIcon(const QString& mimeType) override;
    bool openApplication(const QString& bundleIdentifier, const QStringList& urls = {}) override;
    bool openUrl(const QUrl& url) override;
    QString programIdentifier(const QString& bundleIdentifier) override;
    QString programName(const QString& bundleIdentifier) override;

private:
    // The entry a window of the program would be matched to.
    std::optional<DesktopEntry> programEntry(const QString& bundleIdentifier);
    std::optional<DesktopEntry> installedEntry(const QString& bundleIdentifier, QString* executable);
    std::optional<QString> readVersion(const DesktopEntry& entry, const QString& executable);
    QString iconFile(const QString& iconName);

    // A version read once per program and its modification time: reading it
    // scans the package database, and an update of the program changes the time.
    struct KnownVersion
    {
        QDateTime modified;
        QString desktopFilePath;
        std::optional<QString> version;
    };

    DesktopEntryIndex& m_index;
    QString m_dpkgDirectory;
    QHash<QString, KnownVersion> m_versions;
    IconFileLookup m_iconFiles;
    // The index generation the icon answers belong to: new entries may come
    // with new icons.
    int m_iconGeneration = -1;
};

// Resolves a program name against PATH; absolute paths are only checked.
QString resolveExecutable(const QString& program);

} // namespace platform
