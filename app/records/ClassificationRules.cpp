/*
 * Decides how an application or a website counts by asking in-memory tables in a fixed order:
 * temporary choices first, then stored rules, then built-in defaults. The load methods fill the
 * rule tables from the model context, and the set methods change context and table together, so
 * lookups never query the context. Rules have to be loaded before the first lookup, or stored ones
 * do not count. No method here calls a save on the context.
 */
#include "app/records/ClassificationRules.h"

#include "app/model/AppClassification.h"
#include "app/model/ModelContext.h"
#include "app/model/WebsiteClassification.h"
#include "app/platform/interfaces/ApplicationIdentityProviding.h"
#include "common/time/WallClockProviding.h"
#include "common/values/TextMetrics.h"

#include <algorithm>

namespace {

// The classification kept under `bundleIdentifier`, else under another
// identifier of the same program: a rule made under a desktop entry's
// identifier still names the program recorded under its window's.
std::optional<ActivityClassification> findForProgram(const QHash<QString, ActivityClassification>& kept,
    const QString& bundleIdentifier, const QString& program, platform::ApplicationIdentityProviding* identity)
{
    if (const auto it = kept.constFind(bundleIdentifier); it != kept.cend())
        return *it;
    // Without an identity service only the exact match counts, and an empty identifier is not
    // matched to any other program.
    if (!identity || bundleIdentifier.isEmpty())
        return std::nullopt;
    if (const auto it = kept.constFind(program); it != kept.cend())
        return *it;
    // The order of this walk is unspecified, so the answer is definite only while the matching
    // keys agree. setApplicationRule removes a program's other rules when it stores one.
    for (auto it = kept.cbegin(); it != kept.cend(); ++it) {
        if (!it.key().isEmpty() && identity->programIdentifier(it.key()) == program)
            return *it;
    }
    return std::nullopt;
}

} // namespace

ActivityClassification ClassificationRules::classificationForApplication(
    const QString& bundleIdentifier, const QString& applicationName) const
{
    // The application itself and sleep are settled before any table is asked, so no choice or rule
    // can make them count.
    if (bundleIdentifier == m_ownBundleIdentifier || bundleIdentifier == sleepBundleIdentifier)
        return ActivityClassification::ignored;
    for (const auto& name : ownNames) {
        if (applicationName == name)
            return ActivityClassification::ignored;
    }
    // Without an identity service the identifier stands for its own program, and the lookups below
    // then try just that one.
    const QString program = m_identity && !bundleIdentifier.isEmpty()
        ? m_identity->programIdentifier(bundleIdentifier)
        : bundleIdentifier;
    // Both spellings of the program are tried here before any stored rule, so a session choice
    // made under another identifier still beats a rule kept under the exact one.
    if (const auto chosen
        = findForProgram(m_sessionApplicationChoices, bundleIdentifier, program, m_identity))
        return *chosen;
    if (const auto ruled = findForProgram(m_applicationRules, bundleIdentifier, program, m_identity))
        return *ruled;
    const auto& builtIn = AppClassification::defaultApplicationClassifications();
    // The built-in table is asked in lower case, so Org.Example.App is looked up as
    // org.example.app. The tables above are matched in the case given.
    for (const QString& identifier : {bundleIdentifier, program}) {
        if (const auto it = builtIn.constFind(identifier.toLower()); it != builtIn.cend())
            return *it;
    }
    return ActivityClassification::unclassified;
}

ActivityClassification ClassificationRules::classificationForWebsite(
    const QString& hostname, const std::optional<QUuid>& tabSessionIdentifier) const
{
    // A tab's choice applies whatever hostname is passed along with that tab, until
    // clearSessionChoices.
    if (tabSessionIdentifier) {
        if (const auto it = m_tabChoices.constFind(*tabSessionIdentifier); it != m_tabChoices.cend())
            return *it;
    }
    // The hostname must equal the stored one; a rule for a parent domain is not tried at this
    // step.
    if (const auto it = m_websiteRules.constFind(hostname); it != m_websiteRules.cend())
        return *it;
    return WebsiteClassification::defaultClassification(hostname).value_or(
        ActivityClassification::unclassified);
}

Result<void, QString> ClassificationRules::loadApplicationRules(ModelContext& context)
{
    const auto rows = context.fetchAll<AppClassification>();
    if (!rows)
        return QStringLiteral("Saved app classifications could not be loaded.");
    // Cleared only once the rows are there, so a failed load leaves the previous rules in force.
    m_applicationRules.clear();
    for (const auto& row : *rows)
        m_applicationRules.insert(row->bundleIdentifier(), row->classification());
    return {};
}

Result<void, QString> ClassificationRules::loadWebsiteRules(ModelContext& context)
{
    const auto rows = context.fetchAll<WebsiteClassification>();
    if (!rows)
        return QStringLiteral("Saved website classifications could not be loaded.");
    QHash<QString, ActivityClassification> cache;
    cache.reserve(qsizetype(rows->size()));
    for (const auto& row : *rows)
        cache.insert(row->hostname(), row->classification());
    // Replaced as a whole after the fetch has succeeded. If two rows share a hostname, the later
    // one in the fetched order stays.
    m_websiteRules = std::move(cache);
    return {};
}

Result<void, QString> ClassificationRules::setApplicationRule(ModelContext& context,
    const WallClockProviding& clock, const QString& bundleIdentifier, const QString& applicationName,
    ActivityClassification classification, bool onlyIfMissing)
{
    // Asks the table in memory, by exact identifier, so the rules must have been loaded. Leaving
    // here counts as success and changes neither name nor classification.
    if (onlyIfMissing && m_applicationRules.contains(bundleIdentifier))
        return {};
    const auto rows = context.fetchAll<AppClassification>();
    if (!rows) {
        return QStringLiteral("The classification for ") + text::isolated(applicationName)
            + QStringLiteral(" could not be saved.");
    }
    const Date now = clock.now();
    const auto it = std::find_if(rows->begin(), rows->end(),
        [&](const auto& row) { return row->bundleIdentifier() == bundleIdentifier; });
    if (it != rows->end()) {
        (*it)->setApplicationName(applicationName);
        (*it)->setClassification(classification, now);
    } else {
        context.insert(
            std::make_shared<AppClassification>(bundleIdentifier, applicationName, classification, now));
    }
    // The table follows the context; a failed fetch has already returned with both untouched.
    m_applicationRules.insert(bundleIdentifier, classification);
    // One rule per program: a rule stored under another identifier of the
    // same program (its desktop entry's, by an earlier build) would go on
    // classifying the activity recorded under that one otherwise.
    if (m_identity && !bundleIdentifier.isEmpty()) {
        const QString program = m_identity->programIdentifier(bundleIdentifier);
        // With rules under A and B that resolve to one program, setting B removes A from the
        // context and from the table. The rule just set, the application's own and rows without an
        // identifier are spared.
        for (const auto& row : *rows) {
            const QString other = row->bundleIdentifier();
            if (other != bundleIdentifier && other != m_ownBundleIdentifier && !other.isEmpty()
                && m_identity->programIdentifier(other) == program) {
                context.remove(row);
                m_applicationRules.remove(other);
            }
        }
    }
    return {};
}

Result<void, QString> ClassificationRules::setWebsiteRule(ModelContext& context,
    const WallClockProviding& clock, const QString& hostname, ActivityClassification classification)
{
    const auto rows = context.fetchAll<WebsiteClassification>();
    if (!rows)
        return QStringLiteral("The classification for ") + text::isolated(hostname)
            + QStringLiteral(" could not be saved.");
    const Date now = clock.now();
    const auto it = std::find_if(
        rows->begin(), rows->end(), [&](const auto& row) { return row->hostname() == hostname; });
    // A known hostname is updated in place, so setting it again does not add a second row.
    if (it != rows->end())
        (*it)->update(classification, now);
    else
        context.insert(std::make_shared<WebsiteClassification>(hostname, classification, now));
    m_websiteRules.insert(hostname, classification);
    return {};
}

// Stored rules are untouched and decide again from the next lookup on.
void ClassificationRules::clearSessionChoices()
{
    m_sessionApplicationChoices.clear();
    m_tabChoices.clear();
}

void ClassificationRules::setSessionApplicationChoice(
    const QString& bundleIdentifier, ActivityClassification classification)
{
    m_sessionApplicationChoices.insert(bundleIdentifier, classification);
}

void ClassificationRules::setTabChoice(
    const QUuid& tabSessionIdentifier, ActivityClassification classification)
{
    m_tabChoices.insert(tabSessionIdentifier, classification);
}

// Empties only the table in memory. Rows still in the context come back with the next
// loadApplicationRules.
void ClassificationRules::forgetApplicationRules()
{
    m_applicationRules.clear();
}

void ClassificationRules::forgetWebsiteRules()
{
    m_websiteRules.clear();
}

// Session and tab choices stay. The entry for the application's own identifier exists only in
// memory; lookups ignore that identifier anyway, but the entry makes an onlyIfMissing call for it
// return early.
void ClassificationRules::keepOnlyOwnRule()
{
    m_applicationRules.clear();
    m_applicationRules.insert(m_ownBundleIdentifier, ActivityClassification::ignored);
    m_websiteRules.clear();
}
