// What the post-session summary sheet shows: the finished session, the
// personal bests it reached and whether the sheet may celebrate.

#include "app/accounting/AnalyticsEligibility.h"
#include "app/accounting/SessionSnapshot.h"
#include "app/engine/SessionManager.h"
#include "app/engine/summary/PersonalBests.h"
#include "app/model/ModelContext.h"
#include "app/model/StudySession.h"
#include "app/preferences/PreferencesStore.h"
#include "common/time/WallClockProviding.h"

#include <algorithm>

void SessionManager::presentPostSessionSummary(const std::shared_ptr<StudySession>& session)
{
    if (!session || session->status() != StudySessionStatus::completed)
        return;
    if (!(session->timerDuration() > 0))
        return;
    // No summary competes with the setup assistant.
    if (m_isOnboardingPresented)
        return;
    // The finished session's unclassified activity joins the review.
    m_records.unclassifiedActivityGroupsCache.reset();

    const Date now = m_wallClock.now();
    const SessionSnapshot finished = SessionSnapshot::fromSession(*session);
    auto history = storedSessionsForBests(now);
    if (!history)
        history.emplace(std::vector<SessionSnapshot> {finished});
    const StudyCalendar calendar = StudyCalendar::current();
    const auto bests = PersonalBests::personalBests(
        finished, *history, m_preferences.dailyStudyGoalMinutes(), now, calendar);
    publish(
        m_pendingPostSessionPersonalBests, bests, &SessionManager::pendingPostSessionPersonalBestsChanged);
    if (std::find(bests.begin(), bests.end(), VantorellePersonalBest::dailyGoal) != bests.end())
        m_preferences.acknowledgeDailyGoal(session->startDate(), calendar);
    publish(m_pendingPostSessionAllowsCelebration, analytics::isIncludedInAnalytics(*session, now),
        &SessionManager::pendingPostSessionAllowsCelebrationChanged);
    // Last, so that an observer of this property finds the other two set.
    publish(m_pendingPostSession, session, &SessionManager::pendingPostSessionChanged);
}

std::optional<std::vector<SessionSnapshot>> SessionManager::storedSessionsForBests(Date now)
{
    // The whole history is compared at the end of every session; reading it
    // as records would load every segment record of every session (seconds
    // with years of history). One pass over the segments' values instead,
    // and no activity at all for sessions that cannot count.
    static const QStringList sampleFields {QStringLiteral("id"), QStringLiteral("startDate"),
        QStringLiteral("endDate"), QStringLiteral("duration"), QStringLiteral("classificationRawValue"),
        QStringLiteral("isInactive"), QStringLiteral("activitySourceRawValue")};
    std::vector<SessionSnapshot> snapshots;
    const bool read = m_modelContext.visitSessionsWithSegmentFields(
        sampleFields, [&](StudySession& stored, const std::vector<ActivitySegmentFields>& segments) {
            SessionSnapshot snapshot;
            snapshot.fields = stored.fields();
            const analytics::SessionRecordFacts facts {stored.startDate(), stored.endDate(), stored.status(),
                stored.timingMode(), stored.plannedDuration(), stored.timerDuration(), stored.subject()};
            if (analytics::passesRecordChecks(facts, now)) {
                snapshot.samples.reserve(segments.size());
                ActivitySegmentSnapshot segment;
                for (const auto& values : segments) {
                    segment.fields = values;
                    snapshot.samples.push_back(segment.sample());
                }
                snapshot.confirmedIntervals = stored.confirmedStudyIntervals();
            }
            snapshots.push_back(std::move(snapshot));
        });
    if (!read)
        return std::nullopt;
    return snapshots;
}

void SessionManager::dismissPostSessionSummary()
{
    publish(
        m_pendingPostSession, std::shared_ptr<StudySession>(), &SessionManager::pendingPostSessionChanged);
    publish(m_pendingPostSessionAllowsCelebration, false,
        &SessionManager::pendingPostSessionAllowsCelebrationChanged);
    publish(m_pendingPostSessionPersonalBests, std::vector<VantorellePersonalBest>(),
        &SessionManager::pendingPostSessionPersonalBestsChanged);
}
