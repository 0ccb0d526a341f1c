/*
 * Translates between desktop-entry ids and bundle identifiers by scanning one constant table. The
 * forward lookup strips an optional ".desktop", ignores letter case and takes the first matching
 * row; the reverse lookup compares identifiers exactly and gathers the ids in row order. A second
 * table, keyed by bundle identifier, supplies readable names. The functions keep no state, so they
 * can be called in any order.
 */
#include "app/platform/linux/applications/BundleIdentifierAliases.h"

#include <iterator>

namespace platform::bundleAliases {

namespace {

// Many ids may share one bundle identifier, but an id listed twice would only ever use its first
// row. Rows that map an id to itself still matter: they make the id count as known, and they
// restore the table's spelling when the id arrives in other letter case. Both columns are read as
// Latin-1.
constexpr Alias aliases[] = {
    // Browsers (SupportedBrowser identifiers).
    {"google-chrome", "com.google.Chrome"},
    {"google-chrome-stable", "com.google.Chrome"},
    {"com.google.Chrome", "com.google.Chrome"},
    {"google-chrome-beta", "com.google.Chrome.beta"},
    {"google-chrome-unstable", "com.google.Chrome.dev"},
    {"microsoft-edge", "com.microsoft.edgemac"},
    {"microsoft-edge-stable", "com.microsoft.edgemac"},
    {"com.microsoft.Edge", "com.microsoft.edgemac"},
    {"brave-browser", "com.brave.Browser"},
    {"brave-browser-stable", "com.brave.Browser"},
    {"com.brave.Browser", "com.brave.Browser"},
    {"brave_brave", "com.brave.Browser"},
    {"opera", "com.operasoftware.Opera"},
    {"com.opera.Opera", "com.operasoftware.Opera"},
    {"opera_opera", "com.operasoftware.Opera"},
    {"vivaldi-stable", "com.vivaldi.Vivaldi"},
    {"vivaldi", "com.vivaldi.Vivaldi"},
    {"com.vivaldi.Vivaldi", "com.vivaldi.Vivaldi"},
    {"firefox", "org.mozilla.firefox"},
    {"firefox-esr", "org.mozilla.firefox"},
    {"org.mozilla.firefox", "org.mozilla.firefox"},
    {"firefox_firefox", "org.mozilla.firefox"},
    {"chromium", "org.chromium.Chromium"},
    {"chromium-browser", "org.chromium.Chromium"},
    {"org.chromium.Chromium", "org.chromium.Chromium"},
    {"chromium_chromium", "org.chromium.Chromium"},
    // Applications of the built-in classification table that exist on Linux.
    {"anki", "net.ankiweb.dtop"},
    {"net.ankiweb.Anki", "net.ankiweb.dtop"},
    {"obsidian", "md.obsidian"},
    {"md.obsidian.Obsidian", "md.obsidian"},
    {"obsidian_obsidian", "md.obsidian"},
    {"notion-app", "notion.id"},
    {"notion-snap", "notion.id"},
    {"Zoom", "us.zoom.xos"},
    {"us.zoom.Zoom", "us.zoom.xos"},
    {"zoom-client_zoom-client", "us.zoom.xos"},
    {"teams", "com.microsoft.teams"},
    {"teams-for-linux", "com.microsoft.teams2"},
    {"com.github.IsmaelMartinez.teams_for_linux", "com.microsoft.teams2"},
    {"slack", "com.tinyspeck.slackmacgap"},
    {"com.slack.Slack", "com.tinyspeck.slackmacgap"},
    {"slack_slack", "com.tinyspeck.slackmacgap"},
    {"steam", "com.valvesoftware.steam"},
    {"com.valvesoftware.Steam", "com.valvesoftware.steam"},
    {"steam_steam", "com.valvesoftware.steam"},
    // Linux programs of the built-in table under their other packages' ids
    // (Flatpak, Snap, older names), so that one rule covers each program.
    {"org.libreoffice.LibreOffice.writer", "libreoffice-writer"},
    {"org.libreoffice.LibreOffice.calc", "libreoffice-calc"},
    {"org.libreoffice.LibreOffice.impress", "libreoffice-impress"},
    {"org.onlyoffice.desktopeditors", "onlyoffice-desktopeditors"},
    {"evince", "org.gnome.Evince"},
    {"okularApplication_pdf", "org.kde.okular"},
    {"zathura", "org.pwmt.zathura"},
    {"zim", "org.zim_wiki.Zim"},
    {"org.gnome.gitlab.cheywood.Iotas", "org.gnome.World.Iotas"},
    {"com.giuspen.cherrytree", "cherrytree"},
    {"com.visualstudio.code", "code"},
    {"code_code", "code"},
    {"com.vscodium.codium", "codium"},
    {"codium_codium", "codium"},
    {"io.qt.QtCreator", "org.qt-project.qtcreator"},
    {"intellij-idea-community_intellij-idea-community", "com.jetbrains.IntelliJ-IDEA-Community"},
    {"pycharm-community_pycharm-community", "com.jetbrains.PyCharm-Community"},
    {"org.mozilla.Thunderbird", "thunderbird"},
    {"thunderbird_thunderbird", "thunderbird"},
    {"org.signal.Signal", "signal-desktop"},
    {"signal-desktop_signal-desktop", "signal-desktop"},
    {"telegram-desktop_telegram-desktop", "org.telegram.desktop"},
    {"im.riot.Riot", "element-desktop"},
    // The app itself.
    {"com.quellmarch.Quellmarch", "com.quellmarch.Quellmarch"},
    {"quellmarch", "com.quellmarch.Quellmarch"},
};

// The identifier is compared as Latin-1, while the name is decoded as UTF-8 and may therefore hold
// any character.
struct DisplayName
{
    const char* bundleIdentifier;
    const char* name;
};

// Keys are bundle identifiers, the right-hand column of the alias table, not desktop ids. Not each
// alias target has a row: "libreoffice-writer" has none, so its lookup gives nullopt and the
// caller needs another name.
constexpr DisplayName displayNames[] = {
    {"com.google.Chrome", "Google Chrome"},
    {"com.google.Chrome.beta", "Google Chrome Beta"},
    {"com.google.Chrome.dev", "Google Chrome Dev"},
    {"com.microsoft.edgemac", "Microsoft Edge"},
    {"com.brave.Browser", "Brave"},
    {"com.operasoftware.Opera", "Opera"},
    {"com.vivaldi.Vivaldi", "Vivaldi"},
    {"org.mozilla.firefox", "Firefox"},
    {"org.chromium.Chromium", "Chromium"},
    {"net.ankiweb.dtop", "Anki"},
    {"md.obsidian", "Obsidian"},
    {"notion.id", "Notion"},
    {"us.zoom.xos", "Zoom"},
    {"com.microsoft.teams", "Microsoft Teams (classic)"},
    {"com.microsoft.teams2", "Microsoft Teams"},
    {"com.tinyspeck.slackmacgap", "Slack"},
    {"com.valvesoftware.steam", "Steam"},
    {"com.quellmarch.Quellmarch", "Vantorelle"},
};

QString withoutSuffix(const QString& desktopId)
{
    // The 8 is the length of ".desktop": "firefox.desktop" becomes "firefox". The suffix is
    // matched with its letter case.
    return desktopId.endsWith(QLatin1String(".desktop")) ? desktopId.chopped(8) : desktopId;
}

} // namespace

std::optional<QString> bundleIdentifierForDesktopId(const QString& desktopId)
{
    // "Google-Chrome.desktop" is cut to "Google-Chrome", matches the row "google-chrome" without
    // regard to case and gives "com.google.Chrome".
    const QString id = withoutSuffix(desktopId);
    for (const Alias& alias : aliases)
        if (id.compare(QLatin1String(alias.desktopId), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(alias.bundleIdentifier);
    return std::nullopt;
}

QString bundleIdentifierFor(const QString& desktopId)
{
    // An id outside the table keeps its letter case: "org.example.Tool.desktop" gives
    // "org.example.Tool".
    return bundleIdentifierForDesktopId(desktopId).value_or(withoutSuffix(desktopId));
}

QStringList desktopIdCandidates(const QString& bundleIdentifier)
{
    // The identifier leads, so an entry of exactly that name is preferred to its aliases. For
    // "com.google.Chrome" the list is that id, "google-chrome" and "google-chrome-stable";
    // contains() drops the row that maps the id to itself.
    QStringList candidates {bundleIdentifier};
    for (const Alias& alias : aliases) {
        const QString id = QString::fromLatin1(alias.desktopId);
        // Case matters here, unlike in the forward lookup: "com.google.chrome" finds no alias and
        // comes back alone.
        if (QLatin1String(alias.bundleIdentifier) == bundleIdentifier && !candidates.contains(id))
            candidates << id;
    }
    return candidates;
}

std::optional<QString> displayNameForBundleIdentifier(const QString& bundleIdentifier)
{
    for (const DisplayName& entry : displayNames)
        if (QLatin1String(entry.bundleIdentifier) == bundleIdentifier)
            return QString::fromUtf8(entry.name);
    return std::nullopt;
}

const Alias* table(int* count)
{
    // A null count is allowed. The returned array has static storage, so the caller must not free
    // it.
    if (count)
        *count = int(std::size(aliases));
    return aliases;
}

} // namespace platform::bundleAliases
