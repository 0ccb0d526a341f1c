#pragma once

#include <QtGlobal>
#include <cstddef>
#include <tuple>

// Where a segment stands when the segments() lists of the sessions are read
// one after another, sessions in fetchSessions() order: for telling which of
// two segments comes first without reading them in that order. Only the
// order of two positions means something.
struct SegmentListPosition
{
    // The session's place in fetchSessions() order.
    std::size_t session = 0;
    // Within the session: a list in memory by index (band 0); stored
    // segments as their list loads them, by start (none first, band 1;
    // numbers, band 2; a text or a blob, band 3, among themselves by row
    // only) and then row; segments staged for the session that its list
    // adds after the stored ones last (band 4).
    int band = 0;
    double value = 0.0;
    qint64 row = 0;

    friend bool operator<(const SegmentListPosition& a, const SegmentListPosition& b)
    {
        return std::tie(a.session, a.band, a.value, a.row) < std::tie(b.session, b.band, b.value, b.row);
    }
    friend bool operator==(const SegmentListPosition&, const SegmentListPosition&) = default;
};
