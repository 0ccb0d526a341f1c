/*
 * Pins down how insight facts are shown to the user and how their parts are stored as JSON. The
 * display tests build small values through table rows and compare finished strings, so rounding,
 * signs, plurals and time zones are checked together. The JSON tests compare exact output, then
 * read values back, then feed in input that must be refused. Decoding reports failure through an
 * empty result, which is why refusals are tested with EXPECT_FALSE and successes by comparing with
 * the expected value.
 */
#include "app/insights/facts/LocalInsightFact.h"

#include "app/insights/facts/LocalInsightJson.h"
#include "tests/insights/InsightsTestSupport.h"

#include <gtest/gtest.h>
#include <limits>

using namespace insightstest;

namespace {

// NaN compares unequal even to itself, so the tests that use it check the resulting text or the
// empty result and never compare the number.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// Key, label and privacy are fixed here because the display cases vary in unit, number and text
// alone.
InsightEvidenceValue valueOf(
    InsightEvidenceUnit unit, std::optional<double> number, std::optional<QString> text = std::nullopt)
{
    return InsightEvidenceValue {QStringLiteral("k"), QStringLiteral("Label"), number, std::move(text), unit,
        InsightEvidencePrivacy::aggregate};
}

// An empty number or text in a row stands for a missing value, which is different from a zero or
// an empty string.
struct DisplayCase
{
    const char* name;
    InsightEvidenceUnit unit;
    std::optional<double> number;
    std::optional<QString> text;
    QString shown;
};

TEST(InsightEvidenceValue, displayValueByUnit)
{
    using U = InsightEvidenceUnit;
    const QString minus = QStringLiteral("\u2212");
    const DisplayCase cases[] = {
        {"points below zero round to a signed zero", U::percentagePoints, -0.4, {}, minus + "0 points"},
        {"zero points", U::percentagePoints, 0.0, {}, QStringLiteral("+0 points")},
        {"negative zero points", U::percentagePoints, -0.0, {}, QStringLiteral("+0 points")},
        {"missing points", U::percentagePoints, std::nullopt, {}, QStringLiteral("+0 points")},
        {"half a point down rounds away", U::percentagePoints, -2.5, {}, minus + "3 points"},
        {"half a point up rounds away", U::percentagePoints, 2.5, {}, QStringLiteral("+3 points")},
        {"just under half", U::percentagePoints, 1.49, {}, QStringLiteral("+1 point")},
        {"one point down", U::percentagePoints, -1.0, {}, minus + "1 point"},
        {"two points", U::percentagePoints, 2.0, {}, QStringLiteral("+2 points")},
        {"percent half rounds away", U::percent, 72.5, {}, QStringLiteral("73%")},
        {"percent below half", U::percent, 72.49, {}, QStringLiteral("72%")},
        {"tiny negative percent has no minus", U::percent, -0.4, {}, QStringLiteral("0%")},
        {"missing percent", U::percent, std::nullopt, {}, QStringLiteral("0%")},
        {"count", U::count, 4.0, {}, QStringLiteral("4")},
        {"count half", U::count, 2.5, {}, QStringLiteral("3")},
        {"missing count", U::count, std::nullopt, {}, QStringLiteral("0")},
        {"seconds", U::seconds, 5400.0, {}, QStringLiteral("1h 30m")},
        {"missing seconds", U::seconds, std::nullopt, {}, QStringLiteral("0s")},
        {"text", U::text, std::nullopt, QStringLiteral("Maths"), QStringLiteral("Maths")},
        {"missing text", U::text, std::nullopt, std::nullopt, QStringLiteral("\u2014")},
        {"a number that cannot be given", U::percent, notANumber, {}, QStringLiteral("\u2014")},
    };
    for (const auto& c : cases) {
        // The trace adds the row's name to a failure, since the assertion line is the same for the
        // whole table.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(valueOf(c.unit, c.number, c.text).displayValue(), c.shown);
    }
}

TEST(LocalInsightFact, calculationVersionLabel)
{
    // An empty set has no version to name, a single version is named, and two versions give the
    // mixed label whichever two they are.
    const std::pair<TrackingCalculationVersionSet, const char*> cases[] = {
        {{}, "Calculation method unavailable"},
        {{TrackingCalculationVersion::v1}, "Calculation v1"},
        {{TrackingCalculationVersion::v3}, "Calculation v3"},
        {{TrackingCalculationVersion::v1, TrackingCalculationVersion::v3}, "Mixed calculation versions"},
        {{TrackingCalculationVersion::v2, TrackingCalculationVersion::v3}, "Mixed calculation versions"},
    };
    for (const auto& [versions, label] : cases) {
        LocalInsightFact fact;
        fact.calculationVersions = versions;
        // Converting to std::string makes the comparison with the char pointer go by content and
        // not by address.
        EXPECT_EQ(fact.calculationVersionLabel().toStdString(), label);
    }
}

TEST(LocalInsightPeriod, displayLabelShowsTheFirstAndTheLastCoveredDay)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // The end is exclusive: midnight of May 13 closes the week, so the last day shown is May 12.
    const LocalInsightPeriod week {at(2024, 5, 6), at(2024, 5, 13)};
    EXPECT_EQ(week.displayLabel(berlin(), english), QStringLiteral("May 6, 2024 \u2013 May 12, 2024"));

    // A week across the change to summer time has 167 hours and still ends on Sunday.
    const LocalInsightPeriod springWeek {at(2024, 3, 25), at(2024, 4, 1)};
    EXPECT_EQ(springWeek.displayLabel(berlin(), english), QStringLiteral("Mar 25, 2024 \u2013 Mar 31, 2024"));

    // The days are the calendar's: Berlin's midnight is the evening before in UTC.
    const AnalyticsCalendar utc(QTimeZone::utc(), Qt::Monday);
    // In UTC the week runs from 22:00 on May 5 to 22:00 on May 12. Part of May 12 is covered, so
    // it is the last day shown; taking one day off the end's date would wrongly give May 11.
    EXPECT_EQ(week.displayLabel(utc, english), QStringLiteral("May 5, 2024 \u2013 May 12, 2024"));

    const QLocale german(QLocale::German, QLocale::Germany);
    EXPECT_EQ(week.displayLabel(berlin(), german), QStringLiteral("6. Mai 2024 \u2013 12. Mai 2024"));
}

// A dump without arguments is compact, so the expected strings have no spaces or line breaks
// between tokens.
std::string dumped(const insightJson::Json& json)
{
    return json.dump();
}

TEST(LocalInsightJson, valueTypesWriteTheirMembersInDeclarationOrder)
{
    // The missing text leaves no "textValue" member at all; it is not written as null. Comparing
    // whole strings also fixes the member order.
    const InsightEvidenceValue number {QStringLiteral("currentFocusScore"), QStringLiteral("Selected week"),
        72.5, std::nullopt, InsightEvidenceUnit::percent, InsightEvidencePrivacy::aggregate};
    EXPECT_EQ(dumped(insightJson::toJson(number)),
        R"({"key":"currentFocusScore","label":"Selected week","numericValue":72.5,"unit":"percent","privacy":"aggregate"})");

    const InsightEvidenceValue text {QStringLiteral("subject"), QStringLiteral("Subject"), std::nullopt,
        QStringLiteral("Biologie \u00e9"), InsightEvidenceUnit::text, InsightEvidencePrivacy::localLabel};
    EXPECT_EQ(dumped(insightJson::toJson(text)),
        "{\"key\":\"subject\",\"label\":\"Subject\",\"textValue\":\"Biologie \xc3\xa9\",\"unit\":\"text\","
        "\"privacy\":\"localLabel\"}");

    // The end carries 0.75 of a second, which is dropped in the text and not rounded up.
    const LocalInsightPeriod period {
        Date::fromUnixSeconds(1714953600.0), Date::fromUnixSeconds(1715558400.75)};
    EXPECT_EQ(dumped(insightJson::toJson(period)),
        R"({"start":"2024-05-06T00:00:00Z","end":"2024-05-13T00:00:00Z"})");

    const InsightMinimumDataRule rule {QStringLiteral("Why"), 3, 5, 1, 2};
    EXPECT_EQ(dumped(insightJson::toJson(rule)),
        R"({"explanation":"Why","requiredSampleSize":3,"actualSampleSize":5,"requiredActiveDays":1,"actualActiveDays":2})");

    const InsightDismissalKey key {QStringLiteral("topSubject"), QString(64, u'a')};
    EXPECT_EQ(dumped(insightJson::toJson(key)),
        R"({"insightID":"topSubject","evidenceRevision":")" + std::string(64, 'a') + R"("})");

    // An enumerator is written as a bare JSON string, so the quotes belong to the expected output.
    EXPECT_EQ(
        dumped(insightJson::toJson(LocalInsightKind::averageSessionLength)), R"("averageSessionLength")");
}

TEST(LocalInsightJson, valueTypesReadBackWhatTheyWrite)
{
    // Both optional members are set so that both make the round trip. 0.1 has no exact binary
    // form, so equality holds only if the number is written with enough digits.
    const InsightEvidenceValue value {QStringLiteral("k"), QStringLiteral("L"), 0.1, QStringLiteral("t"),
        InsightEvidenceUnit::percentagePoints, InsightEvidencePrivacy::localLabel};
    EXPECT_EQ(insightJson::fromJson<InsightEvidenceValue>(insightJson::toJson(value)), value);
    const InsightMinimumDataRule rule {QStringLiteral("r"), 4, 9, 2, 3};
    EXPECT_EQ(insightJson::fromJson<InsightMinimumDataRule>(insightJson::toJson(rule)), rule);
    // Whole seconds are needed here: the written text drops fractions, so a fractional date would
    // not compare equal after reading.
    const LocalInsightPeriod period {Date(736646400.0), Date(737251200.0)};
    EXPECT_EQ(insightJson::fromJson<LocalInsightPeriod>(insightJson::toJson(period)), period);
    const InsightDismissalKey key {QStringLiteral("focusTrend"), QStringLiteral("AB")};
    EXPECT_EQ(insightJson::fromJson<InsightDismissalKey>(insightJson::toJson(key)), key);
    // Looping over the listed cases checks that each kind's written name is also accepted by the
    // reader.
    for (const auto kind : allCases<LocalInsightKind>())
        EXPECT_EQ(insightJson::fromJson<LocalInsightKind>(insightJson::toJson(kind)), kind);
}

TEST(LocalInsightJson, optionalMembersMayBeMissingOrNullButNotMistyped)
{
    using insightJson::Json;
    const auto bare = insightJson::fromJson<InsightEvidenceValue>(
        Json::parse(R"({"key":"k","label":"L","unit":"count","privacy":"aggregate"})"));
    // ASSERT stops the test here on a failed decode, because the next lines dereference the
    // optional.
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->numericValue);
    EXPECT_FALSE(bare->textValue);
    const auto nulls = insightJson::fromJson<InsightEvidenceValue>(Json::parse(
        R"({"key":"k","label":"L","numericValue":null,"textValue":null,"unit":"count","privacy":"aggregate"})"));
    ASSERT_TRUE(nulls);
    EXPECT_FALSE(nulls->numericValue);

    // In order: a number given as a string, a text given as a number, a missing label, an unknown
    // unit, an unknown privacy and an array in place of an object. One bad member refuses the
    // whole value, even when that member is optional.
    const char* refused[] = {
        R"({"key":"k","label":"L","numericValue":"1","unit":"count","privacy":"aggregate"})",
        R"({"key":"k","label":"L","textValue":1,"unit":"text","privacy":"aggregate"})",
        R"({"key":"k","unit":"count","privacy":"aggregate"})",
        R"({"key":"k","label":"L","unit":"minutes","privacy":"aggregate"})",
        R"({"key":"k","label":"L","unit":"count","privacy":"public"})",
        R"(["k","L","count","aggregate"])",
    };
    for (const char* text : refused) {
        SCOPED_TRACE(text);
        // The texts are all well-formed JSON, so parsing succeeds and the refusal comes from
        // fromJson.
        EXPECT_FALSE(insightJson::fromJson<InsightEvidenceValue>(Json::parse(text)));
    }
    // A sample size of 2.5 is refused and not cut down to 2.
    EXPECT_FALSE(insightJson::fromJson<InsightMinimumDataRule>(Json::parse(
        R"({"explanation":"e","requiredSampleSize":2.5,"actualSampleSize":1,"requiredActiveDays":1,"actualActiveDays":1})")));
    // Reading is stricter than writing: the writer drops a fraction of a second, the reader
    // refuses one.
    EXPECT_FALSE(insightJson::fromJson<LocalInsightPeriod>(
        Json::parse(R"({"start":"2024-05-06T00:00:00.5Z","end":"2024-05-13T00:00:00Z"})")));
    // Dates must be text; plain numbers are not taken as seconds.
    EXPECT_FALSE(
        insightJson::fromJson<LocalInsightPeriod>(Json::parse(R"({"start":736646400,"end":737251200})")));
}

TEST(LocalInsightJson, unknownRawStringsDoNotDecode)
{
    using insightJson::Json;
    // Names must match exactly: a different case, a leading space, an empty string and an unknown
    // name all fail, with no fallback to a default enumerator.
    const char* texts[] = {"focustrend", "FocusTrend", " focusTrend", "", "weeklyTrend"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(insightJson::fromJson<LocalInsightKind>(Json(text)));
        EXPECT_FALSE(insightJson::fromJson<InsightEvidenceUnit>(Json(text)));
        EXPECT_FALSE(insightJson::fromJson<InsightEvidencePrivacy>(Json(text)));
        EXPECT_FALSE(insightJson::fromJson<InsightEvidenceQuality>(Json(text)));
        EXPECT_FALSE(insightJson::fromJson<InsightPrivacyClassification>(Json(text)));
        EXPECT_FALSE(insightJson::fromJson<InsightLanguageDirection>(Json(text)));
    }
    // A number is not read as an enumerator's position.
    EXPECT_FALSE(insightJson::fromJson<LocalInsightKind>(Json(0)));
    // These successes show that the refusals above are not just a decoder that rejects everything.
    EXPECT_EQ(insightJson::fromJson<InsightEvidenceQuality>(Json("strong")), InsightEvidenceQuality::strong);
    EXPECT_EQ(insightJson::fromJson<InsightPrivacyClassification>(Json("containsLocalLabel")),
        InsightPrivacyClassification::containsLocalLabel);
    EXPECT_EQ(
        insightJson::fromJson<InsightLanguageDirection>(Json("similar")), InsightLanguageDirection::similar);
}

TEST(LocalInsightJson, datesAreWholeSecondsWithinFourDigitYears)
{
    // Fractions round down towards the past, not towards zero: .999 stays in second 56, and -0.5
    // falls into the last second of 1969 where truncation would give 1970.
    EXPECT_EQ(
        insightJson::dateText(Date::fromUnixSeconds(1714999496.999)), QStringLiteral("2024-05-06T12:44:56Z"));
    EXPECT_EQ(insightJson::dateText(Date::fromUnixSeconds(-0.5)), QStringLiteral("1969-12-31T23:59:59Z"));
    EXPECT_EQ(
        insightJson::dateText(Date::fromUnixSeconds(253402300799.0)), QStringLiteral("9999-12-31T23:59:59Z"));
    // One second after the last accepted moment the year would need five digits.
    EXPECT_FALSE(insightJson::dateText(Date::fromUnixSeconds(253402300800.0)));
    // This is one second before the start of year 1, so the lower bound is refused too, as are NaN
    // and infinity below.
    EXPECT_FALSE(insightJson::dateText(Date::fromUnixSeconds(-62135596801.0)));
    EXPECT_FALSE(insightJson::dateText(Date(notANumber)));
    EXPECT_FALSE(insightJson::dateText(Date(std::numeric_limits<double>::infinity())));

    // An offset is converted to UTC: 14:44:56 at +02:00 is 12:44:56Z, the same moment as
    // 1714999496.
    EXPECT_EQ(insightJson::dateFromText(QStringLiteral("2024-05-06T14:44:56+02:00")),
        Date::fromUnixSeconds(1714999496.0));
    // Even a fraction of zero is refused, as are a space in place of the T and a time without a
    // zone, which would leave the moment ambiguous.
    EXPECT_FALSE(insightJson::dateFromText(QStringLiteral("2024-05-06T12:44:56.000Z")));
    EXPECT_FALSE(insightJson::dateFromText(QStringLiteral("2024-05-06 12:44:56Z")));
    EXPECT_FALSE(insightJson::dateFromText(QStringLiteral("2024-05-06T12:44:56")));
}

} // namespace
