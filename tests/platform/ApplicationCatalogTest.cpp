/*
 * Builds desktop entries, release metadata and small shell scripts in a temporary folder, then
 * checks what a DesktopApplicationCatalog makes of them. Each test first writes what files it
 * needs, then builds a DesktopEntryIndex and a catalog on top of it, and asks the catalog for
 * names, versions, installed state or a launch. Launched scripts write down their arguments, so a
 * test can compare what reached the program. The last test uses no fixture: it goes through the
 * XDG environment variables and changes the folders while a catalog is alive.
 */
#include "app/platform/linux/applications/DesktopApplicationCatalog.h"
#include "app/platform/linux/applications/DesktopEntryIndex.h"
#include "tests/platform/support/PlatformTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// A program that records its arguments, one per line.
QString writeRecorder(const QString& folder, const QString& name, const QString& output)
{
    // The script writes to a side file and renames it at the end, so a test that waits for the
    // output to exist reads all of it. The path stands in single quotes for the shell, which
    // allows blanks in it but not a single quote.
    const QString path = QDir(folder).filePath(name);
    const QString script = QStringLiteral(
        "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1.tmp'\nmv '%1.tmp' '%1'\n")
                               .arg(output);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns a string.
    EXPECT_TRUE(qmtest::writeExecutable(path, script.toUtf8()));
    return path;
}

} // namespace

// Google Test makes a new fixture for each test, so entries a test adds or times it changes do not
// reach the next one.
class ApplicationCatalogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Stands in for an XDG data folder, with applications/ and metainfo/ below it.
        data = QDir(root.path()).filePath("data");
        bin = QDir(root.path()).filePath("bin");
        QDir().mkpath(bin);
        output = QDir(root.path()).filePath("launched.txt");
        // The blanks in the program's name force the Exec line below to quote it, so the lookup
        // has to undo the quoting to give back this exact path.
        chrome = writeRecorder(bin, "chrome with space", output);
        // Only %1 is filled in here; %U stays in the entry as the field code that a launch
        // replaces with the URLs. Opening the entry with one URL should therefore give two
        // arguments: --profile=x and the URL.
        qmtest::writeAll(data + "/applications/google-chrome.desktop",
            QStringLiteral("[Desktop Entry]\nType=Application\nName=Google Chrome\nIcon=google-chrome\n"
                           "Exec=\"%1\" --profile=x %U\n")
                .arg(chrome)
                .toUtf8());
        // Two releases, newest first: the catalog should report 120.0.6099.109 and not 119.0.
        qmtest::writeAll(data + "/metainfo/google-chrome.metainfo.xml",
            "<?xml version=\"1.0\"?><component><id>google-chrome</id><releases>"
            "<release version=\"120.0.6099.109\" date=\"2024-01-01\"/><release version=\"119.0\"/>"
            "</releases></component>");
        // A well-formed entry whose program does not exist, for the tests of what counts as
        // installed.
        qmtest::writeAll(data + "/applications/stale.desktop",
            "[Desktop Entry]\nType=Application\nName=Stale\nExec=/nonexistent/program\n");
        // Has no metainfo file, so the version tests can supply its version through a package
        // database instead. Its script writes to the same output file as the first one, so a test
        // can tell only one launch at a time.
        qmtest::writeAll(data + "/applications/slack.desktop",
            QStringLiteral("[Desktop Entry]\nType=Application\nName=Slack\nExec=%1\n")
                .arg(writeRecorder(bin, "slack", output))
                .toUtf8());
    }

    qmtest::TemporaryFolder root;
    // All but data and bin are full paths of files: output is what the recorders write, chrome the
    // program with blanks in its name.
    QString data, bin, output, chrome;
};

TEST_F(ApplicationCatalogTest, FindsAnInstalledApplicationByItsBundleIdentifier)
{
    DesktopEntryIndex index({data});
    // The folder no-dpkg is not created, so the version checked below has to come from the
    // metainfo file.
    DesktopApplicationCatalog catalog(index, root.filePath("no-dpkg"));
    // The entry is called google-chrome and does not contain this identifier, so the lookup has to
    // relate the two names itself.
    const auto info = catalog.application("com.google.Chrome");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->displayName, "Google Chrome");
    EXPECT_EQ(info->desktopEntryId, "google-chrome");
    EXPECT_EQ(info->iconName, "google-chrome");
    EXPECT_EQ(info->executable, chrome);
    EXPECT_EQ(info->version, QString("120.0.6099.109"));
    // Surrounding blanks are not part of an identifier.
    EXPECT_TRUE(catalog.application(" com.google.Chrome\n"));
}

// A program is known by the identifier its window gives it, which its entry
// may not carry: the catalog finds the entry a window of it would be matched
// to, for its name and icon.
TEST_F(ApplicationCatalogTest, FindsTheEntryOfAProgramKnownByItsWindowsName)
{
    // The two names lead to the entry by different ways: pocketcalc is its file name without the
    // ending, xcalc its StartupWMClass in another case.
    qmtest::writeAll(data + "/applications/pocketcalc.desktop",
        QStringLiteral("[Desktop Entry]\nType=Application\nName=Pocket Calculator\nIcon=pocketcalc\n"
                       "Exec=%1\nStartupWMClass=XCalc\n")
            .arg(writeRecorder(bin, "pocketcalc", output))
            .toUtf8());
    DesktopEntryIndex index({data});
    DesktopApplicationCatalog catalog(index);
    for (const char* identifier : {"xcalc", "pocketcalc"}) {
        SCOPED_TRACE(identifier);
        const auto info = catalog.application(QString::fromLatin1(identifier));
        ASSERT_TRUE(info);
        EXPECT_EQ(info->desktopEntryId, "pocketcalc");
        EXPECT_EQ(info->displayName, "Pocket Calculator");
        EXPECT_EQ(info->iconName, "pocketcalc");
    }
    // Beginning with a known window name is not enough; the whole name has to match.
    EXPECT_FALSE(catalog.application(QStringLiteral("xcalculator")));
}

// The identifiers a program is known by (its window's and its entry's) are
// one program, under the entry's identifier and name; whether its program is
// still installed does not matter.
TEST_F(ApplicationCatalogTest, EveryIdentifierOfAProgramAnswersWithItsEntrysIdentifierAndName)
{
    // Without a StartupWMClass, the only trace of xcalc in this entry is the file name of its
    // program, which does not exist.
    qmtest::writeAll(data + "/applications/pocketcalc.desktop",
        "[Desktop Entry]\nType=Application\nName=Pocket Calculator\nExec=/nonexistent/xcalc %f\n");
    qmtest::writeAll(data + "/applications/org.example.Sketch.desktop",
        "[Desktop Entry]\nType=Application\nName=Example "
        "Sketch\nExec=sketch\nStartupWMClass=Example-sketch\n");
    DesktopEntryIndex index({data});
    DesktopApplicationCatalog catalog(index, root.filePath("no-dpkg"));
    struct Row
    {
        const char* identifier;
        const char* program;
        const char* name;
    };
    // An identifier that leads to no entry, such as xterm, comes back unchanged with an empty
    // name. A known program may answer with an identifier other than its entry's: google-chrome
    // becomes com.google.Chrome, while XCalc becomes pocketcalc.
    const Row table[] = {
        {"xcalc", "pocketcalc", "Pocket Calculator"},
        {"XCalc", "pocketcalc", "Pocket Calculator"},
        {"pocketcalc", "pocketcalc", "Pocket Calculator"},
        {"example-sketch", "org.example.Sketch", "Example Sketch"},
        {"org.example.Sketch", "org.example.Sketch", "Example Sketch"},
        {"google-chrome", "com.google.Chrome", "Google Chrome"},
        {"com.google.Chrome", "com.google.Chrome", "Google Chrome"},
        {"xterm", "xterm", ""},
        {"com.quellmarch.Quellmarch", "com.quellmarch.Quellmarch", ""},
        {"", "", ""},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.identifier);
        EXPECT_EQ(
            catalog.programIdentifier(QString::fromLatin1(row.identifier)), QString::fromLatin1(row.program));
        EXPECT_EQ(catalog.programName(QString::fromLatin1(row.identifier)), QString::fromLatin1(row.name));
    }
}

TEST_F(ApplicationCatalogTest, AnEntryWhoseProgramIsGoneIsNotInstalled)
{
    DesktopEntryIndex index({data});
    DesktopApplicationCatalog catalog(index, root.filePath("no-dpkg"));
    // This one has an entry but no program; the next identifier has no entry in the data folder at
    // all, and the last is empty. All give no result, and opening the first is refused as well.
    EXPECT_FALSE(catalog.application("stale"));
    EXPECT_FALSE(catalog.application("com.microsoft.edgemac"));
    EXPECT_FALSE(catalog.application(""));
    EXPECT_FALSE(catalog.openApplication("stale"));
}

TEST_F(ApplicationCatalogTest, TellsWhetherAnApplicationIsInstalledAsTheFullLookupDoes)
{
    DesktopEntryIndex index({data});
    DesktopApplicationCatalog catalog(index, root.filePath("no-dpkg"));
    for (const char* id :
        {"com.google.Chrome", " com.google.Chrome\n", "stale", "com.microsoft.edgemac", ""}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(catalog.isInstalled(QString::fromUtf8(id)),
            catalog.application(QString::fromUtf8(id)).has_value());
    }
    // The loop only compares two answers, so a catalog that found nothing at all would pass it;
    // this line rules that out.
    EXPECT_TRUE(catalog.isInstalled("com.google.Chrome"));
}

TEST_F(ApplicationCatalogTest, ReadsTheVersionFromThePackageDatabase)
{
    const QString dpkg = root.filePath("dpkg");
    const QString desktopFile = data + "/applications/slack.desktop";
    // The list names the desktop file but not the program, so the package has to be found by the
    // path of the entry.
    qmtest::writeAll(dpkg + "/info/slack-desktop.list", ("/.\n/usr\n" + desktopFile + "\n").toUtf8());
    qmtest::writeAll(dpkg + "/info/other:amd64.list", "/usr/bin/other\n");
    // The status file holds one paragraph per package, parted by blank lines. The other package
    // comes first, so taking the first Version line would give 1.0. From 1:4.36.140-2 the epoch
    // "1:" and the package revision "-2" are dropped, which leaves 4.36.140.
    qmtest::writeAll(dpkg + "/status",
        "Package: other\nVersion: 1.0\n\nPackage: slack-desktop\nStatus: install ok installed\nVersion: "
        "1:4.36.140-2\n\n");
    DesktopEntryIndex index({data});
    DesktopApplicationCatalog catalog(index, dpkg);
    const auto info = catalog.application("com.tinyspeck.slackmacgap");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->version, QString("4.36.140"));
}

TEST_F(ApplicationCatalogTest, ReadsThePackageDatabaseAgainOnlyWhenTheProgramChanges)
{
    const QString dpkg = root.filePath("dpkg");
    const QString desktopFile = data + "/applications/slack.desktop";
    qmtest::writeAll(dpkg + "/info/slack-desktop.list", ("/.\n/usr\n" + desktopFile + "\n").toUtf8());
    const auto writeStatus = [&](const char* version) {
        qmtest::writeAll(dpkg + "/status",
            QByteArray("Package: slack-desktop\nStatus: install ok installed\nVersion: ") + version + "\n\n");
    };
    writeStatus("4.36.140-2");
    DesktopEntryIndex index({data});
    DesktopApplicationCatalog catalog(index, dpkg);
    // This first lookup also makes the catalog read the version that the next check expects it to
    // keep.
    ASSERT_EQ(catalog.application("com.tinyspeck.slackmacgap")->version, QString("4.36.140"));

    // The database changes, the program does not: the version read before stays.
    writeStatus("4.37.0-1");
    EXPECT_EQ(catalog.application("com.tinyspeck.slackmacgap")->version, QString("4.36.140"));

    // An update replaces the program, and with it its modification time.
    QFile program(QDir(bin).filePath("slack"));
    // Qt needs an open file to set its time, and ReadWrite keeps the script's content where
    // WriteOnly alone would empty it.
    ASSERT_TRUE(program.open(QIODevice::ReadWrite));
    // The time moves an hour back, so a catalog that looked only for a newer program would miss
    // the change; any difference has to count.
    ASSERT_TRUE(program.setFileTime(
        QDateTime::currentDateTimeUtc().addSecs(-3600), QFileDevice::FileModificationTime));
    program.close();
    EXPECT_EQ(catalog.application("com.tinyspeck.slackmacgap")->version, QString("4.37.0"));
}

TEST_F(ApplicationCatalogTest, OpensTheApplicationWithUrlsAndNoShell)
{
    DesktopEntryIndex index({data});
    DesktopApplicationCatalog catalog(index, root.filePath("no-dpkg"));
    // A shell would end the command at the semicolon and run touch, creating the file pwned.
    // Passed on directly, the whole text stays one argument, blanks included, and fills a single
    // line of the output.
    const QString tricky = "chrome://extensions/; touch " + root.filePath("pwned");
    ASSERT_TRUE(catalog.openApplication("com.google.Chrome", {tricky}));
    // The launched program runs on its own, so its output has to be waited for.
    ASSERT_TRUE(qmtest::waitUntil([&] { return QFile::exists(output); }));
    EXPECT_EQ(QString::fromUtf8(qmtest::readAll(output)), "--profile=x\n" + tricky + "\n");
    EXPECT_FALSE(QFile::exists(root.filePath("pwned")));
}

TEST_F(ApplicationCatalogTest, RefusesUrlsWithoutAScheme)
{
    DesktopEntryIndex index({data});
    DesktopApplicationCatalog catalog(index, root.filePath("no-dpkg"));
    EXPECT_FALSE(catalog.openUrl(QUrl()));
    EXPECT_FALSE(catalog.openUrl(QUrl("relative/path")));
}

// A program installed while the app runs: its desktop entry appears in a
// folder of the user's data home, which may not exist yet, and the catalog
// knows the program within seconds, told by the folder watch (no polling),
// also where the entry is written in place once its writer is done.
TEST(ApplicationCatalogChanges, AnEntryWrittenWhileRunningIsKnownWithinSeconds)
{
    struct Row
    {
        const char* name;
        // What of the data home exists when the catalog is first asked.
        bool dataHome;
        // When this is set, dataHome has no effect, since making the applications folder makes its
        // parents too.
        bool applications;
        // Where in the applications folder the entry is written.
        const char* file;
        // For an entry in a subfolder the identifier joins the path with a dash:
        // example/Later.desktop is example-Later.
        const char* bundleIdentifier;
        // Written in place, as installers do: the folder's watch tells of
        // the file when it is made, and it is read while still empty.
        bool inPlace = false;
    };
    const Row rows[] = {
        {"into the folder as it was", true, true, "org.example.Later.desktop", "org.example.Later"},
        {"into a folder made later", true, false, "org.example.Later.desktop", "org.example.Later"},
        {"into a data home made later", false, false, "org.example.Later.desktop", "org.example.Later"},
        {"into a subfolder made later", true, true, "example/Later.desktop", "example-Later"},
        {"in place into the folder as it was", true, true, "org.example.Later.desktop", "org.example.Later",
            true},
        {"in place into a folder made with it", true, false, "org.example.Later.desktop", "org.example.Later",
            true},
        {"in place into a data home made with it", false, false, "org.example.Later.desktop",
            "org.example.Later", true},
        {"in place into a subfolder made with it", true, true, "example/Later.desktop", "example-Later",
            true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        qmtest::TemporaryFolder root;
        const QString home = root.path() + QStringLiteral("/home/.local/share");
        const QString system = root.path() + QStringLiteral("/system");
        // Exists but stays empty, so the entry can only be found through the data home.
        QDir().mkpath(system + QStringLiteral("/applications"));
        if (row.applications)
            QDir().mkpath(home + QStringLiteral("/applications"));
        else if (row.dataHome)
            QDir().mkpath(home);
        else
            QDir().mkpath(root.path() + QStringLiteral("/home"));
        // Both variables have to be set before the index is built: it is given no folders below,
        // so it must take them from the environment.
        qmtest::ScopedEnv dataHome("XDG_DATA_HOME", home);
        qmtest::ScopedEnv dataDirs("XDG_DATA_DIRS", system);
        const QString program = root.path() + QStringLiteral("/bin/later");
        // The program exists from the start, so only the missing entry keeps it from counting as
        // installed.
        ASSERT_TRUE(qmtest::writeExecutable(program, "#!/bin/sh\nexit 0\n"));

        DesktopEntryIndex index;
        DesktopApplicationCatalog catalog(index);
        int told = 0;
        QObject::connect(&catalog, &ApplicationCatalogProviding::applicationsChanged, [&] { ++told; });
        const QString bundle = QString::fromLatin1(row.bundleIdentifier);
        // Asking before the entry exists makes the catalog settle on an answer, which it has to
        // give up once the entry appears.
        ASSERT_FALSE(catalog.isInstalled(bundle));

        const QString file = home + QStringLiteral("/applications/") + QString::fromLatin1(row.file);
        const QByteArray text = QStringLiteral("[Desktop Entry]\nType=Application\nName=Later\nExec=%1\n")
                                    .arg(program)
                                    .toUtf8();
        if (row.inPlace) {
            ASSERT_TRUE(qmtest::writeAll(file, QByteArray()));
            // Until the watch has nothing more to tell of the empty file.
            ASSERT_TRUE(qmtest::waitUntil([&] { return told > 0; }));
            // Starting at -1 makes the loop run at least once. It ends when a whole wait passes
            // without a signal: with told at 1 it notes 1 and waits; a further signal makes it 2,
            // so it goes round again, notes 2, and stops if nothing more comes.
            for (int seen = -1; seen != told;) {
                seen = told;
                qmtest::waitUntil([&] { return told != seen; }, 300);
            }
            ASSERT_FALSE(catalog.isInstalled(bundle));
            QFile entry(file);
            // Append adds to the existing file, so no new file appears in the folder. The text may
            // sit in QFile's buffer until the entry goes out of scope at the end of this branch,
            // which writes it out and closes the file.
            ASSERT_TRUE(entry.open(QIODevice::WriteOnly | QIODevice::Append));
            ASSERT_EQ(entry.write(text), text.size());
        } else {
            ASSERT_TRUE(qmtest::writeAll(file, text));
        }
        // For an entry written whole, told > 0 demands that the catalog announced the change and
        // did not merely find it when asked. In the in-place rows told is already above zero, so
        // there the installed state decides.
        EXPECT_TRUE(qmtest::waitUntil([&] { return told > 0 && catalog.isInstalled(bundle); }));
        EXPECT_EQ(catalog.application(bundle)->displayName, QStringLiteral("Later"));

        // And gone again when it is removed.
        ASSERT_TRUE(QFile::remove(file));
        // Here only the answer counts; no further signal is asked for.
        EXPECT_TRUE(qmtest::waitUntil([&] { return !catalog.isInstalled(bundle); }));
    }
}
