/*
 * Checks the template editor's state: the texts and switches it starts with, how it reads minutes,
 * and what save() hands to the store. The fixture puts a store over an in-memory repository and a
 * clock the tests move by hand, so a test can look at both the store's list and the document
 * behind it. save() returns nothing on success and a sentence for the user when a field cannot be
 * read or the store refuses; the tests compare that sentence and then the stored templates.
 */
#include "app/templates/SessionTemplateEditorState.h"

#include "app/templates/InMemorySessionTemplateRepository.h"
#include "app/templates/SessionTemplateStore.h"
#include "tests/templates/TemplateTestSupport.h"

#include <gtest/gtest.h>

using namespace templatetest;

namespace {

// Spelled out here rather than taken from the store, so a changed wording fails the tests.
const QString invalidDuration = QStringLiteral("Choose a duration from 1 minute to 12 hours.");
const QString invalidBreak
    = QStringLiteral("Choose a break from 1 minute to 2 hours, or turn the break off.");

class EditorStateTest : public ::testing::Test
{
protected:
    // Builds a fresh repository and store holding `templates`. A second call destroys the earlier
    // store, so a reference from the first must not be used after it. m_repo is shared with the
    // store, which lets a test read the saved document or make writes fail.
    SessionTemplateStore& store(QList<SessionTemplate> templates = {})
    {
        SessionTemplateDocument document;
        document.templates = std::move(templates);
        m_repo = std::make_shared<InMemorySessionTemplateRepository>(document);
        m_store = std::make_unique<SessionTemplateStore>(m_repo, m_clock);
        return *m_store;
    }

    FakeWallClock m_clock {baseDate().addingSeconds(3600)};
    std::shared_ptr<InMemorySessionTemplateRepository> m_repo;
    std::unique_ptr<SessionTemplateStore> m_store;
};

TEST_F(EditorStateTest, ANewTemplateStartsFromTheDefaults)
{
    const SessionTemplateEditorState s;
    EXPECT_TRUE(s.isCreating());
    EXPECT_EQ(s.modeID(), QStringLiteral("create"));
    EXPECT_EQ(s.name, QString());
    EXPECT_EQ(s.durationMinutes, QStringLiteral("25"));
    EXPECT_FALSE(s.includesBreak);
    EXPECT_EQ(s.breakMinutes, QStringLiteral("5"));
    EXPECT_TRUE(s.isEnabled);
    EXPECT_FALSE(s.isFavorite);
    EXPECT_EQ(s.timingMode, SessionTimingMode::timer);
}

TEST_F(EditorStateTest, EditingShowsTheStoredValuesInMinutes)
{
    // The 7 becomes the end of the id that modeID() returns. The spaces around the name must come
    // through untrimmed.
    SessionTemplate t = makeTemplate(QStringLiteral("  Reading "), 0, 7);
    t.breakDuration = 600;
    // 90 seconds is shown as 1.5 minutes, and the break's 600 as 10 with no decimal part.
    t.duration = 90;
    t.isFavorite = true;
    t.isEnabled = false;
    t.setTimingMode(SessionTimingMode::openEnded);
    SessionTemplateEditorState s(t);
    EXPECT_EQ(s.modeID(), QStringLiteral("00000000-0000-4000-8000-000000000007"));
    EXPECT_EQ(s.name, QStringLiteral("  Reading "));
    EXPECT_TRUE(s.includesBreak);
    EXPECT_EQ(s.breakMinutes, QStringLiteral("10"));
    EXPECT_EQ(s.durationMinutes, QStringLiteral("1.5"));
    EXPECT_TRUE(s.isFavorite);
    EXPECT_FALSE(s.isEnabled);
    EXPECT_EQ(s.timingMode, SessionTimingMode::openEnded);

    // With no stored break the field falls back to the default 5, and a hyphen in place of the
    // underscore in open_ended makes the mode read as timer.
    t.breakDuration.reset();
    t.timingModeStorage = QStringLiteral("open-ended");
    s = SessionTemplateEditorState(t);
    EXPECT_FALSE(s.includesBreak);
    EXPECT_EQ(s.breakMinutes, QStringLiteral("5"));
    EXPECT_EQ(s.timingMode, SessionTimingMode::timer);
}

TEST_F(EditorStateTest, MinutesAreTrimmedThenReadInTheCLocale)
{
    // Accepted minutes come back as seconds, so 1.5 gives 90. A decimal comma, infinity,
    // hexadecimal and numbers not above zero are refused just as empty text is.
    const std::pair<const char*, std::optional<double>> cases[] = {
        {" 30 ", 1800},
        {"\n1.5\t", 90},
        {"1,5", std::nullopt},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"0", std::nullopt},
        {"-1", std::nullopt},
        {"inf", std::nullopt},
        {"0x1", std::nullopt},
    };
    for (const auto& [text, seconds] : cases)
        EXPECT_EQ(SessionTemplateEditorState::parseMinutes(QString::fromLatin1(text)), seconds) << text;
}

TEST_F(EditorStateTest, UnreadableMinutesGiveTheStoresDurationSentences)
{
    SessionTemplateStore& s = store();
    SessionTemplateEditorState state;
    state.name = QStringLiteral("Exam revision");
    state.subject = QStringLiteral("Mathematics");
    for (const char* bad : {"1,5", "abc", "", "0", "-3"}) {
        state.durationMinutes = QString::fromLatin1(bad);
        EXPECT_EQ(state.save(s), invalidDuration) << bad;
    }
    // Read also while the open end hides the field.
    state.timingMode = SessionTimingMode::openEnded;
    EXPECT_EQ(state.save(s), invalidDuration);
    state.durationMinutes = QStringLiteral("30");
    state.includesBreak = true;
    state.breakMinutes = QStringLiteral("x");
    EXPECT_EQ(state.save(s), invalidBreak);
    // None of the refused saves above has added a template.
    EXPECT_TRUE(s.templates().isEmpty());
    // A break the switch turned off is not read at all.
    state.includesBreak = false;
    EXPECT_EQ(state.save(s), std::nullopt);
    ASSERT_EQ(s.templates().size(), 1);
    EXPECT_EQ(s.templates().at(0).breakDuration, std::nullopt);
    EXPECT_EQ(s.templates().at(0).duration, 1800);
    EXPECT_EQ(s.templates().at(0).timingModeStorage, QStringLiteral("open_ended"));
}

TEST_F(EditorStateTest, ParsedValuesOutsideTheStoresRangesGetTheStoresSentences)
{
    SessionTemplateStore& s = store();
    SessionTemplateEditorState state;
    state.name = QStringLiteral("Long");
    state.subject = QStringLiteral("Physics");
    // 721 minutes is 43260 seconds, one minute past 12 hours. 720 passes, as does a break of 120
    // but not 121, so both upper ends are inclusive.
    state.durationMinutes = QStringLiteral("721");
    EXPECT_EQ(state.save(s), invalidDuration);
    state.durationMinutes = QStringLiteral("720");
    state.includesBreak = true;
    state.breakMinutes = QStringLiteral("121");
    EXPECT_EQ(state.save(s), invalidBreak);
    state.breakMinutes = QStringLiteral("120");
    EXPECT_EQ(state.save(s), std::nullopt);
    EXPECT_EQ(s.templates().at(0).breakDuration, 7200);
    // Timer mode is stored as no text at all, unlike the open end.
    EXPECT_EQ(s.templates().at(0).timingModeStorage, std::nullopt);
}

TEST_F(EditorStateTest, ARoundedDurationIsSavedAsShown)
{
    SessionTemplate t = makeTemplate(QStringLiteral("Odd"), 0, 1);
    // 100 / 60 is 1.666..., shown as 1.7; saving reads the text back, and 1.7 * 60 is 102. The
    // stored duration moves by two seconds though nobody touched the field.
    t.duration = 100;
    SessionTemplateStore& s = store({t});
    SessionTemplateEditorState state(s.templates().at(0));
    EXPECT_EQ(state.durationMinutes, QStringLiteral("1.7"));
    EXPECT_EQ(state.save(s), std::nullopt);
    EXPECT_EQ(s.templates().at(0).duration, 102);
}

TEST_F(EditorStateTest, AnEditKeepsAUseStampedWhileTheEditorWasOpen)
{
    SessionTemplateStore& s = store({makeTemplate(QStringLiteral("Reading"), 0, 1)});
    SessionTemplateEditorState state(s.templates().at(0));
    // The editor holds the template as it was when opened, here without a use date.
    ASSERT_EQ(state.editing->lastUsedDate, std::nullopt);
    // A session starts from the template in the tray panel meanwhile.
    m_clock.advance(60);
    ASSERT_EQ(s.markUsed(idNumber(1)), std::nullopt);
    const auto used = s.templates().at(0).lastUsedDate;
    ASSERT_TRUE(used.has_value());

    m_clock.advance(60);
    state.name = QStringLiteral("Reading & notes");
    EXPECT_EQ(state.save(s), std::nullopt);
    EXPECT_EQ(s.templates().at(0).name, QStringLiteral("Reading & notes"));
    // The use date has to come from the store's present record: writing back the editor's older
    // copy would clear it.
    EXPECT_EQ(s.templates().at(0).lastUsedDate, used);
    EXPECT_EQ(m_repo->document()->templates.at(0).lastUsedDate, used);
}

TEST_F(EditorStateTest, TheStoresRefusalComesBackAsItsSentence)
{
    SessionTemplateStore& s = store({makeTemplate(QStringLiteral("Reading"), 0, 1)});
    SessionTemplateEditorState state;
    // Differs from the stored Reading in case alone, and still counts as the same name.
    state.name = QStringLiteral("READING");
    state.subject = QStringLiteral("Biology");
    EXPECT_EQ(state.save(s),
        QStringLiteral("Choose a distinct template name so it is clear which template you are using."));
    // The name is distinct now, so the failed write is the only reason left to refuse; the list
    // must stay at one template.
    m_repo->setFailWrites(true);
    state.name = QStringLiteral("Other");
    EXPECT_EQ(state.save(s),
        QStringLiteral(
            "Vantorelle could not save the template. Your previous templates were kept unchanged."));
    EXPECT_EQ(s.templates().size(), 1);
}

TEST(SessionTemplateSummaryTest, ReadsNameSubjectTimingAndGoalAsStored)
{
    SessionTemplate t = makeTemplate(QStringLiteral("Reading"));
    t.subject = QStringLiteral(" Biology ");
    t.duration = 5400;
    // Each text stands between U+2066 and U+2069, which isolate its writing direction so that a
    // right-to-left name cannot reorder its neighbours. The spaces around Biology stay, 5400
    // seconds reads as 1h 30m, and a fixed phrase takes the place of the goal.
    EXPECT_EQ(t.accessibilitySummary(),
        QStringLiteral("\u2066Reading\u2069, \u2066 Biology \u2069, 1h 30m, Goal added before starting"));
    t.defaultGoal = QStringLiteral("Chapter 4");
    // The open end replaces the duration in the summary although 5400 is still stored.
    t.setTimingMode(SessionTimingMode::openEnded);
    EXPECT_EQ(t.accessibilitySummary(),
        QStringLiteral("\u2066Reading\u2069, \u2066 Biology \u2069, Open-ended, \u2066Chapter 4\u2069"));
}

} // namespace
