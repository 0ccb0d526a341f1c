/*
 * Supplies the accounting tests with short ways to write input and to compare results. Tests list
 * S values, which become activity samples, and add labels for confirmed study time. Timelines that
 * come back are reduced to Piece values, which can be compared with an expected list and printed
 * when they differ.
 */
#pragma once

#include "app/accounting/ReceiptActivitySample.h"
#include "app/accounting/TrackingActivityContribution.h"
#include "app/accounting/TrackingCalculationService.h"
#include "app/model/ConfirmedStudyInterval.h"
#include "tests/support/QtPrinters.h"

#include <QString>
#include <QUuid>
#include <ostream>
#include <vector>

// Small builders shared by the accounting tests. Times are seconds after the
// reference date, so a case reads like the worked example it comes from.
namespace acctest {

using AC = ActivityClassification;
using RC = ReceiptEffectiveClassification;
using Src = ActivitySourceType;

// Fixed identifiers whose upper-case texts sort A < B < C.
inline QString idA()
{
    return QStringLiteral("AAAAAAAA-0000-4000-8000-000000000001");
}
inline QString idB()
{
    return QStringLiteral("BBBBBBBB-0000-4000-8000-000000000002");
}
inline QString idC()
{
    return QStringLiteral("CCCCCCCC-0000-4000-8000-000000000003");
}

struct S
{
    double start;
    double end;
    AC classification = AC::focused;
    Src source = Src::application;
    QString id = idA();
    bool inactive = false;
    // The default is a marker, compared exactly: S{0, 100} gives a sample of 100 s, while another
    // value, even a negative one such as -5, is passed on as it stands.
    double duration = -1.0; // -1: end minus start
};

inline ReceiptActivitySample sample(const S& s)
{
    return ReceiptActivitySample {Date(s.start), Date(s.end),
        s.duration == -1.0 ? s.end - s.start : s.duration, s.classification, s.inactive, s.source, s.id};
}

inline std::vector<ReceiptActivitySample> samples(std::initializer_list<S> list)
{
    std::vector<ReceiptActivitySample> out;
    for (const auto& s : list)
        out.push_back(sample(s));
    return out;
}

inline ConfirmedStudyInterval label(double start, double end, ConfirmedStudyState state,
    ConfirmedStudyStateSource source = ConfirmedStudyStateSource::returnPrompt)
{
    // The identifier is random on each call, so a test cannot expect a particular one.
    return ConfirmedStudyInterval {QUuid::createUuid(), Date(start), Date(end), state, source};
}

// One piece of a timeline, compared field by field.
struct Piece
{
    double start;
    double end;
    RC classification;
    Src source = Src::application;
    QString id = idA();

    // Times are compared exactly, without tolerance, and a NaN time makes a piece unequal even to
    // itself.
    friend bool operator==(const Piece&, const Piece&) = default;
};

inline const char* name(RC c)
{
    // Indexed by the enumerator's value, so the names must keep the declaration order of the
    // classifications, and a new one needs its name here too.
    static const char* names[] = {"focused", "distracting", "neutral", "unclassified", "ignored", "inactive",
        "passiveStudy", "confirmedBreak", "systemExcluded"};
    return names[static_cast<int>(c)];
}

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of Piece. Eight characters of the identifier are enough to tell idA, idB and idC apart.
inline void PrintTo(const Piece& p, std::ostream* os)
{
    *os << "[" << p.start << ", " << p.end << "] " << name(p.classification) << " src"
        << static_cast<int>(p.source) << " " << p.id.left(8).toStdString();
}

// Keeps the order of the input, so a comparison also checks the order of the timeline.
inline std::vector<Piece> pieces(const std::vector<TrackingActivityContribution>& contributions)
{
    std::vector<Piece> out;
    for (const auto& c : contributions) {
        out.push_back(Piece {c.startDate.secondsSinceReferenceDate(), c.endDate.secondsSinceReferenceDate(),
            c.classification, c.source, c.stableIdentifier});
    }
    return out;
}

inline std::vector<Piece> pieces(const std::vector<TrackingCalculationService::Interval>& intervals)
{
    std::vector<Piece> out;
    for (const auto& i : intervals) {
        out.push_back(Piece {i.start.secondsSinceReferenceDate(), i.end.secondsSinceReferenceDate(),
            i.classification, i.source, i.stableIdentifier});
    }
    return out;
}

inline TrackingCalculationService::Interval interval(
    double start, double end, RC classification, Src source = Src::application, const QString& id = idA())
{
    return TrackingCalculationService::Interval {Date(start), Date(end), classification, source, id};
}

} // namespace acctest
