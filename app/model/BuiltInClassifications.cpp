/*
 * Answers which class an application or website has by default, from two tables written out in the
 * code. Applications are found by their whole identifier through a hash built from the table on
 * first use; websites are found by walking the table, where a row also covers the subdomains of
 * its host. Both lookups ignore case and return nullopt for anything unlisted, which leaves the
 * choice to the caller. The tables and the hash are function-local statics, so they are built
 * once, even when threads race for the first call, and what the functions return stays valid after
 * the call.
 */
#include "app/model/BuiltInClassifications.h"

#include "common/values/TextMetrics.h"

#include <array>

namespace builtInClassifications {

namespace {
using AC = ActivityClassification;
using namespace Qt::StringLiterals;
// The program has no Linux build: nothing on this desktop reports the row's identifier.
constexpr bool otherPlatform = false;
} // namespace

// The array's type and length are deduced from its elements, so a row can be added without
// touching a count, but each one has to spell out BuiltInApplication. Identifiers keep their
// original spelling here; lower-casing happens only in the lookup. Two rows whose identifiers
// differ only in case would therefore share one entry there, and the later row would win.
std::span<const BuiltInApplication> applications()
{
    // The first rows came with the app from the other platform and keep
    // their identifiers: stored rules and backups carry them. Rows whose
    // program has no Linux build are kept for those and marked; after each
    // class's first rows come the Linux programs of the same roles, under
    // their desktop-entry ids (other ids of the same program are aliases).
    static const std::array rows {
        // Office suites, PDF viewer, notes, IDE, flash cards, notes apps.
        BuiltInApplication {u"com.microsoft.Word"_s, u"Microsoft Word"_s, AC::focused, otherPlatform},
        BuiltInApplication {u"com.microsoft.Excel"_s, u"Microsoft Excel"_s, AC::focused, otherPlatform},
        BuiltInApplication {
            u"com.microsoft.Powerpoint"_s, u"Microsoft PowerPoint"_s, AC::focused, otherPlatform},
        BuiltInApplication {
            u"com.microsoft.onenote.mac"_s, u"Microsoft OneNote"_s, AC::focused, otherPlatform},
        BuiltInApplication {u"com.apple.iWork.Pages"_s, u"Pages"_s, AC::focused, otherPlatform},
        BuiltInApplication {u"com.apple.iWork.Numbers"_s, u"Numbers"_s, AC::focused, otherPlatform},
        BuiltInApplication {u"com.apple.iWork.Keynote"_s, u"Keynote"_s, AC::focused, otherPlatform},
        BuiltInApplication {u"com.apple.Preview"_s, u"Preview"_s, AC::focused, otherPlatform},
        BuiltInApplication {u"com.apple.Notes"_s, u"Notes"_s, AC::focused, otherPlatform},
        BuiltInApplication {u"com.apple.dt.Xcode"_s, u"Xcode"_s, AC::focused, otherPlatform},
        BuiltInApplication {u"net.ankiweb.dtop"_s, u"Anki"_s, AC::focused},
        BuiltInApplication {u"md.obsidian"_s, u"Obsidian"_s, AC::focused},
        BuiltInApplication {u"notion.id"_s, u"Notion"_s, AC::focused},
        // Word processor, spreadsheet and presentations (Word, Excel,
        // PowerPoint, Pages, Numbers, Keynote).
        BuiltInApplication {u"libreoffice-writer"_s, u"LibreOffice Writer"_s, AC::focused},
        BuiltInApplication {u"libreoffice-calc"_s, u"LibreOffice Calc"_s, AC::focused},
        BuiltInApplication {u"libreoffice-impress"_s, u"LibreOffice Impress"_s, AC::focused},
        BuiltInApplication {u"onlyoffice-desktopeditors"_s, u"ONLYOFFICE"_s, AC::focused},
        // PDF viewers (Preview).
        BuiltInApplication {u"org.gnome.Papers"_s, u"Papers"_s, AC::focused},
        BuiltInApplication {u"org.gnome.Evince"_s, u"Evince"_s, AC::focused},
        BuiltInApplication {u"org.kde.okular"_s, u"Okular"_s, AC::focused},
        BuiltInApplication {u"org.pwmt.zathura"_s, u"Zathura"_s, AC::focused},
        BuiltInApplication {u"atril"_s, u"Atril"_s, AC::focused},
        BuiltInApplication {u"xreader"_s, u"Xreader"_s, AC::focused},
        // Notebooks and notes (OneNote, Notes).
        BuiltInApplication {u"com.github.xournalpp.xournalpp"_s, u"Xournal++"_s, AC::focused},
        BuiltInApplication {u"net.cozic.joplin_desktop"_s, u"Joplin"_s, AC::focused},
        BuiltInApplication {u"org.zim_wiki.Zim"_s, u"Zim"_s, AC::focused},
        BuiltInApplication {u"cherrytree"_s, u"CherryTree"_s, AC::focused},
        BuiltInApplication {u"org.gnome.World.Iotas"_s, u"Iotas"_s, AC::focused},
        // Development environments (Xcode).
        BuiltInApplication {u"code"_s, u"Visual Studio Code"_s, AC::focused},
        BuiltInApplication {u"codium"_s, u"VSCodium"_s, AC::focused},
        BuiltInApplication {u"org.kde.kdevelop"_s, u"KDevelop"_s, AC::focused},
        BuiltInApplication {u"org.gnome.Builder"_s, u"Builder"_s, AC::focused},
        BuiltInApplication {u"org.qt-project.qtcreator"_s, u"Qt Creator"_s, AC::focused},
        BuiltInApplication {
            u"com.jetbrains.IntelliJ-IDEA-Community"_s, u"IntelliJ IDEA Community"_s, AC::focused},
        BuiltInApplication {u"com.jetbrains.PyCharm-Community"_s, u"PyCharm Community"_s, AC::focused},
        // Chat assistants, meetings, team chat, mail and messages.
        BuiltInApplication {u"com.openai.chat"_s, u"ChatGPT"_s, AC::neutral, otherPlatform},
        BuiltInApplication {u"com.anthropic.claudefordesktop"_s, u"Claude"_s, AC::neutral, otherPlatform},
        BuiltInApplication {u"us.zoom.xos"_s, u"Zoom"_s, AC::neutral},
        BuiltInApplication {u"com.microsoft.teams2"_s, u"Microsoft Teams"_s, AC::neutral},
        BuiltInApplication {u"com.microsoft.teams"_s, u"Microsoft Teams (classic)"_s, AC::neutral},
        BuiltInApplication {u"com.apple.mail"_s, u"Mail"_s, AC::neutral, otherPlatform},
        BuiltInApplication {u"com.apple.MobileSMS"_s, u"Messages"_s, AC::neutral, otherPlatform},
        BuiltInApplication {u"net.whatsapp.WhatsApp"_s, u"WhatsApp"_s, AC::neutral, otherPlatform},
        BuiltInApplication {u"com.tinyspeck.slackmacgap"_s, u"Slack"_s, AC::neutral},
        // Mail programs (Mail).
        BuiltInApplication {u"thunderbird"_s, u"Thunderbird"_s, AC::neutral},
        BuiltInApplication {u"org.gnome.Evolution"_s, u"Evolution"_s, AC::neutral},
        BuiltInApplication {u"org.gnome.Geary"_s, u"Geary"_s, AC::neutral},
        BuiltInApplication {u"org.kde.kmail2"_s, u"KMail"_s, AC::neutral},
        BuiltInApplication {u"claws-mail"_s, u"Claws Mail"_s, AC::neutral},
        // Messaging (Messages, WhatsApp).
        BuiltInApplication {u"signal-desktop"_s, u"Signal"_s, AC::neutral},
        BuiltInApplication {u"org.telegram.desktop"_s, u"Telegram"_s, AC::neutral},
        BuiltInApplication {u"element-desktop"_s, u"Element"_s, AC::neutral},
        BuiltInApplication {u"org.gnome.Fractal"_s, u"Fractal"_s, AC::neutral},
        // Short video, film and game streaming, a game store.
        BuiltInApplication {u"com.burbn.instagram"_s, u"Instagram"_s, AC::distracting, otherPlatform},
        BuiltInApplication {u"com.zhiliaoapp.musically"_s, u"TikTok"_s, AC::distracting, otherPlatform},
        BuiltInApplication {u"com.netflix.Netflix"_s, u"Netflix"_s, AC::distracting, otherPlatform},
        BuiltInApplication {u"tv.twitch"_s, u"Twitch"_s, AC::distracting, otherPlatform},
        BuiltInApplication {u"com.valvesoftware.steam"_s, u"Steam"_s, AC::distracting},
    };
    return rows;
}

// Keys are lower-cased, so a search has to lower-case its identifier too: "com.microsoft.Word" is
// stored as "com.microsoft.word", and looking up the spelling from the table directly in this hash
// finds nothing.
const QHash<QString, ActivityClassification>& applicationLookup()
{
    // The lambda runs once, as the initialiser, which lets the finished hash be const. Calling
    // applications() inside it makes sure the rows exist before they are read.
    static const QHash<QString, ActivityClassification> lookup = [] {
        QHash<QString, ActivityClassification> h;
        for (const auto& row : applications())
            h.insert(row.bundleIdentifier.toLower(), row.classification);
        return h;
    }();
    return lookup;
}

// Matches the whole identifier, never a part of it: "Code" finds the row "code", while "code-oss"
// finds nothing. An alias has to be turned into the row's own identifier before it gets here.
std::optional<ActivityClassification> applicationClassification(const QString& bundleIdentifier)
{
    const auto& lookup = applicationLookup();
    const auto it = lookup.constFind(bundleIdentifier.toLower());
    // A missing identifier is reported as such; reading it with value() would return a
    // default-made class that looks like a real answer.
    if (it == lookup.constEnd())
        return std::nullopt;
    return *it;
}

// A site's bare domain covers its prefixed and regional hosts through the
// subdomain rule; a service on a subdomain of a larger provider's domain is
// listed under its own subdomain.
std::span<const BuiltInWebsite> websites()
{
    // The count is written out and has to change with the rows. One row too many does not compile,
    // but one too few does, and leaves a blank element at the end for websiteClassification() to
    // walk over.
    static const std::array<BuiltInWebsite, 26> rows {{
        {QStringLiteral("docs.google.com"), QStringLiteral("Google Docs"), AC::focused},
        {QStringLiteral("classroom.google.com"), QStringLiteral("Google Classroom"), AC::focused},
        {QStringLiteral("scholar.google.com"), QStringLiteral("Google Scholar"), AC::focused},
        {QStringLiteral("desmos.com"), QStringLiteral("Desmos"), AC::focused},
        {QStringLiteral("overleaf.com"), QStringLiteral("Overleaf"), AC::focused},
        {QStringLiteral("khanacademy.org"), QStringLiteral("Khan Academy"), AC::focused},
        {QStringLiteral("coursera.org"), QStringLiteral("Coursera"), AC::focused},
        {QStringLiteral("edx.org"), QStringLiteral("edX"), AC::focused},
        {QStringLiteral("quizlet.com"), QStringLiteral("Quizlet"), AC::focused},
        {QStringLiteral("ankiweb.net"), QStringLiteral("AnkiWeb"), AC::focused},
        {QStringLiteral("notion.so"), QStringLiteral("Notion"), AC::focused},
        {QStringLiteral("github.com"), QStringLiteral("GitHub"), AC::focused},
        {QStringLiteral("wolframalpha.com"), QStringLiteral("WolframAlpha"), AC::focused},
        {QStringLiteral("wikipedia.org"), QStringLiteral("Wikipedia"), AC::neutral},
        {QStringLiteral("chatgpt.com"), QStringLiteral("ChatGPT"), AC::neutral},
        {QStringLiteral("claude.ai"), QStringLiteral("Claude"), AC::neutral},
        {QStringLiteral("zoom.us"), QStringLiteral("Zoom"), AC::neutral},
        {QStringLiteral("teams.microsoft.com"), QStringLiteral("Microsoft Teams"), AC::neutral},
        {QStringLiteral("mail.google.com"), QStringLiteral("Gmail"), AC::neutral},
        {QStringLiteral("calendar.google.com"), QStringLiteral("Google Calendar"), AC::neutral},
        {QStringLiteral("drive.google.com"), QStringLiteral("Google Drive"), AC::neutral},
        {QStringLiteral("discord.com"), QStringLiteral("Discord"), AC::neutral},
        {QStringLiteral("instagram.com"), QStringLiteral("Instagram"), AC::distracting},
        {QStringLiteral("tiktok.com"), QStringLiteral("TikTok"), AC::distracting},
        {QStringLiteral("netflix.com"), QStringLiteral("Netflix"), AC::distracting},
        {QStringLiteral("twitch.tv"), QStringLiteral("Twitch"), AC::distracting},
    }};
    return rows;
}

std::optional<ActivityClassification> websiteClassification(const QString& hostname)
{
    QString host = text::trimmed(hostname).toLower();
    // A fully qualified name may end in the root dot, which the rows do not have. Just one is
    // removed.
    if (host.endsWith(u'.'))
        host.chop(1);
    // Blank text and a lone "." both arrive here empty.
    if (host.isEmpty())
        return std::nullopt;
    // The first matching row wins. If a broad domain is ever added next to its own subdomains, it
    // has to come after them, or it would answer for them.
    for (const auto& row : websites()) {
        if (host == row.hostname)
            return row.classification;
        if (host.size() > row.hostname.size() && host.endsWith(row.hostname)
            && host.at(host.size() - row.hostname.size() - 1) == u'.')
            return row.classification;
    }
    // An unlisted site is not the same as a neutral one, so no class is made up for it.
    return std::nullopt;
}

} // namespace builtInClassifications
