#include "app/records/UnclassifiedActivityGrouping.h"

#include "app/model/ActivitySegment.h"
#include "app/platform/fakes/FakeApplicationIdentity.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

using Kind = UnclassifiedActivityGroup::Kind;

const QUuid sessionA = QUuid::fromString(QStringLiteral("{00000000-0000-4000-8000-00000000000A}"));
const QUuid sessionB = QUuid::fromString(QStringLiteral("{00000000-0000-4000-8000-00000000000B}"));
const QUuid pdf = QUuid::fromString(QStringLiteral("{6f1c2a3e-1111-4222-8333-444455556666}"));

// An unclassified stretch in an application, with input.
ActivitySegmentFields app(const QString& name, const QString& bundle, double duration = 10.0)
{
    ActivitySegmentFields f;
    f.duration = duration;
    f.applicationName = name;
    f.bundleIdentifier = bundle;
    f.classificationRawValue = QStringLiteral("unclassified");
    f.activitySourceRawValue = QStringLiteral("application");
    return f;
}

ActivitySegmentFields web(const QString& host, const std::optional<QString>& browser, double duration = 10.0)
{
    auto f = app(QStringLiteral("Google Chrome"), QStringLiteral("com.google.Chrome"), duration);
    f.activitySourceRawValue = QStringLiteral("website");
    f.hostname = host;
    f.browserBundleIdentifier = browser;
    return f;
}

ActivitySegmentFields localPDF(const std::optional<QString>& label, double duration = 10.0)
{
    auto f = app(QStringLiteral("Google Chrome"), QStringLiteral("com.google.Chrome"), duration);
    f.activitySourceRawValue = QStringLiteral("localPDF");
    f.pdfIdentifier = pdf;
    f.pdfDisplayLabelStorage = label;
    return f;
}

template<typename F> ActivitySegmentFields with(ActivitySegmentFields f, F&& change)
{
    change(f);
    return f;
}

struct Filed
{
    ActivitySegmentFields segment;
    QUuid session = sessionA;
};

struct Expected
{
    QString id;
    Kind kind;
    QString title;
    QString subtitle;
    QString bundleIdentifier;
    std::optional<QString> hostname;
    std::optional<QString> browserBundleIdentifier;
    std::optional<QUuid> pdfIdentifier;
    std::int64_t segmentCount;
    double totalDuration;
    std::int64_t sessionCount;
};

void expectGroups(const std::vector<UnclassifiedActivityGroup>& groups, const std::vector<Expected>& expected)
{
    ASSERT_EQ(groups.size(), expected.size());
    for (std::size_t i = 0; i < groups.size(); ++i) {
        SCOPED_TRACE(expected[i].id.toStdString());
        const auto& g = groups[i];
        EXPECT_EQ(g.id, expected[i].id);
        EXPECT_EQ(g.kind, expected[i].kind);
        EXPECT_EQ(g.title, expected[i].title);
        EXPECT_EQ(g.subtitle, expected[i].subtitle);
        EXPECT_EQ(g.bundleIdentifier, expected[i].bundleIdentifier);
        EXPECT_EQ(g.hostname, expected[i].hostname);
        EXPECT_EQ(g.browserBundleIdentifier, expected[i].browserBundleIdentifier);
        EXPECT_EQ(g.pdfIdentifier, expected[i].pdfIdentifier);
        EXPECT_EQ(g.segmentCount, expected[i].segmentCount);
        EXPECT_DOUBLE_EQ(g.totalDuration, expected[i].totalDuration);
        EXPECT_EQ(g.sessionCount, expected[i].sessionCount);
        EXPECT_EQ(g.sessionCount, g.sessionIDs.size());
    }
}

TEST(UnclassifiedActivityGroupingTest, FilesSegmentsUnderTheirGroupAsATable)
{
    const QString chrome = QStringLiteral("com.google.Chrome");
    const QString edge = QStringLiteral("com.microsoft.edgemac");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row
    {
        const char* name;
        std::vector<Filed> segments;
        std::vector<Expected> groups;
    };
    const Row table[] = {
        {"nothing to file", {}, {}},
        {"an application's stretches in two sessions",
            {{app(QStringLiteral("Notes"), QStringLiteral("com.apple.Notes"), 30)},
                {app(QStringLiteral("Notes"), QStringLiteral("com.apple.Notes"), 12), sessionB}},
            {{QStringLiteral("application|com.apple.Notes|Notes"), Kind::application, QStringLiteral("Notes"),
                QStringLiteral("com.apple.Notes"), QStringLiteral("com.apple.Notes"), {}, {}, {}, 2, 42, 2}}},
        {"without input, classified: never counted; an unknown class counts as unclassified",
            {{with(app(QStringLiteral("Notes"), QStringLiteral("com.apple.Notes")),
                 [](auto& f) { f.isInactive = true; })},
                {with(app(QStringLiteral("Notes"), QStringLiteral("com.apple.Notes")),
                    [](auto& f) { f.classificationRawValue = QStringLiteral("focused"); })},
                {with(app(QStringLiteral("Notes"), QStringLiteral("com.apple.Notes"), 7),
                    [](auto& f) { f.classificationRawValue = QStringLiteral("Unclassified"); })}},
            {{QStringLiteral("application|com.apple.Notes|Notes"), Kind::application, QStringLiteral("Notes"),
                QStringLiteral("com.apple.Notes"), QStringLiteral("com.apple.Notes"), {}, {}, {}, 1, 7, 1}}},
        {"zero, negative and not-a-number durations count as a segment of 0 s",
            {{app(QStringLiteral("Notes"), QStringLiteral("com.apple.Notes"), 0)},
                {app(QStringLiteral("Notes"), QStringLiteral("com.apple.Notes"), -5)},
                {app(QStringLiteral("Notes"), QStringLiteral("com.apple.Notes"), nan)},
                {app(QStringLiteral("Notes"), QStringLiteral("com.apple.Notes"), 2.5)}},
            {{QStringLiteral("application|com.apple.Notes|Notes"), Kind::application, QStringLiteral("Notes"),
                QStringLiteral("com.apple.Notes"), QStringLiteral("com.apple.Notes"), {}, {}, {}, 4, 2.5,
                1}}},
        {"one bundle identifier under two names gives two groups",
            {{app(QStringLiteral("Code"), QStringLiteral("com.microsoft.VSCode"), 20)},
                {app(QStringLiteral("Visual Studio Code"), QStringLiteral("com.microsoft.VSCode"), 10)}},
            {{QStringLiteral("application|com.microsoft.VSCode|Code"), Kind::application,
                 QStringLiteral("Code"), QStringLiteral("com.microsoft.VSCode"),
                 QStringLiteral("com.microsoft.VSCode"), {}, {}, {}, 1, 20, 1},
                {QStringLiteral("application|com.microsoft.VSCode|Visual Studio Code"), Kind::application,
                    QStringLiteral("Visual Studio Code"), QStringLiteral("com.microsoft.VSCode"),
                    QStringLiteral("com.microsoft.VSCode"), {}, {}, {}, 1, 10, 1}}},
        {"one host in two browsers gives two groups with one title; the browser key falls back",
            {{web(QStringLiteral("news.example"), std::nullopt, 20)},
                {web(QStringLiteral("news.example"), edge, 10)}},
            {{QStringLiteral("website|com.google.Chrome|news.example"), Kind::website,
                 QStringLiteral("news.example"), QStringLiteral("Google Chrome"), chrome,
                 QStringLiteral("news.example"), chrome, {}, 1, 20, 1},
                {QStringLiteral("website|com.microsoft.edgemac|news.example"), Kind::website,
                    QStringLiteral("news.example"), QStringLiteral("Google Chrome"), chrome,
                    QStringLiteral("news.example"), edge, {}, 1, 10, 1}}},
        {"website and PDF sources without their key are the browser application",
            {{with(web(QStringLiteral("x"), chrome), [](auto& f) { f.hostname.reset(); })},
                {with(localPDF(QStringLiteral("Notes.pdf")), [](auto& f) { f.pdfIdentifier.reset(); })}},
            {{QStringLiteral("application|com.google.Chrome|Google Chrome"), Kind::application,
                QStringLiteral("Google Chrome"), chrome, chrome, {}, {}, {}, 2, 20, 1}}},
        {"one PDF under two labels: the first label met titles the group",
            {{localPDF(QStringLiteral("Lecture 3.pdf"), 5)},
                {localPDF(QStringLiteral("Renamed"), 6), sessionB}},
            {{QStringLiteral("localPDF|com.google.Chrome|6F1C2A3E-1111-4222-8333-444455556666"),
                Kind::localPDF, QStringLiteral("Lecture 3.pdf"), QStringLiteral("Google Chrome"), chrome, {},
                chrome, pdf, 2, 11, 2}}},
        {"a PDF without a label is a \"Local PDF\"",
            {{localPDF(std::nullopt, 5)}, {localPDF(QStringLiteral("Later label"), 6)}},
            {{QStringLiteral("localPDF|com.google.Chrome|6F1C2A3E-1111-4222-8333-444455556666"),
                Kind::localPDF, QStringLiteral("Local PDF"), QStringLiteral("Google Chrome"), chrome, {},
                chrome, pdf, 2, 11, 1}}},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        UnclassifiedActivityGrouping grouping;
        for (const auto& filed : row.segments)
            grouping.add(filed.segment, filed.session);
        expectGroups(grouping.sortedGroups(), row.groups);
    }
}

// A program whose desktop entry appeared while it ran: recorded as "XCalc"
// and as "Pocket Calculator" under its window's identifier, and by an earlier
// build under its entry's. One group, under the name it goes by now, that
// every such stretch belongs to.
TEST(UnclassifiedActivityGroupingTest, AProgramIsOneGroupUnderTheNameItGoesByNow)
{
    const QString window = QStringLiteral("xcalc");
    const QString entry = QStringLiteral("pocketcalc");
    platform::FakeApplicationIdentity identity;
    identity.join({entry, window}, QStringLiteral("Pocket Calculator"));
    UnclassifiedActivityGrouping grouping(&identity);
    grouping.add(app(QStringLiteral("XCalc"), window, 10), sessionA);
    grouping.add(app(QStringLiteral("Pocket Calculator"), window, 20), sessionA);
    grouping.add(app(QStringLiteral("Pocket Calculator"), entry, 5), sessionB);
    grouping.add(app(QStringLiteral("XTerm"), QStringLiteral("xterm"), 1), sessionB);
    expectGroups(grouping.sortedGroups(),
        {{QStringLiteral("application|pocketcalc|Pocket Calculator"), Kind::application,
             QStringLiteral("Pocket Calculator"), window, window, {}, {}, {}, 3, 35, 2},
            {QStringLiteral("application|xterm|XTerm"), Kind::application, QStringLiteral("XTerm"),
                QStringLiteral("xterm"), QStringLiteral("xterm"), {}, {}, {}, 1, 1, 1}});

    const auto group = grouping.sortedGroups().at(0);
    ProgramIdentifiers programs(&identity);
    struct Row
    {
        const char* name;
        ActivitySegmentFields segment;
        bool matches;
    };
    const Row table[] = {
        {"under the window's identifier and its old name", app(QStringLiteral("XCalc"), window), true},
        {"under the entry's identifier", app(QStringLiteral("Pocket Calculator"), entry), true},
        {"another program", app(QStringLiteral("Pocket Calculator"), QStringLiteral("xterm")), false},
        {"a page in it is not the program",
            with(app(QStringLiteral("XCalc"), window),
                [](auto& f) {
                    f.activitySourceRawValue = QStringLiteral("website");
                    f.hostname = QStringLiteral("news.example");
                }),
            false},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(UnclassifiedActivityGrouping::matches(row.segment, group, &programs), row.matches);
    }
}

TEST(UnclassifiedActivityGroupingTest, SegmentsFiledOutOfOrderTakeTheLabelsOfTheEarliestPosition)
{
    const auto labelled
        = [](const char* label, double duration) { return localPDF(QString::fromLatin1(label), duration); };
    // Three labels of one PDF at their places in the sessions' lists.
    const std::vector<std::pair<ActivitySegmentFields, SegmentListPosition>> segments {
        {labelled("Second session", 1), {1, 2, 5.0, 9}},
        {labelled("First session, stored later", 2), {0, 2, 7.0, 40}},
        {labelled("First session, earlier start", 4), {0, 2, 3.0, 50}},
    };
    struct Row
    {
        const char* name;
        std::vector<std::size_t> filingOrder;
    };
    const Row table[] = {
        {"in list order", {2, 1, 0}},
        {"in row order", {0, 1, 2}},
        {"earliest in the middle", {1, 2, 0}},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        UnclassifiedActivityGrouping grouping;
        for (const auto i : row.filingOrder)
            grouping.add(segments[i].first, i == 0 ? sessionB : sessionA, segments[i].second);
        const auto groups = grouping.sortedGroups();
        ASSERT_EQ(groups.size(), 1u);
        EXPECT_EQ(groups[0].title, QStringLiteral("First session, earlier start"));
        EXPECT_EQ(groups[0].segmentCount, 3);
        EXPECT_DOUBLE_EQ(groups[0].totalDuration, 7.0);
        EXPECT_EQ(groups[0].sessionIDs, (QSet<QUuid> {sessionA, sessionB}));
    }
    // Without a position a segment comes after all filed before it.
    UnclassifiedActivityGrouping grouping;
    grouping.add(segments[0].first, sessionB);
    grouping.add(segments[2].first, sessionA);
    EXPECT_EQ(grouping.sortedGroups().at(0).title, QStringLiteral("Second session"));
}

TEST(UnclassifiedActivityGroupingTest, SortsByTotalThenByTitleInCodePointOrder)
{
    struct Row
    {
        const char* name;
        std::vector<std::pair<QString, double>> titlesAndTotals;
        QStringList expectedTitles;
    };
    const Row table[] = {
        {"larger totals first",
            {{QStringLiteral("a"), 1}, {QStringLiteral("b"), 3}, {QStringLiteral("c"), 2}},
            {QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a")}},
        {"equal totals: upper case before lower case",
            {{QStringLiteral("apple"), 5}, {QStringLiteral("Zebra"), 5}, {QStringLiteral("Apple"), 5}},
            {QStringLiteral("Apple"), QStringLiteral("Zebra"), QStringLiteral("apple")}},
        // U+FF41 (a full-width letter) is one UTF-16 unit above the
        // surrogates that encode U+1D49C; by code point it comes first.
        {"code points, not UTF-16 units",
            {{QString::fromUcs4(U"\U0001D49C"), 5}, {QString::fromUcs4(U"\uFF41"), 5}},
            {QString::fromUcs4(U"\uFF41"), QString::fromUcs4(U"\U0001D49C")}},
        // "e" with a combining acute composes to U+00E9, which sorts after
        // "f"; uncomposed it would sort before.
        {"the canonically composed form is compared",
            {{QStringLiteral("f"), 5}, {QString::fromUtf8("e\u0301"), 5}},
            {QStringLiteral("f"), QString::fromUtf8("e\u0301")}},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        UnclassifiedActivityGrouping grouping;
        for (const auto& [title, total] : row.titlesAndTotals)
            grouping.add(app(title, QStringLiteral("org.example.") + title, total), sessionA);
        QStringList titles;
        for (const auto& g : grouping.sortedGroups())
            titles << g.title;
        EXPECT_EQ(titles, row.expectedTitles);
    }
}

TEST(UnclassifiedActivityGroupingTest, MembershipAsATable)
{
    const QString chrome = QStringLiteral("com.google.Chrome");
    UnclassifiedActivityGrouping grouping;
    grouping.add(app(QStringLiteral("Google Chrome"), chrome), sessionA);
    grouping.add(web(QStringLiteral("news.example"), std::nullopt), sessionA);
    grouping.add(localPDF(QStringLiteral("Notes.pdf")), sessionA);
    const auto groups = grouping.sortedGroups();
    auto group = [&](Kind kind) {
        for (const auto& g : groups) {
            if (g.kind == kind)
                return g;
        }
        ADD_FAILURE() << "no group of that kind";
        return UnclassifiedActivityGroup {};
    };
    struct Row
    {
        const char* name;
        ActivitySegmentFields segment;
        Kind kind;
        bool matches;
    };
    const Row table[] = {
        {"the application itself", app(QStringLiteral("Google Chrome"), chrome), Kind::application, true},
        {"classified and without input: membership does not look",
            with(app(QStringLiteral("Google Chrome"), chrome),
                [](auto& f) {
                    f.isInactive = true;
                    f.classificationRawValue = QStringLiteral("focused");
                }),
            Kind::application, true},
        {"another name of the bundle", app(QStringLiteral("Chrome"), chrome), Kind::application, false},
        {"a page of the application is not the application", web(QStringLiteral("news.example"), chrome),
            Kind::application, false},
        {"a PDF in the application is not the application", localPDF(std::nullopt), Kind::application, false},
        {"the page, its browser named", web(QStringLiteral("news.example"), chrome), Kind::website, true},
        {"the page, its browser by its bundle", web(QStringLiteral("news.example"), std::nullopt),
            Kind::website, true},
        {"the page in another browser",
            web(QStringLiteral("news.example"), QStringLiteral("com.brave.Browser")), Kind::website, false},
        {"another host", web(QStringLiteral("example.org"), chrome), Kind::website, false},
        {"the PDF under another label", localPDF(QStringLiteral("Other")), Kind::localPDF, true},
        {"another PDF", with(localPDF(std::nullopt), [](auto& f) { f.pdfIdentifier = QUuid::createUuid(); }),
            Kind::localPDF, false},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(UnclassifiedActivityGrouping::matches(row.segment, group(row.kind)), row.matches);
    }
    // A group without a browser key matches no page and no PDF.
    auto keyless = group(Kind::website);
    keyless.browserBundleIdentifier.reset();
    EXPECT_FALSE(UnclassifiedActivityGrouping::matches(web(QStringLiteral("news.example"), chrome), keyless));
}

TEST(UnclassifiedActivityGroupingTest, GroupsAreEqualAndHashAlikeExactlyWhenAllFieldsAre)
{
    UnclassifiedActivityGrouping one;
    one.add(app(QStringLiteral("Notes"), QStringLiteral("com.apple.Notes")), sessionA);
    one.add(app(QStringLiteral("Notes"), QStringLiteral("com.apple.Notes")), sessionB);
    UnclassifiedActivityGrouping other;
    other.add(app(QStringLiteral("Notes"), QStringLiteral("com.apple.Notes")), sessionB);
    other.add(app(QStringLiteral("Notes"), QStringLiteral("com.apple.Notes")), sessionA);
    const auto a = one.sortedGroups().at(0);
    const auto b = other.sortedGroups().at(0);
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));

    auto changed = b;
    changed.subtitle = QStringLiteral("other");
    EXPECT_NE(a, changed);
    changed = b;
    changed.hostname = QString();
    EXPECT_NE(a, changed);
    EXPECT_NE(qHash(a), qHash(changed));

    EXPECT_EQ(toRawValue(Kind::localPDF), QStringLiteral("localPDF"));
    EXPECT_EQ(fromRawValue<Kind>(QStringView(u"website")), Kind::website);
    EXPECT_EQ(fromRawValue<Kind>(QStringView(u"Website")), std::nullopt);
}

} // namespace
