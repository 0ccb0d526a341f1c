// What the post-session summary sheet shows: the finished session, the
// personal bests it reached and whether the sheet may celebrate.

#include "app/accounting/AnalyticsEligibility.h"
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

    auto sessions = m_modelContext.fetchSessions();
    if (!sessions)
        sessions.emplace(std::vector<std::shared_ptr<StudySession>> {session});
    const Date now = m_wallClock.now();
    const StudyCalendar calendar = StudyCalendar::current();
    const auto bests = PersonalBests::personalBests(
        *session, *sessions, m_preferences.dailyStudyGoalMinutes(), now, calendar);
    publish(
        m_pendingPostSessionPersonalBests, bests, &SessionManager::pendingPostSessionPersonalBestsChanged);
    if (std::find(bests.begin(), bests.end(), VantorellePersonalBest::dailyGoal) != bests.end())
        m_preferences.acknowledgeDailyGoal(session->startDate(), calendar);
    publish(m_pendingPostSessionAllowsCelebration, analytics::isIncludedInAnalytics(*session, now),
        &SessionManager::pendingPostSessionAllowsCelebrationChanged);
    // Last, so that an observer of this property finds the other two set.
    publish(m_pendingPostSession, session, &SessionManager::pendingPostSessionChanged);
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
