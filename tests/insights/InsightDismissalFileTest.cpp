/*
 * Exercises loading and saving of dismissal records against real files in a temporary folder that
 * XDG_DATA_HOME points to. Small builders make records or raw JSON; a test then writes bytes and
 * loads them, or saves records and inspects the bytes, modes and folder entries. Loading ends in
 * records (none if the file is missing), in an empty list after an unusable file was renamed to a
 * quarantine name, or in an error that leaves the file where it was. Saving keeps one record per
 * key, sorted by time, and refuses the whole list if one record is invalid. The fake clock fixes
 * the time in quarantine names.
 */
#include "app/insights/dismissals/FileInsightDismissalRepository.h"
#include "common/time/FakeWallClock.h"
#include "tests/insights/DismissalTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <limits>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Records = std::vector<InsightDismissalRecord>;

// 2024-05-06 12:44:56 UTC.
constexpr double clockSeconds = 1714999496.0;

QString revision(char digit)
{
    return QString(64, QLatin1Char(digit));
}

InsightDismissalRecord record(const char* id, char digit, double unixSeconds)
{
    return InsightDismissalRecord {
        InsightDismissalKey {QString::fromUtf8(id), revision(digit)}, Date::fromUnixSeconds(unixSeconds)};
}

// The three texts go in unescaped, so they must hold no quotes or backslashes. Passing them to one
// arg() call keeps a percent sign in one text from being taken as a place for the next.
QByteArray recordJson(const QString& id, const QString& rev, const QString& date)
{
    return QStringLiteral(R"({"dismissedAt":"%3","key":{"evidenceRevision":"%2","insightID":"%1"}})")
        .arg(id, rev, date)
        .toUtf8();
}

QByteArray documentWith(const QList<QByteArray>& records, const QByteArray& version = "1")
{
    return "{\"formatVersion\":" + version + ",\"records\":[" + records.join(',') + "]}";
}

class DismissalFileTest : public ::testing::Test
{
protected:
    QString folder() const { return m_tmp.path() + QStringLiteral("/Vantorelle/Insights"); }
    QString filePath() const { return folder() + QStringLiteral("/insight-dismissals-v1.json"); }
    // Each call builds a new object, so what a later load returns cannot come from members of the
    // object that saved it.
    FileInsightDismissalRepository repository() const { return FileInsightDismissalRepository(m_clock); }

    QStringList entries() const { return qmtest::entries(folder()); }
    // Everything in the folder but the live file, so a count of 1 also shows that no temporary
    // file was left behind.
    QStringList quarantined() const
    {
        QStringList names = entries();
        names.removeAll(QStringLiteral("insight-dismissals-v1.json"));
        return names;
    }
    // The name holds the fake clock's time with hyphens in place of colons, then an upper-case
    // UUID. The marker, time, hyphen and UUID add 9 + 20 + 1 + 36 = 66 characters to the file's
    // name. The \z refuses a trailing newline, which $ would let pass.
    static QRegularExpression quarantinePattern()
    {
        return QRegularExpression(
            QStringLiteral("\\Ainsight-dismissals-v1\\.corrupt-2024-05-06T12-44-56Z-"
                           "[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}"
                           "\\.json\\z"));
    }
    // After a damaged file was set aside: the path is free, one entry under
    // a quarantine name holds what was there.
    void expectSetAside(const QByteArray& original)
    {
        EXPECT_FALSE(QFileInfo::exists(filePath()));
        const QStringList names = quarantined();
        // A failed ASSERT returns from this helper only; here it keeps front() from being called
        // on an empty list.
        ASSERT_EQ(names.size(), 1);
        EXPECT_TRUE(quarantinePattern().match(names.front()).hasMatch()) << names.front().toStdString();
        EXPECT_EQ(qmtest::readAll(folder() + u'/' + names.front()), original);
    }
    void writeFile(const QByteArray& bytes) { ASSERT_TRUE(qmtest::writeAll(filePath(), bytes)); }

    // Must stay above m_data, which takes its path: members are built in the order of declaration
    // and destroyed in reverse, so m_data also goes before the folder object does.
    qmtest::TemporaryFolder m_tmp;
    qmtest::ScopedEnv m_data {"XDG_DATA_HOME", m_tmp.path()};
    FakeWallClock m_clock {Date::fromUnixSeconds(clockSeconds)};
};

TEST_F(DismissalFileTest, defaultLocationIsUnderTheDataFolder)
{
    EXPECT_EQ(FileInsightDismissalRepository::defaultFileURL(), filePath());
    EXPECT_EQ(repository().fileURL(), filePath());
}

TEST_F(DismissalFileTest, aMissingFileReadsAsNoRecordsAndCreatesNothing)
{
    auto repo = repository();
    const auto loaded = repo.load();
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->empty());
    // The parent folder is checked, not just the file: loading must not create any part of the
    // path.
    EXPECT_FALSE(QFileInfo::exists(m_tmp.path() + QStringLiteral("/Vantorelle")));
}

TEST_F(DismissalFileTest, writtenFileMatchesTheGoldenFileAndReadsBack)
{
    auto repo = repository();
    // Out of order, a duplicate key (the later dismissal wins) and fractions
    // of a second, which the file does not keep.
    const Records records
        = {record("topSubject", 'b', 1715000000.75), record("focusTrend", 'a', 1714953600.0),
            record("topSubject", 'b', 1715003600.999), record("strongestStudyDay", 'C', 1714960000.5)};
    ASSERT_TRUE(repo.save(records));

    const QByteArray golden
        = qmtest::readAll(QStringLiteral(QM_INSIGHTS_GOLDEN_DIR "/insight-dismissals-v1.json"));
    ASSERT_FALSE(golden.isEmpty());
    // trimmed() drops white space around the golden text, so a newline at the end of that file
    // does not count; the saved bytes must match without it.
    EXPECT_EQ(qmtest::readAll(filePath()), golden.trimmed());

    const auto loaded = repo.load();
    ASSERT_TRUE(loaded);
    // The expected order is by time, not by input. The later topSubject at 1715003600.999 becomes
    // 1715003600: the fraction is cut, not rounded up to 1715003601.
    EXPECT_EQ(*loaded,
        (Records {record("focusTrend", 'a', 1714953600.0), record("strongestStudyDay", 'C', 1714960000.0),
            record("topSubject", 'b', 1715003600.0)}));
}

TEST_F(DismissalFileTest, theFolderIsPrivateAndTheFileOwnerOnlyWhateverTheUmask)
{
    // With a umask of 0 nothing is taken away from the modes asked for, so the 0700 and 0600 below
    // can come only from the repository itself.
    const mode_t previous = ::umask(0);
    ASSERT_TRUE(repository().save({record("focusTrend", 'a', clockSeconds)}));
    ::umask(previous);
    EXPECT_EQ(qmtest::modeOf(folder()), 0700);
    EXPECT_EQ(qmtest::modeOf(m_tmp.path() + QStringLiteral("/Vantorelle")), 0700);
    EXPECT_EQ(qmtest::modeOf(filePath()), 0600);
    EXPECT_EQ(entries(), QStringList {QStringLiteral("insight-dismissals-v1.json")});

    // An existing folder that others could read is tightened.
    ASSERT_EQ(::chmod(qmtest::encoded(folder()).constData(), 0755), 0);
    ASSERT_TRUE(repository().save({}));
    EXPECT_EQ(qmtest::modeOf(folder()), 0700);
}

TEST_F(DismissalFileTest, anotherFormatVersionIsRefusedAndLeftByteForByte)
{
    // A whole number other than 1 is refused as unsupported, even when written as 2.0, whereas 1.5
    // counts as damage and gets the file set aside.
    const QByteArray versions[] = {"2", "0", "-1", "2.0"};
    for (const QByteArray& version : versions) {
        SCOPED_TRACE(version.toStdString());
        // Whatever follows the version is never looked at.
        const QByteArray original
            = "{\n  \"records\" : \"not ours\",\n  \"formatVersion\" : " + version + "\n}";
        writeFile(original);
        // The mode is widened so that the check for 0644 below shows that loading did not tighten
        // it.
        ASSERT_EQ(::chmod(qmtest::encoded(filePath()).constData(), 0644), 0);
        const auto loaded = repository().load();
        ASSERT_FALSE(loaded);
        ASSERT_TRUE(loaded.error().repositoryError());
        // toLongLong() gives 0 for "2.0", so that text needs its own value.
        const std::int64_t number = version == "2.0" ? 2 : version.toLongLong();
        EXPECT_EQ(
            *loaded.error().repositoryError(), InsightDismissalRepositoryError::unsupportedFormat(number));
        EXPECT_EQ(loaded.error().description(),
            QStringLiteral("Insight dismissals use unsupported format version ") + QString::number(number)
                + QStringLiteral(". The file was left unchanged."));
        EXPECT_EQ(qmtest::readAll(filePath()), original);
        EXPECT_EQ(qmtest::modeOf(filePath()), 0644);
        EXPECT_EQ(entries(), QStringList {QStringLiteral("insight-dismissals-v1.json")});
    }
}

TEST_F(DismissalFileTest, validRecordsOfEveryScriptAndBothHexCasesRead)
{
    // 80 characters, each a letter with a combining mark (two scalars).
    const QString longest = QString(80, u'x').replace(u'x', QStringLiteral("e\u0301"));
    // The limit of 80 counts a letter with its combining mark as one character, so the second
    // identifier, 160 UTF-16 units long, passes where 81 plain letters fail. The third mixes
    // letters, a vowel sign and digits of several scripts with underscore, dot and hyphen; its
    // revision has 22 + 42 = 64 digits.
    const QList<QByteArray> records = {
        recordJson(QStringLiteral("focusTrend"), revision('a'), QStringLiteral("2024-05-06T12:00:00Z")),
        recordJson(longest, revision('F'), QStringLiteral("2024-05-06T12:00:01Z")),
        recordJson(QStringLiteral("\u00dcbung_1.2-\u0915\u093f\u0661"),
            QStringLiteral("0123456789abcdefABCDEF") + QString(42, u'0'),
            QStringLiteral("2024-05-06T14:00:02+02:00")),
    };
    writeFile(documentWith(records));
    const auto loaded = repository().load();
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->size(), 3u);
    EXPECT_EQ(loaded->at(1).key.insightID, longest);
    // 14:00:02 at +02:00 is 12:00:02 UTC, or 1714953600 + 43202 = 1714996802.
    EXPECT_EQ(loaded->at(2).dismissedAt, Date::fromUnixSeconds(1714996802.0));
    EXPECT_EQ(quarantined(), QStringList());
}

TEST_F(DismissalFileTest, anUnusableFileIsSetAsideAndReadingStartsEmpty)
{
    const QString valid = QStringLiteral("2024-05-06T12:00:00Z");
    const QString rev = revision('a');
    // Each of these must give a successful load with no records, not an error. One bad record
    // makes the whole file unusable, good records included.
    const std::pair<const char*, QByteArray> cases[] = {
        {"an identifier of 81 characters", documentWith({recordJson(QString(81, u'a'), rev, valid)})},
        {"an empty identifier", documentWith({recordJson(QString(), rev, valid)})},
        {"an identifier with a blank", documentWith({recordJson(QStringLiteral("focus trend"), rev, valid)})},
        {"an identifier with a slash", documentWith({recordJson(QStringLiteral("focus/trend"), rev, valid)})},
        {"an identifier with a symbol",
            documentWith({recordJson(QStringLiteral("focus\u2605"), rev, valid)})},
        {"a revision of 63 digits",
            documentWith({recordJson(QStringLiteral("a"), QString(63, u'a'), valid)})},
        {"a revision of 65 digits",
            documentWith({recordJson(QStringLiteral("a"), QString(65, u'a'), valid)})},
        {"a revision with a g",
            documentWith({recordJson(QStringLiteral("a"), QString(63, u'a') + u'g', valid)})},
        {"a date with a fraction",
            documentWith({recordJson(QStringLiteral("a"), rev, QStringLiteral("2024-05-06T12:00:00.5Z"))})},
        {"a date without a zone",
            documentWith({recordJson(QStringLiteral("a"), rev, QStringLiteral("2024-05-06T12:00:00"))})},
        {"a date as a number",
            R"({"formatVersion":1,"records":[{"dismissedAt":736646400,"key":{"evidenceRevision":")"
                + rev.toUtf8() + R"(","insightID":"a"}}]})"},
        {"a record without a key",
            R"({"formatVersion":1,"records":[{"dismissedAt":"2024-05-06T12:00:00Z"}]})"},
        {"one bad record among good ones",
            documentWith({recordJson(QStringLiteral("a"), rev, valid),
                recordJson(QStringLiteral("b c"), rev, valid)})},
        {"records that are no list", R"({"formatVersion":1,"records":{}})"},
        {"no records", R"({"formatVersion":1})"},
        {"no format version", R"({"records":[]})"},
        {"a format version in text", R"({"formatVersion":"1","records":[]})"},
        {"a fractional format version", R"({"formatVersion":1.5,"records":[]})"},
        {"a list at the top", R"([1])"},
        {"text that is not JSON", "not json at all"},
        {"an empty file", ""},
        {"JSON cut short", R"({"formatVersion":1,"records":[)"},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        // Clears what the previous case set aside, since expectSetAside() demands exactly one
        // quarantined entry. writeFile() brings the folder back.
        QDir(folder()).removeRecursively();
        writeFile(bytes);
        const auto loaded = repository().load();
        ASSERT_TRUE(loaded);
        EXPECT_TRUE(loaded->empty());
        expectSetAside(bytes);
    }
}

TEST_F(DismissalFileTest, membersTheFormatDoesNotKnowAreIgnored)
{
    writeFile(R"({"formatVersion":1,"note":"x","records":[{"dismissedAt":"2024-05-06T12:00:00Z","extra":[1],
        "key":{"evidenceRevision":")"
        + revision('a').toUtf8() + R"(","insightID":"focusTrend","more":null}}]})");
    const auto loaded = repository().load();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->size(), 1u);
}

TEST_F(DismissalFileTest, eachSetAsideGetsItsOwnName)
{
    // Both names must match the same fixed time, so only the UUID part can tell them apart.
    for (int i = 0; i < 2; ++i) {
        writeFile("garbage " + QByteArray::number(i));
        ASSERT_TRUE(repository().load());
    }
    const QStringList names = quarantined();
    ASSERT_EQ(names.size(), 2);
    QList<QByteArray> contents;
    for (const QString& name : names) {
        EXPECT_TRUE(quarantinePattern().match(name).hasMatch()) << name.toStdString();
        contents << qmtest::readAll(folder() + u'/' + name);
    }
    // The names differ in their random UUIDs, so the order of the entries does not tell which file
    // came first.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (QList<QByteArray> {"garbage 0", "garbage 1"}));
}

TEST_F(DismissalFileTest, aFifoAtThePathNeitherBlocksNorStays)
{
    ASSERT_TRUE(QDir().mkpath(folder()));
    ASSERT_EQ(::mkfifo(qmtest::encoded(filePath()).constData(), 0600), 0);
    // Opening a FIFO for reading normally waits for a writer, so the load runs in its own thread,
    // where a hang can be noticed.
    auto pending = std::async(std::launch::async, [this] { return repository().load(); });
    // The future from std::async waits for its thread when it is destroyed. Leaving the test with
    // the reader still blocked would therefore hang for good, so a writer is opened first to
    // release it.
    if (pending.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        // Let a blocked reader go before failing.
        const int fd = ::open(qmtest::encoded(filePath()).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
        FAIL() << "reading the dismissals blocked on a FIFO";
    }
    const auto loaded = pending.get();
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->empty());
    EXPECT_FALSE(QFileInfo::exists(filePath()));
    const QStringList names = quarantined();
    ASSERT_EQ(names.size(), 1);
    struct stat st
    { };
    ASSERT_EQ(::lstat(qmtest::encoded(folder() + u'/' + names.front()).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(DismissalFileTest, aFileAboveTheCapIsSetAsideAndOneAtTheCapReads)
{
    const QByteArray document = documentWith(
        {recordJson(QStringLiteral("focusTrend"), revision('a'), QStringLiteral("2024-05-06T12:00:00Z"))});
    QByteArray atCap = document;
    // Spaces after the document are valid JSON white space, so size is the only thing that
    // changes. The cap is inclusive: a file of maximumFileSize bytes loads, and one more byte gets
    // it set aside.
    atCap.append(FileInsightDismissalRepository::maximumFileSize - atCap.size(), ' ');
    writeFile(atCap);
    const auto loaded = repository().load();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->size(), 1u);

    const QByteArray overCap = atCap + ' ';
    writeFile(overCap);
    const auto refused = repository().load();
    ASSERT_TRUE(refused);
    EXPECT_TRUE(refused->empty());
    expectSetAside(overCap);
}

TEST_F(DismissalFileTest, aLinkOrFolderAtThePathIsSetAsideWithoutFollowingIt)
{
    const QString elsewhere = m_tmp.path() + QStringLiteral("/elsewhere.json");
    const QByteArray valid = documentWith(
        {recordJson(QStringLiteral("focusTrend"), revision('a'), QStringLiteral("2024-05-06T12:00:00Z"))});
    // The link's target is a valid document with one record, so an empty result below shows that
    // the link was not followed.
    ASSERT_TRUE(qmtest::writeAll(elsewhere, valid));
    ASSERT_TRUE(QDir().mkpath(folder()));
    ASSERT_EQ(::symlink(qmtest::encoded(elsewhere).constData(), qmtest::encoded(filePath()).constData()), 0);

    const auto loaded = repository().load();
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->empty());
    // exists() follows links, and the target is still there, so false means the link itself has
    // gone.
    EXPECT_FALSE(QFileInfo::exists(filePath()));
    ASSERT_EQ(quarantined().size(), 1);
    EXPECT_TRUE(QFileInfo(folder() + u'/' + quarantined().front()).isSymLink());
    EXPECT_EQ(qmtest::readAll(elsewhere), valid);

    QDir(folder()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(filePath()));
    ASSERT_TRUE(repository().load());
    EXPECT_FALSE(QFileInfo::exists(filePath()));
    ASSERT_EQ(quarantined().size(), 1);
    EXPECT_TRUE(QFileInfo(folder() + u'/' + quarantined().front()).isDir());
}

TEST_F(DismissalFileTest, aDamagedFileThatCannotBeMovedFailsTheLoadAndStays)
{
    const QString deep = insightstest::deepFolder(m_tmp.path());
    ASSERT_EQ(deep.size(), 4020);
    // The file's path has 4020 + 1 + 26 = 4047 characters. Its quarantine name would need 4047 +
    // 66 = 4113, beyond the limit of 4095, so the rename has to fail.
    const QString file = deep + QStringLiteral("/insight-dismissals-v1.json");
    ASSERT_TRUE(qmtest::writeAll(file, "not json"));

    FileInsightDismissalRepository repo(m_clock, file);
    const auto loaded = repo.load();
    ASSERT_FALSE(loaded);
    // A failed move carries no InsightDismissalRepositoryError; the caller gets only the
    // description.
    EXPECT_FALSE(loaded.error().repositoryError());
    EXPECT_TRUE(loaded.error().description().startsWith(
        QStringLiteral("The insight dismissal file could not be moved aside: ")))
        << loaded.error().description().toStdString();
    EXPECT_EQ(qmtest::readAll(file), "not json");
    EXPECT_EQ(QDir(deep).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 1);
}

TEST_F(DismissalFileTest, readingKeepsOneRecordPerKeyAndTheNewestThousand)
{
    QList<QByteArray> records;
    // 1005 distinct keys, written newest first.
    for (int i = 1004; i >= 0; --i) {
        const QString date = Date::fromUnixSeconds(clockSeconds + i).toIso8601();
        records << recordJson(QStringLiteral("fact%1").arg(i), revision('a'), date);
    }
    // Repeats of kept keys: an older one is ignored, a newer one wins, and
    // one at the same moment leaves the first.
    records << recordJson(QStringLiteral("fact1000"), revision('a'), QStringLiteral("2000-01-01T00:00:00Z"));
    records << recordJson(QStringLiteral("fact5"), revision('a'), QStringLiteral("2030-01-01T00:00:00Z"));
    writeFile(documentWith(records));

    const auto loaded = repository().load();
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->size(), 1000u);
    // fact0 to fact4 are the oldest five; fact5 moved to the end.
    EXPECT_EQ(loaded->front().key.insightID, QStringLiteral("fact6"));
    EXPECT_EQ(loaded->back().key.insightID, QStringLiteral("fact5"));
    EXPECT_EQ(loaded->back().dismissedAt, *Date::parseIso8601(QStringLiteral("2030-01-01T00:00:00Z")));
    EXPECT_TRUE(std::is_sorted(loaded->begin(), loaded->end(),
        [](const auto& a, const auto& b) { return a.dismissedAt < b.dismissedAt; }));
    const auto fact1000 = std::find_if(loaded->begin(), loaded->end(),
        [](const auto& r) { return r.key.insightID == QLatin1String("fact1000"); });
    ASSERT_NE(fact1000, loaded->end());
    // The first date is kept, because the repeat from 2000 is older although it comes later in the
    // file.
    EXPECT_EQ(fact1000->dismissedAt, Date::fromUnixSeconds(clockSeconds + 1000));
}

TEST_F(DismissalFileTest, savingWritesOneRecordPerKeyAndTheNewestThousand)
{
    Records records;
    // The bytes from toUtf8() live until the end of the full expression, which is enough, as
    // record() makes its own QString from them.
    for (int i = 0; i < 1003; ++i)
        records.push_back(
            record(QStringLiteral("fact%1").arg(i).toUtf8().constData(), 'a', clockSeconds - i));
    records.push_back(record("fact2", 'a', clockSeconds + 10)); // later: replaces
    records.push_back(record("fact3", 'a', clockSeconds - 3)); // same moment: the first stays
    records.push_back(record("fact3", 'b', clockSeconds - 3)); // another revision: a key of its own
    ASSERT_TRUE(repository().save(records));

    // Parsed directly and not loaded through the repository, whose own limit and removal of
    // repeats would hide what was really written.
    const auto written = nlohmann::json::parse(qmtest::readAll(filePath()).toStdString());
    const auto& list = written.at("records");
    ASSERT_EQ(list.size(), 1000u);
    EXPECT_EQ(list.back().at("key").at("insightID"), "fact2");
    // clockSeconds + 10 is 12:45:06: the later date replaced the earlier one of fact2 and moved it
    // to the end.
    EXPECT_EQ(list.back().at("dismissedAt"), "2024-05-06T12:45:06Z");
    // The oldest four of 1004 keys (fact1002 down to fact999) were dropped.
    EXPECT_EQ(list.front().at("key").at("insightID"), "fact998");
    int fact3 = 0;
    for (const auto& r : list)
        fact3 += r.at("key").at("insightID") == "fact3" ? 1 : 0;
    EXPECT_EQ(fact3, 2);
}

TEST_F(DismissalFileTest, anInvalidRecordFailsTheSaveAndLeavesTheFile)
{
    auto repo = repository();
    ASSERT_TRUE(repo.save({record("focusTrend", 'a', clockSeconds)}));
    const QByteArray before = qmtest::readAll(filePath());

    // The first list starts with a valid record, so writing records up to the bad one would change
    // the file; the whole save has to be refused instead.
    const Records invalid[] = {
        {record("focusTrend", 'b', clockSeconds), record("focus trend", 'a', clockSeconds)},
        {InsightDismissalRecord {InsightDismissalKey {QStringLiteral("a"), QString(63, u'a')}, Date(0)}},
        {record("a", 'a', std::numeric_limits<double>::quiet_NaN())},
        // Further than the four-digit year of the file's dates reaches.
        {record("a", 'a', 1e15)},
    };
    for (const Records& records : invalid) {
        const auto saved = repo.save(records);
        ASSERT_FALSE(saved);
        // An invalid record in a save is an error for the caller, while the same defect in a file
        // being loaded leads to quarantine and an empty result.
        EXPECT_EQ(saved.error().repositoryError(), InsightDismissalRepositoryError::invalidRecord());
        EXPECT_EQ(saved.error().description(),
            QStringLiteral("The insight dismissal file contained an invalid record."));
        EXPECT_EQ(qmtest::readAll(filePath()), before);
        EXPECT_EQ(entries(), QStringList {QStringLiteral("insight-dismissals-v1.json")});
    }
}

TEST_F(DismissalFileTest, aFileWhereTheFolderShouldBeReadsAsMissingAndFailsTheSave)
{
    // An ordinary file stands where the folder belongs, so nothing can exist below it. Loading
    // treats that as a missing file; saving needs the folder, so it fails with an error that has
    // no repositoryError() and leaves the obstacle as it was.
    ASSERT_TRUE(qmtest::writeAll(m_tmp.path() + QStringLiteral("/Vantorelle/Insights"), "a file"));
    auto repo = repository();
    const auto loaded = repo.load();
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->empty());
    const auto saved = repo.save({record("focusTrend", 'a', clockSeconds)});
    ASSERT_FALSE(saved);
    EXPECT_FALSE(saved.error().repositoryError());
    EXPECT_EQ(qmtest::readAll(m_tmp.path() + QStringLiteral("/Vantorelle/Insights")), "a file");
}

} // namespace
