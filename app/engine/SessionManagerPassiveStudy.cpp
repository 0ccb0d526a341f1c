// Studying away from the computer and the questions about time without
// input: passive-study labels of the running session, the no-input prompt and
// its answers, and undo of the last relabelling. Every label is a row of
// ConfirmedNoInputInterval written through the study-state editor; recorded
// activity is changed only when a session is ended at a prompt's start.

#include "app/accounting/TrackingCalculationVersion.h"
#include "app/engine/SessionManager.h"
#include "app/engine/passivestudy/NoInputPromptRule.h"
#include "app/engine/passivestudy/SessionStudyStateEditor.h"
#include "app/model/ActivitySegment.h"
#include "app/model/ConfirmedNoInputInterval.h"
#include "app/model/ModelContext.h"
#include "app/model/StudySession.h"
#include "app/preferences/PreferencesStore.h"
#include "common/time/WallClockProviding.h"

#include <algorithm>
#include <cmath>

namespace {

// Compares the resolved version, not the stored value itself. canStartPassiveStudy() uses this to
// offer passive study in version 3 sessions only.
bool isVersion3(const StudySession& session)
{
    return TrackingCalculationVersion::resolve(session.calculationVersionStorage())
        == TrackingCalculationVersion(TrackingCalculationVersion::v3);
}

} // namespace

// Passive study is checked before inactivity, because a student working away from the computer
// gives no input and would otherwise show as unconfirmed. Without a running session the answer is
// computer activity, also while a session is paused.
LiveStudyState SessionManager::liveStudyState() const
{
    if (!m_activeSession || m_activeSession->status() != StudySessionStatus::running)
        return LiveStudyState::computerActivity;
    if (isPassiveStudyActive())
        return LiveStudyState::passiveStudy;
    return m_currentIsInactive ? LiveStudyState::unconfirmedNoInput : LiveStudyState::computerActivity;
}

bool SessionManager::isPassiveStudyActive() const
{
    return m_passiveStudy.isActive();
}

bool SessionManager::canStartPassiveStudy() const
{
    return m_activeSession && m_activeSession->status() == StudySessionStatus::running
        && isVersion3(*m_activeSession) && !isPassiveStudyActive();
}

// close() hands back an interval only when it is too short to keep, and it must be removed from
// the context here or it would stay as a row. Saving and recalculating totals are left to the
// caller.
void SessionManager::closePassiveStudyInterval(const TrackingInstant& at)
{
    if (const auto tooShort = m_passiveStudy.close(at))
        m_modelContext.remove(tooShort);
}

void SessionManager::adjustOpenPassiveStudyInterval(const TrackingInstant& now)
{
    m_passiveStudy.followClock(now);
}

// Opens the first label of an offline book session at the given instant; other modes are left
// alone. Nothing is saved here.
void SessionManager::startSessionModeStudy(
    const std::shared_ptr<StudySession>& session, const TrackingInstant& at)
{
    if (!session || session->studyMode() != StudySessionMode::offlineBookStudy)
        return;
    m_passiveStudy.open(SessionStudyStateEditor::makeInterval(
                            session, at, ConfirmedStudyStateSource::sessionMode, m_modelContext),
        at);
}

void SessionManager::evaluateNoInputPrompt(const TrackingInstant& now)
{
    // The run is over whatever the rules say.
    const std::optional<TrackingInstant> runStart = m_passiveStudy.takeNoInputRun();
    if (!runStart || !m_activeSession)
        return;
    // Without a new prompt, one already pending stays; a new one replaces it.
    auto prompt = noInputPrompt::promptFor(*m_activeSession, isPassiveStudyActive(), *runStart, now,
        m_preferences.passiveStudyPromptThreshold());
    if (prompt)
        publish(m_pendingNoInputPrompt, prompt, &SessionManager::pendingNoInputPromptChanged);
}

// Writes the chosen label over the prompt's range, or nothing when no state is given. Each bound
// falls back to the prompt's own: for a prompt from 10:00 to 10:40 and only an adjusted end of
// 10:30, the label covers 10:00 to 10:30. No edit is published, so undoLastStudyStateEdit() does
// not cover these answers.
void SessionManager::classifyNoInputPrompt(const NoInputClassificationPrompt& prompt,
    std::optional<ConfirmedStudyState> state, std::optional<Date> adjustedStart,
    std::optional<Date> adjustedEnd)
{
    if (state) {
        if (const auto target = session(prompt.sessionID)) {
            const auto applied = SessionStudyStateEditor::apply(target,
                adjustedStart.value_or(prompt.startDate), adjustedEnd.value_or(prompt.endDate), state,
                ConfirmedStudyStateSource::returnPrompt, m_modelContext, m_wallClock.now());
            if (applied)
                persist(CheckpointWriteMode::due);
            else
                setLastError(description(applied.error()));
        }
    }
    // Any answer settles the question, also one that could not be applied.
    publish(m_pendingNoInputPrompt, std::optional<NoInputClassificationPrompt>(),
        &SessionManager::pendingNoInputPromptChanged);
}

// Only one edit is held, and each new one replaces it, so undo goes back a single step.
void SessionManager::publishStudyStateEdit(const StudyStateEdit& edit)
{
    publish(m_lastStudyStateEdit, std::optional<StudyStateEdit>(edit),
        &SessionManager::lastStudyStateEditChanged);
}

void SessionManager::undoLastStudyStateEdit()
{
    if (!m_lastStudyStateEdit)
        return;
    // A copy, because the publish below empties the member while the edit is still needed.
    const StudyStateEdit edit = *m_lastStudyStateEdit;
    const auto target = session(edit.sessionID);
    if (!target)
        return; // the edit stays, in case the session comes back (an undone deletion)
    // The edit is given up before it is applied: if applying fails, the error is shown and the
    // undo is not offered again. The undo itself publishes no edit, so there is no redo.
    publish(
        m_lastStudyStateEdit, std::optional<StudyStateEdit>(), &SessionManager::lastStudyStateEditChanged);

    const auto applied = SessionStudyStateEditor::apply(target, edit.startDate, edit.endDate,
        edit.previousState, ConfirmedStudyStateSource::replayEdit, m_modelContext, m_wallClock.now());
    if (applied)
        persist(CheckpointWriteMode::due);
    else
        setLastError(description(applied.error()));
}

// Returns true once the label has been applied; the result of the save is not part of the answer.
// An undo is offered only in that case.
bool SessionManager::relabelNoInputPeriod(const std::shared_ptr<StudySession>& target,
    const NoInputPeriod& period, std::optional<ConfirmedStudyState> state)
{
    if (!target)
        return false;
    // The label to put back on undo: that of the period the range lies in now.
    std::optional<ConfirmedStudyState> previous;
    // Must run before apply(), which changes the labels read here. If no single current period
    // covers the whole range, previous stays empty and an undo clears the label instead of
    // restoring one.
    for (const NoInputPeriod& current : SessionStudyStateEditor::noInputPeriods(*target)) {
        if (noInputPeriodCovers(current, period.startDate, period.endDate)) {
            previous = current.confirmedState;
            break;
        }
    }
    const auto applied = SessionStudyStateEditor::apply(target, period.startDate, period.endDate, state,
        ConfirmedStudyStateSource::replayEdit, m_modelContext, m_wallClock.now());
    if (!applied) {
        setLastError(description(applied.error()));
        return false;
    }
    persist(CheckpointWriteMode::due);
    publishStudyStateEdit(StudyStateEdit {
        .id = QUuid::createUuid(),
        .sessionID = target->id(),
        .startDate = period.startDate,
        .endDate = period.endDate,
        .previousState = previous,
        .newState = state,
    });
    return true;
}

// Drops only the offer to undo. The label stays and no stored data changes, so there is nothing to
// save.
void SessionManager::dismissStudyStateEdit()
{
    publish(
        m_lastStudyStateEdit, std::optional<StudyStateEdit>(), &SessionManager::lastStudyStateEditChanged);
}

// The active session comes first, which spares a fetch and gives callers the same object the
// manager works on. Null means either an unknown identifier or a failed fetch; neither sets an
// error here.
std::shared_ptr<StudySession> SessionManager::session(const QUuid& id)
{
    if (m_activeSession && m_activeSession->id() == id)
        return m_activeSession;
    const auto sessions = m_modelContext.fetchSessions();
    if (!sessions)
        return nullptr;
    const auto found = std::find_if(
        sessions->begin(), sessions->end(), [&](const auto& candidate) { return candidate->id() == id; });
    return found == sessions->end() ? nullptr : *found;
}

// Both bounds are inclusive, so a period covers itself: 10:00 to 10:40 covers 10:00 to 10:30, but
// not 10:30 to 10:50.
bool SessionManager::noInputPeriodCovers(const NoInputPeriod& period, Date start, Date end)
{
    return period.startDate <= start && period.endDate >= end;
}

// Moves the session's end back to the prompt's start and cuts the timer, segments and labels to
// match. It runs as a step inside finishSession() and does not save or recalculate totals itself.
void SessionManager::truncateSessionAtPromptStart(
    StudySession& session, const NoInputClassificationPrompt& prompt)
{
    const Date cut = prompt.startDate;
    // A negative gap counts as zero, so that subtracting it cannot lengthen the timer.
    const double gap = std::max(0.0, prompt.gap());

    session.setEndDate(cut);
    const auto& timerAtStart = prompt.timerDurationAtStartDate;
    // The recorded timer value wins if it is usable, but never raises the timer: 3600 with 3000
    // recorded gives 3000, with 4000 recorded it stays 3600. Otherwise the gap is subtracted: 3600
    // less 900 gives 2700, and a gap of 5000 gives 0.
    if (timerAtStart && std::isfinite(*timerAtStart) && *timerAtStart >= 0)
        session.setTimerDuration(std::min(session.timerDuration(), *timerAtStart));
    else
        session.setTimerDuration(std::max(0.0, session.timerDuration() - gap));

    // Over copies: deleting a record takes it out of the session's list.
    const std::vector<std::shared_ptr<ActivitySegment>> segments = session.segments();
    for (const auto& segment : segments) {
        // With a cut at 10:00, a segment starting at 10:00 is removed, one ending at 10:00 is
        // untouched, and one from 9:50 to 10:10 now ends at 10:00.
        if (segment->startDate() >= cut) {
            m_modelContext.remove(segment);
        } else if (segment->endDate() > cut) {
            segment->setEndDate(cut);
            // The duration is stored apart from the dates and must follow the new end; in that
            // example it becomes 600 seconds.
            segment->setDuration(std::max(0.0, cut.secondsSince(segment->startDate())));
        }
    }
    // Superseded rows too: nothing of the session may lie after its end.
    const std::vector<std::shared_ptr<ConfirmedNoInputInterval>> rows = session.confirmedNoInputIntervals();
    for (const auto& row : rows) {
        if (row->startDate() >= cut)
            m_modelContext.remove(row);
        else if (row->endDate() > cut)
            row->setEndDate(cut);
    }
}

// Does nothing, and leaves a pending prompt in place, when passive study cannot start or a timed
// session turns out to be due.
void SessionManager::startPassiveStudy(ConfirmedStudyStateSource source)
{
    if (!m_activeSession || m_activeSession->status() != StudySessionStatus::running
        || !canStartPassiveStudy())
        return;
    // One instant serves both the due check and the start of the interval, so the two cannot
    // disagree.
    const TrackingInstant now = currentInstant();
    if (completeTimedSessionIfDue(now))
        return;
    const std::shared_ptr<StudySession> session = m_activeSession;
    // Nothing is opened when now already lies inside a label; the request
    // still settles a pending prompt.
    m_passiveStudy.open(SessionStudyStateEditor::makeInterval(session, now, source, m_modelContext), now);
    publish(m_pendingNoInputPrompt, std::optional<NoInputClassificationPrompt>(),
        &SessionManager::pendingNoInputPromptChanged);
    // Totals come before the save so that the interval and the totals it affects are stored
    // together.
    recalculateActiveSessionTotals();
    persist(CheckpointWriteMode::force);
}

void SessionManager::returnToComputerStudy()
{
    if (!m_activeSession)
        return;
    const TrackingInstant now = currentInstant();
    if (completeTimedSessionIfDue(now))
        return;
    // The interval must be closed before the totals are recalculated, or they would still be
    // worked out with it open.
    closePassiveStudyInterval(now);
    recalculateActiveSessionTotals();
    persist(CheckpointWriteMode::force);
}

// Acts only on the active session the prompt belongs to; a prompt left from another session is
// ignored, as is one that does not offer ending.
void SessionManager::endSessionAtPromptStart(const NoInputClassificationPrompt& prompt)
{
    if (!prompt.offersEndingSession())
        return;
    if (!m_activeSession || m_activeSession->id() != prompt.sessionID)
        return;
    // Held here because the summary below still needs the session once finishing may have let go
    // of m_activeSession.
    const std::shared_ptr<StudySession> session = m_activeSession;
    // The prompt is captured by value, so the truncation does not depend on the caller's object
    // while finishing changes the manager's state.
    const bool finished = finishSession(StudySessionStatus::completed, std::nullopt, false, std::nullopt,
        [this, prompt](StudySession& ended) { truncateSessionAtPromptStart(ended, prompt); });
    if (finished)
        presentPostSessionSummary(session);
}
