#pragma once

#include "app/engine/passivestudy/NoInputPeriod.h"
#include "app/engine/passivestudy/SessionStudyStateEditError.h"
#include "app/model/ConfirmedStudyInterval.h"
#include "app/model/StudyRecordEnums.h"
#include "common/Result.h"
#include "common/values/Date.h"
#include "common/values/TrackingInstant.h"

#include <QUuid>
#include <memory>
#include <optional>
#include <vector>

class ActivitySegment;
class ConfirmedNoInputInterval;
class ModelContext;
class StudySession;

// Labels on time without computer input of a stored session: lists the
// no-input runs and their labelled periods, relabels a range, and opens the
// row of a passive-study stretch. Recorded activity segments are only read:
// a relabelling never changes a row's times or label either, it supersedes
// the rows it touches, writes their untouched parts as new rows and inserts
// one row for the range, so the history of labels stays in the store.
// Nothing is cached and nothing is saved here; callers save afterwards.
// Main thread only.
namespace SessionStudyStateEditor {

// Neighbouring no-input segments at most this far apart form one run.
inline constexpr double runJoinTolerance = 1.25;
// A relabelled range shorter than this gets no new row of its own.
inline constexpr double minimumLabelLength = 1.0;

// One run of no-input time; its id is that of its first segment.
struct Run
{
    QUuid id;
    Date start;
    Date end;

    friend bool operator==(const Run&, const Run&) = default;
};

// A range of a session, start before end.
struct Range
{
    Date start;
    Date end;

    friend bool operator==(const Range&, const Range&) = default;
};

// Whether a segment is time without input: inactive, not recorded while the
// machine slept or was switched away (that is system-excluded time), and
// longer than zero.
bool isNoInputSegment(const ActivitySegment& segment);

// The session's runs of no-input segments, in start order.
std::vector<Run> noInputRuns(const StudySession& session);

// The runs cut into periods by the session's active labels, in start order.
std::vector<NoInputPeriod> noInputPeriods(const StudySession& session);

// [start, end] clamped to the session: from its start to its end date, or
// for a session still running to the end of its last segment.
Result<Range, SessionStudyStateEditError> validatedRange(const StudySession& session, Date start, Date end);

// Relabels the no-input time of [start, end] (clamped to the session) as
// `state`, or returns it to unconfirmed when `state` is absent, and
// recomputes the session's totals. Refused, with nothing changed, for
// sessions of another calculation version than 3, for an empty range or one
// outside the session, and for a range that holds no no-input time. Gives
// the session's active labels afterwards.
Result<std::vector<ConfirmedStudyInterval>, SessionStudyStateEditError> apply(
    const std::shared_ptr<StudySession>& session, Date start, Date end,
    std::optional<ConfirmedStudyState> state, ConfirmedStudyStateSource source, ModelContext& context,
    Date now);

// Opens a passive-study row from `at` to `at` for a version-3 session, or
// gives nothing when the session has another version or `at` already lies
// inside an active label.
std::shared_ptr<ConfirmedNoInputInterval> makeInterval(const std::shared_ptr<StudySession>& session,
    const TrackingInstant& at, ConfirmedStudyStateSource source, ModelContext& context);

} // namespace SessionStudyStateEditor
