#pragma once

#include "app/model/SleepActivity.h"
#include "app/model/StudyRecordEnums.h"
#include "common/Result.h"

#include <QHash>
#include <QString>
#include <QUuid>
#include <optional>

class ModelContext;
class WallClockProviding;
namespace platform {
class ApplicationIdentityProviding;
}

// The classification of applications and websites while tracking, from
// memory only (it runs on every activity change and browser update): the
// running session's own choices, then the user's rules, then the built-in
// tables. The user's rules are copies of the stored rows, loaded and written
// here so that a row and its copy change in the same step.
class ClassificationRules
{
public:
    // The pseudo-application recorded while the machine sleeps.
    static inline const QString sleepBundleIdentifier = sleepActivity::bundleIdentifier;
    // The app's own names; its own windows are never study activity.
    static inline const QString ownNames[] = {QStringLiteral("Quellmarch"), QStringLiteral("Vantorelle")};

    explicit ClassificationRules(const QString& ownBundleIdentifier)
        : m_ownBundleIdentifier(ownBundleIdentifier)
    { }

    const QString& ownBundleIdentifier() const { return m_ownBundleIdentifier; }

    // Which identifiers name one program (a window's and its desktop
    // entry's); without it each identifier is a program of its own.
    void setApplicationIdentity(platform::ApplicationIdentityProviding* identity) { m_identity = identity; }
    platform::ApplicationIdentityProviding* applicationIdentity() const { return m_identity; }

    // Ignored for the app itself (by bundle identifier or either name) and
    // for the sleeping machine, whatever any rule says; else the session's
    // choice, the user's rule (each under this bundle identifier first, then
    // under another identifier of the same program) or the built-in table
    // (any letter case); else unclassified.
    ActivityClassification classificationForApplication(
        const QString& bundleIdentifier, const QString& applicationName) const;

    // The session's choice for this tab, the user's rule for exactly this
    // host, or the built-in table (which covers subdomains too); else unclassified.
    ActivityClassification classificationForWebsite(
        const QString& hostname, const std::optional<QUuid>& tabSessionIdentifier) const;

    // Refill a cache from the stored rows (at launch, after a restore). When
    // the rows cannot be read the cache stays as it was and the sentence for
    // the user comes back.
    Result<void, QString> loadApplicationRules(ModelContext& context);
    Result<void, QString> loadWebsiteRules(ModelContext& context);
    // Updates or inserts the stored rule, dated by `clock`, and its cache
    // entry; does not save. With `onlyIfMissing`, does nothing when a rule
    // for the bundle identifier is already cached. When the rows cannot be
    // read nothing changes and the sentence for the user comes back.
    Result<void, QString> setApplicationRule(ModelContext& context, const WallClockProviding& clock,
        const QString& bundleIdentifier, const QString& applicationName,
        ActivityClassification classification, bool onlyIfMissing);
    Result<void, QString> setWebsiteRule(ModelContext& context, const WallClockProviding& clock,
        const QString& hostname, ActivityClassification classification);
    // The running session's own choice for an application, or for one tab.
    void setSessionApplicationChoice(const QString& bundleIdentifier, ActivityClassification classification);
    void setTabChoice(const QUuid& tabSessionIdentifier, ActivityClassification classification);
    // The running session's own choices go: a session starts or ends, or
    // the sessions they were made in are deleted.
    void clearSessionChoices();
    // The stored rows of a kind went (cleared, reset, or about to be
    // reloaded after a restore): their cached copies go too.
    void forgetApplicationRules();
    void forgetWebsiteRules();
    // After a reset to a first launch: the app's own rule (ignored) is the
    // only one left.
    void keepOnlyOwnRule();

    // The user's rules, keyed exactly as stored.
    const QHash<QString, ActivityClassification>& applicationRules() const { return m_applicationRules; }
    const QHash<QString, ActivityClassification>& websiteRules() const { return m_websiteRules; }
    // Choices for the running session only; emptied when a session starts or ends.
    const QHash<QString, ActivityClassification>& sessionApplicationChoices() const
    {
        return m_sessionApplicationChoices;
    }
    const QHash<QUuid, ActivityClassification>& tabChoices() const { return m_tabChoices; }

private:
    friend struct ClassificationRulesTestAccess;

    QString m_ownBundleIdentifier;
    platform::ApplicationIdentityProviding* m_identity = nullptr;
    QHash<QString, ActivityClassification> m_applicationRules;
    QHash<QString, ActivityClassification> m_websiteRules;
    QHash<QString, ActivityClassification> m_sessionApplicationChoices;
    QHash<QUuid, ActivityClassification> m_tabChoices;
};
