/*
 * Checks how recorded activity segments are joined into the rows of a replay. The helpers app,
 * site and pdf make snapshots in memory that share one session id, so a test can vary just the
 * field it is about. The lists go through RB::build, and the tests then look at the number of
 * rows, the raw segments behind them and the values a row gives out. The last test also asks
 * RB::sourceLabel for the title of a single segment.
 */
#include "app/accounting/ReplaySegmentPresentationBuilder.h"
#include "common/values/Uuid.h"

#include <functional>
#include <gtest/gtest.h>

namespace RB = ReplaySegmentPresentationBuilder;
using Src = ActivitySourceType;

namespace {

const QUuid sessionId = QUuid::fromString(QStringLiteral("{11111111-2222-4333-8444-555555555555}"));

// Builds a focused segment with a fresh random id, so two calls with the same times still give
// distinct segments. The stored duration follows from the dates; a test that needs the two to
// disagree overwrites it afterwards. The activity source stays unset.
ActivitySegmentSnapshot app(double start, double end, const QString& name = QStringLiteral("Notes"),
    const QString& bundle = QStringLiteral("com.apple.Notes"))
{
    ActivitySegmentSnapshot s;
    s.fields.id = QUuid::createUuid();
    s.sessionId = sessionId;
    s.fields.startDate = Date(start);
    s.fields.endDate = Date(end);
    s.fields.duration = end - start;
    s.fields.applicationName = name;
    s.fields.bundleIdentifier = bundle;
    s.fields.classificationRawValue = QStringLiteral("focused");
    return s;
}

// Application and browser bundle identifier are the same here, which the fallback case in
// WebsiteAndPdfIdentities depends on.
ActivitySegmentSnapshot site(double start, double end, const QString& host)
{
    auto s = app(start, end, QStringLiteral("Google Chrome"), QStringLiteral("com.google.Chrome"));
    s.fields.activitySourceRawValue = toRawValue(Src::website);
    s.fields.browserBundleIdentifier = QStringLiteral("com.google.Chrome");
    s.fields.hostname = host;
    return s;
}

ActivitySegmentSnapshot pdf(double start, double end, std::optional<QString> label)
{
    auto s = app(start, end, QStringLiteral("Google Chrome"), QStringLiteral("com.google.Chrome"));
    s.fields.activitySourceRawValue = toRawValue(Src::localPDF);
    s.fields.pdfDisplayLabelStorage = std::move(label);
    return s;
}

// Reduces the rows to their segment counts in row order, so one comparison covers both how many
// rows there are and where they split: for three segments, {2, 1} means that the first two merged
// and the third did not.
std::vector<std::size_t> rowSizes(const std::vector<ReplayDisplaySegment>& rows)
{
    std::vector<std::size_t> sizes;
    for (const auto& row : rows)
        sizes.push_back(row.rawSegments.size());
    return sizes;
}

} // namespace

TEST(ReplaySegmentsTest, NeighboursMergeOnlyAcrossSmallGaps)
{
    struct Case
    {
        const char* what;
        double secondStart;
        std::size_t rows;
    };
    const Case cases[] = {
        {"touching", 10, 1},
        {"gap 1.25 s", 11.25, 1},
        {"gap 1.3 s", 11.3, 2},
        {"overlap of 1 s", 9, 2},
    };
    // The first segment ends at 10, so the gap is secondStart - 10: 11.25 gives exactly 1.25 and
    // still merges, 11.3 is just beyond. Starting at 9 gives a negative gap, which splits as well.
    for (const auto& c : cases) {
        const auto rows = RB::build({app(0, 10), app(c.secondStart, c.secondStart + 5)});
        EXPECT_EQ(rows.size(), c.rows) << c.what;
    }
}

TEST(ReplaySegmentsTest, GroupingKeySeparatesNeighbours)
{
    struct Case
    {
        const char* what;
        std::function<void(ActivitySegmentSnapshot&)> change;
        bool merges;
    };
    const Case cases[] = {
        {"identical", [](ActivitySegmentSnapshot&) {}, true},
        {"fallback reason",
            [](ActivitySegmentSnapshot& s) {
                s.fields.browserFallbackReasonRawValue = QStringLiteral("staleEvent");
            },
            false},
        {"inactive flag", [](ActivitySegmentSnapshot& s) { s.fields.isInactive = true; }, false},
        {"source",
            [](ActivitySegmentSnapshot& s) {
                s.fields.activitySourceRawValue = toRawValue(Src::browserFallback);
            },
            false},
        {"classification text",
            [](ActivitySegmentSnapshot& s) { s.fields.classificationRawValue = QStringLiteral("Focused"); },
            false},
        {"session", [](ActivitySegmentSnapshot& s) { s.sessionId.reset(); }, false},
        {"bundle identifier case and blanks",
            [](ActivitySegmentSnapshot& s) {
                // With blanks trimmed and case ignored this equals the first segment's identifier,
                // so the key does not change.
                s.fields.bundleIdentifier = QStringLiteral(" COM.apple.notes ");
            },
            true},
        {"another application",
            [](ActivitySegmentSnapshot& s) { s.fields.bundleIdentifier = QStringLiteral("com.x"); }, false},
    };
    for (const auto& c : cases) {
        // The second segment starts where the first ends, so the gap never causes a split here and
        // each result comes from the one changed field.
        auto second = app(10, 20);
        c.change(second);
        EXPECT_EQ(RB::build({app(0, 10), second}).size(), c.merges ? 1u : 2u) << c.what;
    }
}

TEST(ReplaySegmentsTest, SegmentsWithoutBundleIdentifierJoinAnUnambiguousName)
{
    // One bundle identifier under the name in this session: merges.
    auto unnamed = app(10, 20, QStringLiteral("  notes "), QString());
    EXPECT_EQ(rowSizes(RB::build({app(0, 10), unnamed})), (std::vector<std::size_t> {2}));

    // Two bundle identifiers under the name: stays apart.
    const auto rows = RB::build(
        {app(0, 10), unnamed, app(100, 110, QStringLiteral("Notes"), QStringLiteral("org.other.Notes"))});
    // The third segment starts 80 s after the second ends and could not merge by time anyway. It
    // matters because it puts a second bundle identifier under the name, which shows that
    // ambiguity is judged over the whole input and not just between neighbours.
    EXPECT_EQ(rowSizes(rows), (std::vector<std::size_t> {1, 1, 1}));
}

TEST(ReplaySegmentsTest, WebsiteAndPdfIdentities)
{
    // Host names differing in case, a leading "www." and trailing dots share one identity.
    const auto sites = RB::build({site(0, 10, QStringLiteral("Example.ORG")),
        site(10, 20, QStringLiteral("www.example.org..")), site(20, 30, QStringLiteral(" example.org"))});
    ASSERT_EQ(rowSizes(sites), (std::vector<std::size_t> {3}));
    EXPECT_EQ(sites[0].displayTitle(), QStringLiteral("Example.ORG")); // as stored

    EXPECT_EQ(
        RB::build({site(0, 10, QStringLiteral("example.org")), site(10, 20, QStringLiteral("example.com"))})
            .size(),
        2u);

    // An absent browser identifier falls back to the application's bundle
    // identifier; a present but blank one does not, and the browser is then
    // known by its name.
    auto absentBrowser = site(10, 20, QStringLiteral("example.org"));
    absentBrowser.fields.browserBundleIdentifier.reset();
    auto blankBrowser = site(20, 30, QStringLiteral("example.org"));
    blankBrowser.fields.browserBundleIdentifier = QStringLiteral(" ");
    // The three touch in time. The first two both resolve to com.google.Chrome and form a row of
    // two, while the blank identifier leaves the third in a row of its own.
    EXPECT_EQ(rowSizes(RB::build({site(0, 10, QStringLiteral("example.org")), absentBrowser, blankBrowser})),
        (std::vector<std::size_t> {2, 1}));

    // PDFs without identifier: labels differing in case and blanks share one identity.
    EXPECT_EQ(RB::build({pdf(0, 10, QStringLiteral("Lecture  Notes")),
                            pdf(10, 20, QStringLiteral(" lecture notes "))})
                  .size(),
        1u);
    // Without identifier and label they never merge.
    EXPECT_EQ(RB::build({pdf(0, 10, std::nullopt), pdf(10, 20, std::nullopt)}).size(), 2u);
    // With the same identifier they merge whatever their labels.
    auto first = pdf(0, 10, QStringLiteral("a"));
    auto second = pdf(10, 20, QStringLiteral("b"));
    first.fields.pdfIdentifier = second.fields.pdfIdentifier = QUuid::createUuid();
    const auto same = RB::build({first, second});
    ASSERT_EQ(same.size(), 1u);
    EXPECT_EQ(same[0].displayTitle(), QStringLiteral("a"));
}

TEST(ReplaySegmentsTest, OrderDurationsAndRowValues)
{
    auto late = app(10, 20);
    auto early = app(0, 10);
    auto zero = app(30, 30);
    auto negative = app(40, 50);
    // The dates still span 10 s, so it is the stored duration that gets this segment dropped.
    negative.fields.duration = -3;
    // The input is out of order. After sorting, 0-10 and 10-20 merge into one row that takes its
    // id from the earlier segment; the zero-length and the negative segment leave no row and add
    // nothing to the total of 20 s.
    const auto rows = RB::build({late, zero, early, negative});
    ASSERT_EQ(rows.size(), 1u);
    const auto& row = rows[0];
    EXPECT_EQ(row.id, early.fields.id);
    EXPECT_EQ(row.rawSegments.front().fields.id, early.fields.id);
    EXPECT_EQ(row.directSegments, row.rawSegments);
    EXPECT_TRUE(row.children.empty());
    EXPECT_EQ(row.startDate(), Date(0));
    EXPECT_EQ(row.endDate(), Date(20));
    EXPECT_EQ(row.totalDuration(), 20);
    EXPECT_EQ(row.dominantClassification(), ActivityClassification::focused);
    EXPECT_EQ(row.classificationSummary(), QStringLiteral("Focused"));
    EXPECT_TRUE(RB::build({zero, negative}).empty());

    // Equal start and end: ordered by id text, so every build agrees.
    auto a = app(0, 10, QStringLiteral("A"), QStringLiteral("a"));
    auto b = app(0, 10, QStringLiteral("B"), QStringLiteral("b"));
    a.fields.id = QUuid::fromString(QStringLiteral("{00000000-0000-4000-8000-00000000000a}"));
    b.fields.id = QUuid::fromString(QStringLiteral("{00000000-0000-4000-8000-00000000000b}"));
    // Both input orders are tried: a sort that left ties in input order would pass one of these
    // checks and fail the other. The ids are fixed above because app() assigns random ones.
    EXPECT_EQ(RB::build({b, a}).front().id, a.fields.id);
    EXPECT_EQ(RB::build({a, b}).front().id, a.fields.id);
}

TEST(ReplaySegmentsTest, SummaryAndTitleTexts)
{
    auto inactive = app(0, 10);
    // The stored class is still focused, so the inactive flag wins over it in the summary.
    inactive.fields.isInactive = true;
    EXPECT_EQ(RB::build({inactive}).front().classificationSummary(), QStringLiteral("Unconfirmed"));

    auto unknown = app(0, 10);
    unknown.fields.classificationRawValue = QStringLiteral("sleepy");
    const auto row = RB::build({unknown}).front();
    EXPECT_EQ(row.classificationSummary(), QStringLiteral("Unclassified"));
    EXPECT_FALSE(row.dominantClassification().has_value());

    auto distracting = app(0, 10);
    distracting.fields.classificationRawValue = QStringLiteral("distracting");
    EXPECT_EQ(RB::build({distracting}).front().classificationSummary(), QStringLiteral("Distracted"));

    EXPECT_EQ(RB::sourceLabel(app(0, 1, QString(), QString())), QStringLiteral("Unknown application"));
    auto identified = pdf(0, 1, std::nullopt);
    identified.fields.pdfIdentifier = QUuid::createUuid();
    EXPECT_EQ(RB::sourceLabel(identified), QStringLiteral("Local PDF"));
    // Assigning QString() engages the optional, so the label now exists and is empty, and the
    // fixed Local PDF text no longer applies.
    identified.fields.pdfDisplayLabelStorage = QString();
    EXPECT_EQ(RB::sourceLabel(identified), QString()); // an empty label is still the label
    // A website source without a host name is titled by its application.
    auto hostless = site(0, 1, QString());
    hostless.fields.hostname.reset();
    EXPECT_EQ(RB::sourceLabel(hostless), QStringLiteral("Google Chrome"));
}
