/*
 * Checks the life of SessionTemplateStore: what it makes of each load outcome, how it validates
 * and folds names, and how its changes are stamped, saved and reported. Most tests seed an
 * in-memory repository through the fixture, while a few use real files in a temporary folder. The
 * expected path of a change is validation, then a repository write, then the new in-memory list
 * and its signal; a refusal or failed write leaves the old list in place and sets the last error.
 * A shared fake clock makes the stamped dates exact.
 */
#include "app/templates/SessionTemplateStore.h"

#include "app/templates/FileSessionTemplateRepository.h"
#include "app/templates/InMemorySessionTemplateRepository.h"
#include "tests/support/TestSupport.h"
#include "tests/templates/TemplateTestSupport.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace templatetest;
using Kind = SessionTemplateValidationError::Kind;
using LoadResult = SessionTemplateRepositoryLoadResult;

namespace {

// These sentences are compared whole, so rewording one in the store means changing it here too.
// This one serves twice: as the load message and as the error for changes refused after an invalid
// load.
const QString invalidData
    = QStringLiteral("Templates contain invalid data and were not loaded. Study history was not affected.");
const QString damaged = QStringLiteral(
    "A damaged templates file was isolated. You can create new templates; study history was not affected.");
const QString saveFailed
    = QStringLiteral("Vantorelle could not save the template. Your previous templates were kept unchanged.");

SessionTemplateDocument documentOf(QList<SessionTemplate> templates)
{
    SessionTemplateDocument document;
    document.templates = std::move(templates);
    return document;
}

QStringList namesOf(const QList<SessionTemplate>& list)
{
    QStringList names;
    for (const SessionTemplate& t : list)
        names << t.name;
    return names;
}

class TemplateStoreTest : public ::testing::Test
{
protected:
    // An empty list gives a repository with no document at all, not one holding an empty document.
    // Each call replaces m_repo, so its save count and failure switch belong to the latest store.
    // The emptiness test is evaluated before the list is moved from, so the move cannot affect it.
    std::unique_ptr<SessionTemplateStore> makeStore(QList<SessionTemplate> templates = {})
    {
        m_repo = std::make_shared<InMemorySessionTemplateRepository>(
            templates.isEmpty() ? std::nullopt : std::optional(documentOf(std::move(templates))));
        return std::make_unique<SessionTemplateStore>(m_repo, m_clock);
    }

    // Everything but the name is valid: 1500 seconds, timer mode, no goal, no break, enabled and
    // not a favourite. A validation failure therefore comes from the name or from the state of the
    // store.
    SessionTemplateStore::Failure createNamed(SessionTemplateStore& store, const QString& name)
    {
        return store.create(name, QStringLiteral("Biology"), 1500.0, SessionTimingMode::timer, QString(),
            std::nullopt, true, false);
    }

    // The clock stands still at the base date until a test sets it, so two readings in one
    // operation agree by default. It is shared with the store and outlives the stores that tests
    // create locally.
    FakeWallClock m_clock {baseDate()};
    std::shared_ptr<InMemorySessionTemplateRepository> m_repo;
};

} // namespace

TEST_F(TemplateStoreTest, LoadOutcomesSetListReadOnlyVersionAndMessage)
{
    SessionTemplate a = makeTemplate(QStringLiteral("A"), 0);
    SessionTemplate sameId = makeTemplate(QStringLiteral("B"), 1);
    // The names differ, so the shared id is the only thing that can make this document invalid.
    sameId.id = a.id;
    struct Case
    {
        const char* label;
        LoadResult result;
        qsizetype count;
        bool readOnly;
        std::optional<std::int64_t> version;
        QString message;
    };
    // What decides read-only is whether a file the store cannot use is still in place. A missing
    // or quarantined file leaves the store writable with an empty list, while a newer format,
    // invalid templates or a corrupt file kept in place blocks saving. Only the newer format
    // reports a version number.
    const QList<Case> cases {
        {"valid", LoadResult::fromDocument(documentOf({a})), 1, false, std::nullopt, QString()},
        {"duplicate ids", LoadResult::fromDocument(documentOf({a, sameId})), 0, true, std::nullopt,
            invalidData},
        {"newer", LoadResult::fromUnsupportedVersion(3), 0, true, 3,
            QStringLiteral(
                "Templates use a newer local format (version 3). Update Vantorelle to edit them.")},
        {"missing", LoadResult::missing(), 0, false, std::nullopt, QString()},
        {"quarantined", LoadResult::corruptQuarantined(), 0, false, std::nullopt, damaged},
        {"kept in place", LoadResult::corruptKept(), 0, true, std::nullopt, invalidData},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto repo = std::make_shared<InMemorySessionTemplateRepository>();
        // The override supplies the load result directly, so outcomes such as quarantine can be
        // tested without a damaged file.
        repo->setLoadResultOverride(c.result);
        SessionTemplateStore store(repo, m_clock);
        EXPECT_EQ(store.templates().size(), c.count);
        EXPECT_EQ(store.isReadOnly(), c.readOnly);
        EXPECT_EQ(store.unsupportedFormatVersion(), c.version);
        EXPECT_EQ(store.loadMessage(), c.message);
        EXPECT_EQ(repo->saveCount(), 0); // a load never saves
    }
}

TEST_F(TemplateStoreTest, InvalidTemplatesInTheFileMakeTheLoadReadOnly)
{
    // Each list breaks a single rule: a modified date one second before creation, a duration of 30
    // seconds where 60 is the minimum, two names that fold to the same text, or 251 templates
    // where 250 is the maximum.
    SessionTemplate backwards = makeTemplate(QStringLiteral("A"));
    backwards.modifiedDate = backwards.createdDate.addingSeconds(-1.0);
    SessionTemplate tooShort = makeTemplate(QStringLiteral("A"));
    tooShort.duration = 30.0;
    QList<SessionTemplate> tooMany;
    // The names run from T0 to T250 and are distinct, so only the count can be the cause of
    // rejection.
    for (int i = 0; i < 251; ++i)
        tooMany << makeTemplate(QStringLiteral("T%1").arg(i), i);
    const QList<QList<SessionTemplate>> invalid {
        {backwards},
        {tooShort},
        {makeTemplate(QStringLiteral("Biology"), 0), makeTemplate(QStringLiteral(" BIOLOGY"), 1)},
        tooMany,
    };
    // One bad template rejects the whole list. The store does not keep the good ones, since a
    // later save would then drop the rest from the file.
    for (const auto& list : invalid) {
        auto store = makeStore(list);
        EXPECT_TRUE(store->isReadOnly());
        EXPECT_TRUE(store->templates().isEmpty());
        EXPECT_EQ(store->loadMessage(), invalidData);
    }
}

TEST_F(TemplateStoreTest, LoadSortsAndRenumbersInMemoryWithoutSaving)
{
    // The orders are 9, 2, 2, 2, so C goes last. B was created ten seconds before A and D and
    // leads the tie, and the id text then puts A before D. The padded name of A also shows that
    // names are trimmed on load.
    SessionTemplate c = makeTemplate(QStringLiteral("C"), 9);
    SessionTemplate a = makeTemplate(QStringLiteral("  A\n"), 2, 5);
    // Same order as A: the earlier creation date wins, then the id text.
    SessionTemplate b = makeTemplate(QStringLiteral("B"), 2, 1);
    b.createdDate = baseDate().addingSeconds(-10.0);
    SessionTemplate d = makeTemplate(QStringLiteral("D"), 2, 9);
    auto store = makeStore({c, d, a, b});
    EXPECT_EQ(namesOf(store->templates()), (QStringList {"B", "A", "D", "C"}));
    for (qsizetype i = 0; i < store->templates().size(); ++i)
        EXPECT_EQ(store->templates().at(i).manualSortOrder, i);
    // Sorting and renumbering alone must not write: the stored document keeps C first with order 9
    // until some change is saved.
    EXPECT_EQ(m_repo->saveCount(), 0);
    EXPECT_EQ(m_repo->document()->templates.first().manualSortOrder, 9);
}

TEST_F(TemplateStoreTest, ReadOnlyStoreRefusesEveryChangeWithTheRightSentence)
{
    // The refusal sentence depends on why the store is read-only: a newer format names its
    // version, while an invalid or corrupt file reuses the load message. In the second case "A"
    // and "a" are the same name after folding.
    for (const auto& [result, sentence] :
        {std::pair {LoadResult::fromUnsupportedVersion(3),
             QStringLiteral("These templates were created by a newer Vantorelle format (version 3) and "
                            "are read-only in this version.")},
            std::pair {
                LoadResult::fromDocument(documentOf({makeTemplate("A"), makeTemplate("a")})), invalidData},
            std::pair {LoadResult::corruptKept(), invalidData}}) {
        auto repo = std::make_shared<InMemorySessionTemplateRepository>();
        repo->setLoadResultOverride(result);
        SessionTemplateStore store(repo, m_clock);
        // No template has this id, yet the expected error is readOnly and not missingTemplate, so
        // the read-only check has to come before the lookup.
        const QUuid id = uuid::create();
        // All eight changes run before anything is checked, so a refused change must not make the
        // store writable for the next one.
        const QList<SessionTemplateStore::Failure> failures {
            createNamed(store, QStringLiteral("New")),
            store.update(makeTemplate(QStringLiteral("X"))),
            store.duplicate(id).error(),
            store.deleteTemplate(id),
            store.markUsed(id),
            store.setFavorite(id, true),
            store.setEnabled(id, false),
            store.move(id, 1),
        };
        for (const auto& failure : failures) {
            ASSERT_TRUE(failure);
            EXPECT_EQ(failure->kind(), Kind::readOnly);
            EXPECT_EQ(failure->errorDescription(), sentence);
            // An invalid file has no version to report, so a negative placeholder must not leak
            // into the text.
            EXPECT_FALSE(failure->errorDescription().contains(QStringLiteral("-1")));
        }
        EXPECT_EQ(store.lastError(), sentence);
        EXPECT_EQ(repo->saveCount(), 0);
    }
}

TEST_F(TemplateStoreTest, ReadOnlyFilesStayByteIdentical)
{
    qmtest::TemporaryFolder tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString file = tmp.path() + QStringLiteral("/session-templates-v1.json");
    // Both entries use the same %1 marker, and QString::arg replaces every occurrence of it, so
    // the two templates get one identical id. The ids are the only clash: the names and orders
    // differ.
    const QByteArray sameIds = QStringLiteral("{\"formatVersion\":1,\"templates\":["
                                              "{\"createdDate\":1767225600000,\"defaultGoal\":\"\","
                                              "\"duration\":1500,\"id\":\"%1\",\"isEnabled\":true,"
                                              "\"isFavorite\":false,\"manualSortOrder\":0,\"modifiedDate\":"
                                              "1767225600000,\"name\":\"A\",\"subject\":\"S\"},"
                                              "{\"createdDate\":1767225600000,\"defaultGoal\":\"\","
                                              "\"duration\":1500,\"id\":\"%1\",\"isEnabled\":true,"
                                              "\"isFavorite\":false,\"manualSortOrder\":1,\"modifiedDate\":"
                                              "1767225600000,\"name\":\"B\",\"subject\":\"S\"}]}")
                                   .arg(uuid::createText())
                                   .toUtf8();
    // The first content has a newer version and an entry that is not a usable template. It must be
    // kept for its version and not moved aside as damaged. The file is rewritten on each pass
    // because both contents use the same path.
    for (const QByteArray& bytes :
        {QByteArray("{\"formatVersion\":3,\"templates\":[{\"name\":7}]}"), sameIds}) {
        ASSERT_TRUE(qmtest::writeAll(file, bytes));
        SessionTemplateStore store(
            std::make_shared<FileSessionTemplateRepository>(tmp.path(), m_clock), m_clock);
        EXPECT_TRUE(store.isReadOnly());
        EXPECT_TRUE(createNamed(store, QStringLiteral("New")));
        EXPECT_TRUE(store.move(uuid::create(), 1));
        EXPECT_EQ(qmtest::readAll(file), bytes);
        // Hidden files are counted too, so a leftover backup, temporary or lock file in the folder
        // would fail the test.
        EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }
}

TEST_F(TemplateStoreTest, DamagedFileMessageStaysUntilFirstSuccessfulSave)
{
    qmtest::TemporaryFolder tmp;
    ASSERT_TRUE(tmp.isValid());
    // The text is not valid JSON, so the file is set aside on load and the store starts empty but
    // writable.
    ASSERT_TRUE(qmtest::writeAll(tmp.path() + QStringLiteral("/session-templates-v1.json"), "{oops"));
    auto repo = std::make_shared<FileSessionTemplateRepository>(tmp.path(), m_clock);
    SessionTemplateStore store(repo, m_clock);
    EXPECT_FALSE(store.isReadOnly());
    EXPECT_EQ(store.loadMessage(), damaged);

    EXPECT_TRUE(createNamed(store, QString())); // a refused change keeps the message
    EXPECT_EQ(store.loadMessage(), damaged);

    // The spy starts after the refused change, so the single signal it counts belongs to the
    // successful save that clears the message.
    QSignalSpy messageSpy(&store, &SessionTemplateStore::loadMessageChanged);
    EXPECT_FALSE(createNamed(store, QStringLiteral("Deep Work")));
    EXPECT_TRUE(store.loadMessage().isEmpty());
    EXPECT_EQ(messageSpy.count(), 1);
    // A second load reads the new file from disk, which proves that the change was written and not
    // just held in memory.
    EXPECT_EQ(repo->load().document().templates, store.templates());
}

TEST_F(TemplateStoreTest, CreateTrimsStampsAndAppends)
{
    auto store = makeStore({makeTemplate(QStringLiteral("First"), 0)});
    QSignalSpy spy(store.get(), &SessionTemplateStore::templatesChanged);
    m_clock.setNow(baseDate().addingSeconds(500.0));
    // The last two arguments are the enabled and favourite flags. They differ from each other and
    // from createNamed, so swapping them would show. The padding covers spaces, a tab and a line
    // break at either end.
    ASSERT_FALSE(store->create(QStringLiteral("  Deep Work\n"), QStringLiteral("\tBiology "), 3000.0,
        SessionTimingMode::openEnded, QStringLiteral(" Chapter 4 "), 300.0, false, true));
    EXPECT_EQ(spy.count(), 1);
    ASSERT_EQ(store->templates().size(), 2);
    const SessionTemplate& t = store->templates().at(1);
    EXPECT_EQ(t.name, QStringLiteral("Deep Work"));
    EXPECT_EQ(t.subject, QStringLiteral("Biology"));
    EXPECT_EQ(t.defaultGoal, QStringLiteral("Chapter 4"));
    // The mode is kept as text, so this spelling is part of the stored data and cannot change
    // freely.
    EXPECT_EQ(t.timingModeStorage, QStringLiteral("open_ended"));
    EXPECT_EQ(t.breakDuration, 300.0);
    // The clock stands at 500 seconds after the base date, so creation and modification carry the
    // same stamp.
    EXPECT_EQ(t.createdDate, m_clock.now());
    EXPECT_EQ(t.modifiedDate, m_clock.now());
    // A new template takes the old list size as its order: one template existed, so it gets 1.
    EXPECT_EQ(t.manualSortOrder, 1);
    EXPECT_FALSE(t.lastUsedDate);
    EXPECT_FALSE(t.isEnabled);
    EXPECT_TRUE(t.isFavorite);
    EXPECT_EQ(m_repo->document()->templates, store->templates());
    EXPECT_TRUE(store->lastError().isEmpty());
}

TEST_F(TemplateStoreTest, ValidationBoundariesCountUserPerceivedCharacters)
{
    // The sequence takes 11 UTF-16 units, so 80 of them make a QString of length 880 that must
    // still pass a limit of 80. Checking QString::size() would reject it.
    const QString family
        = QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91"
                            "\xA7\xE2\x80\x8D\xF0\x9F\x91\xA6"); // 7 code points, 1 character
    const QString eAcute = QString::fromUtf8("e\xCC\x81"); // e + combining accent
    // NaN compares false with everything, so a range check written only as "below the minimum or
    // above the maximum" would let it through.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* label;
        // Each edit starts from a valid template, so the expected error can only come from the
        // fields it touches.
        std::function<void(SessionTemplate&)> edit;
        std::optional<Kind> expected;
    };
    // The ranges include both ends: duration 60 to 43200 seconds and break 60 to 7200. Length
    // limits apply after trimming, and trimming covers Unicode spaces such as the em space in the
    // blank subject. A break of 0 is an error, not a way to say "no break"; that is an empty
    // optional.
    const QList<Case> cases {
        {"valid", [](SessionTemplate&) {}, std::nullopt},
        {"name 80 after trim", [](SessionTemplate& t) { t.name = "  " + QString(80, 'n') + "\n"; },
            std::nullopt},
        {"name 81", [](SessionTemplate& t) { t.name = QString(81, 'n'); }, Kind::nameTooLong},
        {"name 80 emoji", [&](SessionTemplate& t) { t.name = family.repeated(80); }, std::nullopt},
        {"name 81 emoji", [&](SessionTemplate& t) { t.name = family.repeated(81); }, Kind::nameTooLong},
        {"name 80 accents", [&](SessionTemplate& t) { t.name = eAcute.repeated(80); }, std::nullopt},
        {"name blank", [](SessionTemplate& t) { t.name = " \n\t"; }, Kind::nameRequired},
        {"name first",
            [](SessionTemplate& t) {
                // With two fields wrong, only the first error is reported, and the name is checked
                // before the subject.
                t.name = "";
                t.subject = "";
            },
            Kind::nameRequired},
        {"subject blank", [](SessionTemplate& t) { t.subject = QString::fromUtf8("\xE2\x80\x83"); },
            Kind::subjectRequired},
        {"subject 200", [&](SessionTemplate& t) { t.subject = family.repeated(200); }, std::nullopt},
        {"subject 201", [&](SessionTemplate& t) { t.subject = family.repeated(201); }, Kind::subjectTooLong},
        {"goal empty", [](SessionTemplate& t) { t.defaultGoal = "   "; }, std::nullopt},
        {"goal 1000", [&](SessionTemplate& t) { t.defaultGoal = eAcute.repeated(1000); }, std::nullopt},
        {"goal 1001", [&](SessionTemplate& t) { t.defaultGoal = eAcute.repeated(1001); }, Kind::goalTooLong},
        {"length before duration",
            [](SessionTemplate& t) {
                // Text lengths are checked before the duration, so the long name is reported
                // although the duration is wrong as well.
                t.name = QString(81, 'n');
                t.duration = 0;
            },
            Kind::nameTooLong},
        {"duration 60", [](SessionTemplate& t) { t.duration = 60.0; }, std::nullopt},
        {"duration 43200", [](SessionTemplate& t) { t.duration = 43200.0; }, std::nullopt},
        {"duration 59.9", [](SessionTemplate& t) { t.duration = 59.9; }, Kind::invalidDuration},
        {"duration 43200.1", [](SessionTemplate& t) { t.duration = 43200.1; }, Kind::invalidDuration},
        {"duration NaN", [&](SessionTemplate& t) { t.duration = nan; }, Kind::invalidDuration},
        {"open-ended duration still checked",
            [](SessionTemplate& t) {
                // An open-ended template has no planned duration in effect, but the stored value
                // must still be in range.
                t.setTimingMode(SessionTimingMode::openEnded);
                t.duration = 0;
            },
            Kind::invalidDuration},
        {"break 60", [](SessionTemplate& t) { t.breakDuration = 60.0; }, std::nullopt},
        {"break 7200", [](SessionTemplate& t) { t.breakDuration = 7200.0; }, std::nullopt},
        {"break 0", [](SessionTemplate& t) { t.breakDuration = 0.0; }, Kind::invalidBreakDuration},
        {"break 7200.1", [](SessionTemplate& t) { t.breakDuration = 7200.1; }, Kind::invalidBreakDuration},
        {"break infinite", [&](SessionTemplate& t) { t.breakDuration = inf; }, Kind::invalidBreakDuration},
        {"duration before break",
            [](SessionTemplate& t) {
                // Both values are too small; the duration is reported because it is checked before
                // the break.
                t.duration = 1;
                t.breakDuration = 1;
            },
            Kind::invalidDuration},
        {"created NaN", [&](SessionTemplate& t) { t.createdDate = Date(nan); }, Kind::invalidDate},
        {"last used infinite", [&](SessionTemplate& t) { t.lastUsedDate = Date(inf); }, Kind::invalidDate},
        {"modified before created",
            [](SessionTemplate& t) { t.modifiedDate = t.createdDate.addingSeconds(-0.001); },
            Kind::invalidDate},
    };
    // One empty store serves all the cases: validate adds nothing, so the repeated name "Name"
    // does not collide between them.
    auto store = makeStore();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SessionTemplate t = makeTemplate(QStringLiteral("Name"));
        c.edit(t);
        const auto result = store->validate(t, std::nullopt, true);
        // A valid result maps to an empty optional, so a single comparison covers both success and
        // the expected kind.
        EXPECT_EQ(result.ok() ? std::nullopt : std::optional(result.error().kind()), c.expected);
    }
}

// Full case folding: one letter may fold to several, so "Straße" and
// "STRASSE" are one name; a different word stays different.
TEST_F(TemplateStoreTest, DuplicateNamesFoldCaseFully)
{
    // The literal is split before the "e" because "e" is a hex digit: written together, the escape
    // \x9F would swallow it. The other split literals in these tests need the break for the same
    // reason.
    auto store = makeStore({makeTemplate(QString::fromUtf8("Stra\xC3\x9F"
                                                           "e"),
                                0),
        makeTemplate(QString::fromUtf8("\xEF\xAC\x81nal exam"), 1)}); // "ﬁ" ligature
    struct Case
    {
        QString name;
        bool duplicate;
    };
    // The stored names fold to "strasse" and "final exam". "Strase" keeps a single s and "fnal
    // exam" lacks the i that the ligature expands to, so both stay distinct.
    for (const Case& c : {Case {QStringLiteral("STRASSE"), true}, Case {QStringLiteral("strasse"), true},
             Case {QStringLiteral("Strasse"), true},
             Case {QString::fromUtf8("STRA\xE1\xBA\x9E"
                                     "E"),
                 true}, // capital ẞ
             Case {QStringLiteral("FINAL EXAM"), true}, Case {QStringLiteral("final exam"), true},
             Case {QStringLiteral("Strase"), false},
             Case {QString::fromUtf8("Stra\xC3\x9F"
                                     "en"),
                 false},
             Case {QStringLiteral("fnal exam"), false}}) {
        SCOPED_TRACE(c.name.toStdString());
        const auto failure = createNamed(*store, c.name);
        // An empty optional never equals an error, so a successful create compares as false, which
        // is what the distinct names expect.
        EXPECT_EQ(failure == SessionTemplateValidationError(Kind::duplicateName), c.duplicate);
        if (!c.duplicate) {
            ASSERT_FALSE(failure);
            // New templates are appended, so the last one is the one just created. Removing it
            // keeps each case independent of those before it.
            ASSERT_FALSE(store->deleteTemplate(store->templates().last().id));
        }
    }
    // Copy names are chosen by the same folding: "STRASSE Copy" is taken by
    // "Straße Copy".
    ASSERT_FALSE(createNamed(*store,
        QString::fromUtf8("Stra\xC3\x9F"
                          "e Copy")));
    // The result keeps the spelling that was passed in; folding is used only for the comparison.
    EXPECT_EQ(store->duplicateName(QStringLiteral("STRASSE")), QStringLiteral("STRASSE Copy 2"));
}

TEST(TemplateNameFoldingTest, FoldsCaseFullyAndDropsAccents)
{
    // Compares the folded forms directly, without a store, so a failure here points at the folding
    // and not at the duplicate check built on it.
    const auto same = [](const char* a, const char* b) {
        return SessionTemplateStore::foldedName(QString::fromUtf8(a))
            == SessionTemplateStore::foldedName(QString::fromUtf8(b));
    };
    EXPECT_TRUE(same("Stra\xC3\x9F"
                     "e",
        "STRASSE"));
    EXPECT_TRUE(same("  Stra\xC3\x9F"
                     "e\n",
        "strasse"));
    EXPECT_TRUE(same("\xC3\x89TUDE", "etude")); // accent and case together
    EXPECT_TRUE(same("\xC4\xB0stanbul", "istanbul")); // folding's dot above is dropped with the accents
    EXPECT_TRUE(same(
        "\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x99\xCE\x91", "\xCF\x83\xCE\xBF\xCF\x86\xCE\xB9\xCE\xB1")); // Greek
    EXPECT_FALSE(same("Stra\xC3\x9F"
                      "e",
        "Strase"));
    EXPECT_FALSE(same("Biology", "Biology 2"));
    // Pins the folded text itself, not just equality: lower case, with ß expanded to "ss".
    EXPECT_EQ(SessionTemplateStore::foldedName(QString::fromUtf8("Stra\xC3\x9F"
                                                                 "e")),
        QStringLiteral("strasse"));
    // A null string is accepted and folds to an empty one.
    EXPECT_EQ(SessionTemplateStore::foldedName(QString()), QString());
}

TEST_F(TemplateStoreTest, DuplicateNamesFoldCaseAndAccents)
{
    auto store = makeStore({makeTemplate(QString::fromUtf8("R\xC3\xA9sum\xC3\xA9 Practice"), 0),
        makeTemplate(QStringLiteral("Biology"), 1)});
    struct Case
    {
        QString name;
        bool duplicate;
    };
    // The accent may be one code point or a letter plus a combining mark; both must match the
    // stored "Résumé Practice", as must the plain letters. "Biolog" shows that a prefix is no
    // match.
    for (const Case& c : {Case {QStringLiteral("biology"), true}, Case {QStringLiteral("BIOLOGY"), true},
             Case {QStringLiteral("  Biology \n"), true}, Case {QStringLiteral("Resume practice"), true},
             Case {QString::fromUtf8("Re\xCC\x81sume\xCC\x81 Practice"), true}, // decomposed accents
             Case {QStringLiteral("Biology 2"), false}, Case {QStringLiteral("Biolog"), false}}) {
        SCOPED_TRACE(c.name.toStdString());
        const auto failure = createNamed(*store, c.name);
        EXPECT_EQ(failure == SessionTemplateValidationError(Kind::duplicateName), c.duplicate);
        if (!c.duplicate) {
            ASSERT_FALSE(store->deleteTemplate(store->templates().last().id));
        }
    }
    // Editing a template without renaming it does not collide with itself,
    // while taking another's name does.
    SessionTemplate biology = store->templates().at(1);
    // This name folds to the template's own stored name, so the duplicate check has to skip the
    // template being edited, or changing only its case would be refused.
    biology.name = QStringLiteral("BIOLOGY");
    EXPECT_FALSE(store->update(biology));
    biology.name = QStringLiteral("resume PRACTICE");
    // This folds to "resume practice", the name held by the other template.
    EXPECT_EQ(store->update(biology), SessionTemplateValidationError(Kind::duplicateName));
}

TEST_F(TemplateStoreTest, UpdateStampsModifiedKeepsPositionAndIdentity)
{
    auto store = makeStore({makeTemplate(QStringLiteral("A"), 0), makeTemplate(QStringLiteral("B"), 1)});
    // Works on a copy, as an editor would; the store sees the changes only when update receives
    // the whole template.
    SessionTemplate edited = store->templates().at(0);
    edited.name = QStringLiteral(" Renamed ");
    edited.manualSortOrder = 7; // ignored: an edit never moves
    edited.modifiedDate = edited.createdDate.addingSeconds(-100.0); // ignored: the store stamps it
    m_clock.setNow(baseDate().addingSeconds(42.0));
    ASSERT_FALSE(store->update(edited));
    EXPECT_EQ(namesOf(store->templates()), (QStringList {"Renamed", "B"}));
    EXPECT_EQ(store->templates().at(0).modifiedDate, m_clock.now());
    EXPECT_EQ(store->templates().at(0).createdDate, baseDate());

    // A clock earlier than the creation date stamps the creation date.
    m_clock.setNow(baseDate().addingSeconds(-3600.0));
    // The clock is an hour before creation. Stamping that time would put the modified date before
    // the created date, which validation rejects, so the later of the two is used.
    ASSERT_FALSE(store->update(store->templates().at(1)));
    EXPECT_EQ(store->templates().at(1).modifiedDate, baseDate());

    SessionTemplate stranger = makeTemplate(QStringLiteral("C"));
    // The id is new to the store, and update does not fall back to adding the template.
    EXPECT_EQ(store->update(stranger), SessionTemplateValidationError(Kind::missingTemplate));
    EXPECT_EQ(store->lastError(), QStringLiteral("That template is no longer available."));
}

TEST_F(TemplateStoreTest, MarkUsedReadsTheClockTwiceAndFlagsStampModified)
{
    auto store = makeStore({makeTemplate(QStringLiteral("A"), 0)});
    const QUuid id = store->templates().first().id;
    m_clock.setNow(baseDate().addingSeconds(100.0));
    // Each reading now moves the clock by one second, so the first yields 100 and the second 101.
    // This fixes the order as well as the number of readings: last use first, then modification.
    m_clock.setAdvancePerReading(1.0);
    ASSERT_FALSE(store->markUsed(id));
    EXPECT_EQ(store->templates().first().lastUsedDate, baseDate().addingSeconds(100.0));
    EXPECT_EQ(store->templates().first().modifiedDate, baseDate().addingSeconds(101.0));

    // The clock is stopped again, because the test's own now() call below would otherwise move it
    // too.
    m_clock.setAdvancePerReading(0.0);
    m_clock.setNow(baseDate().addingSeconds(200.0));
    ASSERT_FALSE(store->setFavorite(id, true));
    EXPECT_TRUE(store->templates().first().isFavorite);
    ASSERT_FALSE(store->setEnabled(id, false));
    EXPECT_FALSE(store->templates().first().isEnabled);
    ASSERT_FALSE(store->setEnabled(id, false)); // the same value is still a change that saves
    EXPECT_EQ(store->templates().first().modifiedDate, m_clock.now());
    // The four saves are markUsed, setFavorite and the two setEnabled calls, including the one
    // that changed nothing.
    EXPECT_EQ(m_repo->saveCount(), 4);
}

TEST_F(TemplateStoreTest, DuplicateCopiesTheSourceAndKeepsOpenEnded)
{
    // The fields hold distinctive values, so the copy shows which are carried over. Timing mode,
    // duration, goal, break and the enabled flag are kept; the id, favourite flag, last use and
    // creation date are not.
    SessionTemplate source = makeTemplate(QStringLiteral("Reading"), 0);
    source.setTimingMode(SessionTimingMode::openEnded);
    source.duration = 2700.0;
    source.defaultGoal = QStringLiteral("Two chapters");
    source.breakDuration = 600.0;
    source.isFavorite = true;
    source.isEnabled = false;
    source.lastUsedDate = baseDate();
    auto store = makeStore({source, makeTemplate(QStringLiteral("Other"), 1)});
    m_clock.setNow(baseDate().addingSeconds(900.0));

    const auto copy = store->duplicate(source.id);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.value().id, source.id);
    EXPECT_EQ(copy.value().name, QStringLiteral("Reading Copy"));
    EXPECT_EQ(copy.value().timingMode(), SessionTimingMode::openEnded);
    // An open-ended template reports no planned duration even though its stored 2700 seconds are
    // copied along.
    EXPECT_FALSE(copy.value().effectivePlannedDuration());
    EXPECT_EQ(copy.value().duration, 2700.0);
    EXPECT_EQ(copy.value().defaultGoal, QStringLiteral("Two chapters"));
    EXPECT_EQ(copy.value().breakDuration, 600.0);
    EXPECT_FALSE(copy.value().isEnabled);
    EXPECT_FALSE(copy.value().isFavorite);
    EXPECT_FALSE(copy.value().lastUsedDate);
    EXPECT_EQ(copy.value().createdDate, m_clock.now());
    // The copy goes to the end, not next to its source: two templates existed, so it gets order 2.
    EXPECT_EQ(copy.value().manualSortOrder, 2);
    EXPECT_EQ(store->templates().last(), copy.value());

    EXPECT_EQ(
        store->duplicate(uuid::create()).error(), SessionTemplateValidationError(Kind::missingTemplate));
}

TEST_F(TemplateStoreTest, CopyNamesSkipTakenNamesAndStayWithinTheLimit)
{
    // "Biology Copy" is taken, and "biology copy 2" blocks number 2 despite its lower case, so the
    // search arrives at 3.
    auto store = makeStore({makeTemplate(QStringLiteral("Biology"), 0),
        makeTemplate(QStringLiteral("Biology Copy"), 1), makeTemplate(QStringLiteral("biology copy 2"), 2)});
    EXPECT_EQ(store->duplicateName(QStringLiteral("Biology")), QStringLiteral("Biology Copy 3"));
    const auto copy = store->duplicate(store->templates().first().id);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy.value().name, QStringLiteral("Biology Copy 3"));

    // The name is already 80 characters long, the limit. Its base is cut to 70 before " Copy" is
    // added, giving 75 and leaving five characters for a number. The final "y" differs from the
    // rest, so a cut at the wrong end would show.
    const QString long80 = QString(79, QLatin1Char('x')) + QStringLiteral("y");
    EXPECT_EQ(store->duplicateName(long80), QString(70, QLatin1Char('x')) + QStringLiteral(" Copy"));

    // The cut never splits a character made of several code points.
    const QString family
        = QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
    // Each character here takes 8 UTF-16 units, so the kept base has 560 units. A cut at 70 units
    // would end inside the ninth character.
    EXPECT_EQ(store->duplicateName(family.repeated(80)), family.repeated(70) + QStringLiteral(" Copy"));
}

TEST_F(TemplateStoreTest, DeleteRenumbersTheRest)
{
    auto store = makeStore({makeTemplate(QStringLiteral("A"), 0), makeTemplate(QStringLiteral("B"), 1),
        makeTemplate(QStringLiteral("C"), 2)});
    // Removing the middle template leaves a gap, which the store closes: C moves from order 2 to
    // 1.
    ASSERT_FALSE(store->deleteTemplate(store->templates().at(1).id));
    EXPECT_EQ(namesOf(store->templates()), (QStringList {"A", "C"}));
    EXPECT_EQ(store->templates().at(0).manualSortOrder, 0);
    EXPECT_EQ(store->templates().at(1).manualSortOrder, 1);
    // The repository must receive the renumbered list, not the one with the gap.
    EXPECT_EQ(m_repo->document()->templates, store->templates());
    EXPECT_EQ(store->deleteTemplate(uuid::create()), SessionTemplateValidationError(Kind::missingTemplate));
}

TEST_F(TemplateStoreTest, AtMost250Templates)
{
    auto store = makeStore();
    // The list is filled through create, so each addition passes the limit check; 249 succeed here
    // and the next one reaches exactly 250.
    for (int i = 0; i < 249; ++i)
        ASSERT_FALSE(createNamed(*store, QStringLiteral("Template %1").arg(i)));
    EXPECT_FALSE(createNamed(*store, QStringLiteral("The 250th")));
    ASSERT_EQ(store->templates().size(), 250);

    const QString limit = QStringLiteral("Vantorelle supports up to 250 session templates.");
    // Taken just before the refused calls, so that the last check shows neither of them reached
    // the repository.
    const int saves = m_repo->saveCount();
    const auto created = createNamed(*store, QStringLiteral("One too many"));
    ASSERT_TRUE(created);
    EXPECT_EQ(created->errorDescription(), limit);
    const auto duplicated = store->duplicate(store->templates().first().id);
    ASSERT_FALSE(duplicated);
    EXPECT_EQ(duplicated.error().errorDescription(), limit);
    EXPECT_EQ(store->lastError(), limit);
    EXPECT_EQ(store->templates().size(), 250);
    EXPECT_EQ(m_repo->saveCount(), saves);
}

TEST_F(TemplateStoreTest, FailingRepositoryKeepsThePreviousList)
{
    auto store = makeStore({makeTemplate(QStringLiteral("A"), 0), makeTemplate(QStringLiteral("B"), 1)});
    // One save succeeds first, so the list that must survive is one the store has changed and
    // written, not just loaded.
    ASSERT_FALSE(store->markUsed(store->templates().first().id));
    // A snapshot to compare with after each failure; it also supplies the ids.
    const QList<SessionTemplate> before = store->templates();
    const QUuid a = before.at(0).id;
    m_repo->setFailWrites(true);
    // The spy starts after the successful change, so it should count nothing.
    QSignalSpy spy(store.get(), &SessionTemplateStore::templatesChanged);

    SessionTemplate edited = before.at(1);
    edited.name = QStringLiteral("Edited");
    // Each operation would succeed with a working repository, so the write is the only cause of
    // failure. None of them may leave a trace, which is why they can all run in turn on one store
    // and keep using the same id, even after the delete.
    const QList<std::pair<const char*, std::function<SessionTemplateStore::Failure()>>> operations {
        {"create", [&] { return createNamed(*store, QStringLiteral("New")); }},
        {"update", [&] { return store->update(edited); }},
        {"duplicate", [&] { return store->duplicate(a).error(); }},
        {"delete", [&] { return store->deleteTemplate(a); }},
        {"markUsed", [&] { return store->markUsed(a); }},
        {"setFavorite", [&] { return store->setFavorite(a, true); }},
        {"setEnabled", [&] { return store->setEnabled(a, false); }},
        {"move", [&] { return store->move(a, 1); }},
    };
    for (const auto& [label, operation] : operations) {
        SCOPED_TRACE(label);
        const auto failure = operation();
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->errorDescription(), saveFailed);
        EXPECT_EQ(store->lastError(), saveFailed);
        // Checked after each operation and not just at the end, so the trace names the one that
        // altered the list.
        EXPECT_EQ(store->templates(), before);
    }
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(m_repo->document()->templates, before);
}

TEST_F(TemplateStoreTest, LastErrorIsClearedByTheNextSuccess)
{
    auto store = makeStore();
    QSignalSpy spy(store.get(), &SessionTemplateStore::lastErrorChanged);
    EXPECT_TRUE(createNamed(*store, QString()));
    EXPECT_EQ(store->lastError(), QStringLiteral("Add a template name."));
    EXPECT_FALSE(createNamed(*store, QStringLiteral("Fine")));
    EXPECT_TRUE(store->lastError().isEmpty());
    // One change sets the sentence and one clears it.
    EXPECT_EQ(spy.count(), 2);
}

TEST(SessionTemplateValidationErrorTest, EveryCaseHasItsSentence)
{
    // Most kinds convert straight to an error, but readOnly goes through a factory because its
    // sentence includes the format version.
    const QList<std::pair<SessionTemplateValidationError, QString>> sentences {
        {SessionTemplateValidationError::readOnly(12),
            "These templates were created by a newer Vantorelle format (version 12) and are read-only in "
            "this version."},
        {Kind::nameRequired, "Add a template name."},
        {Kind::subjectRequired, "Add a subject."},
        {Kind::nameTooLong, "Keep the template name to 80 characters or fewer."},
        {Kind::subjectTooLong, "Keep the subject to 200 characters or fewer."},
        {Kind::goalTooLong, "Keep the default goal to 1,000 characters or fewer."},
        {Kind::duplicateName, "Choose a distinct template name so it is clear which template you are using."},
        {Kind::invalidDuration, "Choose a duration from 1 minute to 12 hours."},
        {Kind::invalidBreakDuration, "Choose a break from 1 minute to 2 hours, or turn the break off."},
        {Kind::invalidDate, "The template contains an invalid date."},
        {Kind::missingTemplate, "That template is no longer available."},
        {Kind::tooManyTemplates, "Vantorelle supports up to 250 session templates."},
        {Kind::persistenceFailure,
            "Vantorelle could not save the template. Your previous templates were kept unchanged."},
    };
    for (const auto& [error, sentence] : sentences)
        EXPECT_EQ(error.errorDescription(), sentence);
    // The version takes part in equality, so two read-only errors match only when they name the
    // same format.
    EXPECT_EQ(SessionTemplateValidationError::readOnly(3), SessionTemplateValidationError::readOnly(3));
    EXPECT_NE(SessionTemplateValidationError::readOnly(3), SessionTemplateValidationError::readOnly(4));
}
