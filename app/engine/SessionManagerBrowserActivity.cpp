// Browser activity in the running session: browser resolutions become
// activity states with their classification, changed resolutions become
// activity changes back-dated to their receipt, and the user's switches for
// browser tracking take effect at once.

#include "app/browser/BrowserTrackingCoordinating.h"
#include "app/engine/SessionManager.h"
#include "app/model/LocalPDFIdentity.h"
#include "app/model/LocalPDFPreferences.h"
#include "app/model/StudySession.h"
#include "app/preferences/PreferencesStore.h"

#include <cmath>

namespace {

// A browser change is dated back to its receipt by at most this much.
constexpr double maximumBrowserBackdating = 15.0;

} // namespace

// Builds a state from an application's name and identifier alone, with no website or PDF details.
// activityState falls back to it when a browser switch is off, and for resolutions that carry no
// activity of their own.
ActivityState SessionManager::applicationActivityState(
    const QString& applicationName, const QString& bundleIdentifier, bool isInactive) const
{
    ActivityState state;
    // A supported browser is recorded under the bridge's own name and identifier, not the ones
    // passed in, and its classification is looked up with those too.
    if (const auto browser = bridge::supportedBrowserForBundleIdentifier(bundleIdentifier)) {
        state.applicationName = bridge::displayName(*browser);
        state.bundleIdentifier = bridge::bundleIdentifier(*browser);
        state.classification = classificationForApplication(state.bundleIdentifier, state.applicationName);
        state.activitySource = ActivitySourceType::browserFallback;
        state.browserBundleIdentifier = state.bundleIdentifier;
    } else {
        state.applicationName = applicationName;
        state.bundleIdentifier = bundleIdentifier;
        state.classification = classificationForApplication(bundleIdentifier, applicationName);
        state.activitySource = bundleIdentifier == ClassificationRules::sleepBundleIdentifier
            ? ActivitySourceType::system
            : ActivitySourceType::application;
    }
    state.isInactive = isInactive;
    return state;
}

// Turns a resolution into the state the timeline records. The preferences are read on every call,
// so a switch turned off holds for the next resolution even if that still names a website or a
// PDF. It cannot be const, because the PDF case registers an identity in the active session.
ActivityState SessionManager::activityState(const BrowserActivityResolution& resolution,
    const QString& applicationName, const QString& bundleIdentifier, bool isInactive)
{
    using Kind = BrowserActivityResolution::Kind;
    switch (resolution.kind()) {
    case Kind::website: {
        const auto& site = *resolution.websiteActivity();
        // Both switches must be on. Otherwise the hostname and tab identifier stay out of the
        // state, and the visit counts as plain use of the browser under the application rules.
        if (!m_preferences.browserTrackingEnabled() || !m_preferences.hostnameTrackingEnabled())
            return applicationActivityState(
                site.browserDisplayName, site.browserBundleIdentifier, isInactive);
        ActivityState state;
        state.applicationName = site.browserDisplayName;
        state.bundleIdentifier = site.browserBundleIdentifier;
        state.classification = classificationForWebsite(site.hostname, site.tabSessionIdentifier);
        state.isInactive = isInactive;
        state.activitySource = ActivitySourceType::website;
        state.browserBundleIdentifier = site.browserBundleIdentifier;
        state.hostname = site.hostname;
        state.tabSessionIdentifier = site.tabSessionIdentifier;
        return state;
    }
    case Kind::localPDF: {
        const auto& pdf = *resolution.localPDFActivity();
        if (!m_preferences.browserTrackingEnabled() || !m_preferences.localPDFDetectionEnabled())
            return applicationActivityState(pdf.browserDisplayName, pdf.browserBundleIdentifier, isInactive);
        ActivityState state;
        state.applicationName = pdf.browserDisplayName;
        state.bundleIdentifier = pdf.browserBundleIdentifier;
        state.isInactive = isInactive;
        state.activitySource = ActivitySourceType::localPDF;
        state.browserBundleIdentifier = pdf.browserBundleIdentifier;
        state.pdfIdentifier = pdf.pdfIdentifier;
        // The PDF's identity in the session decides its class and label;
        // without one (no active session), the preferences' default class and
        // the label the browser reported.
        const auto identity = registerLocalPDFIdentity(pdf.pdfIdentifier, pdf.browserBundleIdentifier,
            pdf.displayLabel, pdf.labelSource, m_activeSession);
        if (!identity) {
            state.classification = m_localPDFPreferences ? m_localPDFPreferences->defaultClassification()
                                                         : ActivityClassification::unclassified;
            state.pdfDisplayLabel = pdf.displayLabel;
            state.pdfLabelSource = pdf.labelSource;
            return state;
        }
        state.classification = identity->classification();
        state.pdfDisplayLabel
            = m_activeSession ? localPDFDisplayLabel(*identity, *m_activeSession) : pdf.displayLabel;
        const auto stored = identity->labelSourceRawValue()
            ? fromRawValue<BrowserPDFLabelSource>(*identity->labelSourceRawValue())
            : std::nullopt;
        // A stored source wins over the reported one. A missing raw value, or one that names no
        // known source, falls back to what the browser reported.
        state.pdfLabelSource = stored ? stored : pdf.labelSource;
        return state;
    }
    case Kind::browserFallback: {
        const auto& fallback = *resolution.fallbackActivity();
        ActivityState state;
        state.applicationName = fallback.browserDisplayName;
        state.bundleIdentifier = fallback.browserBundleIdentifier;
        state.classification
            = classificationForApplication(fallback.browserBundleIdentifier, fallback.browserDisplayName);
        state.isInactive = isInactive;
        state.activitySource = ActivitySourceType::browserFallback;
        state.browserBundleIdentifier = fallback.browserBundleIdentifier;
        state.browserFallbackReason = fallback.reason;
        return state;
    }
    case Kind::inactive: {
        // Without input the open interval's activity goes on, browser details
        // and all, as long as its application is the one in front; an
        // application that came forward meanwhile takes the stretch.
        ActivityState application = applicationActivityState(applicationName, bundleIdentifier, true);
        const auto& open = m_timelineEngine.openInterval();
        // For example, with a website open and its browser still in front, the result keeps the
        // hostname and only turns inactive. With an editor in front instead, the result is the
        // editor's plain state, also inactive.
        if (open && open->state.bundleIdentifier == application.bundleIdentifier) {
            ActivityState state = open->state;
            state.isInactive = true;
            return state;
        }
        return application;
    }
    // These kinds name no activity, so the application in front is recorded.
    // applyBrowserResolutionUpdate drops two of them beforehand, but startSession and resume pass
    // their resolution on unfiltered.
    case Kind::unchanged:
    case Kind::applicationTracking:
    case Kind::sessionNotRunning:
        break;
    }
    return applicationActivityState(applicationName, bundleIdentifier, isInactive);
}

// Each signal goes out right after its own field is set, whether or not the value changed. A slot
// on the name signal therefore still reads the previous identifier, classification and inactivity;
// one that needs all four to agree must wait for the last signal.
void SessionManager::updateCurrentActivity(const ActivityState& state)
{
    m_currentApplicationName = state.applicationName;
    emit currentApplicationNameChanged();
    m_currentBundleIdentifier = state.bundleIdentifier;
    emit currentBundleIdentifierChanged();
    m_currentClassification = state.classification;
    emit currentClassificationChanged();
    m_currentIsInactive = state.isInactive;
    emit currentIsInactiveChanged();
}

// Records a changed resolution in the timeline and then in the current activity fields. Without a
// given instant the clock is read here.
void SessionManager::applyBrowserResolutionUpdate(
    const BrowserResolutionUpdate& update, StudySession& session, const std::optional<TrackingInstant>& given)
{
    if (session.status() != StudySessionStatus::running)
        return;
    // The state built below is an active one, so applying it now would end an inactive stretch
    // although there was no input.
    if (m_currentIsInactive)
        return;
    using Kind = BrowserActivityResolution::Kind;
    const Kind kind = update.resolution.kind();
    // Kind applicationTracking is let through on purpose: it moves the timeline from a website or
    // PDF to the application in front.
    if (kind == Kind::unchanged || kind == Kind::inactive || kind == Kind::sessionNotRunning)
        return;

    const ApplicationIdentity frontmost = frontmostApplication();
    const ActivityState state
        = activityState(update.resolution, frontmost.name, frontmost.bundleIdentifier, false);
    const TrackingInstant instant = given.value_or(currentInstant());

    const double age = instant.wall.secondsSince(update.receivedAt);
    // The age comes from wall time, the only time the update carries. Received 4 s ago gives 4,
    // received 40 s ago gives 15, and a wall clock set back gives 0. NaN needs its own test,
    // because it is not below 0 and std::min would hand it on.
    const double backdating = std::isnan(age) || age < 0 ? 0.0 : std::min(age, maximumBrowserBackdating);
    double transition = instant.monotonic - backdating;
    // The change may not begin before the interval it replaces. With the instant at 100, a
    // backdating of 10 and an open interval that started at 95, the transition is 95 and not 90.
    if (const auto& open = m_timelineEngine.openInterval())
        transition = std::max(transition, open->start.monotonic);
    const TrackingInstant at = instantAt(transition, instant);

    applyActivityState(state, at, session);
    updateCurrentActivity(state);
}

// Applies the waiting browser events in the order they are returned. They share one instant, and
// each is dated back from it by its own receipt. finishSession calls this before it closes the
// open segment, so that late events still count.
void SessionManager::pollBrowserEvents(const TrackingInstant& instant, StudySession& session)
{
    for (const auto& update : m_browserTracking.processBridgeEvents(instant.wall))
        applyBrowserResolutionUpdate(update, session, instant);
}

// Brings tracking in line with the switches. The off case is left to setBrowserTrackingPaused,
// which does its own check for a due session and its own saving.
void SessionManager::applyBrowserTrackingPreferences()
{
    if (m_preferences.pauseAllBrowserTracking() || !m_preferences.browserTrackingEnabled()) {
        setBrowserTrackingPaused(true);
        return;
    }
    const TrackingInstant now = currentInstant();
    // A timed session already past its planned end is finished there first, so that the new
    // browser state is not added to a session that is over.
    if (m_activeSession && m_activeSession->status() == StudySessionStatus::running
        && completeTimedSessionIfDue(now))
        return;
    // Paused and unpaused: the coordinator drops its browser snapshot and
    // resolves afresh, so an old snapshot is never reused.
    m_browserTracking.setBrowserTrackingPaused(true, now.wall);
    // Only the update from unpausing is used; the one returned by the pause above is dropped.
    const BrowserResolutionUpdate update = m_browserTracking.setBrowserTrackingPaused(false, now.wall);
    if (m_activeSession && m_activeSession->status() == StudySessionStatus::running) {
        // The local copy keeps the session alive through the calls below, whatever happens to the
        // member meanwhile.
        const auto session = m_activeSession;
        applyBrowserResolutionUpdate(update, *session, now);
        // The order matters: the segment is extended first, the totals are then worked out from
        // it, and the save comes last so that it stores both.
        extendOpenSegment(now);
        recalculateActiveSessionTotals();
        persist(CheckpointWriteMode::due);
    }
}

// Pauses or unpauses browser tracking at once. Without a running session only the coordinator is
// told, as there is no timeline to change and nothing to save.
void SessionManager::setBrowserTrackingPaused(bool paused)
{
    const TrackingInstant now = currentInstant();
    if (m_activeSession && m_activeSession->status() == StudySessionStatus::running
        && completeTimedSessionIfDue(now))
        return;
    const BrowserResolutionUpdate update = m_browserTracking.setBrowserTrackingPaused(paused, now.wall);
    if (m_activeSession && m_activeSession->status() == StudySessionStatus::running) {
        const auto session = m_activeSession;
        applyBrowserResolutionUpdate(update, *session, std::nullopt);
        extendOpenSegment(now);
        recalculateActiveSessionTotals();
        persist(CheckpointWriteMode::due);
    }
}
