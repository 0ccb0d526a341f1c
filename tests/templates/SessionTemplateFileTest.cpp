/*
 * Runs FileSessionTemplateRepository against real files in a temporary folder and checks what
 * load() and save() leave on disk: bytes, permission bits and folder entries. A load ends as
 * missing, a document, an unsupported version left alone, or a damaged file that is moved aside,
 * or kept when the move fails. A save returns an error or nothing, and a failed one must leave
 * what was there and no temporary file. Many damaged inputs are one valid JSON template with a few
 * bytes changed, and the clock is fixed because its seconds go into the quarantine name.
 */
#include "app/templates/FileSessionTemplateRepository.h"
#include "app/templates/SessionTemplateDocumentCodec.h"
#include "tests/support/TestSupport.h"
#include "tests/templates/TemplateTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <csignal>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace templatetest;
using LoadKind = SessionTemplateRepositoryLoadResult::Kind;

namespace {

// Matches the whole file name, since \A and \z allow nothing before or after it. The number is
// fixed, so the pattern fits just the names made under the fixture's clock.
const QRegularExpression& quarantinePattern()
{
    // Quarantine names carry the clock's whole seconds and a fresh upper-case UUID.
    static const QRegularExpression re(
        QStringLiteral("\\Asession-templates-v1\\.corrupt-1767225600-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-"
                       "[0-9A-F]{4}-[0-9A-F]{12}\\.json\\z"));
    return re;
}

// The two templates of the golden file: every optional field present on the
// first, none on the second, and texts that need escaping.
SessionTemplateDocument goldenDocument()
{
    SessionTemplate deep = makeTemplate(QStringLiteral("Deep Work"), 0);
    // Given in lower case here and in upper case for the second template; parsing takes both.
    deep.id = *uuid::parse(QStringLiteral("e621e1f8-c36c-495a-93fc-0c247a3e6e5f"));
    deep.subject = QStringLiteral("Biology");
    deep.defaultGoal = QStringLiteral("Chapter 4 \"Cells\"\nthen review");
    deep.duration = 1500.0;
    deep.setTimingMode(SessionTimingMode::openEnded);
    deep.breakDuration = 300.0;
    deep.createdDate = baseDate();
    deep.modifiedDate = baseDate().addingSeconds(60.0);
    // The half second here and the quarter in the second template's duration are exact in binary,
    // so the documents can be compared with plain equality after a round trip.
    deep.lastUsedDate = baseDate().addingSeconds(3600.5);
    deep.isFavorite = true;

    // The UTF-8 bytes are written out, so the name does not depend on how the compiler reads this
    // source. A hex escape runs on through any hex digits that follow; the characters after these
    // are none.
    SessionTemplate essay
        = makeTemplate(QString::fromUtf8("R\xC3\xA9sum\xC3\xA9 \xE2\x9C\x8D\xEF\xB8\x8F"), 1);
    essay.id = *uuid::parse(QStringLiteral("0B1D5E7A-2C3F-4A6B-9D8E-7F6A5B4C3D2E"));
    essay.subject = QStringLiteral("French");
    essay.duration = 2700.25;
    essay.createdDate = baseDate().addingSeconds(120.0);
    essay.modifiedDate = baseDate().addingSeconds(120.0);
    essay.isEnabled = false;

    SessionTemplateDocument document;
    document.templates = {deep, essay};
    return document;
}

// One valid template with its required keys and none of the optional ones. `extra` lands right
// before the closing brace, so it must begin with a comma. The damaged cases replace exact pieces
// of this text: if a key or its spacing changes here, a replacement finds nothing and the case
// stays a valid document.
QByteArray templateObject(const QString& extra = QString())
{
    return QStringLiteral("{\"createdDate\":1767225600000,\"defaultGoal\":\"\",\"duration\":1500,"
                          "\"id\":\"E621E1F8-C36C-495A-93FC-0C247A3E6E5F\",\"isEnabled\":true,"
                          "\"isFavorite\":false,\"manualSortOrder\":0,\"modifiedDate\":1767225600000,"
                          "\"name\":\"Deep Work\",\"subject\":\"Biology\"%1}")
        .arg(extra)
        .toUtf8();
}

// Wraps one template object in a document of format version 1, the version that loads.
QByteArray documentWith(const QByteArray& templateJson)
{
    return "{\"formatVersion\":1,\"templates\":[" + templateJson + "]}";
}

class TemplateFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test works with a path
        // built on an invalid folder.
        ASSERT_TRUE(m_tmp.isValid());
        // Only the path is set. The folders are not created, because some tests check who creates
        // them and when.
        m_root = m_tmp.path() + QStringLiteral("/Vantorelle/Templates");
    }

    // Gives a new repository on each call, so a load through it depends on what is on disk and not
    // on anything an earlier repository remembered.
    FileSessionTemplateRepository repository() const
    {
        return FileSessionTemplateRepository(m_root, m_clock);
    }

    QString filePath() const { return m_root + QStringLiteral("/session-templates-v1.json"); }

    qmtest::TemporaryFolder m_tmp;
    QString m_root;
    // The fraction shows how the quarantine name gets its seconds: 1767225600.75 must appear as
    // 1767225600, while rounding would give 1767225601.
    FakeWallClock m_clock {baseDate().addingSeconds(0.75)};
};

} // namespace

TEST_F(TemplateFileTest, MissingFolderLoadsMissingAndFirstSaveCreatesPrivateFolderAndFile)
{
    auto repo = repository();
    EXPECT_EQ(repo.load(), SessionTemplateRepositoryLoadResult::missing());
    // Loading must not create even the parent folder.
    EXPECT_FALSE(qmtest::entryExists(m_tmp.path() + QStringLiteral("/Vantorelle")));

    // save() returns an optional error, so false means that it succeeded.
    ASSERT_FALSE(repo.save(goldenDocument()));
    EXPECT_EQ(qmtest::modeOf(m_root), 0700);
    EXPECT_EQ(qmtest::modeOf(filePath()), 0600);
    // One entry also proves that no temporary file stayed behind after the save.
    EXPECT_EQ(qmtest::entries(m_root), QStringList {QStringLiteral("session-templates-v1.json")});
    EXPECT_EQ(repo.load(), SessionTemplateRepositoryLoadResult::fromDocument(goldenDocument()));
}

TEST_F(TemplateFileTest, WrittenFileMatchesGoldenFileAndReadsBack)
{
    auto repo = repository();
    ASSERT_FALSE(repo.save(goldenDocument()));
    // Trimmed because a text file may end in a newline; the written file is compared untrimmed
    // below, so it must have no white space at its ends.
    const QByteArray golden
        = qmtest::readAll(QStringLiteral(QM_TEMPLATES_GOLDEN_DIR "/session-templates-v1.json")).trimmed();
    ASSERT_FALSE(golden.isEmpty());
    // Compared byte for byte, which fixes the key order, the escaping and the form of the numbers
    // as well as the values.
    EXPECT_EQ(qmtest::readAll(filePath()), golden);

    // The golden bytes decode to the same document, so reading is pinned too.
    const auto decoded = SessionTemplateDocumentCodec::decodeDocument(golden);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, goldenDocument());
}

// A date is written as its milliseconds since 1970, not rounded: the reader
// divides by 1000, and any rounding on the way out moves a date with a fine
// fraction a little on every save.
TEST_F(TemplateFileTest, DatesAreWrittenAsUnroundedMilliseconds)
{
    SessionTemplateDocument document = goldenDocument();
    // Each offset has a part finer than a millisecond: 2.5e-7 seconds is 0.00025 ms and would
    // vanish if the writer rounded to whole milliseconds.
    for (const double offset : {0.1234567, 2.5e-7, 3600.0000007}) {
        SCOPED_TRACE(offset);
        const Date date = baseDate().addingSeconds(offset);
        document.templates[0].createdDate = date;
        document.templates[0].modifiedDate = date;
        document.templates[0].lastUsedDate = date;
        auto repo = repository();
        ASSERT_FALSE(repo.save(document));
        // Parsed on its own rather than through the repository, so an error that the writer and
        // the reader share cannot cancel itself out.
        const auto written = nlohmann::json::parse(qmtest::readAll(filePath()).toStdString());
        const auto& object = written.at("templates").at(0);
        for (const char* key : {"createdDate", "modifiedDate", "lastUsedDate"})
            EXPECT_EQ(object.at(key).get<double>(), date.unixSeconds() * 1000.0) << key;
        // The dates must come back exactly equal, with no tolerance, or repeated saves would
        // drift.
        EXPECT_EQ(repo.load(), SessionTemplateRepositoryLoadResult::fromDocument(document));
    }
}

TEST_F(TemplateFileTest, SizeCapIsInclusiveAndEmptyFileIsDamaged)
{
    const QByteArray minimal = documentWith(templateObject());
    struct Case
    {
        qint64 size;
        LoadKind expected;
    };
    // The last accepted size, the first refused one, and nothing at all. An existing empty file
    // counts as damaged and not as missing, so it is moved aside.
    for (const Case& c : {Case {FileSessionTemplateRepository::maximumFileSize, LoadKind::document},
             Case {FileSessionTemplateRepository::maximumFileSize + 1, LoadKind::corruptQuarantined},
             Case {0, LoadKind::corruptQuarantined}}) {
        SCOPED_TRACE(c.size);
        // Clears what the case before left, the temporary folder itself included; mkpath then
        // builds the whole path again.
        QDir(m_tmp.path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(m_root));
        // Trailing white space keeps the document valid JSON at any size.
        QByteArray bytes = c.size == 0 ? QByteArray() : minimal + QByteArray(c.size - minimal.size(), ' ');
        ASSERT_EQ(bytes.size(), c.size);
        ASSERT_TRUE(qmtest::writeAll(filePath(), bytes));
        EXPECT_EQ(repository().load().kind(), c.expected);
    }
}

TEST_F(TemplateFileTest, OtherFormatVersionIsReportedAndLeftByteIdentical)
{
    struct Case
    {
        QByteArray bytes;
        std::int64_t version;
    };
    // The version decides before the rest is looked at: the second case has no templates and the
    // third has a string there, yet both are reported as another version and not as damage. 3.0
    // counts as the whole number 3, while the 1.5 in the next test is damage.
    for (const Case& c :
        {Case {"{\"formatVersion\":2,\"templates\":[]}", 2}, Case {"{\"formatVersion\":0}", 0},
            Case {"{\"formatVersion\":-4,\"templates\":\"not a list\"}", -4},
            Case {"{ \"formatVersion\" : 3.0 , \"future\": {\"x\": [1,2]} }", 3}}) {
        SCOPED_TRACE(c.bytes.constData());
        ASSERT_TRUE(qmtest::writeAll(filePath(), c.bytes));
        ::chmod(qmtest::encoded(filePath()).constData(), 0644);
        const QFileInfo before(filePath());
        EXPECT_EQ(
            repository().load(), SessionTemplateRepositoryLoadResult::fromUnsupportedVersion(c.version));
        EXPECT_EQ(qmtest::readAll(filePath()), c.bytes);
        EXPECT_EQ(QFileInfo(filePath()).lastModified(), before.lastModified());
        // The loose mode stays: a file of another version does not even have its permissions
        // tightened.
        EXPECT_EQ(qmtest::modeOf(filePath()), 0644);
        EXPECT_EQ(qmtest::entries(m_root), QStringList {QStringLiteral("session-templates-v1.json")});
    }
}

TEST_F(TemplateFileTest, DamagedFilesAreMovedAsideUnderQuarantineName)
{
    // In turn: text that is not JSON, a wrong outer type, a version that is absent, a string or a
    // fraction, templates that are absent or null, then single fields absent or of the wrong type,
    // and last bytes that are not UTF-8. One bad field in one template condemns the whole file; no
    // template is dropped to rescue the others.
    const QList<QByteArray> damaged {
        "not json",
        "[1,2,3]",
        "{\"templates\":[]}",
        "{\"formatVersion\":\"1\",\"templates\":[]}",
        "{\"formatVersion\":1.5,\"templates\":[]}",
        "{\"formatVersion\":1}",
        "{\"formatVersion\":1,\"templates\":null}",
        documentWith(QByteArray(templateObject()).replace(",\"isFavorite\":false", "")),
        documentWith(QByteArray(templateObject()).replace("\"isEnabled\":true", "\"isEnabled\":1")),
        documentWith(QByteArray(templateObject()).replace("\"name\":\"Deep Work\"", "\"name\":null")),
        documentWith(QByteArray(templateObject()).replace("E621E1F8-C36C", "not-a-uuid-C36C")),
        documentWith(
            QByteArray(templateObject()).replace("\"manualSortOrder\":0", "\"manualSortOrder\":0.5")),
        documentWith(templateObject(QStringLiteral(",\"breakDuration\":\"5m\""))),
        documentWith(templateObject(QStringLiteral(",\"timingModeStorage\":1"))),
        "{\"formatVersion\":1,\"templates\":[\"\xff\xfe\"]}",
    };
    for (const QByteArray& bytes : damaged) {
        SCOPED_TRACE(bytes.constData());
        // Removes the quarantined file of the case before, or the count of one entry below would
        // fail from the second case on.
        QDir(m_root).removeRecursively();
        ASSERT_TRUE(qmtest::writeAll(filePath(), bytes));
        ::chmod(qmtest::encoded(filePath()).constData(), 0644);

        EXPECT_EQ(repository().load(), SessionTemplateRepositoryLoadResult::corruptQuarantined());
        EXPECT_FALSE(qmtest::entryExists(filePath()));
        const QStringList entries = qmtest::entries(m_root);
        ASSERT_EQ(entries.size(), 1);
        EXPECT_TRUE(quarantinePattern().match(entries.first()).hasMatch()) << entries.first().toStdString();
        const QString moved = m_root + QLatin1Char('/') + entries.first();
        // The content survives the move unchanged, while the mode goes from 0644 to 0600.
        EXPECT_EQ(qmtest::readAll(moved), bytes);
        EXPECT_EQ(qmtest::modeOf(moved), 0600);
    }
}

TEST_F(TemplateFileTest, LinksAndFoldersAtTheFilePathAreMovedAsideNotFollowed)
{
    ASSERT_TRUE(QDir().mkpath(m_root));
    const QString outside = m_tmp.path() + QStringLiteral("/outside.json");
    // The target is a valid document, so the refusal can come from the link alone.
    const QByteArray valid = documentWith(templateObject());
    ASSERT_TRUE(qmtest::writeAll(outside, valid));
    ::chmod(qmtest::encoded(outside).constData(), 0644);

    // A link to a perfectly valid file is still refused, and the target is untouched.
    ASSERT_EQ(::symlink(qmtest::encoded(outside).constData(), qmtest::encoded(filePath()).constData()), 0);
    EXPECT_EQ(repository().load(), SessionTemplateRepositoryLoadResult::corruptQuarantined());
    QStringList entries = qmtest::entries(m_root);
    ASSERT_EQ(entries.size(), 1);
    // The link itself was moved, not a copy of what it points to.
    EXPECT_TRUE(QFileInfo(m_root + QLatin1Char('/') + entries.first()).isSymLink());
    EXPECT_EQ(qmtest::readAll(outside), valid);
    // chmod follows links, so tightening the moved entry by its path would have turned the
    // target's mode into 0600.
    EXPECT_EQ(qmtest::modeOf(outside), 0644);

    // A dangling link is an entry too.
    QDir(m_root).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(m_root));
    // A check that follows links would find nothing here and report the file as missing; the load
    // has to look at the link itself.
    ASSERT_EQ(::symlink("/nonexistent/elsewhere.json", qmtest::encoded(filePath()).constData()), 0);
    EXPECT_EQ(repository().load(), SessionTemplateRepositoryLoadResult::corruptQuarantined());
    entries = qmtest::entries(m_root);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_TRUE(QFileInfo(m_root + QLatin1Char('/') + entries.first()).isSymLink());

    // A folder is moved whole, with its contents, and stays usable.
    QDir(m_root).removeRecursively();
    // Creates a folder that bears the file's name.
    ASSERT_TRUE(QDir().mkpath(filePath()));
    ASSERT_TRUE(qmtest::writeAll(filePath() + QStringLiteral("/keep.txt"), "mine"));
    EXPECT_EQ(repository().load(), SessionTemplateRepositoryLoadResult::corruptQuarantined());
    entries = qmtest::entries(m_root);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_TRUE(quarantinePattern().match(entries.first()).hasMatch());
    EXPECT_EQ(
        qmtest::readAll(m_root + QLatin1Char('/') + entries.first() + QStringLiteral("/keep.txt")), "mine");
}

TEST_F(TemplateFileTest, TwoQuarantinesInTheSameSecondGetDifferentNames)
{
    // The first load frees the path for the second write. The clock does not move between them, so
    // the UUID alone keeps the two names apart.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(qmtest::writeAll(filePath(), "garbage"));
        EXPECT_EQ(repository().load(), SessionTemplateRepositoryLoadResult::corruptQuarantined());
    }
    const QStringList entries = qmtest::entries(m_root);
    ASSERT_EQ(entries.size(), 2);
    for (const QString& name : entries)
        EXPECT_TRUE(quarantinePattern().match(name).hasMatch()) << name.toStdString();
}

TEST_F(TemplateFileTest, DamagedFileThatCannotBeMovedIsKeptInPlace)
{
    // Two real ways the move fails: the templates folder is a link (which the
    // app refuses to treat as its private folder), and a quarantine name that
    // would exceed the longest path the system accepts.
    const QString linkedTarget = m_tmp.path() + QStringLiteral("/real-templates");
    ASSERT_TRUE(QDir().mkpath(linkedTarget));
    // The parent must be a real folder, since symlink creates the last part of the path and
    // nothing above it.
    ASSERT_TRUE(QDir().mkpath(m_tmp.path() + QStringLiteral("/Vantorelle")));
    ASSERT_EQ(::symlink(qmtest::encoded(linkedTarget).constData(), qmtest::encoded(m_root).constData()), 0);

    QString longRoot = m_tmp.path() + QStringLiteral("/long");
    // Each round adds 201 characters, so the loop ends between 3800 and 4000. The last part then
    // has 39 to 239 characters to reach 4040, within the usual limit of 255 for one name.
    while (longRoot.size() < 3800)
        longRoot += QLatin1Char('/') + QString(200, QLatin1Char('d'));
    longRoot += QLatin1Char('/') + QString(4040 - longRoot.size() - 1, QLatin1Char('e'));
    // With the slash the file name adds 26 characters, giving 4066, which fits in Linux's limit of
    // 4096 with its closing null. The quarantine name adds 82, giving 4122, so the file can be
    // written and read but not renamed.
    ASSERT_EQ(longRoot.size(), 4040);
    ASSERT_TRUE(QDir().mkpath(longRoot));

    for (const QString& root : {m_root, longRoot}) {
        SCOPED_TRACE(root.size());
        const QString file = root + QStringLiteral("/session-templates-v1.json");
        // The version is right and the template is empty, so the file counts as damaged for its
        // absent required keys.
        ASSERT_TRUE(qmtest::writeAll(file, "{\"formatVersion\":1,\"templates\":[{}]}"));
        ::chmod(qmtest::encoded(file).constData(), 0644);
        const FakeWallClock clock(baseDate());
        FileSessionTemplateRepository repo(root, clock);
        EXPECT_EQ(repo.load(), SessionTemplateRepositoryLoadResult::corruptKept());
        EXPECT_EQ(qmtest::readAll(file), "{\"formatVersion\":1,\"templates\":[{}]}");
        // A file that stays in place keeps its mode as well as its bytes.
        EXPECT_EQ(qmtest::modeOf(file), 0644);
        EXPECT_EQ(qmtest::entries(root), QStringList {QStringLiteral("session-templates-v1.json")});
    }
}

TEST_F(TemplateFileTest, OptionalKeysMayBeAbsentOrNullAndUnknownKeysAreIgnored)
{
    // Null in the three optional keys must read the same as leaving them out, and colour is a key
    // the format does not know.
    const QByteArray withNulls = documentWith(templateObject(QStringLiteral(
        ",\"breakDuration\":null,\"lastUsedDate\":null,\"timingModeStorage\":null,\"colour\":\"red\"")));
    ASSERT_TRUE(qmtest::writeAll(filePath(), withNulls));
    const auto result = repository().load();
    ASSERT_EQ(result.kind(), LoadKind::document);
    ASSERT_EQ(result.document().templates.size(), 1);
    const SessionTemplate& t = result.document().templates.first();
    EXPECT_FALSE(t.breakDuration);
    EXPECT_FALSE(t.lastUsedDate);
    EXPECT_FALSE(t.timingModeStorage);
    // 1767225600000 in the file is divided by 1000 and gives the base date again.
    EXPECT_EQ(t.createdDate, baseDate());
    EXPECT_EQ(t.name, QStringLiteral("Deep Work"));
}

TEST(SessionTemplateRecordTest, TimingModeStorageReadsOnlyOpenEndedAsOpenEnded)
{
    struct Case
    {
        std::optional<QString> storage;
        SessionTimingMode mode;
        std::optional<double> planned;
    };
    // Only the exact text open_ended is the open end; other case or unknown words fall back to the
    // timer. The 1500 is the duration makeTemplate gives, and an open-ended template has no
    // planned duration although that value is still stored.
    for (const Case& c : {Case {std::nullopt, SessionTimingMode::timer, 1500.0},
             Case {QStringLiteral("timer"), SessionTimingMode::timer, 1500.0},
             Case {QStringLiteral("countdown"), SessionTimingMode::timer, 1500.0},
             Case {QStringLiteral("Open_Ended"), SessionTimingMode::timer, 1500.0},
             Case {QStringLiteral("open_ended"), SessionTimingMode::openEnded, std::nullopt}}) {
        SessionTemplate t = makeTemplate(QStringLiteral("A"));
        t.timingModeStorage = c.storage;
        EXPECT_EQ(t.timingMode(), c.mode);
        EXPECT_EQ(t.effectivePlannedDuration(), c.planned);
    }
    SessionTemplate t = makeTemplate(QStringLiteral("A"));
    t.setTimingMode(SessionTimingMode::openEnded);
    EXPECT_EQ(t.timingModeStorage, QStringLiteral("open_ended"));
    // Going back to the timer clears the text instead of writing timer, even though timer would be
    // read correctly.
    t.setTimingMode(SessionTimingMode::timer);
    EXPECT_FALSE(t.timingModeStorage);
}

TEST_F(TemplateFileTest, SavingAnotherFormatVersionTouchesNothing)
{
    SessionTemplateDocument document = goldenDocument();
    document.formatVersion = 2;
    const auto error = repository().save(document);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, SessionTemplateRepositoryError::Kind::invalidFile);
    // The refusal must come before any folder is created.
    EXPECT_FALSE(qmtest::entryExists(m_tmp.path() + QStringLiteral("/Vantorelle")));
}

TEST_F(TemplateFileTest, FailedSavesLeaveTheOldFileAndNoTemporaryFile)
{
    auto repo = repository();
    ASSERT_FALSE(repo.save(goldenDocument()));
    const QByteArray old = qmtest::readAll(filePath());

    // Too big once encoded.
    SessionTemplateDocument big;
    // The goals alone make 300 * 2000 = 600000 characters, which is over the size cap before names
    // and keys are counted.
    for (int i = 0; i < 300; ++i) {
        SessionTemplate t = makeTemplate(QStringLiteral("T%1").arg(i), i);
        t.defaultGoal = QString(2000, QLatin1Char('g'));
        big.templates.append(t);
    }
    auto error = repo.save(big);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, SessionTemplateRepositoryError::Kind::oversized);

    // A number JSON cannot carry.
    SessionTemplateDocument notFinite = goldenDocument();
    notFinite.templates[0].duration = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(repo.save(notFinite));

    // The disk refuses the bytes: a file-size limit makes write() fail part way.
    {
        struct rlimit saved
        { };
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets
        // write() fail with an error that the repository can report.
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit tight = saved;
        // Only the soft limit is lowered; the hard one stays, so the process may raise it again
        // afterwards. 64 bytes is far less than the two templates need.
        tight.rlim_cur = 64;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
        // The limit holds for the whole process, so it is lifted straight after this call and
        // before the result is asserted: a failed ASSERT would return with it still in force.
        error = repo.save(goldenDocument());
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind, SessionTemplateRepositoryError::Kind::ioFailure);
    }

    // Checked once after all three failures: the first good save is still there byte for byte,
    // with nothing beside it.
    EXPECT_EQ(qmtest::readAll(filePath()), old);
    EXPECT_EQ(qmtest::entries(m_root), QStringList {QStringLiteral("session-templates-v1.json")});
}

TEST_F(TemplateFileTest, FailedReplaceLeavesWhatWasThereAndNoTemporaryFile)
{
    // A folder with content where the file belongs cannot be replaced by a file.
    ASSERT_TRUE(qmtest::writeAll(filePath() + QStringLiteral("/keep.txt"), "mine"));
    // On POSIX systems a rename cannot put a file over a folder, so this save fails at its last
    // step, when the new content is already prepared.
    const auto error = repository().save(goldenDocument());
    ASSERT_TRUE(error);
    EXPECT_EQ(qmtest::readAll(filePath() + QStringLiteral("/keep.txt")), "mine");
    // The single entry is the folder itself, under its old name.
    EXPECT_EQ(qmtest::entries(m_root), QStringList {QStringLiteral("session-templates-v1.json")});
}

TEST_F(TemplateFileTest, SaveTightensPermissionsOfFolderAndReplacedFile)
{
    // The old content is not a valid document, which does not matter: save replaces the file
    // without needing to read it.
    ASSERT_TRUE(qmtest::writeAll(filePath(), "{}"));
    ::chmod(qmtest::encoded(filePath()).constData(), 0644);
    ::chmod(qmtest::encoded(m_root).constData(), 0755);
    ASSERT_FALSE(repository().save(goldenDocument()));
    EXPECT_EQ(qmtest::modeOf(m_root), 0700);
    // The mode of the replaced file is not carried over to the new one.
    EXPECT_EQ(qmtest::modeOf(filePath()), 0600);
}

TEST_F(TemplateFileTest, SaveRefusesALinkedTemplatesFolder)
{
    // The target is a real, writable folder, so a save that followed the link would succeed and
    // leave a file there.
    const QString elsewhere = m_tmp.path() + QStringLiteral("/elsewhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_TRUE(QDir().mkpath(m_tmp.path() + QStringLiteral("/Vantorelle")));
    ASSERT_EQ(::symlink(qmtest::encoded(elsewhere).constData(), qmtest::encoded(m_root).constData()), 0);
    EXPECT_TRUE(repository().save(goldenDocument()));
    EXPECT_TRUE(qmtest::entries(elsewhere).isEmpty());
}

TEST(FileSessionTemplateRepositoryDefaultTest, DefaultFolderIsUnderXdgDataHomeAndNotCreated)
{
    qmtest::TemporaryFolder tmp;
    ASSERT_TRUE(tmp.isValid());
    // Set before makeDefault, which builds its path from the variable. Declared after the
    // temporary folder, it is undone before that folder goes.
    qmtest::ScopedEnv data("XDG_DATA_HOME", tmp.path());
    const FakeWallClock clock(baseDate());
    const auto repo = FileSessionTemplateRepository::makeDefault(clock);
    EXPECT_EQ(repo->rootURL(), tmp.path() + QStringLiteral("/Vantorelle/Templates"));
    EXPECT_EQ(
        repo->fileURL(), tmp.path() + QStringLiteral("/Vantorelle/Templates/session-templates-v1.json"));
    EXPECT_EQ(repo->load(), SessionTemplateRepositoryLoadResult::missing());
    // Neither making the repository nor loading from it has created a folder.
    EXPECT_TRUE(qmtest::entries(tmp.path()).isEmpty());
}
