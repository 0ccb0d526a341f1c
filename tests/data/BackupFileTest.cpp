// The backup file itself: the bytes written for a known store, hand-written
// files of both versions, the careful reading of a chosen path and the
// safety backup's name, place and permissions.

#include "app/data/QuellmarchBackupService.h"
#include "common/values/Uuid.h"
#include "tests/data/BackupStoreFixture.h"
#include "tests/engine/EngineHarness.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

using namespace backuptest;
namespace svc = QuellmarchBackupService;

namespace {

// Relies on QM_SOURCE_DIR naming the source tree. Without it the path starts at "/tests/data/",
// the file is not found there and contentsOf() returns nothing.
QString sourcePath(const QString& relative)
{
    return QString::fromLocal8Bit(qgetenv("QM_SOURCE_DIR")) + QStringLiteral("/tests/data/") + relative;
}

// A file that cannot be opened and an empty one give the same result, so a test that needs real
// contents must check for emptiness first.
QByteArray contentsOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces whatever the file held. Empty input succeeds too, since zero bytes written equals its
// size.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Looks at the path itself and does not follow a link. The mask drops the file type and keeps the
// permission bits; a failed lookup gives 0, which cannot pass for 0600 or 0700.
mode_t modeOf(const QString& path)
{
    struct stat st
    { };
    return ::lstat(path.toLocal8Bit().constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// A store with a bit of everything the writer must get right: fractional
// dates, children stored out of order, a superseded label, a sliver of a
// label, absent optional values and rules that sort by the list order.
void storeFixture(ModelContext& c)
{
    auto a = storeSession(c, 1, 0.75, 599.5);
    a->setNotesStorage(std::nullopt);
    // Stored before segment 2 although it starts later, at 300 against 0.75, so the written order
    // shows whether the writer sorts by start.
    storeSegment(a, 3, 300, 600.25, QStringLiteral("unclassified"));
    auto pdf = storeSegment(a, 2, 0.75, 300);
    pdf->setActivitySourceRawValue(QStringLiteral("localPDF"));
    pdf->setBrowserBundleIdentifier(QStringLiteral("com.google.Chrome"));
    pdf->setHostname(QStringLiteral("files"));
    pdf->setTabSessionIdentifier(fixedID(7));
    // The same identifier as the identity stored below, so the segment refers to a record in its
    // own session. Keep the two numbers alike.
    pdf->setPdfIdentifier(fixedID(999));
    // The quotation marks have to be escaped in JSON, which puts the writer's escaping into the
    // expected bytes.
    pdf->setPdfDisplayLabelStorage(QStringLiteral("Lecture \"1\".pdf"));
    pdf->setPdfLabelSourceRawValue(QStringLiteral("manual"));
    pdf->setBrowserFallbackReasonRawValue(QStringLiteral("staleEvent"));
    storeInterval(a, 4, 100, 200, 250.5);
    // A later start than the label it replaced: the order of two labels with
    // one start is the store's, which the file should not depend on.
    storeInterval(a, 5, 101, 200);
    storeInterval(a, 6, 400.2, 400.7); // inside one second: ends with the next one
    storeInterval(a, 8, 500.5, 500.5); // no length: left out
    storeIdentity(a, fixedID(999), 10);
    // Only the fields set here have values, and no end date is among them. This session shows how
    // absent values are written.
    StudySession::Fields bare;
    bare.id = fixedID(10);
    bare.subject = QStringLiteral("Chemie");
    bare.plannedDuration = 1800;
    bare.startDate = at(3600);
    bare.statusRawValue = QStringLiteral("interrupted");
    bare.timerDuration = 900;
    c.insert(std::make_shared<StudySession>(bare));
    // The expected order is app9, app10, Com.beta, com.Zeta. Byte order would give Com.beta,
    // app10, app9, com.Zeta, so a plain string sort would be noticed.
    for (const char* bundle : {"com.Zeta", "app10", "app9", "Com.beta"}) {
        c.insert(std::make_shared<AppClassification>(
            QString::fromLatin1(bundle), QStringLiteral("App"), ActivityClassification::neutral, at(5)));
    }
    c.insert(std::make_shared<WebsiteClassification>(
        QStringLiteral("b.example"), ActivityClassification::focused, at(5)));
    c.insert(std::make_shared<WebsiteClassification>(
        QStringLiteral("A.example"), ActivityClassification::ignored, at(5)));
    // A fatal assertion only leaves the function it stands in, and needs that function to return
    // void. The calling test goes on after a failure here.
    ASSERT_TRUE(c.save());
}

} // namespace

TEST(BackupFile, AKnownStoreIsWrittenByteForByte)
{
    enginetest::EngineHarness h;
    storeFixture(*h.context);
    h.build();
    // Nine tenths past a full day after the base moment. The text checked below shows
    // 2026-03-15T09:00:00Z, so the fraction is gone from the file.
    auto document = svc::makeDocument(*h.manager, at(86400.9));
    ASSERT_TRUE(document.ok());
    // Replaced by a fixed text, since the comparison is byte for byte and must not depend on the
    // build's own version.
    document->appVersion = QStringLiteral("2.1 (214)");
    auto bytes = svc::encodeVerified(*document);
    ASSERT_TRUE(bytes.ok()) << bytes.error().description().toStdString();
    const QString golden = sourcePath(QStringLiteral("golden/fixture-store.quellmarchbackup"));
    // With this variable set, the golden file is overwritten before it is read, so the comparison
    // below passes whatever was written. Only the checks after it still judge the content, so look
    // over the changed file before keeping it.
    if (qEnvironmentVariableIsSet("QM_UPDATE_GOLDEN")) {
        ASSERT_TRUE(writeFile(golden, *bytes));
    }
    EXPECT_EQ(bytes->toStdString(), contentsOf(golden).toStdString());

    // What the golden file says, checked on its own terms.
    const auto& d = *document;
    ASSERT_EQ(d.sessions.size(), 2u);
    // The notes were stored as absent and arrive as empty text.
    EXPECT_EQ(d.sessions[0].notes, QString());
    ASSERT_EQ(d.sessions[0].segments.size(), 2u);
    EXPECT_EQ(d.sessions[0].segments[0].id, fixedID(2)); // by start, not store order
    // Four were stored; the one that starts and ends at 500.5 is gone.
    ASSERT_EQ(d.sessions[0].confirmedNoInputIntervals->size(), 3u);
    const auto& sliver = d.sessions[0].confirmedNoInputIntervals->at(2);
    EXPECT_EQ(sliver.id, fixedID(6));
    EXPECT_EQ(sliver.startDate, at(400.2));
    // Written dates lose their fraction, so 400.2 and 400.7 would both become second 400 and the
    // label would have no length. Moving the end up to 401 leaves one second in the file.
    EXPECT_EQ(sliver.endDate, at(401));
    QStringList bundles;
    for (const auto& r : d.applicationRules)
        bundles << r.bundleIdentifier;
    // Case ignored and digits by value, not byte order.
    EXPECT_LT(bundles.indexOf(QStringLiteral("Com.beta")), bundles.indexOf(QStringLiteral("com.Zeta")));
    EXPECT_LT(bundles.indexOf(QStringLiteral("app10")), bundles.indexOf(QStringLiteral("Com.beta")));
    EXPECT_LT(bundles.indexOf(QStringLiteral("app9")), bundles.indexOf(QStringLiteral("app10")));
    EXPECT_EQ(d.websiteRules[0].hostname, QStringLiteral("A.example"));
    const std::string text = bytes->toStdString();
    EXPECT_NE(text.find("\"createdAt\" : \"2026-03-15T09:00:00Z\""), std::string::npos);
    EXPECT_NE(text.find("\"startDate\" : \"2026-03-14T09:00:00Z\""), std::string::npos);
    // Absent values must be left out altogether, not written as null.
    EXPECT_EQ(text.find("null"), std::string::npos);
    EXPECT_EQ(text.find(uuid::toText(fixedID(8)).toStdString()), std::string::npos);
}

TEST(BackupFile, HandWrittenFilesOfBothVersionsAreRead)
{
    auto one = svc::readBackup(sourcePath(QStringLiteral("golden/version-1.quellmarchbackup")));
    ASSERT_TRUE(one.ok()) << one.error().description().toStdString();
    const auto& d1 = one->document;
    EXPECT_EQ(d1.formatVersion, 1);
    EXPECT_EQ(d1.createdAt, Date::fromUnixSeconds(1741940813.0)); // 08:26:53Z
    ASSERT_EQ(d1.sessions.size(), 1u);
    EXPECT_EQ(d1.sessions[0].id, QUuid::fromString(QStringLiteral("1B4E28BA-2FA1-41D2-883F-0016D3CCA427")));
    // Fields without a value stay empty after reading and get no default, so code that uses a
    // document must test them first.
    EXPECT_FALSE(d1.sessions[0].confirmedNoInputIntervals);
    EXPECT_FALSE(d1.sessions[0].timingMode);
    EXPECT_FALSE(d1.sessions[0].segments[0].activitySource);
    EXPECT_EQ(d1.preferences.longSleep, 0);
    EXPECT_EQ(one->segmentCount, 1);

    auto two = svc::readBackup(sourcePath(QStringLiteral("golden/version-2.quellmarchbackup")));
    ASSERT_TRUE(two.ok()) << two.error().description().toStdString();
    const auto& s = two->document.sessions.at(0);
    // The literal is split because a hex escape takes in every hex digit after it: unsplit, the
    // "b" and "e" of "ben" would become part of "\xbc".
    EXPECT_EQ(s.subject,
        QString::fromUtf8("Physik \xc3\xbc"
                          "ben"));
    EXPECT_EQ(s.notes, QStringLiteral("line one\nline two"));
    // A session still running and without an end is accepted by the reader.
    EXPECT_EQ(s.status, QStringLiteral("running"));
    EXPECT_FALSE(s.endDate);
    ASSERT_EQ(s.confirmedNoInputIntervals->size(), 2u);
    EXPECT_TRUE(s.confirmedNoInputIntervals->at(0).supersededAt);
    EXPECT_FALSE(s.segments[0].hostname); // null reads as absent
    EXPECT_EQ(s.segments[0].pdfLabelSource, QStringLiteral("manual"));
    // Capitals and the final dot are kept: reading does not normalise host names.
    EXPECT_EQ(two->document.websiteRules.at(0).hostname, QStringLiteral("News.example."));
    EXPECT_EQ(two->ruleCount, 1);
}

TEST(BackupFile, DatesLoseTheirFractionDownwardsAndUnwritableNumbersStopTheWriting)
{
    QuellmarchBackupDocument d;
    d.appVersion = QStringLiteral("x");
    // Rounding to the nearest second would give 09:00:01; the file must say 09:00:00.
    d.createdAt = Date::fromUnixSeconds(1773478800.9999);
    d.preferences.appearance = QStringLiteral("system");
    d.preferences.defaultDuration = 1500;
    d.preferences.longSleep = 600;
    auto bytes = svc::encode(d);
    ASSERT_TRUE(bytes.ok());
    // Rounded down, so that no moment moves past a later one.
    EXPECT_TRUE(bytes->contains("\"createdAt\" : \"2026-03-14T09:00:00Z\""));
    EXPECT_TRUE(bytes->contains("\"sessions\" : []"));

    BackupSession s;
    s.id = fixedID(1);
    s.status = QStringLiteral("completed");
    BackupSegment g;
    g.id = fixedID(2);
    // JSON has no form for NaN, so writing has to fail. The message names the field and the
    // segment, which lets the bad record be found.
    g.duration = std::numeric_limits<double>::quiet_NaN();
    s.segments.push_back(g);
    d.sessions.push_back(s);
    auto nan = svc::encode(d);
    ASSERT_FALSE(nan.ok());
    EXPECT_EQ(nan.error().description(),
        QStringLiteral("The backup could not be written: \"duration\" of segment ") + uuid::toText(fixedID(2))
            + QStringLiteral(" is not a finite number."));
    // The duration is made finite first, so that it cannot be what stops the second attempt; the
    // infinite start date is now the bad number.
    d.sessions[0].segments[0].duration = 1;
    d.sessions[0].startDate = Date(std::numeric_limits<double>::infinity());
    EXPECT_FALSE(svc::encodeVerified(d).ok());

    // Each missing key is replaced on its own place in the text, hence the word twice.
    EXPECT_EQ(svc::appVersionString(nlohmann::json::object()), QStringLiteral("Development (Development)"));
    EXPECT_EQ(svc::appVersionString({{"CFBundleShortVersionString", "2.1"}, {"CFBundleVersion", "214"}}),
        QStringLiteral("2.1 (214)"));
}

TEST(BackupFile, AHistoryPastTheReadCapIsRefusedBeforeAnythingIsWritten)
{
    QuellmarchBackupDocument d;
    d.appVersion = QStringLiteral("x");
    d.createdAt = at(0);
    d.preferences.appearance = QStringLiteral("system");
    d.preferences.defaultDuration = 1500;
    d.preferences.longSleep = 600;
    // Notes within their own cap, but together past 128 MiB.
    const QString notes(500000, u'n');
    // 270 notes of 500,000 one-byte letters are 135,000,000 bytes, which is 782,272 more than 128
    // MiB (134,217,728) before any other field is counted. Fewer sessions or shorter notes could
    // slip under the cap.
    for (int i = 0; i < 270; ++i) {
        BackupSession s;
        s.id = QUuid::createUuid();
        s.status = QStringLiteral("completed");
        s.plannedDuration = 60;
        s.startDate = at(i * 1000);
        s.notes = notes;
        d.sessions.push_back(s);
    }
    qmtest::TemporaryFolder home;
    const QString folder = home.filePath(QStringLiteral("Backups"));
    auto written = svc::writePreRestoreBackup(d, folder, at(0));
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error().description(),
        QStringLiteral("The selected backup exceeds the 128 MB safety limit."));
    // The folder was not made beforehand, so a refused write must not leave even an empty folder
    // behind.
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST(BackupFile, OnlyARegularBackupFileWithinTheCapIsRead)
{
    qmtest::TemporaryFolder dir;
    auto path = [&](const char* name) { return dir.filePath(QString::fromLatin1(name)); };
    const QByteArray valid = contentsOf(sourcePath(QStringLiteral("golden/version-2.quellmarchbackup")));
    // An unreadable golden file would give empty bytes here, and the cases below would then fail
    // for a misleading reason.
    ASSERT_FALSE(valid.isEmpty());
    ASSERT_TRUE(writeFile(path("good.quellmarchbackup"), valid));
    ASSERT_TRUE(writeFile(path("CAPS.QUELLMARCHBACKUP"), valid));
    ASSERT_TRUE(writeFile(path("history.json"), valid));
    ASSERT_TRUE(writeFile(path("noextension"), valid));
    ASSERT_TRUE(writeFile(path("empty.quellmarchbackup"), QByteArray()));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.quellmarchbackup")));
    // The link leads to a valid file with the right ending, so only its being a link can be the
    // reason for refusing it.
    ASSERT_EQ(::symlink(path("good.quellmarchbackup").toLocal8Bit().constData(),
                  path("link.quellmarchbackup").toLocal8Bit().constData()),
        0);
    // Opening a pipe for reading normally waits for a writer, and none exists here. A reader that
    // opened it without care would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(path("pipe.quellmarchbackup").toLocal8Bit().constData(), 0600), 0);
    const auto size = std::int64_t(valid.size());

    struct Case
    {
        const char* name;
        std::int64_t cap;
        // Either the word "valid" or the full error text, so that one comparison serves both
        // outcomes.
        QString expected;
    };
    const QString unsafe
        = QStringLiteral("The selected backup must be a regular file, not a folder or symbolic link.");
    const QString type = QStringLiteral("Choose a .quellmarchbackup file.");
    // The wrongly named files hold valid bytes, so the name alone gets them refused, while
    // capitals in the ending do no harm. The cap is inclusive: a file of exactly that size is
    // read, and one byte less refuses it.
    const std::vector<Case> cases = {
        {"good.quellmarchbackup", backupReadCap, QStringLiteral("valid")},
        {"CAPS.QUELLMARCHBACKUP", backupReadCap, QStringLiteral("valid")},
        {"history.json", backupReadCap, type},
        {"noextension", backupReadCap, type},
        {"empty.quellmarchbackup", backupReadCap, QStringLiteral("The selected backup file is empty.")},
        {"folder.quellmarchbackup", backupReadCap, unsafe},
        {"link.quellmarchbackup", backupReadCap, unsafe},
        {"pipe.quellmarchbackup", backupReadCap, unsafe},
        {"missing.quellmarchbackup", backupReadCap,
            QStringLiteral("The backup could not be opened: No such file or directory.")},
        {"good.quellmarchbackup", size, QStringLiteral("valid")},
        {"good.quellmarchbackup", size - 1,
            QStringLiteral("The selected backup exceeds the 1 MB safety limit.")},
        {"good.quellmarchbackup", 0, QStringLiteral("The selected backup exceeds the 0 MB safety limit.")},
    };
    for (const auto& c : cases) {
        auto r = svc::readBackup(path(c.name), c.cap);
        EXPECT_EQ(r ? QStringLiteral("valid") : r.error().description(), c.expected)
            << c.name << " " << c.cap;
    }
    // Reading changed nothing.
    EXPECT_EQ(contentsOf(path("good.quellmarchbackup")), valid);
}

TEST(BackupFile, TheInstalledFileTypeNamesTheServicesTypeAndPattern)
{
    const QByteArray xml = contentsOf(QString::fromLocal8Bit(qgetenv("QM_SOURCE_DIR"))
        + QStringLiteral("/app/resources/com.quellmarch.Quellmarch.xml"));
    // The type and the pattern exist both in the code and in the installed XML, and this keeps the
    // two in step. They are copied by length, so nothing depends on a closing zero byte. If the
    // XML cannot be read, both checks fail.
    EXPECT_TRUE(xml.contains(QByteArray("type=\"")
        + QByteArray(svc::backupContentType.data(), svc::backupContentType.size()) + '"'));
    EXPECT_TRUE(xml.contains(QByteArray("pattern=\"")
        + QByteArray(svc::backupFilePattern.data(), svc::backupFilePattern.size()) + '"'));
}

TEST(BackupFile, SafetyBackupsAreNamedInUtcAndKeptPrivate)
{
    // The half second is dropped, giving 071500, and the upper-case identifier appears in lower
    // case in the name.
    EXPECT_EQ(svc::preRestoreBackupFileName(Date::fromUnixSeconds(1741072500.5),
                  QUuid::fromString(QStringLiteral("ABCDEF01-2345-4678-9ABC-DEF012345678"))),
        QStringLiteral(
            "Pre-Restore-2025-03-04-071500-abcdef01-2345-4678-9abc-def012345678.quellmarchbackup"));

    qmtest::TemporaryFolder home;
    const QString folder = home.filePath(QStringLiteral("Backups"));
    // The folder exists beforehand and is opened up to 0755, so the 0700 expected below shows that
    // writing also tightens a folder it did not create.
    ASSERT_TRUE(QDir().mkpath(folder));
    ::chmod(folder.toLocal8Bit().constData(), 0755);
    QuellmarchBackupDocument d;
    d.appVersion = QStringLiteral("x");
    d.createdAt = at(0);
    d.preferences.appearance = QStringLiteral("system");
    d.preferences.defaultDuration = 1500;
    d.preferences.longSleep = 600;
    // Both are written for the same moment, so the date part of the names is equal and only the
    // identifier keeps the second from colliding with the first.
    auto first = svc::writePreRestoreBackup(d, folder, at(0));
    auto second = svc::writePreRestoreBackup(d, folder, at(0));
    ASSERT_TRUE(first.ok() && second.ok());
    EXPECT_NE(*first, *second);
    // Anchored with \A and \z because "$" would also match before a final newline.
    static const QRegularExpression name(
        QStringLiteral("\\APre-Restore-2026-03-14-090000-[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-"
                       "9a-f]{12}\\.quellmarchbackup\\z"));
    EXPECT_TRUE(name.match(QFileInfo(*first).fileName()).hasMatch()) << first->toStdString();
    // 12 for "Pre-Restore-", 17 for the date and time, 1 for the hyphen, 36 for the identifier and
    // 17 for the ending make 83.
    EXPECT_EQ(QFileInfo(*first).fileName().size(), 83);
    EXPECT_EQ(modeOf(*first), 0600u);
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_TRUE(svc::readBackup(*second).ok());

    // The default folder lies in the XDG data folder; a linked folder is refused.
    qmtest::ScopedEnv env("XDG_DATA_HOME", home.path());
    auto made = svc::backupDirectory();
    ASSERT_TRUE(made.ok());
    EXPECT_EQ(*made, home.filePath(QStringLiteral("Quellmarch/Backups")));
    EXPECT_EQ(modeOf(*made), 0700u);
    // The real folder has to go first, since symlink() fails when the name is already taken.
    ASSERT_TRUE(QDir(*made).removeRecursively());
    // The target is a real folder with mode 0700 by now, so the refusal can only be due to the
    // link.
    ASSERT_EQ(::symlink(folder.toLocal8Bit().constData(), made->toLocal8Bit().constData()), 0);
    EXPECT_FALSE(svc::backupDirectory().ok());
}
