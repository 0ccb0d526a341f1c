// The review's texts and rules as tables of cases.
#include "app/review/ReplayTexts.h"

#include "app/accounting/ReplaySegmentPresentationBuilder.h"
#include "app/format/TimeStyle.h"

#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

// Fixed locale and zone, so the dates, times and numbers expected below don't depend on the
// settings of the machine that runs the tests.
const QLocale us(QLocale::English, QLocale::UnitedStates);
const QTimeZone utc = QTimeZone::utc();

// Builds a segment that is complete enough for each text to have something to fall back on: an
// application name and a bundle identifier are set, while the hostname and the PDF fields stay
// unset. Tests then change just the field they are about. Each call draws a new id, so two
// segments are never equal by identifier.
ActivitySegmentSnapshot segmentOf(
    const QString& source, bool inactive = false, const char* classification = "focused")
{
    ActivitySegmentSnapshot s;
    s.fields.id = QUuid::createUuid();
    s.fields.activitySourceRawValue = source;
    s.fields.isInactive = inactive;
    s.fields.classificationRawValue = QString::fromLatin1(classification);
    s.fields.applicationName = QStringLiteral("Safari");
    s.fields.bundleIdentifier = QStringLiteral("com.apple.Safari");
    s.fields.duration = 10;
    return s;
}

// Sets the durations independently and doesn't check that they add up. With the default, a 600
// second timer has 0 recorded seconds, so the receipt cases show that the decision rests on the
// timer and the two gaps, not on the recorded time.
SessionAccounting accountingOf(double timer, double uncovered, double overrun, double recorded = 0)
{
    SessionAccounting a;
    a.timerDuration = timer;
    a.uncoveredDuration = uncovered;
    a.overrunDuration = overrun;
    a.recordedDuration = recorded;
    a.timingTolerance = replay::receiptTolerance;
    return a;
}

} // namespace

TEST(ReplayTexts, receiptAndGapWarningTurnAtTheToleranceOnEitherGap)
{
    struct Case
    {
        double timer, uncovered, overrun;
        bool receipt, warning;
    };
    // The limit is inclusive: a gap of 1.25 seconds still gives a receipt and 1.26 doesn't, and
    // uncovered and overrun time are each held to it. The last two rows are the exception to
    // receipt and warning being opposites: with a zero or negative timer there is nothing to
    // certify and nothing to warn about, so both are false.
    const Case cases[] = {
        {600, 0, 0, true, false},
        {600, 1.25, 0, true, false},
        {600, 1.26, 0, false, true},
        {600, 0, 1.25, true, false},
        {600, 0, 1.26, false, true},
        {0, 0, 0, false, false},
        {-5, 0, 0, false, false},
    };
    for (const auto& c : cases) {
        const auto a = accountingOf(c.timer, c.uncovered, c.overrun);
        EXPECT_EQ(replay::canCreateReceipt(a), c.receipt)
            << c.timer << " " << c.uncovered << " " << c.overrun;
        EXPECT_EQ(replay::showsGapWarning(a), c.warning) << c.timer << " " << c.uncovered << " " << c.overrun;
    }
    EXPECT_EQ(replay::receiptHelp(true), u"Create a locally generated session receipt"_qs);
    EXPECT_EQ(replay::receiptHelp(false),
        u"Receipt unavailable because the session activity record is incomplete"_qs);
}

TEST(ReplayTexts, coverageRoundsHalvesAwayFromZeroAndClamps)
{
    // 86.5 is the telling value, because rounding halves to the even number would give 86.
    EXPECT_EQ(replay::coverageText(86.5), u"87%"_qs);
    EXPECT_EQ(replay::coverageText(86.49), u"86%"_qs);
    // With a zero timer there is no ratio to form, so a dash is shown even though 50 seconds were
    // recorded.
    EXPECT_EQ(replay::activityCoverageText(accountingOf(0, 0, 0, 50)), u"\u2014"_qs);
    // 150 of 100 seconds would be 150%, which is capped at 100%.
    EXPECT_EQ(replay::activityCoverageText(accountingOf(100, 0, 0, 150)), u"100%"_qs);
    // 173 of 200 seconds is exactly 86.5%, so this also shows that the ratio reaches the rounding
    // step without being cut to a whole number first.
    EXPECT_EQ(replay::activityCoverageText(accountingOf(200, 0, 0, 173)), u"87%"_qs);
}

TEST(ReplayTexts, methodLabelAndDescriptionPerVersion)
{
    EXPECT_EQ(replay::methodLabel(TrackingCalculationVersion::v1), u"Calculation v1"_qs);
    EXPECT_EQ(replay::methodLabel(TrackingCalculationVersion::v3), u"Calculation v3"_qs);
    EXPECT_EQ(replay::methodLabel(std::nullopt), u"Unavailable"_qs);
    // Only a fragment of each description is compared, so the rest of the wording can change
    // without breaking the test.
    EXPECT_TRUE(replay::methodDescription(TrackingCalculationVersion::v2)
                    .startsWith(u"Calculation v2 reconciles"_qs));
    EXPECT_TRUE(
        replay::methodDescription(TrackingCalculationVersion::v3).contains(u"Break time separately"_qs));
    EXPECT_TRUE(replay::methodDescription(std::nullopt).contains(u"cannot reinterpret"_qs));
}

TEST(ReplayTexts, focusTileIsSecondaryOnlyForAShownScoreOnLowCoverage)
{
    // The timer is the sum of the four classes, so these sessions have no gaps and coverage
    // depends only on how much of the time is focused or distracted. The score is set only from 60
    // such seconds upwards; below that it is left unset, which is the state the last cases need.
    auto breakdownOf = [](double focused, double distracted, double neutral, double unclassified) {
        SessionAccounting a;
        a.focusedDuration = focused;
        a.distractedDuration = distracted;
        a.neutralDuration = neutral;
        a.unclassifiedDuration = unclassified;
        a.timerDuration = focused + distracted + neutral + unclassified;
        if (focused + distracted >= 60)
            a.focusScore = focused / (focused + distracted) * 100;
        a.calculationVersion = TrackingCalculationVersion::v3;
        return SessionBreakdown(a);
    };
    // 25 of 75 minutes scored: about 33 percent coverage.
    EXPECT_TRUE(replay::focusTileIsSecondary(breakdownOf(1200, 300, 2400, 600)));
    // The same 80% score, but all 1500 seconds are scored, so coverage is full and the tile stays
    // primary.
    EXPECT_FALSE(replay::focusTileIsSecondary(breakdownOf(1200, 300, 0, 0)));
    // Under a minute of scored time: "—" and primary.
    const auto short_ = breakdownOf(30, 20, 2400, 0);
    // 50 of 2450 seconds is about 2% coverage, far lower than in the first case. The tile is still
    // primary because there is no score to play down.
    EXPECT_FALSE(replay::focusTileIsSecondary(short_));
    EXPECT_EQ(replay::focusTileValue(short_), u"\u2014"_qs);
    EXPECT_EQ(replay::focusTileValue(breakdownOf(1200, 300, 0, 0)), u"80%"_qs);
}

TEST(ReplayTexts, rowTitlesSubtitlesAndLocks)
{
    struct Case
    {
        ActivitySegmentSnapshot segment;
        QString state;
        QString title;
        QString subtitle;
    };
    auto website = segmentOf(u"website"_qs);
    website.fields.hostname = u"example.org"_qs;
    // A website segment without a hostname falls back to the application name as its title. The
    // subtitle then moves on to the bundle identifier, so the row doesn't say Safari twice.
    auto hostless = segmentOf(u"website"_qs);
    auto pdf = segmentOf(u"localPDF"_qs);
    pdf.fields.pdfIdentifier = QUuid::createUuid();
    // Copied after the PDF identifier was set, so the two PDF cases differ only in the label,
    // which replaces the generic title when present.
    auto labelled = pdf;
    labelled.fields.pdfDisplayLabelStorage = u"Lecture 4"_qs;
    auto nameless = segmentOf(u"application"_qs);
    nameless.fields.applicationName.clear();
    // For an inactive segment the title is the state text passed in, not the application name. The
    // subtitle function receives no state and therefore gives the same bundle identifier as for
    // other application segments.
    auto away = segmentOf(u"application"_qs, true);
    const Case cases[] = {
        {website, u"Focused"_qs, u"example.org"_qs, u"Safari"_qs},
        {hostless, u"Focused"_qs, u"Safari"_qs, u"com.apple.Safari"_qs},
        {pdf, u"Focused"_qs, u"Local PDF"_qs, u"Safari"_qs},
        {labelled, u"Focused"_qs, u"Lecture 4"_qs, u"Safari"_qs},
        {nameless, u"Focused"_qs, u"Unknown application"_qs, u"com.apple.Safari"_qs},
        {away, u"Studying Away from Computer"_qs, u"Studying Away from Computer"_qs, u"com.apple.Safari"_qs},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(replay::rawRowTitle(c.segment, c.state), c.title);
        EXPECT_EQ(replay::rawRowSubtitle(c.segment), c.subtitle);
    }
    // The lock goes by bundle identifier: a segment is locked if it matches the identifier passed
    // in as the application's own, or if it is the sleep identifier.
    auto own = segmentOf(u"application"_qs);
    own.fields.bundleIdentifier = u"com.quellmarch.Quellmarch"_qs;
    auto sleep = segmentOf(u"system"_qs, true);
    sleep.fields.bundleIdentifier = u"com.apple.system.sleep"_qs;
    EXPECT_TRUE(replay::isClassificationLocked(own, u"com.quellmarch.Quellmarch"_qs));
    EXPECT_TRUE(replay::isClassificationLocked(sleep, u"com.quellmarch.Quellmarch"_qs));
    EXPECT_FALSE(replay::isClassificationLocked(website, u"com.quellmarch.Quellmarch"_qs));
    // Without an own identifier only sleep is locked (an empty bundle is not "own").
    auto empty = segmentOf(u"application"_qs);
    empty.fields.bundleIdentifier.clear();
    EXPECT_FALSE(replay::isClassificationLocked(empty, QString()));
}

TEST(ReplayTexts, theSleepingMachineIsShownByItsNewNameWhateverNameWasStored)
{
    // Stores written before keep "Mac asleep" under the sleep bundle
    // identifier; the review shows every sleep segment by today's name.
    struct Case
    {
        QString bundle;
        QString stored;
        QString shown;
    };
    // The bundle identifier decides, not the stored name: the last row keeps "Mac asleep" because
    // it belongs to another bundle.
    const Case cases[] = {
        {u"com.apple.system.sleep"_qs, u"Mac asleep"_qs, u"Computer asleep"_qs},
        {u"com.apple.system.sleep"_qs, u"Computer asleep"_qs, u"Computer asleep"_qs},
        {u"com.apple.Safari"_qs, u"Safari"_qs, u"Safari"_qs},
        {u"com.example.mac"_qs, u"Mac asleep"_qs, u"Mac asleep"_qs},
    };
    for (const auto& c : cases) {
        auto segment = segmentOf(u"system"_qs, true, "ignored");
        segment.fields.bundleIdentifier = c.bundle;
        segment.fields.applicationName = c.stored;
        EXPECT_EQ(replay::segmentTitle(segment), c.shown) << c.bundle.toStdString();
        // The raw title and the grouped source label come from different functions, so both are
        // checked against the same text to keep the two views in agreement.
        EXPECT_EQ(ReplaySegmentPresentationBuilder::sourceLabel(segment), c.shown) << c.bundle.toStdString();
    }
}

TEST(ReplayTexts, fallbackStatesAndUnknownClassesReadUnclassified)
{
    // This segment carries the default "focused" classification, so the result shows that
    // inactivity is tested before the class.
    EXPECT_EQ(replay::fallbackStateText(segmentOf(u"application"_qs, true)), u"Unconfirmed"_qs);
    EXPECT_EQ(
        replay::fallbackStateText(segmentOf(u"application"_qs, false, "distracting")), u"Distracted"_qs);
    EXPECT_EQ(replay::fallbackStateText(segmentOf(u"application"_qs, false, "sparkly")), u"Unclassified"_qs);
    EXPECT_EQ(replay::fallbackStateText(segmentOf(u"application"_qs, false, "ignored")), u"Ignored"_qs);
}

TEST(ReplayTexts, headerPickerAndDeleteTexts)
{
    EXPECT_EQ(replay::headerTitle(QString()), u"Untitled session"_qs);
    // Only an empty title gets the placeholder. Spaces are kept as typed, and the notes check
    // below treats them as content in the same way.
    EXPECT_EQ(replay::headerTitle(u"  "_qs), u"  "_qs);
    EXPECT_EQ(replay::headerSubtitle(QString()), u"No study goal"_qs);
    // 2025-03-03 14:05 UTC.
    const Date start = Date::fromUnixSeconds(1741010700);
    // The expected time goes through the shared formatter, so this case checks how the label is
    // put together and not how the locale writes 2:05 in the afternoon.
    EXPECT_EQ(replay::pickerOptionLabel(QString(), start, us, utc),
        u" \u2014 Mar 3, 2025, "_qs + timeStyle::shortTime(QTime(14, 5), us));
    // The title sits between directional isolate characters, so that a right-to-left title can't
    // reorder the text around it. 5400 seconds read as 1h 30m.
    EXPECT_EQ(replay::deleteConfirmationMessage(u"Biology"_qs, start, 5400, us, utc),
        u"\u2066Biology\u2069\nMarch 3, 2025 \u00B7 1h 30m\nThe recorded activity segments will also be deleted."_qs);
    EXPECT_FALSE(replay::showsNotes(std::nullopt));
    EXPECT_FALSE(replay::showsNotes(QString()));
    EXPECT_TRUE(replay::showsNotes(u"   "_qs));
    EXPECT_EQ(replay::statusBadge(StudySessionStatus::running)->title, u"Recording"_qs);
    EXPECT_TRUE(replay::statusBadge(StudySessionStatus::interrupted)->warning);
    // A completed session has no badge, so callers must test the result before reading its title
    // or warning flag.
    EXPECT_FALSE(replay::statusBadge(StudySessionStatus::completed));
}

TEST(ReplayTexts, groupedRowStatesAndAccessibility)
{
    using replay::StateTone;
    // Equal states collapse into that one state, while differing ones become the mixed text. When
    // the flag is false no away text is returned, and the row's tone then comes from its
    // classification.
    EXPECT_EQ(
        replay::awayStateText({u"Studying Away from Computer"_qs, u"Studying Away from Computer"_qs}, true),
        u"Studying Away from Computer"_qs);
    EXPECT_EQ(replay::awayStateText({u"Unconfirmed"_qs, u"Studying Away from Computer"_qs}, true),
        u"Mixed away states"_qs);
    EXPECT_FALSE(replay::awayStateText({u"Focused"_qs}, false));
    EXPECT_EQ(
        replay::groupedStateTone(u"Studying Away from Computer"_qs, true, std::nullopt), StateTone::green);
    EXPECT_EQ(replay::groupedStateTone(u"Mixed away states"_qs, true, std::nullopt), StateTone::gold);
    EXPECT_EQ(replay::groupedStateTone(std::nullopt, false, ActivityClassification::focused),
        StateTone::classification);
    EXPECT_EQ(replay::groupedStateTone(std::nullopt, false, std::nullopt), StateTone::secondary);
    // The isolates go around the application name alone; the other parts are joined to it with
    // commas as they are.
    EXPECT_EQ(replay::groupedAccessibilityLabel(u"Xcode"_qs, u"9:00–9:05"_qs, u"5m"_qs, u"Focused"_qs, 3),
        u"\u2066Xcode\u2069, 9:00–9:05, 5m, Focused, 3 raw segments"_qs);
    EXPECT_TRUE(replay::groupedAccessibilityLabel(u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs, 1)
                    .endsWith(u"1 raw segment"_qs));
}

TEST(ReplayTexts, notesCounterCountsWhatTheUserSees)
{
    EXPECT_EQ(replay::notesCounterText(QString()), u"0/5000"_qs);
    // A family emoji of seven code points is one character.
    EXPECT_EQ(replay::notesCounterText(u"\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466"_qs),
        u"1/5000"_qs);
    // Trailing spaces count and the number isn't capped at the limit, so the user can see by how
    // much the notes are too long: 5000 letters and 3 spaces give 5003.
    EXPECT_EQ(replay::notesCounterText(QString(5000, u'a') + u"   "_qs), u"5003/5000"_qs);
}

TEST(ReplayTexts, activityModesRoundTripByText)
{
    EXPECT_EQ(replay::rawValue(replay::ActivityMode::grouped), u"Grouped"_qs);
    EXPECT_EQ(replay::rawValue(replay::ActivityMode::raw), u"Raw log"_qs);
    EXPECT_EQ(replay::activityMode(u"Raw log"_qs), replay::ActivityMode::raw);
    // Only the exact text is accepted; the enumerator's name is not, and an unknown text yields no
    // mode instead of a default.
    EXPECT_FALSE(replay::activityMode(u"raw"_qs));
}
