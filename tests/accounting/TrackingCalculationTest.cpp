#include "app/accounting/TrackingCalculationService.h"
#include "tests/accounting/AccountingTestSupport.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <nlohmann/json.hpp>
#include <random>
#include <string>

using namespace acctest;
using TCS = TrackingCalculationService;
using V = TrackingCalculationVersion;

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

std::vector<Piece> timeline(V version, std::vector<ReceiptActivitySample> samples, double timer,
    std::vector<ConfirmedStudyInterval> labels = {}, std::optional<Date> start = std::nullopt,
    std::optional<Date> end = std::nullopt)
{
    TrackingCalculationInput input;
    input.version = version;
    input.samples = std::move(samples);
    input.sessionStart = start;
    input.sessionEnd = end;
    input.confirmedIntervals = std::move(labels);
    input.timerDuration = timer;
    const auto contributions = TCS::effectiveTimeline(input);
    // The timeline by sample position is the same timeline, each piece
    // pointing at the sample whose identifier the contribution carries.
    const auto bySample = TCS::effectiveTimelineBySample(input.version, input.samples, input.sessionStart,
        input.sessionEnd, input.confirmedIntervals, input.timerDuration);
    EXPECT_EQ(bySample.size(), contributions.size());
    for (std::size_t i = 0; i < std::min(bySample.size(), contributions.size()); ++i) {
        const auto& piece = bySample[i];
        const auto& contribution = contributions[i];
        EXPECT_LT(piece.sample, input.samples.size());
        if (piece.sample < input.samples.size()) {
            EXPECT_EQ(input.samples[piece.sample].stableIdentifier, contribution.stableIdentifier) << i;
        }
        EXPECT_EQ(TrackingActivityContribution({contribution.stableIdentifier, piece.start, piece.end,
                      piece.duration, piece.classification, piece.source}),
            contribution)
            << i;
    }
    return pieces(contributions);
}

} // namespace

TEST(TrackingCalculationVersionTest, ResolvesStoredNumbers)
{
    EXPECT_EQ(V::resolve(std::nullopt), V(V::v1));
    EXPECT_EQ(V::resolve(1), V(V::v1));
    EXPECT_EQ(V::resolve(2), V(V::v2));
    EXPECT_EQ(V::resolve(3), V(V::v3));
    for (const std::int64_t unknown : {0LL, 4LL, 7LL, -1LL, 1LL << 40})
        EXPECT_FALSE(V::resolve(unknown).has_value()) << unknown;
    EXPECT_FALSE(V::fromRawValue(0).has_value());
    EXPECT_EQ(V::fromRawValue(2)->rawValue(), 2);
}

TEST(TrackingCalculationVersionTest, JsonFormIsTheRawNumber)
{
    for (const auto v : V::allCases()) {
        const nlohmann::json encoded = v;
        EXPECT_TRUE(encoded.is_number_integer());
        EXPECT_EQ(encoded.dump(), std::to_string(v.rawValue()));
        EXPECT_EQ(encoded.get<V>(), v);
        EXPECT_EQ(nlohmann::json::parse(encoded.dump()).get<V>(), v);
    }
    // Inside a document, as backups and exports hold it.
    const nlohmann::json document {{"calculationVersion", V(V::v2)}};
    EXPECT_EQ(document.dump(), R"({"calculationVersion":2})");
    EXPECT_EQ(document.at("calculationVersion").get<V>(), V(V::v2));
    // The same number written with a fraction of zero.
    EXPECT_EQ(nlohmann::json::parse("3.0").get<V>(), V(V::v3));
}

TEST(TrackingCalculationVersionTest, JsonOfNoVersionFailsToDecode)
{
    for (const char* text : {"0", "4", "7", "-1", "-3", "2.5", "0.9999999", "1e300", "18446744073709551615",
             "9223372036854775807", "-9223372036854775808", "\"2\"", "\"v2\"", "true", "null", "[2]",
             "{\"rawValue\":2}"}) {
        const auto json = nlohmann::json::parse(text);
        EXPECT_THROW((void)json.get<V>(), nlohmann::json::exception) << text;
    }
}

TEST(TrackingCalculationVersionTest, SetUnitesAndIteratesInOrder)
{
    TrackingCalculationVersionSet set {V::v3};
    set.unite(TrackingCalculationVersionSet {V::v2, V::v3});
    EXPECT_EQ(set.size(), 2);
    EXPECT_FALSE(set.contains(V::v1));
    ASSERT_EQ(set.versions().size(), 2u);
    EXPECT_EQ(set.versions()[0], V(V::v2));
    EXPECT_TRUE(TrackingCalculationVersionSet {}.isEmpty());
}

TEST(TrackingCalculationTest, WindowEnd)
{
    struct Case
    {
        std::optional<double> start, end, expected;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, std::nullopt}, {std::nullopt, 5.0, 5.0}, // no start: the end as given
        {0.0, 5.0, 5.0}, {5.0, 5.0, std::nullopt}, // an end at the start clips nothing
        {5.0, 3.0, std::nullopt}, {0.0, std::nullopt, std::nullopt}, // still running
    };
    for (const auto& c : cases) {
        auto d = [](std::optional<double> s) { return s ? std::optional<Date>(Date(*s)) : std::nullopt; };
        EXPECT_EQ(TCS::windowEnd(d(c.start), d(c.end)), d(c.expected));
    }
}

TEST(TrackingCalculationTest, SamplesBecomeClippedIntervals)
{
    struct Case
    {
        const char* what;
        S sample;
        std::optional<double> sessionStart, windowEnd;
        std::optional<Piece> expected;
    };
    const Case cases[] = {
        {"plain", {0, 10}, {}, {}, Piece {0, 10, RC::focused}},
        {"duration 0", {0, 10, AC::focused, Src::application, idA(), false, 0.0}, {}, {}, {}},
        {"negative duration", {0, 10, AC::focused, Src::application, idA(), false, -3.0}, {}, {}, {}},
        {"NaN duration", {0, 10, AC::focused, Src::application, idA(), false, notANumber}, {}, {}, {}},
        {"infinite duration", {0, 10, AC::focused, Src::application, idA(), false, infinity}, {}, {}, {}},
        {"end equals start", {5, 5, AC::focused, Src::application, idA(), false, 3.0}, {}, {}, {}},
        {"end before start", {5, 2, AC::focused, Src::application, idA(), false, 3.0}, {}, {}, {}},
        {"NaN start date", {notANumber, 5, AC::focused, Src::application, idA(), false, 3.0}, {}, {}, {}},
        {"infinite end date", {0, infinity, AC::focused, Src::application, idA(), false, 3.0}, {}, {}, {}},
        {"duration shortens", {0, 10, AC::focused, Src::application, idA(), false, 4.0}, {}, {},
            Piece {0, 4, RC::focused}},
        {"end date limits", {0, 10, AC::focused, Src::application, idA(), false, 20.0}, {}, {},
            Piece {0, 10, RC::focused}},
        {"session start clips", {0, 10}, 5.0, {}, Piece {5, 10, RC::focused}},
        {"before the session", {0, 4}, 5.0, {}, {}},
        {"window end clips", {0, 10}, {}, 8.0, Piece {0, 8, RC::focused}},
        {"inactive whatever its class", {0, 10, AC::distracting, Src::website, idB(), true}, {}, {},
            Piece {0, 10, RC::inactive, Src::website, idB()}},
        {"ignored keeps its class", {0, 10, AC::ignored}, {}, {}, Piece {0, 10, RC::ignored}},
    };
    for (const auto& c : cases) {
        const auto start = c.sessionStart ? std::optional<Date>(Date(*c.sessionStart)) : std::nullopt;
        const auto end = c.windowEnd ? std::optional<Date>(Date(*c.windowEnd)) : std::nullopt;
        const auto made = TCS::makeInterval(sample(c.sample), start, end);
        ASSERT_EQ(made.has_value(), c.expected.has_value()) << c.what;
        if (made) {
            EXPECT_EQ(pieces(std::vector {*made}).front(), *c.expected) << c.what;
        }
    }
}

TEST(TrackingCalculationTest, EmptyInputGivesEmptyTimelineForEveryVersion)
{
    for (const auto v : V::allCases()) {
        const auto dropped = samples({{0, 10, AC::focused, Src::application, idA(), false, 0.0}});
        EXPECT_TRUE(timeline(v, {}, 100).empty());
        EXPECT_TRUE(timeline(v, dropped, 100).empty());
        TrackingCalculationInput input {v, dropped, std::nullopt, std::nullopt, {}, 100};
        EXPECT_EQ(TCS::accountedIntervals(input).uncutTotal, 0.0);
    }
}

TEST(TrackingCalculationTest, VersionOneTrimsWithTheEarlierStartWinning)
{
    // [0,10] and [5,15] become [0,10] and [10,15]; [2,8] inside a kept one vanishes.
    const auto result = timeline(V::v1,
        samples({{5, 15, AC::distracting, Src::website, idB()}, {0, 10},
            {2, 8, AC::neutral, Src::localPDF, idC()}}),
        5 /* no cut at the timer in v1 */);
    EXPECT_EQ(
        result, (std::vector<Piece> {{0, 10, RC::focused}, {10, 15, RC::distracting, Src::website, idB()}}));

    // Equal starts sort by end: the shorter one is kept whole.
    EXPECT_EQ(timeline(V::v1, samples({{0, 10, AC::neutral, Src::application, idB()}, {0, 5}}), 100),
        (std::vector<Piece> {{0, 5, RC::focused}, {5, 10, RC::neutral, Src::application, idB()}}));

    // Inactive time stays inactive and confirmed labels are ignored.
    EXPECT_EQ(timeline(V::v1, samples({{0, 100, AC::focused, Src::system, idA(), true}}), 100,
                  {label(20, 40, ConfirmedStudyState::passiveStudy)}),
        (std::vector<Piece> {{0, 100, RC::inactive, Src::system}}));

    TrackingCalculationInput input {V::v1, samples({{0, 10}, {5, 15}}), std::nullopt, std::nullopt, {}, 5};
    EXPECT_EQ(TCS::accountedIntervals(input).uncutTotal, 15.0);
}

TEST(TrackingCalculationTest, OverlapSweepFollowsThePriorityOrder)
{
    struct Case
    {
        const char* what;
        std::vector<ReceiptActivitySample> input;
        std::vector<Piece> expected;
    };
    const Case cases[] = {
        {"a website inside an application shows through; the application pieces stay apart",
            samples({{0, 60}, {20, 30, AC::distracting, Src::website, idB()}}),
            {{0, 20, RC::focused}, {20, 30, RC::distracting, Src::website, idB()}, {30, 60, RC::focused}}},
        {"inactive wins over a higher source",
            samples({{0, 50, AC::focused, Src::application, idA(), true},
                {10, 20, AC::focused, Src::localPDF, idB()}}),
            {{0, 50, RC::inactive}}},
        {"later start of the same source shows through",
            samples({{0, 30}, {10, 20, AC::focused, Src::application, idB()}}),
            {{0, 10, RC::focused}, {10, 20, RC::focused, Src::application, idB()}, {20, 30, RC::focused}}},
        {"higher source beats a later start",
            samples({{0, 30, AC::neutral, Src::website}, {10, 20, AC::focused, Src::application, idB()}}),
            {{0, 30, RC::neutral, Src::website}}},
        {"equal start: the earlier end wins",
            samples({{0, 30}, {0, 10, AC::distracting, Src::application, idB()}}),
            {{0, 10, RC::distracting, Src::application, idB()}, {10, 30, RC::focused}}},
        {"all else equal: the higher class wins",
            samples({{0, 10, AC::neutral, Src::application, idA()},
                {0, 10, AC::focused, Src::application, idB()}}),
            {{0, 10, RC::focused, Src::application, idB()}}},
        {"all else equal: the identifier that sorts first wins",
            samples({{0, 10, AC::focused, Src::application, idB()},
                {0, 10, AC::focused, Src::application, idA()}}),
            {{0, 10, RC::focused}}},
        {"system source loses to browser fallback",
            samples({{0, 10, AC::focused, Src::system}, {0, 10, AC::neutral, Src::browserFallback, idB()}}),
            {{0, 10, RC::neutral, Src::browserFallback, idB()}}},
        {"an ownerless gap stays a gap", samples({{0, 10}, {20, 30, AC::neutral, Src::application, idB()}}),
            {{0, 10, RC::focused}, {20, 30, RC::neutral, Src::application, idB()}}},
        {"one owner across a gap of at most 0.01 s is one piece", samples({{0, 10}, {10.005, 20}}),
            {{0, 20, RC::focused}}},
        {"a gap of 0.02 s keeps two pieces", samples({{0, 10}, {10.02, 20}}),
            {{0, 10, RC::focused}, {10.02, 20, RC::focused}}},
        {"same owner, different class: not joined", samples({{0, 10}, {10, 20, AC::neutral}}),
            {{0, 10, RC::focused}, {10, 20, RC::neutral}}},
        {"canonically equivalent identifiers are one identifier when joining",
            samples({{0, 10, AC::focused, Src::application, QStringLiteral("e\u0301")},
                {10, 20, AC::focused, Src::application, QStringLiteral("\u00e9")}}),
            {{0, 20, RC::focused, Src::application, QStringLiteral("e\u0301")}}},
    };
    for (const auto& c : cases) {
        for (const auto v : {V::v2, V::v3})
            EXPECT_EQ(timeline(v, c.input, 1000), c.expected) << c.what;
    }
}

TEST(TrackingCalculationTest, PriorityOrderIsAStrictOrder)
{
    const auto a = interval(0, 10, RC::focused, Src::application, idA());
    const auto same = interval(0, 10, RC::focused, Src::application, idA());
    const auto b = interval(0, 10, RC::focused, Src::application, idB());
    EXPECT_FALSE(TCS::isHigherPriority(a, same));
    EXPECT_FALSE(TCS::isHigherPriority(same, a));
    EXPECT_TRUE(TCS::isHigherPriority(a, b));
    EXPECT_FALSE(TCS::isHigherPriority(b, a));
    // Canonically equivalent identifiers are equal; other texts compare by scalar value.
    EXPECT_EQ(TCS::compareStableIdentifiers(QStringLiteral("e\u0301"), QStringLiteral("\u00e9")), 0);
    EXPECT_LT(TCS::compareStableIdentifiers(QStringLiteral("\uFB01"), QString::fromUcs4(U"\U0001F600")), 0);
}

TEST(TrackingCalculationTest, SweepDoesNotDependOnTheSegmentOrder)
{
    std::vector<ReceiptActivitySample> input;
    std::mt19937 random(7);
    std::uniform_real_distribution<double> startAt(0, 500);
    std::uniform_real_distribution<double> lengthOf(0.5, 60);
    const AC classes[] = {AC::focused, AC::distracting, AC::neutral, AC::unclassified, AC::ignored};
    const Src sources[] = {Src::application, Src::browserFallback, Src::website, Src::localPDF, Src::system};
    for (int i = 0; i < 200; ++i) {
        const double s = startAt(random);
        input.push_back(sample(S {s, s + lengthOf(random), classes[i % 5], sources[(i / 5) % 5],
            QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(), i % 7 == 0}));
    }
    const auto reference = timeline(V::v3, input, 400);
    // Pieces are in time order and never overlap.
    for (std::size_t i = 1; i < reference.size(); ++i)
        EXPECT_LE(reference[i - 1].end, reference[i].start);
    for (int round = 0; round < 5; ++round) {
        std::shuffle(input.begin(), input.end(), random);
        EXPECT_EQ(timeline(V::v3, input, 400), reference);
    }
}

// The sweep against the plain definition: every elementary span between
// consecutive boundaries belongs to the highest-priority interval covering
// it; neighbouring pieces of one owner within 0.01 s are joined.
TEST(TrackingCalculationTest, SweepMatchesTheDefinitionOnCrowdedInput)
{
    std::mt19937 random(11);
    const RC classes[]
        = {RC::focused, RC::distracting, RC::neutral, RC::unclassified, RC::ignored, RC::inactive};
    const Src sources[] = {Src::application, Src::browserFallback, Src::website, Src::localPDF, Src::system};
    const QString ids[] = {idA(), idB(), idC()};
    for (int round = 0; round < 40; ++round) {
        std::vector<TCS::Interval> input;
        const int count = 5 + round * 5;
        for (int i = 0; i < count; ++i) {
            // Small integer times make equal starts, equal ends and nesting
            // common; a few shifted by 5 ms leave gaps within the joining
            // tolerance.
            const double start = static_cast<int>(random() % 60) + (random() % 5 == 0 ? 0.005 : 0.0);
            const double length = 1 + static_cast<int>(random() % (i % 4 == 0 ? 50 : 6));
            input.push_back(interval(
                start, start + length, classes[random() % 6], sources[random() % 5], ids[random() % 3]));
        }

        std::vector<double> bounds;
        for (const auto& i : input) {
            bounds.push_back(i.start.secondsSinceReferenceDate());
            bounds.push_back(i.end.secondsSinceReferenceDate());
        }
        std::sort(bounds.begin(), bounds.end());
        bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
        std::vector<Piece> expected;
        for (std::size_t k = 0; k + 1 < bounds.size(); ++k) {
            const TCS::Interval* owner = nullptr;
            for (const auto& i : input) {
                if (i.start.secondsSinceReferenceDate() <= bounds[k]
                    && i.end.secondsSinceReferenceDate() > bounds[k]
                    && (!owner || TCS::isHigherPriority(i, *owner)))
                    owner = &i;
            }
            if (!owner)
                continue;
            if (!expected.empty() && expected.back().classification == owner->classification
                && expected.back().source == owner->source && expected.back().id == owner->stableIdentifier
                && std::abs(bounds[k] - expected.back().end) <= 0.01) {
                expected.back().end = bounds[k + 1];
                continue;
            }
            expected.push_back(Piece {
                bounds[k], bounds[k + 1], owner->classification, owner->source, owner->stableIdentifier});
        }
        EXPECT_EQ(pieces(TCS::resolveOverlaps(input)), expected) << "round " << round;
    }
}

TEST(TrackingCalculationTest, CutAtTheTimer)
{
    const auto three = samples({{0, 20}, {20, 40, AC::neutral}, {40, 60, AC::distracting}});
    struct Case
    {
        double timer;
        std::vector<Piece> expected;
    };
    const Case cases[] = {
        {45, {{0, 20, RC::focused}, {20, 40, RC::neutral}, {40, 45, RC::distracting}}},
        {60, {{0, 20, RC::focused}, {20, 40, RC::neutral}, {40, 60, RC::distracting}}},
        {1e9, {{0, 20, RC::focused}, {20, 40, RC::neutral}, {40, 60, RC::distracting}}},
        {20, {{0, 20, RC::focused}}},
        {0.5, {{0, 0.5, RC::focused}}},
        {0, {}},
        {-5, {}},
        {notANumber, {}},
        {infinity, {}},
    };
    for (const auto& c : cases) {
        for (const auto v : {V::v2, V::v3}) {
            EXPECT_EQ(timeline(v, three, c.timer), c.expected) << c.timer;
            TrackingCalculationInput input {v, three, std::nullopt, std::nullopt, {}, c.timer};
            // The uncut total is the whole resolved length, whatever the timer.
            EXPECT_EQ(TCS::accountedIntervals(input).uncutTotal, 60.0);
        }
    }
    // Gaps take no timer time: the cut counts covered time only.
    EXPECT_EQ(timeline(V::v2, samples({{0, 10}, {100, 120, AC::neutral}}), 15),
        (std::vector<Piece> {{0, 10, RC::focused}, {100, 105, RC::neutral}}));
}

TEST(TrackingCalculationTest, SessionWindowClipsSamples)
{
    const auto input = samples({{0, 30}, {40, 80, AC::neutral}});
    // End after start: both ends clip.
    EXPECT_EQ(timeline(V::v2, input, 1000, {}, Date(10), Date(50)),
        (std::vector<Piece> {{10, 30, RC::focused}, {40, 50, RC::neutral}}));
    // End at or before start, or absent: clipped at the start only.
    for (const auto end :
        {std::optional<Date>(Date(10)), std::optional<Date>(Date(5)), std::optional<Date>()}) {
        EXPECT_EQ(timeline(V::v2, input, 1000, {}, Date(10), end),
            (std::vector<Piece> {{10, 30, RC::focused}, {40, 80, RC::neutral}}));
    }
}

TEST(TrackingCalculationTest, VersionThreeLaysConfirmedLabelsOverInactiveTimeOnly)
{
    using CS = ConfirmedStudyState;
    constexpr double day = 787000000.0;
    struct Case
    {
        const char* what;
        std::vector<ReceiptActivitySample> input;
        std::vector<ConfirmedStudyInterval> labels;
        double timer;
        std::vector<Piece> expected;
    };
    const Case cases[] = {
        {"passive study and a break inside inactive time",
            samples({{0, 100, AC::focused, Src::application, idA(), true}}),
            {label(20, 40, CS::passiveStudy), label(60, 120, CS::confirmedBreak)}, 1000,
            {{0, 20, RC::inactive}, {20, 40, RC::passiveStudy}, {40, 60, RC::inactive},
                {60, 100, RC::confirmedBreak}}},
        {"system inactive time stays system-excluded inside a label",
            samples({{10, 50, AC::ignored, Src::system, idA(), true}}), {label(0, 100, CS::passiveStudy)},
            1000, {{10, 50, RC::systemExcluded, Src::system}}},
        {"activity is never relabelled",
            samples({{0, 50}, {50, 60, AC::neutral, Src::application, idB(), true}}),
            {label(0, 60, CS::confirmedBreak)}, 1000,
            {{0, 50, RC::focused}, {50, 60, RC::confirmedBreak, Src::application, idB()}}},
        {"labels apply after the cut", samples({{0, 100, AC::focused, Src::website, idA(), true}}),
            {label(20, 40, CS::passiveStudy)}, 50,
            {{0, 20, RC::inactive, Src::website}, {20, 40, RC::passiveStudy, Src::website},
                {40, 50, RC::inactive, Src::website}}},
        {"overlapping labels are normalised first",
            samples({{0, 100, AC::focused, Src::application, idA(), true}}),
            {label(30, 80, CS::passiveStudy), label(0, 50, CS::confirmedBreak)}, 1000,
            {{0, 30, RC::confirmedBreak}, {30, 80, RC::passiveStudy}, {80, 100, RC::inactive}}},
        {"a label over several inactive pieces splits each",
            samples({{0, 10, AC::focused, Src::application, idA(), true}, {10, 20, AC::neutral},
                {20, 30, AC::focused, Src::application, idC(), true}}),
            {label(5, 25, CS::passiveStudy)}, 1000,
            {{0, 5, RC::inactive}, {5, 10, RC::passiveStudy}, {10, 20, RC::neutral},
                {20, 25, RC::passiveStudy, Src::application, idC()},
                {25, 30, RC::inactive, Src::application, idC()}}},
        {"a label that only touches changes nothing",
            samples({{0, 10, AC::focused, Src::application, idA(), true}}), {label(10, 20, CS::passiveStudy)},
            1000, {{0, 10, RC::inactive}}},
        // Seconds since 2001 of today round at about a tenth of a
        // microsecond: a label of the whole stretch may miss its ends by that.
        {"a rounding remainder after a label is the label's",
            samples({{day, day + 600, AC::focused, Src::application, idA(), true}}),
            {label(day, std::nextafter(day + 600, 0.0), CS::passiveStudy)}, 1000,
            {{day, day + 600, RC::passiveStudy}}},
        {"and one before it", samples({{day, day + 600, AC::focused, Src::application, idA(), true}}),
            {label(std::nextafter(day, infinity), day + 600, CS::confirmedBreak)}, 1000,
            {{day, day + 600, RC::confirmedBreak}}},
        {"a millisecond without a label stays unconfirmed",
            samples({{day, day + 600, AC::focused, Src::application, idA(), true}}),
            {label(day, day + 599.999, CS::passiveStudy)}, 1000,
            {{day, day + 599.999, RC::passiveStudy}, {day + 599.999, day + 600, RC::inactive}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(timeline(V::v3, c.input, c.timer, c.labels), c.expected) << c.what;

    // Version 2 keeps all of it inactive.
    EXPECT_EQ(timeline(V::v2, cases[0].input, 1000, cases[0].labels),
        (std::vector<Piece> {{0, 100, RC::inactive}}));
    EXPECT_EQ(timeline(V::v2, cases[1].input, 1000, cases[1].labels),
        (std::vector<Piece> {{10, 50, RC::inactive, Src::system}}));
}

TEST(TrackingCalculationTest, ContributionDurationIsEndMinusStart)
{
    TrackingCalculationInput input {V::v3, samples({{0, 12.5}}), std::nullopt, std::nullopt, {}, 100};
    const auto result = TCS::effectiveTimeline(input);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0].duration, 12.5);
    EXPECT_EQ(result[0].stableIdentifier, idA());
}
