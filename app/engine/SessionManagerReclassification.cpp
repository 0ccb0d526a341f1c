// Reclassifying an application or a website for one session or for good,
// and the running session's current activity on the spot. Stored and running
// sessions alike: the matching segments are relabelled, and in the running
// session the open stretch too, so that the next segment boundary does not
// bring the old label back.

#include "app/accounting/FocusCalculator.h"
#include "app/browser/BrowserTrackingCoordinating.h"
#include "app/engine/SessionManager.h"
#include "app/model/ActivitySegment.h"
#include "app/model/StudySession.h"
#include "app/records/ProgramIdentifiers.h"

namespace {

// Website activity with a host, or a local PDF with its identifier: those
// have classifications of their own and never follow their browser's.
bool hasOwnResource(const ActivitySegment& segment)
{
    return segment.isWebsiteActivity() || segment.isLocalPDFActivity();
}

} // namespace

void SessionManager::applyApplicationClassification(const QString& bundleIdentifier,
    const QString& applicationName, StudySession& session, ActivityClassification classification, bool always)
{
    // The app's own windows are never study activity.
    if (bundleIdentifier == ownBundleIdentifier())
        classification = ActivityClassification::ignored;

    // A program's activity may be stored under its window's identifier and
    // under its desktop entry's: both are its own.
    ProgramIdentifiers programs(m_rules.applicationIdentity());
    for (const auto& segment : session.segments()) {
        if (hasOwnResource(*segment))
            continue;
        // Without a bundle identifier only the name can tell, and only for
        // segments that had none either.
        const bool belongs = bundleIdentifier.isEmpty()
            ? segment->bundleIdentifier().isEmpty() && segment->applicationName() == applicationName
            : programs.same(segment->bundleIdentifier(), bundleIdentifier);
        if (belongs)
            segment->setClassification(classification);
    }

    if (m_activeSession.get() == &session && m_timelineEngine.isOpen()
        && isCurrentApplicationActivity(bundleIdentifier, applicationName))
        relabelOpenActivity(classification);

    if (always && !bundleIdentifier.isEmpty() && bundleIdentifier != ownBundleIdentifier()
        && bundleIdentifier != ClassificationRules::sleepBundleIdentifier)
        setApplicationClassification(bundleIdentifier, applicationName, classification, false);

    recalculateTotals(session);
    persist(CheckpointWriteMode::due);
}

void SessionManager::applyWebsiteClassification(
    const ActivitySegment& segment, StudySession& session, ActivityClassification classification, bool always)
{
    if (!segment.isWebsiteActivity())
        return;
    const QString host = *segment.hostname();
    const std::optional<QUuid> tab = segment.tabSessionIdentifier();
    // "This tab in this session" needs the tab: without it nothing at all happens.
    if (!always && !tab)
        return;

    for (const auto& other : session.segments()) {
        if (!other->isWebsiteActivity())
            continue;
        // One tab of this session, or every visit of exactly this host (a
        // subdomain is another site).
        const bool matches = always ? *other->hostname() == host : other->tabSessionIdentifier() == tab;
        if (matches)
            other->setClassification(classification);
    }

    const bool isActive = m_activeSession.get() == &session;
    if (always)
        setWebsiteClassification(host, classification);
    else if (isActive)
        m_rules.setTabChoice(*tab, classification);

    if (isActive) {
        if (const auto& open = m_timelineEngine.openInterval();
            open && open->state.activitySource == ActivitySourceType::website) {
            const bool matches
                = always ? open->state.hostname == host : open->state.tabSessionIdentifier == tab;
            if (matches)
                relabelOpenActivity(classification);
        }
    }

    recalculateTotals(session);
    persist(CheckpointWriteMode::due);
}

std::optional<SessionManager::ActivityToClassify> SessionManager::activityToClassifyNow() const
{
    if (!m_activeSession || m_activeSession->status() != StudySessionStatus::running || m_currentIsInactive)
        return std::nullopt;
    if (m_currentBundleIdentifier != ownBundleIdentifier()) {
        if (m_currentClassification != ActivityClassification::unclassified)
            return std::nullopt;
        const auto& open = m_timing.openPersistedSegment;
        if (m_browserTracking.currentHostname() && open && open->isWebsiteActivity())
            return ActivityToClassify {*open->hostname(), open, {}, {}};
        // A local PDF is classified with its own scopes elsewhere; an
        // application without a bundle identifier cannot be told apart for
        // the rest of the session.
        if (m_browserTracking.currentPDFIdentifier() || m_currentBundleIdentifier.isEmpty())
            return std::nullopt;
        return ActivityToClassify {
            m_currentApplicationName, nullptr, m_currentBundleIdentifier, m_currentApplicationName};
    }
    // The app itself is in front, where the student came to classify what
    // they were using: that activity, as recorded in this session.
    const auto& before = m_timing.segmentBeforeOwnApplication;
    if (!before || before->session() != m_activeSession || before->isInactive()
        || before->classification() != ActivityClassification::unclassified
        || before->activitySource() == ActivitySourceType::localPDF)
        return std::nullopt;
    if (before->isWebsiteActivity())
        return ActivityToClassify {*before->hostname(), before, {}, {}};
    if (before->bundleIdentifier().isEmpty())
        return std::nullopt;
    return ActivityToClassify {
        before->applicationName(), nullptr, before->bundleIdentifier(), before->applicationName()};
}

std::optional<QString> SessionManager::activityToClassify() const
{
    const auto target = activityToClassifyNow();
    return target ? std::optional<QString>(target->name) : std::nullopt;
}

void SessionManager::classifyCurrentActivity(ActivityClassification classification)
{
    // Copies: the published fields may change while the segments are relabelled.
    const auto target = activityToClassifyNow();
    if (!target)
        return;
    if (target->website) {
        applyWebsiteClassification(*target->website, *m_activeSession, classification, false);
    } else {
        m_rules.setSessionApplicationChoice(target->bundleIdentifier, classification);
        applyApplicationClassification(
            target->bundleIdentifier, target->applicationName, *m_activeSession, classification, false);
    }
    emit activityToClassifyChanged();
}

void SessionManager::recalculateTotals(StudySession& session)
{
    // The running session's totals come from the inputs the engine keeps
    // current; a finished session's from its stored activity.
    if (m_activeSession.get() == &session)
        recalculateActiveSessionTotals();
    else
        FocusCalculator::recalculateTotals(session);
}

void SessionManager::relabelOpenActivity(ActivityClassification classification)
{
    m_timelineEngine.reclassifyOpenInterval(classification);
    if (m_timing.openPersistedSegment)
        m_timing.openPersistedSegment->setClassification(classification);
    publish(m_currentClassification, classification, &SessionManager::currentClassificationChanged);
}
