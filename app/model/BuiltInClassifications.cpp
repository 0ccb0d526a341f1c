#include "app/model/BuiltInClassifications.h"

#include "common/values/TextMetrics.h"

#include <array>

namespace builtInClassifications {

namespace {
using AC = ActivityClassification;
}

std::span<const BuiltInApplication> applications()
{
    static const std::array<BuiltInApplication, 27> rows {{
        {QStringLiteral("com.microsoft.Word"), QStringLiteral("Microsoft Word"), AC::focused},
        {QStringLiteral("com.microsoft.Excel"), QStringLiteral("Microsoft Excel"), AC::focused},
        {QStringLiteral("com.microsoft.Powerpoint"), QStringLiteral("Microsoft PowerPoint"), AC::focused},
        {QStringLiteral("com.microsoft.onenote.mac"), QStringLiteral("Microsoft OneNote"), AC::focused},
        {QStringLiteral("com.apple.iWork.Pages"), QStringLiteral("Pages"), AC::focused},
        {QStringLiteral("com.apple.iWork.Numbers"), QStringLiteral("Numbers"), AC::focused},
        {QStringLiteral("com.apple.iWork.Keynote"), QStringLiteral("Keynote"), AC::focused},
        {QStringLiteral("com.apple.Preview"), QStringLiteral("Preview"), AC::focused},
        {QStringLiteral("com.apple.Notes"), QStringLiteral("Notes"), AC::focused},
        {QStringLiteral("com.apple.dt.Xcode"), QStringLiteral("Xcode"), AC::focused},
        {QStringLiteral("net.ankiweb.dtop"), QStringLiteral("Anki"), AC::focused},
        {QStringLiteral("md.obsidian"), QStringLiteral("Obsidian"), AC::focused},
        {QStringLiteral("notion.id"), QStringLiteral("Notion"), AC::focused},
        {QStringLiteral("com.openai.chat"), QStringLiteral("ChatGPT"), AC::neutral},
        {QStringLiteral("com.anthropic.claudefordesktop"), QStringLiteral("Claude"), AC::neutral},
        {QStringLiteral("us.zoom.xos"), QStringLiteral("Zoom"), AC::neutral},
        {QStringLiteral("com.microsoft.teams2"), QStringLiteral("Microsoft Teams"), AC::neutral},
        {QStringLiteral("com.microsoft.teams"), QStringLiteral("Microsoft Teams (classic)"), AC::neutral},
        {QStringLiteral("com.apple.mail"), QStringLiteral("Mail"), AC::neutral},
        {QStringLiteral("com.apple.MobileSMS"), QStringLiteral("Messages"), AC::neutral},
        {QStringLiteral("net.whatsapp.WhatsApp"), QStringLiteral("WhatsApp"), AC::neutral},
        {QStringLiteral("com.tinyspeck.slackmacgap"), QStringLiteral("Slack"), AC::neutral},
        {QStringLiteral("com.burbn.instagram"), QStringLiteral("Instagram"), AC::distracting},
        {QStringLiteral("com.zhiliaoapp.musically"), QStringLiteral("TikTok"), AC::distracting},
        {QStringLiteral("com.netflix.Netflix"), QStringLiteral("Netflix"), AC::distracting},
        {QStringLiteral("tv.twitch"), QStringLiteral("Twitch"), AC::distracting},
        {QStringLiteral("com.valvesoftware.steam"), QStringLiteral("Steam"), AC::distracting},
    }};
    return rows;
}

const QHash<QString, ActivityClassification>& applicationLookup()
{
    static const QHash<QString, ActivityClassification> lookup = [] {
        QHash<QString, ActivityClassification> h;
        for (const auto& row : applications())
            h.insert(row.bundleIdentifier.toLower(), row.classification);
        return h;
    }();
    return lookup;
}

std::optional<ActivityClassification> applicationClassification(const QString& bundleIdentifier)
{
    const auto& lookup = applicationLookup();
    const auto it = lookup.constFind(bundleIdentifier.toLower());
    if (it == lookup.constEnd())
        return std::nullopt;
    return *it;
}

// A site's bare domain covers its prefixed and regional hosts through the
// subdomain rule; a service on a subdomain of a larger provider's domain is
// listed under its own subdomain.
std::span<const BuiltInWebsite> websites()
{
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
    if (host.endsWith(u'.'))
        host.chop(1);
    if (host.isEmpty())
        return std::nullopt;
    for (const auto& row : websites()) {
        if (host == row.hostname)
            return row.classification;
        if (host.size() > row.hostname.size() && host.endsWith(row.hostname)
            && host.at(host.size() - row.hostname.size() - 1) == u'.')
            return row.classification;
    }
    return std::nullopt;
}

} // namespace builtInClassifications
