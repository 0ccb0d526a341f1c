// The display states and lists the review derives from one session.
#include "app/review/ReplayDerivation.h"

#include <gtest/gtest.h>

namespace {

// Builds one session in memory, derives the review from it and compares state texts, list order
// and grouped rows with what is expected. Builder fills a session snapshot and a list of segments
// side by side; both go to ReplayDerivation::of, through derive() or directly where a program
// naming is needed. Tests then ask for a state by the id that add() returned. Nothing is derived
// until that call, so stretches and labels may be added in any order. Times in the tests are
// seconds after this fixed start.
const Date start = Date::fromUnixSeconds(1767225600);

struct Builder
{
    SessionSnapshot session;
    std::vector<ActivitySegmentSnapshot> segments;

    // The timer length also sets the session's end, so by default the session runs from 0 to 3600
    // seconds with no pause in it. A test that needs time beyond the timer passes a shorter one.
    explicit Builder(std::optional<int> version = 3, double timer = 3600)
    {
        session.fields.id = QUuid::createUuid();
        session.fields.startDate = start;
        session.fields.endDate = start.addingSeconds(timer);
        session.fields.timerDuration = timer;
        session.fields.statusRawValue = QStringLiteral("completed");
        session.fields.calculationVersionStorage = version;
    }

    // Appends one stretch in both forms the derivation reads, the full segment and its sample in
    // the session, so a test should not push to either list by itself. Calls are stored in the
    // order they are made, without sorting or a check for overlap. The returned id is the key for
    // stateText().
    QUuid add(double from, double length, const char* classification = "focused", bool inactive = false,
        const char* source = "application")
    {
        ActivitySegmentSnapshot s;
        s.fields.id = QUuid::createUuid();
        s.fields.startDate = start.addingSeconds(from);
        s.fields.endDate = start.addingSeconds(from + length);
        s.fields.duration = length;
        s.fields.applicationName = QStringLiteral("Xcode");
        s.fields.bundleIdentifier = QStringLiteral("com.apple.dt.Xcode");
        s.fields.classificationRawValue = QString::fromLatin1(classification);
        s.fields.isInactive = inactive;
        s.fields.activitySourceRawValue = QString::fromLatin1(source);
        s.sessionId = session.fields.id;
        segments.push_back(s);
        session.samples.push_back(s.sample());
        return s.fields.id;
    }

    // Takes a start and an end, where add() takes a start and a length: label(300, 900) covers
    // exactly the stretch add(300, 600).
    void label(double from, double to, ConfirmedStudyState state)
    {
        session.confirmedIntervals.push_back(ConfirmedStudyInterval {
            QUuid::createUuid(), start.addingSeconds(from), start.addingSeconds(to), state});
    }

    ReplayDerivation derive() const { return ReplayDerivation::of(session, segments); }
};

} // namespace

TEST(ReplayDerivation, partlyConfirmedInactiveTimeReadsMixedSortedByCharacterCode)
{
    Builder b;
    b.add(0, 600);
    const QUuid away = b.add(600, 600, "unclassified", true);
    // The stretch runs from 600 to 1200, so its first 240 seconds stay unconfirmed and the last
    // 360 are confirmed. The expected text still names the confirmed part first, because "S" sorts
    // before "U"; order in time plays no part.
    b.label(840, 1200, ConfirmedStudyState::passiveStudy);
    const auto d = b.derive();
    EXPECT_EQ(d.stateText(away), u"Mixed: Studying Away from Computer, Unconfirmed"_qs);
}

TEST(ReplayDerivation, statesPerVersionAndSource)
{
    struct Case
    {
        std::optional<int> version;
        const char* source;
        std::optional<ConfirmedStudyState> label;
        QString expected;
    };
    // The two "system" rows differ only in the version: 3 reads as excluded, 2 as unconfirmed.
    const Case cases[] = {
        {3, "application", ConfirmedStudyState::confirmedBreak, u"Break"_qs},
        {3, "application", ConfirmedStudyState::passiveStudy, u"Studying Away from Computer"_qs},
        {3, "system", std::nullopt, u"System-excluded"_qs},
        {2, "system", std::nullopt, u"Unconfirmed"_qs},
        {3, "application", std::nullopt, u"Unconfirmed"_qs},
        // An unknown version falls back for every segment, labels or not.
        {7, "application", ConfirmedStudyState::passiveStudy, u"Unconfirmed"_qs},
    };
    for (const auto& c : cases) {
        Builder b(c.version);
        b.add(0, 300);
        // Stored as focused but inactive, and no case expects "Focused": the stored class must not
        // show through for inactive time.
        const QUuid away = b.add(300, 600, "focused", true, c.source);
        // The label spans the whole stretch, so no case here can end up mixed.
        if (c.label)
            b.label(300, 900, *c.label);
        EXPECT_EQ(b.derive().stateText(away), c.expected) << c.version.value_or(0) << " " << c.source;
    }
}

TEST(ReplayDerivation, segmentsWithoutTimeFallBackAndStayOutOfBothLists)
{
    Builder b;
    // Added latest first, so the sorted list cannot pass by keeping the order of the calls.
    const QUuid late = b.add(1200, 300, "distracting");
    // Has no length and a class name that is not a known one; it must read as unclassified and not
    // show the raw word.
    const QUuid empty = b.add(600, 0, "sparkly");
    const QUuid early = b.add(0, 300, "neutral");
    const auto d = b.derive();
    EXPECT_EQ(d.stateText(empty), u"Unclassified"_qs);
    EXPECT_EQ(d.stateText(late), u"Distracted"_qs);
    // The sorted list holds indexes into segments, not segments. Its size is asserted first
    // because the next lines read entries 0 and 1.
    ASSERT_EQ(d.sortedSegments.size(), 2u);
    EXPECT_EQ(d.segments[static_cast<std::size_t>(d.sortedSegments[0])].fields.id, early);
    EXPECT_EQ(d.segments[static_cast<std::size_t>(d.sortedSegments[1])].fields.id, late);
    for (const auto& row : d.groupedRows)
        EXPECT_GT(row.totalDuration(), 0);
    // The loop above would also pass on an empty list, so the count is checked too: one row for
    // each of the two stretches with time.
    EXPECT_EQ(d.groupedRows.size(), 2u);
}

TEST(ReplayDerivation, timeBeyondTheTimerFallsBackToTheSegmentsOwnClass)
{
    // The timer ends at 600 and the second stretch covers 600 to 900, wholly outside it, so its
    // text can only come from its own class.
    Builder b(3, 600);
    b.add(0, 600);
    const QUuid beyond = b.add(600, 300, "distracting");
    EXPECT_EQ(b.derive().stateText(beyond), u"Distracted"_qs);
}

TEST(ReplayDerivation, aProgramRecordedUnderItsWindowsAndItsEntrysIdentifierIsOneRowUnderItsPresentName)
{
    // Earlier builds stored a program's stretches under its desktop entry's
    // identifier; later ones under its window's. The desktop now joins both
    // and names the program "Pocket Calculator".
    const ProgramNaming joined {
        .program = [](const QString& id) { return id == u"xcalc"_qs ? u"pocketcalc"_qs : id; },
        .name =
            [](const QString& id) {
                // An empty name stands for a program the naming does not know; the editor's case
                // shows that the recorded name is then kept.
                return id == u"xcalc"_qs || id == u"pocketcalc"_qs ? u"Pocket Calculator"_qs : QString();
            },
    };
    struct Stretch
    {
        const char* identifier;
        const char* name;
    };
    struct Case
    {
        const char* what;
        std::vector<Stretch> stretches;
        // Left empty in the last case, which shows that without a naming the two identifiers stay
        // two rows under their recorded names.
        ProgramNaming naming;
        std::vector<QString> rows;
    };
    const std::vector<Case> cases {
        {"entry's first", {{"pocketcalc", "Pocket Calculator"}, {"xcalc", "XCalc"}}, joined,
            {u"Pocket Calculator"_qs}},
        {"window's first", {{"xcalc", "XCalc"}, {"pocketcalc", "Calculator"}, {"xcalc", "XCalc"}}, joined,
            {u"Pocket Calculator"_qs}},
        {"another program stays apart", {{"xcalc", "XCalc"}, {"org.example.Editor", "Editor"}}, joined,
            {u"Pocket Calculator"_qs, u"Editor"_qs}},
        {"nothing joins them", {{"pocketcalc", "Pocket Calculator"}, {"xcalc", "XCalc"}}, {},
            {u"Pocket Calculator"_qs, u"XCalc"_qs}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Builder b;
        double from = 0;
        // Stretches follow each other without a gap, 0 to 300, 300 to 600 and so on, so a break
        // between rows comes from the program and not from missing time.
        for (const auto& stretch : c.stretches) {
            b.add(from, 300);
            // add() records every stretch as Xcode, so the identifier and name under test are put
            // in afterwards, on the segment only.
            b.segments.back().fields.bundleIdentifier = QString::fromLatin1(stretch.identifier);
            b.segments.back().fields.applicationName = QString::fromLatin1(stretch.name);
            from += 300;
        }
        const auto d = ReplayDerivation::of(b.session, b.segments, c.naming);
        std::vector<QString> rows;
        for (const auto& row : d.groupedRows)
            rows.push_back(row.displayTitle());
        // Compares order as well as names: three stretches in the second case must give a single
        // row, and the editor must come after the calculator.
        EXPECT_EQ(rows, c.rows);
        // The raw list names each stretch as its row does.
        for (const auto& segment : d.segments) {
            // An unset function counts as false, which leaves out the case without a naming. The
            // editor is left out because it keeps its own name.
            if (c.naming.program && segment.fields.bundleIdentifier != u"org.example.Editor"_qs) {
                EXPECT_EQ(segment.fields.applicationName, u"Pocket Calculator"_qs);
            }
        }
    }
}
