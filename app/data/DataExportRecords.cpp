// Building the export records from stored sessions and segments: plain
// copies with the export's fallbacks, and the metrics of each session.

#include "app/accounting/ReceiptMetrics.h"
#include "app/accounting/SessionSnapshot.h"
#include "app/data/ExportSession.h"
#include "app/model/ActivitySegment.h"
#include "app/model/BrowserEnums.h"
#include "app/model/StudySession.h"
#include "common/RawText.h"
#include "common/values/Uuid.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// The raw text of each case, made once: a large export writes two of them
// for every segment.
template<typename E> const QString& rawText(E value)
{
    // Built on the first call for each enum type and kept for the life of the program, so the
    // references handed out stay valid.
    static const auto texts = [] {
        std::vector<std::pair<E, QString>> all;
        for (const E c : allCases<E>())
            all.emplace_back(c, toRawValue(c));
        return all;
    }();
    for (const auto& [c, text] : texts) {
        if (c == value)
            return text;
    }
    // A value that allCases does not list gives an empty text. It is static because the function
    // returns a reference.
    static const QString none;
    return none;
}

double finiteAndNotNegative(double value)
{
    // NaN fails isfinite, and negatives and -0.0 fail the comparison, so all of them become 0.0:
    // -5 gives 0, 12.5 stays 12.5. The JSON writer refuses numbers that are not finite.
    return std::isfinite(value) && value > 0 ? value : 0.0;
}

// A manual label is kept whatever the setting; any other recognised source needs
// filenameLabelsEnabled. A missing or unrecognised source withholds the label even when the
// setting is on.
bool keepsPDFLabel(const std::optional<QString>& source, bool filenameLabelsEnabled)
{
    if (!source)
        return false;
    const auto parsed = fromRawValue<BrowserPDFLabelSource>(QStringView(*source));
    if (!parsed)
        return false;
    return *parsed == BrowserPDFLabelSource::manual || filenameLabelsEnabled;
}

} // namespace

std::optional<ExportSegment> ExportSegment::fromSegment(
    const ActivitySegment& segment, bool filenameLabelsEnabled)
{
    return fromFields(segment.fields(), filenameLabelsEnabled);
}

// Returns nothing for a segment that ends before it starts, and callers must skip it. Equal start
// and end pass, so a segment of zero length is exported.
std::optional<ExportSegment> ExportSegment::fromFields(
    const ActivitySegmentFields& g, bool filenameLabelsEnabled)
{
    // Only an end that lies before the start is left out; a NaN date passes
    // (the comparison is false), as it would in any check of "later than".
    if (g.startDate > g.endDate)
        return std::nullopt;
    const ActivitySourceType source = storedValue::activitySource(g.activitySourceRawValue);
    ExportSegment e;
    e.startDate = g.startDate;
    e.endDate = g.endDate;
    e.duration = finiteAndNotNegative(g.duration);
    e.resourceType = rawText(source);
    e.applicationDisplayName = g.applicationName;
    // For these three sources the stored application name fills both name fields; for others the
    // browser name stays unset, which leaves its key out of the JSON and its CSV field empty.
    if (source == ActivitySourceType::website || source == ActivitySourceType::localPDF
        || source == ActivitySourceType::browserFallback)
        e.browserDisplayName = g.applicationName;
    // A host name stored on a segment of any other source is not exported.
    if (source == ActivitySourceType::website && g.hostname)
        e.hostname = g.hostname;
    if (keepsPDFLabel(g.pdfLabelSourceRawValue, filenameLabelsEnabled))
        e.pdfLabel = g.pdfDisplayLabelStorage;
    e.classification = rawText(storedValue::classification(g.classificationRawValue));
    e.inactive = g.isInactive;
    return e;
}

ExportSession ExportSession::fromSession(const StudySession& session, bool filenameLabelsEnabled)
{
    std::vector<ActivitySegmentFields> values;
    values.reserve(session.segments().size());
    for (const auto& segment : session.segments())
        values.push_back(segment->fields());
    return fromValues(session, values, filenameLabelsEnabled);
}

// Segments may come in any order. The metrics are worked out from all of them, whether or not
// withSegments asks for the list; filenameLabelsEnabled affects only that list.
ExportSession ExportSession::fromValues(const StudySession& session,
    const std::vector<ActivitySegmentFields>& segments, bool filenameLabelsEnabled, bool withSegments)
{
    // The session's one metrics record, as ReceiptMetrics::forSession builds
    // it from the record: an unknown version needs no activity.
    SessionSnapshot snapshot;
    snapshot.fields = session.fields();
    if (snapshot.calculationVersion()) {
        // The sample of each segment, as ActivitySegmentSnapshot::sample()
        // makes it, without copying the segment's other values first.
        snapshot.samples.reserve(segments.size());
        for (const auto& g : segments) {
            // The values are matched to the sample's members by position, so their order must
            // follow its declaration.
            snapshot.samples.push_back(ReceiptActivitySample {g.startDate, g.endDate, g.duration,
                storedValue::classification(g.classificationRawValue), g.isInactive,
                storedValue::activitySource(g.activitySourceRawValue), uuid::toText(g.id)});
        }
        snapshot.confirmedIntervals = session.confirmedStudyIntervals();
    }
    const ReceiptMetrics metrics = ReceiptMetrics::forSession(snapshot);

    const auto& f = session.fields();
    ExportSession e;
    e.id = f.id;
    e.subject = f.subject;
    e.goal = f.goal;
    e.notes = f.notesStorage.value_or(QString());
    // The effective duration only decides whether a plan is exported; the number written is the
    // stored one, cleaned. No plan therefore stays distinct from a plan of 0.
    if (session.effectivePlannedDuration())
        e.plannedDuration = finiteAndNotNegative(f.plannedDuration);
    e.startDate = f.startDate;
    // With a start of 100, an end of 100 is kept and an end of 90 is left out. A NaN on either
    // side also leaves the end out, unlike in fromFields, where it passes.
    if (f.endDate && *f.endDate >= f.startDate)
        e.endDate = f.endDate;
    e.status = rawText(session.status());
    e.timerDuration = finiteAndNotNegative(f.timerDuration);
    e.focusedDuration = metrics.focusedDuration;
    e.distractedDuration = metrics.distractedDuration;
    e.neutralDuration = metrics.neutralDuration;
    e.unclassifiedDuration = metrics.unclassifiedDuration;
    e.ignoredDuration = metrics.ignoredDuration;
    e.inactiveDuration = metrics.inactiveDuration;
    e.studyMode = rawText(session.studyMode());
    e.passiveStudyDuration = metrics.passiveStudyDuration;
    e.confirmedBreakDuration = metrics.confirmedBreakDuration;
    e.timingMode = rawText(session.timingMode());
    // Confirmed breaks are not part of the sum: 1500 focused and 600 passive give 2100, whatever
    // the breaks.
    e.totalConfirmedStudyDuration = metrics.focusedDuration + metrics.passiveStudyDuration;
    e.focusScore = metrics.focusScore;
    e.longestFocusBlock = metrics.longestFocusBlock;
    e.meaningfulInterruptions = metrics.meaningfulInterruptions;

    if (withSegments) {
        // Pointers are sorted instead of the values, which leaves the caller's list untouched and
        // copies no strings. They stay valid because the list does not change here.
        std::vector<const ActivitySegmentFields*> ordered;
        ordered.reserve(segments.size());
        for (const auto& g : segments)
            ordered.push_back(&g);
        // Stable, so segments with equal starts keep the order they came in. A plain less-than
        // would not be a valid sort order once a start is NaN.
        std::stable_sort(ordered.begin(), ordered.end(),
            [](const auto* a, const auto* b) { return isEarlierNaNLast(a->startDate, b->startDate); });
        e.segments.reserve(ordered.size());
        for (const auto* g : ordered) {
            // Segments dropped here were still passed to the metrics: of three with one reversed,
            // two are listed but three were sampled.
            if (auto segment = ExportSegment::fromFields(*g, filenameLabelsEnabled))
                e.segments.push_back(std::move(*segment));
        }
    }
    return e;
}
