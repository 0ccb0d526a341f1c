/*
 * Copies a stored session into a plain value, so that later steps can work without the session
 * object. Segments become activity samples, and the stored version number is resolved into a typed
 * calculation version.
 */
#include "app/receipts/SessionReceiptInput.h"

#include "app/accounting/SessionSnapshot.h"
#include "app/model/ActivitySegment.h"
#include "app/model/StudySession.h"

SessionReceiptInput SessionReceiptInput::fromSession(const StudySession& session)
{
    SessionReceiptInput input;
    input.id = session.id();
    input.subject = session.subject();
    input.goal = session.goal();
    input.startDate = session.startDate();
    input.endDate = session.endDate();
    input.status = session.status();
    input.timerDuration = session.timerDuration();
    const auto& segments = session.segments();
    input.samples.reserve(segments.size());
    for (const auto& segment : segments) {
        // Null entries are skipped, so there can be fewer samples than segments and an index in
        // one need not match the other.
        if (segment)
            input.samples.push_back(SessionSnapshot::sampleOf(*segment));
    }
    const auto stored = session.calculationVersionStorage();
    input.calculationVersion = TrackingCalculationVersion::resolve(
        stored ? std::optional<std::int64_t>(*stored) : std::optional<std::int64_t>());
    input.confirmedIntervals = session.confirmedStudyIntervals();
    return input;
}
