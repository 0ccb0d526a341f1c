/*
 * Builds the About texts purely from the values passed in and keeps no state. The two status
 * functions switch over the same kinds, so a new kind needs a case in both. The support title and
 * hint take the site's name from one helper and so agree.
 */
#include "app/settings/AboutSettingsTexts.h"

#include "app/format/TimeStyle.h"
#include "app/services/info/InfoDictionary.h"

#include <QDateTime>
#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace aboutSettingsTexts {

QString statusTitle(const VantorelleUpdateStatus& status)
{
    using Kind = VantorelleUpdateStatus::Kind;
    switch (status.kind()) {
    case Kind::configurationRequired:
        return u"Configuration required"_s;
    case Kind::failed:
        return u"Update check failed"_s;
    case Kind::disabledForAutomation:
        return u"Disabled for this fixture"_s;
    case Kind::ready:
        return u"Ready"_s;
    case Kind::checking:
        return u"Checking for updates"_s;
    case Kind::updateAvailable:
        return u"Update available"_s;
    case Kind::upToDate:
        return u"Vantorelle is up to date"_s;
    }
    // With no default case in the switch, a compiler can warn about an unhandled kind; a value
    // outside the enum gives an empty text.
    return {};
}

QString statusDetail(const VantorelleUpdateStatus& status)
{
    using Kind = VantorelleUpdateStatus::Kind;
    switch (status.kind()) {
    // These two kinds carry their own explanation in the status; the others have fixed sentences.
    case Kind::configurationRequired:
    case Kind::failed:
        return status.message();
    case Kind::disabledForAutomation:
        return u"Update checks do not run in automated tests or screenshot fixtures."_s;
    case Kind::ready:
        return u"The Vantorelle Updater can securely check the configured update feed."_s;
    case Kind::checking:
        return u"The Vantorelle Updater is securely checking the configured update feed."_s;
    case Kind::updateAvailable:
        return u"The Vantorelle Updater found an eligible signed update."_s;
    case Kind::upToDate:
        return u"No newer eligible release was found."_s;
    }
    return {};
}

QString versionLine(const nlohmann::json& infoDictionary)
{
    // An empty text reads as "Development" too: a blank would read "Version  ()".
    return u"Version "_s + infoDictionary::textOrDevelopment(infoDictionary, infoDictionary::shortVersionKey)
        + u" ("_s + infoDictionary::textOrDevelopment(infoDictionary, infoDictionary::buildVersionKey)
        + u")"_s;
}

QString lastCheckText(const std::optional<Date>& lastCheck, const QLocale& locale)
{
    // A date that is not finite has no calendar form, so it reads like a missing one.
    if (!lastCheck || !lastCheck->isFinite())
        return u"No completed check yet."_s;
    // Converted before it is split, because the zone can change the day too: 23:30 UTC is 00:30 on
    // the next day at UTC+1.
    const QDateTime local = lastCheck->toQDateTime().toLocalTime();
    return u"Last checked "_s + locale.toString(local.date(), QLocale::ShortFormat) + u", "_s
        + timeStyle::shortTime(local.time(), locale) + u"."_s;
}

namespace {
// The tip page's site names the service the row invites to.
QString supportSite(const QUrl& tipPage)
{
    const QString host = tipPage.host();
    return host.startsWith(u"www."_s) ? host.mid(4) : host;
}
} // namespace

QString supportTitle(const QUrl& tipPage)
{
    return u"Support Vantorelle on "_s + supportSite(tipPage);
}

QString supportDetail()
{
    return u"Vantorelle is free and made by one person. Contributing is entirely optional."_s;
}

QString supportOpenHint(const QUrl& tipPage)
{
    return u"Opens "_s + supportSite(tipPage) + u" in your default browser."_s;
}

} // namespace aboutSettingsTexts
