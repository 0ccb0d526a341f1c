/*
 * Tests the store of dismissed insights, first over a repository kept in memory and then over the
 * real file repository. The store loads while it is being constructed, so each test sets the load
 * answer or writes the file first. It then calls dismiss and compares the store's records, error
 * text and read-only flag with what reached the repository. The file tests look at the disk itself
 * or open a second store, since a store's own memory proves nothing about what was written.
 */
#include "app/insights/dismissals/InsightDismissalStore.h"

#include "app/insights/dismissals/FileInsightDismissalRepository.h"
#include "app/insights/facts/LocalInsightFact.h"
#include "common/time/FakeWallClock.h"
#include "tests/insights/DismissalTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

using Records = std::vector<InsightDismissalRecord>;

// 2024-05-06 12:44:56 UTC.
constexpr double clockSeconds = 1714999496.0;

// Repeats one digit to the 64 characters of a real revision, so two revisions are equal exactly
// when their digits are.
QString revision(char digit)
{
    return QString(64, QLatin1Char(digit));
}

// The id is free text, so a test can also use ids that belong to no kind, such as "fact500".
InsightDismissalRecord record(const QString& id, char digit, double unixSeconds)
{
    return InsightDismissalRecord {
        InsightDismissalKey {id, revision(digit)}, Date::fromUnixSeconds(unixSeconds)};
}

// Fills only the fields that identify a dismissal. The id is the kind's raw value, so
// fact(topSubject, 'b') pairs with record("topSubject", 'b', ...).
LocalInsightFact fact(LocalInsightKind kind, char digit)
{
    LocalInsightFact f;
    f.kind = kind;
    f.id = toRawValue(kind);
    f.evidenceRevision = revision(digit);
    return f;
}

// A repository in memory that answers as told and remembers every call.
class FakeRepository final : public InsightDismissalPersisting
{
public:
    LoadResult load() override
    {
        ++loadCalls;
        return loadAnswer;
    }
    // The list is remembered before the failure is returned, so saved holds failed attempts too.
    // An empty saved therefore proves that the store never called save.
    SaveResult save(const Records& records) override
    {
        saved.push_back(records);
        if (saveFailure)
            return *saveFailure;
        return SaveResult::success();
    }

    // Must be set before the store is built, because a later change is not seen. The default is a
    // successful load of nothing.
    LoadResult loadAnswer = Records {};
    // While this holds a value every save fails with it; reset() lets saves work again.
    std::optional<InsightDismissalPersistenceError> saveFailure;
    int loadCalls = 0;
    // One complete list per attempt, copied, so later changes to the store's own list don't show
    // here.
    std::vector<Records> saved;
};

struct Counts
{
    int records = 0;
    int lastError = 0;
    int readOnly = 0;
};

// Connect after the store is built, so the counts start from the loaded state. The lambdas keep a
// reference to counts, which must still exist whenever the store emits.
void count(InsightDismissalStore& store, Counts& counts)
{
    QObject::connect(&store, &InsightDismissalStore::recordsChanged, [&counts] { ++counts.records; });
    QObject::connect(&store, &InsightDismissalStore::lastErrorChanged, [&counts] { ++counts.lastError; });
    QObject::connect(&store, &InsightDismissalStore::isReadOnlyChanged, [&counts] { ++counts.readOnly; });
}

// The type of the load answer decides the state. A list gives records and no error, a repository
// error gives a message and read-only, and a persistence error gives a message but leaves the
// store writable.
TEST(InsightDismissalStore, startsInOneOfThreeStates)
{
    struct Case
    {
        const char* name;
        InsightDismissalPersisting::LoadResult answer;
        Records records;
        std::optional<QString> lastError;
        bool readOnly;
    };
    // Not sorted and not capped: the store takes the list as the repository gives it.
    const Records loaded
        = {record(QStringLiteral("topSubject"), 'b', 20), record(QStringLiteral("focusTrend"), 'a', 10)};
    const Case cases[] = {
        {"loaded", loaded, loaded, std::nullopt, false},
        {"loaded, nothing stored", Records {}, {}, std::nullopt, false},
        {"refused file: another version", InsightDismissalRepositoryError::unsupportedFormat(2), {},
            QStringLiteral(
                "Insight dismissals use unsupported format version 2. The file was left unchanged."),
            true},
        {"refused file: an invalid record", InsightDismissalRepositoryError::invalidRecord(), {},
            QStringLiteral("The insight dismissal file contained an invalid record."), true},
        {"failed", InsightDismissalPersistenceError::system(QStringLiteral("the disk is on fire")), {},
            QStringLiteral("Insight dismissals could not be loaded: the disk is on fire"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto repository = std::make_shared<FakeRepository>();
        repository->loadAnswer = c.answer;
        InsightDismissalStore store(repository);
        EXPECT_EQ(repository->loadCalls, 1);
        EXPECT_EQ(store.records(), c.records);
        EXPECT_EQ(store.lastError(), c.lastError);
        EXPECT_EQ(store.isReadOnly(), c.readOnly);
        // Loading alone must not write anything back, whichever state it ends in.
        EXPECT_TRUE(repository->saved.empty());
    }
}

// The new record goes to the end of the list, and the save receives both records rather than just
// the new one.
TEST(InsightDismissalStore, dismissingRecordsAndSavesTheWholeList)
{
    auto repository = std::make_shared<FakeRepository>();
    repository->loadAnswer = Records {record(QStringLiteral("focusTrend"), 'a', 10)};
    InsightDismissalStore store(repository);
    Counts counts;
    count(store, counts);

    const Date now = Date::fromUnixSeconds(clockSeconds);
    EXPECT_TRUE(store.dismiss(fact(LocalInsightKind::topSubject, 'b'), now));
    const Records expected = {record(QStringLiteral("focusTrend"), 'a', 10),
        record(QStringLiteral("topSubject"), 'b', clockSeconds)};
    EXPECT_EQ(store.records(), expected);
    ASSERT_EQ(repository->saved.size(), 1u);
    EXPECT_EQ(repository->saved.back(), expected);
    EXPECT_EQ(counts.records, 1);
    // There was no error before and there is none after, so a successful save must not announce a
    // change.
    EXPECT_EQ(counts.lastError, 0);
    // The keys leave out the time of dismissal: two records give two pairs of id and revision.
    EXPECT_EQ(store.dismissedKeys(),
        (InsightDismissalKeySet {InsightDismissalKey {QStringLiteral("focusTrend"), revision('a')},
            InsightDismissalKey {QStringLiteral("topSubject"), revision('b')}}));
}

// The old record is removed and the new one appended, so it also changes place: focusTrend at 10
// stood first, and after the dismissal at 30 it stands last, behind topSubject at 20.
TEST(InsightDismissalStore, dismissingAgainUnderTheSameRevisionReplacesTheRecord)
{
    auto repository = std::make_shared<FakeRepository>();
    repository->loadAnswer = Records {
        record(QStringLiteral("focusTrend"), 'a', 10), record(QStringLiteral("topSubject"), 'b', 20)};
    InsightDismissalStore store(repository);
    ASSERT_TRUE(store.dismiss(fact(LocalInsightKind::focusTrend, 'a'), Date::fromUnixSeconds(30)));
    EXPECT_EQ(store.records(),
        (Records {
            record(QStringLiteral("topSubject"), 'b', 20), record(QStringLiteral("focusTrend"), 'a', 30)}));
}

// The revision is part of a record's identity. A dismissal under 'c' leaves the one under 'a' in
// place, although both belong to focusTrend.
TEST(InsightDismissalStore, aNewRevisionOfTheSameKindAddsASecondRecord)
{
    auto repository = std::make_shared<FakeRepository>();
    repository->loadAnswer = Records {record(QStringLiteral("focusTrend"), 'a', 10)};
    InsightDismissalStore store(repository);
    ASSERT_TRUE(store.dismiss(fact(LocalInsightKind::focusTrend, 'c'), Date::fromUnixSeconds(30)));
    EXPECT_EQ(store.records(),
        (Records {
            record(QStringLiteral("focusTrend"), 'a', 10), record(QStringLiteral("focusTrend"), 'c', 30)}));
    // A match needs both parts. The second check fails on the revision ('a' against 'c'), the
    // third on the kind.
    EXPECT_TRUE(InsightDismissalStore::matches(store.records()[1], fact(LocalInsightKind::focusTrend, 'c')));
    EXPECT_FALSE(InsightDismissalStore::matches(store.records()[0], fact(LocalInsightKind::focusTrend, 'c')));
    EXPECT_FALSE(InsightDismissalStore::matches(store.records()[1], fact(LocalInsightKind::topSubject, 'c')));
}

// The list holds at most 1000 records. The loaded times run from 1000 to 1999 except for entry
// 500, which is set to 1, so the 1001st record must push out "fact500". Dropping the front of the
// list would remove "fact0" instead and fail here.
TEST(InsightDismissalStore, theThousandAndFirstDismissalDropsTheOldest)
{
    Records loaded;
    for (int i = 0; i < 1000; ++i)
        loaded.push_back(record(QStringLiteral("fact%1").arg(i), 'a', 1000.0 + i));
    // The oldest dismissal sits in the middle of the list.
    loaded[500].dismissedAt = Date::fromUnixSeconds(1.0);
    auto repository = std::make_shared<FakeRepository>();
    repository->loadAnswer = loaded;
    InsightDismissalStore store(repository);

    ASSERT_TRUE(store.dismiss(fact(LocalInsightKind::topSubject, 'b'), Date::fromUnixSeconds(clockSeconds)));
    const Records& records = store.records();
    ASSERT_EQ(records.size(), 1000u);
    EXPECT_EQ(records.back(), record(QStringLiteral("topSubject"), 'b', clockSeconds));
    EXPECT_TRUE(std::none_of(records.begin(), records.end(),
        [](const auto& r) { return r.key.insightID == QLatin1String("fact500"); }));
    // The list is trimmed before it is saved, so the repository never sees 1001 records.
    EXPECT_EQ(repository->saved.back(), records);
}

// The dismissal at 99 would replace the record from 10, so undoing it has to bring back the old
// time and not merely remove the last entry.
TEST(InsightDismissalStore, aFailedSaveRestoresTheRecordsAndSaysWhy)
{
    auto repository = std::make_shared<FakeRepository>();
    const Records loaded = {record(QStringLiteral("focusTrend"), 'a', 10)};
    repository->loadAnswer = loaded;
    InsightDismissalStore store(repository);
    Counts counts;
    count(store, counts);

    repository->saveFailure
        = InsightDismissalPersistenceError::system(QStringLiteral("No space left on device"));
    EXPECT_FALSE(store.dismiss(fact(LocalInsightKind::focusTrend, 'a'), Date::fromUnixSeconds(99)));
    EXPECT_EQ(store.records(), loaded);
    EXPECT_EQ(
        store.lastError(), QStringLiteral("Insight dismissal could not be saved: No space left on device"));
    // Listeners hear nothing about a change that was undone; only the error is announced.
    EXPECT_EQ(counts.records, 0);
    EXPECT_EQ(counts.lastError, 1);
    EXPECT_FALSE(store.isReadOnly());

    // The next save that works clears the error.
    repository->saveFailure.reset();
    EXPECT_TRUE(store.dismiss(fact(LocalInsightKind::topSubject, 'b'), Date::fromUnixSeconds(100)));
    EXPECT_EQ(store.lastError(), std::nullopt);
    // One change when the error was set and one when it was cleared.
    EXPECT_EQ(counts.lastError, 2);
    EXPECT_EQ(store.records().size(), 2u);
}

// A refused dismissal must also leave the load error as it was, because that text tells the user
// why the store is read-only.
TEST(InsightDismissalStore, readOnlyRefusesWithoutCallingTheRepository)
{
    auto repository = std::make_shared<FakeRepository>();
    repository->loadAnswer = InsightDismissalRepositoryError::unsupportedFormat(7);
    InsightDismissalStore store(repository);
    const auto error = store.lastError();
    ASSERT_TRUE(store.isReadOnly());
    EXPECT_FALSE(store.dismiss(fact(LocalInsightKind::focusTrend, 'a'), Date::fromUnixSeconds(clockSeconds)));
    EXPECT_TRUE(repository->saved.empty());
    EXPECT_TRUE(store.records().empty());
    EXPECT_EQ(store.lastError(), error);
}

// Unlike a refused file, a failed load does not block saving, and the first save that works clears
// the load error.
TEST(InsightDismissalStore, theFailedStateStaysWritable)
{
    auto repository = std::make_shared<FakeRepository>();
    repository->loadAnswer = InsightDismissalPersistenceError::system(QStringLiteral("moved nowhere"));
    InsightDismissalStore store(repository);
    ASSERT_FALSE(store.isReadOnly());
    EXPECT_TRUE(store.dismiss(fact(LocalInsightKind::focusTrend, 'a'), Date::fromUnixSeconds(clockSeconds)));
    EXPECT_EQ(repository->saved.size(), 1u);
    EXPECT_EQ(store.lastError(), std::nullopt);
}

// The store over the real file in a temporary data folder.
class DismissalStoreFileTest : public ::testing::Test
{
protected:
    // Where a repository built without an explicit path is expected to look. Tests that need an
    // existing file write it here before calling makeStore.
    QString filePath() const
    {
        return m_tmp.path() + QStringLiteral("/Vantorelle/Insights/insight-dismissals-v1.json");
    }
    // Each call builds a new repository and a new store, so a second store knows only what the
    // first one left on disk.
    std::unique_ptr<InsightDismissalStore> makeStore()
    {
        return std::make_unique<InsightDismissalStore>(
            std::make_shared<FileInsightDismissalRepository>(m_clock));
    }

    qmtest::TemporaryFolder m_tmp;
    // Has to stay below m_tmp: members are initialised in the order of declaration, and this one
    // needs the folder's path.
    qmtest::ScopedEnv m_data {"XDG_DATA_HOME", m_tmp.path()};
    FakeWallClock m_clock {Date::fromUnixSeconds(clockSeconds)};
};

TEST_F(DismissalStoreFileTest, aDismissalOutlivesTheStore)
{
    auto store = makeStore();
    EXPECT_TRUE(store->records().empty());
    EXPECT_EQ(store->lastError(), std::nullopt);
    ASSERT_TRUE(store->dismiss(
        fact(LocalInsightKind::longestFocusBlock, 'd'), Date::fromUnixSeconds(clockSeconds + 0.5)));

    // Times are kept in whole seconds in the file. The dismissal at 1714999496.5 comes back as
    // 1714999496.0, so records in memory and reloaded ones can differ by a fraction.
    auto reopened = makeStore();
    EXPECT_EQ(
        reopened->records(), (Records {record(QStringLiteral("longestFocusBlock"), 'd', clockSeconds)}));
}

TEST_F(DismissalStoreFileTest, aFileOfAnotherVersionMakesTheStoreReadOnlyAndIsNeverWritten)
{
    const QByteArray original = R"({"formatVersion":2,"records":[]})";
    ASSERT_TRUE(qmtest::writeAll(filePath(), original));
    auto store = makeStore();
    EXPECT_TRUE(store->isReadOnly());
    EXPECT_EQ(store->lastError(),
        QStringLiteral("Insight dismissals use unsupported format version 2. The file was left unchanged."));
    EXPECT_FALSE(
        store->dismiss(fact(LocalInsightKind::focusTrend, 'a'), Date::fromUnixSeconds(clockSeconds)));
    // Compares the raw bytes, so even rewriting the same content in another layout would fail.
    EXPECT_EQ(qmtest::readAll(filePath()), original);
    // Hidden entries are listed too: a refused file must not gain a backup or a temporary file
    // beside it.
    EXPECT_EQ(
        QDir(QFileInfo(filePath()).path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList {QStringLiteral("insight-dismissals-v1.json")});
}

TEST_F(DismissalStoreFileTest, aFileThatIsNotJsonIsSetAsideAndTheStoreStartsEmpty)
{
    ASSERT_TRUE(qmtest::writeAll(filePath(), "{{{"));
    auto store = makeStore();
    EXPECT_TRUE(store->records().empty());
    // Setting the file aside worked, so this counts as a normal empty load and the user sees no
    // error.
    EXPECT_EQ(store->lastError(), std::nullopt);
    EXPECT_FALSE(store->isReadOnly());
    EXPECT_FALSE(QFileInfo::exists(filePath()));
    ASSERT_TRUE(store->dismiss(fact(LocalInsightKind::focusTrend, 'a'), Date::fromUnixSeconds(clockSeconds)));
    EXPECT_TRUE(QFileInfo::exists(filePath()));
    // The file set aside and the newly saved one. Saving must not remove the damaged copy, and a
    // leftover hidden file would make it three.
    EXPECT_EQ(QDir(QFileInfo(filePath()).path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST_F(DismissalStoreFileTest, aDamagedFileThatCannotBeSetAsideFailsTheLoadAndTheFirstSaveReplacesIt)
{
    const QString deep = insightstest::deepFolder(m_tmp.path());
    ASSERT_FALSE(deep.isEmpty());
    const QString file = deep + QStringLiteral("/insight-dismissals-v1.json");
    ASSERT_TRUE(qmtest::writeAll(file, "[damaged"));
    // The explicit path takes the place of the one in the data folder.
    InsightDismissalStore store(std::make_shared<FileInsightDismissalRepository>(m_clock, file));
    ASSERT_TRUE(store.lastError());
    // Only the fixed start is compared; whatever follows the colon is left open and printed if the
    // check fails.
    EXPECT_TRUE(store.lastError()->startsWith(QStringLiteral(
        "Insight dismissals could not be loaded: The insight dismissal file could not be moved aside: ")))
        << store.lastError()->toStdString();
    EXPECT_FALSE(store.isReadOnly());
    EXPECT_TRUE(store.records().empty());
    // The damaged content is still in place after the failed move, so nothing is lost until the
    // user dismisses something.
    EXPECT_EQ(qmtest::readAll(file), "[damaged");

    ASSERT_TRUE(store.dismiss(fact(LocalInsightKind::focusTrend, 'a'), Date::fromUnixSeconds(clockSeconds)));
    EXPECT_EQ(store.lastError(), std::nullopt);
    // A new repository reads the file back, which shows that the save replaced the damaged content
    // with valid records.
    EXPECT_EQ(FileInsightDismissalRepository(m_clock, file).load().value(),
        (Records {record(QStringLiteral("focusTrend"), 'a', clockSeconds)}));
}

} // namespace
