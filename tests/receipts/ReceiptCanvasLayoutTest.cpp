/*
 * Checks the list of items that ReceiptCanvasView::layout makes from a receipt's content. Each
 * test takes content from the fixtures, often changes a field or two, lays it out through layoutOf
 * and then looks items up by id to compare text, colour role and spacing. Nothing is drawn here;
 * the layout itself is the result under test. The ids tie the tests together, because the presence
 * or absence of an id is how they tell whether a section is shown.
 */
#include "app/receipts/ReceiptCanvasLayout.h"

#include "tests/support/ReceiptFixtures.h"

#include <gtest/gtest.h>

namespace fx = receiptfixtures;
using Kind = ReceiptCanvasItem::Kind;

namespace {

// Locale and time zone are fixed, so dates and clock times read the same on each machine. Expected
// texts such as "12 MAR 2025" and "10:49" depend on both.
ReceiptCanvasLayout layoutOf(const ReceiptContent& content, ReceiptTheme theme = ReceiptTheme::light)
{
    return ReceiptCanvasView::layout(
        content, theme, QLocale(QLocale::English, QLocale::UnitedKingdom), QTimeZone("Europe/Berlin"));
}

QStringList ids(const ReceiptCanvasLayout& layout)
{
    QStringList out;
    for (const auto& item : layout.items)
        out << item.id;
    return out;
}

QString valueOf(const ReceiptCanvasLayout& layout, const QString& id)
{
    const auto* item = layout.item(id);
    // A missing item gives a marker text, so the comparison fails with a readable message instead
    // of following a null pointer.
    return item ? item->value.text : QStringLiteral("<missing>");
}

TEST(ReceiptCanvasLayout, SessionReceiptStacksSectionsWithTheirGaps)
{
    const auto layout = layoutOf(fx::session());
    // The order matters as much as the presence. Row ids are formed from the visible label, so
    // renaming a label changes the id as well.
    const QStringList expected {"brand", "kind", "rule.header", "title", "goal", "rule.title", "row.DATE",
        "row.SESSION LENGTH", "rule.meta", "line.focused", "line.distracted", "line.neutral",
        "line.unclassified", "rule.total.top", "total", "rule.total.bottom", "row.FOCUS SCORE",
        "row.SCORE COVERAGE", "space", "rule.footer", "recorded", "privacy", "number"};
    EXPECT_EQ(ids(layout), expected);

    std::vector<double> gaps;
    for (const auto& item : layout.items)
        gaps.push_back(item.spacingAbove);
    // Matches the ids above position by position, so a new item needs an entry at the same index
    // in both lists. The first row after a rule stands further off than those that follow it: 10
    // for the date, then 3 for the session length. The spacer and the footer rule have no gap, as
    // the spacer's own minimum height keeps them apart.
    const std::vector<double> expectedGaps {
        0, 5, 13, 13, 4, 12, 10, 3, 12, 10, 3, 3, 3, 14, 7, 7, 14, 3, 0, 0, 11, 5, 8};
    EXPECT_EQ(gaps, expectedGaps);

    EXPECT_EQ(layout.item(QStringLiteral("title"))->text.text, QStringLiteral("BIOLOGY"));
    // The goal keeps its case, while the title is turned into capitals.
    EXPECT_EQ(
        layout.item(QStringLiteral("goal"))->text.text, QStringLiteral("Finish chapter 3 and the exercises"));
    EXPECT_EQ(valueOf(layout, QStringLiteral("row.DATE")), QStringLiteral("12 MAR 2025"));
    EXPECT_EQ(valueOf(layout, QStringLiteral("total")), QStringLiteral("40:00"));
    // The label for screen readers spells the length out as 40m, because "40:00" could be heard as
    // a time of day.
    EXPECT_EQ(layout.item(QStringLiteral("total"))->accessibilityLabel, QStringLiteral("Total study 40m"));
    EXPECT_EQ(
        layout.item(QStringLiteral("row.DATE"))->accessibilityLabel, QStringLiteral("DATE, 12 MAR 2025"));
    EXPECT_EQ(layout.item(QStringLiteral("kind"))->text.color, ReceiptColorRole::mutedInk);
    EXPECT_EQ(layout.item(QStringLiteral("space"))->minimumHeight, 18);
    // Compares the fixed prefix alone, which is seven characters long. What follows it is not
    // checked here.
    EXPECT_EQ(layout.item(QStringLiteral("number"))->text.text.left(7), QStringLiteral("NO. VT-"));
}

TEST(ReceiptCanvasLayout, EdgeCases)
{
    struct Case
    {
        const char* name;
        ReceiptContent content;
        QStringList present;
        QStringList absent;
        // Does nothing unless a case brings its own check, so cases that are about presence alone
        // can leave it out.
        std::function<void(const ReceiptCanvasLayout&)> check = [](const ReceiptCanvasLayout&) {};
    };

    ReceiptContent noActivity = fx::noActivity();
    ReceiptContent scored59 = fx::session();
    // 30 focused and 29 distracted seconds make 59, one short of the minute a score needs. The
    // score set by hand on the next line must be ignored all the same.
    scored59.metrics = fx::metrics(30, 29, 600);
    scored59.metrics.focusScore = 51;
    ReceiptContent scored60 = fx::session();
    scored60.metrics = fx::metrics(30, 30);
    ReceiptContent coverage50 = fx::session();
    // 600 scored seconds out of 1200 are exactly 50 percent, which does not yet count as low
    // coverage.
    coverage50.metrics = fx::metrics(300, 300, 600);
    ReceiptContent coverage496 = fx::session();
    // 496 out of 1000 seconds are 49.6 percent. The row rounds this to 50%, yet the note must
    // appear, so the threshold has to be tested on the unrounded value.
    coverage496.metrics = fx::metrics(496, 0, 504);
    ReceiptContent noSessions = fx::daily();
    noSessions.sessionCount = 0;
    ReceiptContent weeklyNoDays = fx::weekly();
    weeklyNoDays.activeStudyDays.reset();
    ReceiptContent sessionWithSummaryFields = fx::session();
    // These fields belong to daily and weekly summaries. A session receipt must ignore them even
    // when they are filled in.
    sessionWithSummaryFields.activeStudyDays = 4;
    sessionWithSummaryFields.subjects = fx::subjects(3);
    sessionWithSummaryFields.sessionCount = 3;
    ReceiptContent endOnly = fx::session();
    endOnly.options.includeExactTimes = true;
    // The end time stays, so the END row has to appear without a START row. Each depends on its
    // own value.
    endOnly.startTime.reset();
    ReceiptContent emptyGoal = fx::session();
    // An empty text is not the same as no goal, but both must leave the item out.
    emptyGoal.goal = QString();
    ReceiptContent noSummary = fx::weekly();
    noSummary.options.includeSubjectSummary = false;

    const Case cases[] = {
        {"all activity zero", noActivity, {"row.NO COMPUTER ACTIVITY", "line.away", "line.break"},
            {"line.focused"},
            [](const ReceiptCanvasLayout& l) {
                // This one row takes the place of the activity lines and shows a dash instead of a
                // length. The away and break lines remain.
                const auto* row = l.item(QStringLiteral("row.NO COMPUTER ACTIVITY"));
                EXPECT_EQ(row->value.text, QStringLiteral("\u2014"));
                EXPECT_EQ(row->text.color, ReceiptColorRole::mutedInk);
                EXPECT_EQ(row->value.color, ReceiptColorRole::mutedInk);
                EXPECT_EQ(l.item(QStringLiteral("line.away"))->spacingAbove, 8);
            }},
        {"59 s scored with a score", scored59, {"note"}, {"row.SCORE COVERAGE"},
            [](const ReceiptCanvasLayout& l) {
                // The score row stays but says that there is no score. The coverage row gives way
                // to the note that explains why.
                EXPECT_EQ(valueOf(l, QStringLiteral("row.FOCUS SCORE")), QStringLiteral("NOT SCORED"));
                EXPECT_EQ(l.item(QStringLiteral("row.FOCUS SCORE"))->value.color, ReceiptColorRole::mutedInk);
                EXPECT_EQ(l.item(QStringLiteral("note"))->text.text,
                    QStringLiteral("UNDER 1 MIN OF FOCUSED + DISTRACTED ACTIVITY"));
                EXPECT_EQ(l.item(QStringLiteral("note"))->spacingAbove, 6);
            }},
        {"60 s scored", scored60, {"row.SCORE COVERAGE"}, {"note"},
            [](const ReceiptCanvasLayout& l) {
                EXPECT_EQ(valueOf(l, QStringLiteral("row.FOCUS SCORE")), QStringLiteral("50%"));
                EXPECT_EQ(valueOf(l, QStringLiteral("row.SCORE COVERAGE")), QStringLiteral("100%"));
            }},
        {"coverage exactly 50", coverage50, {"row.SCORE COVERAGE"}, {"note"}},
        {"coverage 49.6", coverage496, {"note"}, {},
            [](const ReceiptCanvasLayout& l) {
                EXPECT_EQ(valueOf(l, QStringLiteral("row.SCORE COVERAGE")), QStringLiteral("50%"));
                EXPECT_TRUE(
                    l.item(QStringLiteral("note"))->text.text.startsWith(QStringLiteral("LOW COVERAGE")));
            }},
        {"daily without sessions", noSessions, {"subjects"}, {"row.SESSIONS", "row.STUDY DAYS"}},
        {"weekly without study days", weeklyNoDays, {"row.SESSIONS"}, {"row.STUDY DAYS"}},
        {"session never shows summary rows", sessionWithSummaryFields, {"row.SESSION LENGTH"},
            {"row.SESSIONS", "row.STUDY DAYS", "subjects", "subject.0", "rule.subjects"}},
        {"end without start", endOnly, {"row.END"}, {"row.START"},
            [](const ReceiptCanvasLayout& l) {
                EXPECT_EQ(valueOf(l, QStringLiteral("row.END")), QStringLiteral("10:49"));
            }},
        {"empty goal", emptyGoal, {"title"}, {"goal"}},
        {"twelve subjects show eight", fx::daily(12), {"subjects", "subject.7"}, {"subject.8"},
            [](const ReceiptCanvasLayout& l) {
                // Twelve subjects are cut to eight, numbered 0 to 7. The first sits 5 below the
                // heading and the next follows at 3.
                EXPECT_EQ(l.item(QStringLiteral("subject.0"))->text.text, QStringLiteral("BIOLOGY"));
                EXPECT_EQ(l.item(QStringLiteral("subject.0"))->spacingAbove, 5);
                EXPECT_EQ(l.item(QStringLiteral("subject.1"))->spacingAbove, 3);
            }},
        {"weekly with range and days", fx::weekly(), {"row.SESSIONS", "row.STUDY DAYS"},
            {"row.SESSION LENGTH"},
            [](const ReceiptCanvasLayout& l) {
                // A weekly receipt puts both ends of its range into the date row, joined by an en
                // dash.
                EXPECT_EQ(
                    valueOf(l, QStringLiteral("row.DATE")), QStringLiteral("10 MAR 2025 \u2013 16 MAR 2025"));
                EXPECT_EQ(valueOf(l, QStringLiteral("row.STUDY DAYS")), QStringLiteral("5"));
                EXPECT_EQ(l.item(QStringLiteral("kind"))->text.text, QStringLiteral("WEEKLY RECEIPT"));
            }},
        {"subjects switched off", noSummary, {}, {"subjects", "rule.subjects"}},
        {"no branding", fx::noBranding(), {"kind"}, {"brand", "goal"},
            [](const ReceiptCanvasLayout& l) { EXPECT_EQ(l.items.front().id, QStringLiteral("kind")); }},
    };
    for (const auto& c : cases) {
        // Adds the case name to each failure inside the loop, including those reported from within
        // the checks.
        SCOPED_TRACE(c.name);
        const auto layout = layoutOf(c.content);
        for (const auto& id : c.present)
            EXPECT_NE(layout.item(id), nullptr) << qPrintable(id);
        for (const auto& id : c.absent)
            EXPECT_EQ(layout.item(id), nullptr) << qPrintable(id);
        c.check(layout);
    }
}

TEST(ReceiptCanvasLayout, TheLowCoverageNoteSpeaksOfWhatTheReceiptSumsUp)
{
    struct Case
    {
        ReceiptContent content;
        const char* note;
    };
    // The three receipts share the same low coverage figures, so the kind of receipt is what
    // changes the last word of the note.
    ReceiptContent day = fx::daily(2);
    day.metrics = fx::lowCoverage().metrics;
    ReceiptContent week = fx::weekly();
    week.metrics = fx::lowCoverage().metrics;
    const Case cases[] = {
        {fx::lowCoverage(), "LOW COVERAGE \u00B7 SCORE COVERS A SMALL PART OF THIS SESSION"},
        {day, "LOW COVERAGE \u00B7 SCORE COVERS A SMALL PART OF THIS DAY"},
        {week, "LOW COVERAGE \u00B7 SCORE COVERS A SMALL PART OF THIS WEEK"},
    };
    for (const Case& c : cases) {
        const auto layout = layoutOf(c.content);
        const auto* note = layout.item(QStringLiteral("note"));
        // Stops the test when the note is missing, since the next line reads through the pointer.
        ASSERT_TRUE(note) << c.note;
        EXPECT_EQ(note->text.text, QString::fromUtf8(c.note));
    }
}

TEST(ReceiptCanvasLayout, LightAndMinimalAreTheSameLayoutApartFromTheTheme)
{
    auto light = layoutOf(fx::fullSession(), ReceiptTheme::light);
    auto minimal = layoutOf(fx::fullSession(), ReceiptTheme::minimal);
    // Once the theme is made equal, the comparison covers everything else. Giving the minimal
    // theme its own spacing, texts or colour roles would break it.
    minimal.theme = ReceiptTheme::light;
    EXPECT_EQ(light, minimal);
}

TEST(ReceiptCanvasLayout, TitleUpperCasesByUnicodeAndKeepsItsLineLimit)
{
    // The accents stay on the capitals, as in Ή, which is what the plain Unicode mapping gives.
    // Upper-casing by Greek language rules would drop them.
    const auto layout = layoutOf(fx::greekTitle());
    EXPECT_EQ(
        layout.item(QStringLiteral("title"))->text.text, QStringLiteral("ΕΛΛΗΝΙΚΉ ΙΣΤΟΡΊΑ: Η ΑΡΧΑΊΑ ΑΘΉΝΑ"));
    // Read from the style table rather than from the layout above: a long title may wrap to three
    // lines and a row label to two.
    EXPECT_EQ(receiptTextStyle(ReceiptTextStyle::title).lineLimit, 3);
    EXPECT_EQ(receiptTextStyle(ReceiptTextStyle::rowLabel).lineLimit, 2);
    EXPECT_EQ(receiptTextStyle(ReceiptTextStyle::privacyLine).size, 7.5);
    EXPECT_EQ(receiptTextStyle(ReceiptTextStyle::brand).weight, ReceiptFontWeight::heavy);
}

} // namespace
