#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace platform {

// The file of a named icon, found the way the desktop finds the icon of a
// desktop entry: the current icon theme, the themes it inherits, hicolor,
// then the plain pixmap folders; PNG, SVG and XPM. A theme's folders are
// taken from its index.theme and from the size folders actually present
// ("48x48/apps", "scalable/mimetypes", "apps/48", "256x256@2"), so icons a
// package installs without listing its folder are found too. Folders are
// listed once per theme and every answer (also "none") is kept until clear().
class IconFileLookup
{
public:
    struct Roots
    {
        // Searched in order: ~/.icons, then <data folder>/icons for each folder.
        QStringList iconDirectories;
        // <data folder>/pixmaps for each folder, then /usr/share/pixmaps.
        QStringList pixmapDirectories;
    };

    // The roots for these XDG data folders (data home first).
    static Roots rootsFor(const QStringList& dataDirectories);

    // `preferredSize`: the side, in pixels, the icon is mostly drawn at.
    explicit IconFileLookup(Roots roots, int preferredSize = 64);

    // The icon file for `name` (an icon name, or a file name with its
    // extension) under `themeName` (empty: hicolor only); empty when there is
    // none. An absolute path is taken as it is when the file exists.
    QString find(const QString& name, const QString& themeName);

    // Forgets every answer and every theme's folders.
    void clear();

    const Roots& roots() const { return m_roots; }

private:
    struct Folder
    {
        QString path;
        int rank = 0;
    };

    const QStringList& foldersOf(const QString& theme);
    QStringList themeChain(const QString& theme);
    const QStringList& parentsOf(const QString& theme);
    QString search(const QString& name, const QString& themeName);

    Roots m_roots;
    int m_preferredSize;
    QString m_lastTheme;
    QHash<QString, QStringList> m_foldersByTheme;
    QHash<QString, QStringList> m_parentsByTheme;
    QHash<QString, QString> m_found;
};

} // namespace platform
