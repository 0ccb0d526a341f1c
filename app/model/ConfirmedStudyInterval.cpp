/*
 * Turns a list of labels into one without overlaps, in a single pass over a sorted copy. Labels
 * without a finite, positive length go first, then the rest are ordered by start. Each label is
 * then compared with the last one kept, which it cuts, replaces, extends or follows. The input is
 * left untouched, and its order matters only between labels with equal starts.
 */
#include "app/model/ConfirmedStudyInterval.h"

#include <algorithm>
#include <cmath>

namespace {

// Labels of one state this close are one label.
constexpr double joinTolerance = 0.01;

bool hasPositiveLength(const ConfirmedStudyInterval& i)
{
    const double length = i.length();
    return std::isfinite(length) && length > 0;
}

double seconds(Date d)
{
    return d.secondsSinceReferenceDate();
}

// `interval` with its end moved to `end`, appended when it is still a stretch.
void appendCut(std::vector<ConfirmedStudyInterval>& out, ConfirmedStudyInterval interval, Date end)
{
    interval.endDate = end;
    if (hasPositiveLength(interval))
        out.push_back(interval);
}

void joinOrAppend(std::vector<ConfirmedStudyInterval>& out, const ConfirmedStudyInterval& c)
{
    if (!out.empty()) {
        auto& last = out.back();
        // A break ending at 10.000 and a break starting at 10.005 become one, gap included; a
        // start at 10.020 stays separate.
        if (last.state == c.state
            && std::abs(seconds(c.startDate) - seconds(last.endDate)) <= joinTolerance) {
            if (seconds(c.endDate) > seconds(last.endDate))
                last.endDate = c.endDate;
            return;
        }
    }
    out.push_back(c);
}

} // namespace

std::vector<ConfirmedStudyInterval> ConfirmedStudyInterval::normalized(
    const std::vector<ConfirmedStudyInterval>& intervals)
{
    std::vector<ConfirmedStudyInterval> sorted;
    sorted.reserve(intervals.size());
    // Filtering comes before sorting because a NaN start would leave the comparison below without
    // a valid order.
    std::copy_if(intervals.begin(), intervals.end(), std::back_inserter(sorted), hasPositiveLength);
    if (sorted.empty())
        return {};
    // Stability keeps equal starts in the order given, which the replacement step below relies on
    // to let the later one win.
    std::stable_sort(sorted.begin(), sorted.end(),
        [](const auto& a, const auto& b) { return seconds(a.startDate) < seconds(b.startDate); });

    std::vector<ConfirmedStudyInterval> out;
    out.reserve(sorted.size());
    for (const auto& c : sorted) {
        if (out.empty()) {
            out.push_back(c);
            continue;
        }
        // A copy, since pop_back() below would leave a reference dangling.
        const ConfirmedStudyInterval last = out.back();
        if (seconds(c.startDate) < seconds(last.endDate)) {
            if (seconds(c.startDate) > seconds(last.startDate)) {
                // A later label inside an earlier one cuts it at its start.
                out.pop_back();
                // With a break 0–100 and passive study 40–60, the break becomes 0–40 and the study
                // follows it; nothing covers 60–100.
                appendCut(out, last, c.startDate);
                joinOrAppend(out, c);
            } else {
                // Same start (or earlier): the later given label replaces it.
                out.pop_back();
                if (!out.empty() && seconds(c.startDate) < seconds(out.back().endDate)) {
                    const ConfirmedStudyInterval prev = out.back();
                    out.pop_back();
                    appendCut(out, prev, c.startDate);
                    joinOrAppend(out, c);
                } else {
                    out.push_back(c);
                }
            }
        } else {
            joinOrAppend(out, c);
        }
    }
    std::erase_if(out, [](const auto& i) { return !hasPositiveLength(i); });
    return out;
}
