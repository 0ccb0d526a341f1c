#pragma once

#include "app/model/SegmentListPosition.h"
#include "app/records/ProgramIdentifiers.h"
#include "app/records/UnclassifiedActivityGroup.h"

#include <QHash>
#include <QStringList>
#include <vector>

struct ActivitySegmentFields;

// Gathers the unclassified activity of finished sessions into groups, one per
// application, website or local PDF: a segment at a time, then the sorted
// list. The session engine feeds it from the store; it reads nothing itself.
// An application's group is its program's: the identifiers that `identity`
// joins (a window's and its desktop entry's) are one group, titled with the
// name the program goes by now where the desktop names it.
class UnclassifiedActivityGrouping
{
public:
    explicit UnclassifiedActivityGrouping(platform::ApplicationIdentityProviding* identity = nullptr)
        : m_programs(identity)
    { }

    // The stored segment fields that add() and matches() read.
    static const QStringList& segmentFieldNames();

    // Files one segment of a finished session under its group, unless it is
    // without input or classified (an unrecognised classification counts as
    // unclassified). The first segment filed under an id fixes the group's
    // labels; every one adds 1 to the count and its duration (0 when
    // negative or not a number) to the total.
    void add(const ActivitySegmentFields& segment, const QUuid& sessionID);
    // The same for segments filed in another order than the sessions' lists
    // give them: the labels are those of the segment at the earliest
    // position, whatever the order of filing. A segment filed without a
    // position counts as coming after every one filed before it.
    void add(
        const ActivitySegmentFields& segment, const QUuid& sessionID, const SegmentListPosition& position);

    // The groups, larger total first, then by title in code-point order of
    // its canonically composed form (ties broken by id so that the order is
    // the same every time).
    std::vector<UnclassifiedActivityGroup> sortedGroups() const;

    // Whether add() would file the segment under this group's kind and id;
    // looks neither at its classification, its input nor its session.
    // Without `programs` each identifier is a program of its own.
    static bool matches(const ActivitySegmentFields& segment, const UnclassifiedActivityGroup& group,
        ProgramIdentifiers* programs = nullptr);

private:
    struct Filed
    {
        UnclassifiedActivityGroup group;
        // Of the segment whose labels the group shows.
        SegmentListPosition labelledBy;
    };
    ProgramIdentifiers m_programs;
    QHash<QString, Filed> m_groups;
    // The position of the next segment filed without one.
    double m_nextInFilingOrder = 0.0;
};
