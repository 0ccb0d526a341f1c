/*
 * Checks the way from a desktop entry file to the program a window belongs to. A file is parsed,
 * the entries of several data folders are indexed, desktop ids are mapped to the identifiers of
 * the built-in table, and a resolver matches a window's process id and WM_CLASS against all of
 * these. The tests write real files into temporary folders. Entries written before an index is
 * built are found at once; later changes reach it through its folder watch, so the tests wait for
 * changed() before they look again.
 */
#include "app/platform/linux/applications/DesktopEntry.h"

#include "app/model/BuiltInClassifications.h"
#include "app/platform/linux/applications/BundleIdentifierAliases.h"
#include "app/platform/linux/applications/DesktopApplicationCatalog.h"
#include "app/platform/linux/applications/DesktopEntryIndex.h"
#include "app/platform/linux/frontmost/ApplicationResolver.h"
#include "common/files/DesktopEntryText.h"
#include "tests/platform/support/PlatformTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace platform;

namespace {

// dataDir is the folder above applications/, the same path an index is given. relative may name a
// subfolder, as in "kde/konsole.desktop". Returns the full path for tests that parse, rewrite or
// remove the file.
QString writeEntry(const QString& dataDir, const QString& relative, const QString& body)
{
    const QString path = QDir(dataDir).filePath(QStringLiteral("applications/") + relative);
    EXPECT_TRUE(qmtest::writeAll(path, body.toUtf8()));
    return path;
}

// extra is appended as it stands, so each key in it needs its own line end. Backslashes are not
// escaped either; a caller writes them as the file is to hold them.
QString entry(const QString& name, const QString& exec, const QString& extra = {})
{
    // The three texts go in with a single arg() call, which replaces all markers in one pass.
    // Chained calls would search the inserted text again and could take a percent sign in exec for
    // a marker.
    return QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2\n%3").arg(name, exec, extra);
}

} // namespace

TEST(DesktopEntry, ParsesTheMainGroupWithLocalisedNameAndEscapes)
{
    qmtest::TemporaryFolder dir;
    const QString path = writeEntry(dir.path(), QStringLiteral("x.desktop"),
        QStringLiteral(
            "# comment\n[Desktop Entry]\nName=Files\nName[de]=Dateien\nName[de_AT]=Dateien AT\n"
            "Icon=org.gnome.Files\nExec=nautilus --new-window %U\nStartupWMClass=Org.gnome.Nautilus\n"
            "Comment=line\\nbreak\n[Desktop Action new]\nName=Other\nExec=other\n"));
    // Without a locale the plain Name is used, even though translated ones are present.
    const auto plain = DesktopEntry::parse(path);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->name, "Files");
    EXPECT_EQ(plain->exec, "nautilus --new-window %U"); // the action group does not override
    EXPECT_EQ(plain->startupWMClass, "Org.gnome.Nautilus");
    // The id is the file's name without ".desktop".
    EXPECT_EQ(plain->id, "x");
    // There is no Name[de_DE], so the encoding and then the country are dropped and Name[de] is
    // used. With de_AT below, the exact match goes before the language alone.
    EXPECT_EQ(DesktopEntry::parse(path, QStringLiteral("de_DE.UTF-8"))->name, "Dateien");
    EXPECT_EQ(DesktopEntry::parse(path, QStringLiteral("de_AT"))->name, "Dateien AT");
}

TEST(DesktopEntry, RefusesAFileWithoutTheMainGroup)
{
    qmtest::TemporaryFolder dir;
    const QString path
        = writeEntry(dir.path(), QStringLiteral("y.desktop"), QStringLiteral("[Other]\nName=x\n"));
    EXPECT_FALSE(DesktopEntry::parse(path));
    // A file that cannot be read gives the same empty result as one without the main group, so
    // callers need only one check.
    EXPECT_FALSE(DesktopEntry::parse(dir.filePath(QStringLiteral("missing.desktop"))));
}

TEST(DesktopEntry, SplitsExecByItsQuotingRules)
{
    struct Case
    {
        QString exec;
        // Empty when the line cannot be split at all, which is not the same as a list without
        // arguments.
        std::optional<QStringList> expected;
    };
    // Runs of spaces separate arguments only outside quotes. Inside them a backslash makes the
    // next character literal, so \$HOME becomes $HOME and is not looked up as a variable. A quoted
    // empty text stays an argument of its own, and a missing closing quote refuses the whole line.
    const Case cases[] = {
        {"prog a b", QStringList {"prog", "a", "b"}},
        {"  prog   a  ", QStringList {"prog", "a"}},
        {"\"/opt/My App/bin\" --x", QStringList {"/opt/My App/bin", "--x"}},
        {"prog \"a \\\"q\\\" \\$HOME \\\\ \\`\"", QStringList {"prog", "a \"q\" $HOME \\ `"}},
        {"prog \"\"", QStringList {"prog", ""}},
        {"prog \"unterminated", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DesktopEntry::splitExec(c.exec), c.expected) << c.exec.toStdString();
}

TEST(DesktopEntry, ExpandsFieldCodes)
{
    DesktopEntry e;
    e.name = "Chrome";
    e.icon = "google-chrome";
    e.filePath = "/x/chrome.desktop";
    struct Case
    {
        QString exec;
        QStringList urls;
        QStringList expected;
    };
    // %U takes every URL and %u the first one. A code with nothing to insert vanishes instead of
    // leaving an empty argument, so "chrome %f --x" gives two arguments, not three. %i becomes
    // two, "--icon" and the icon's name, while a code inside a longer argument is filled in place:
    // "--url=%u" with "u" gives "--url=u". The last row's codes are dropped.
    const Case cases[] = {
        {"chrome %U", {"a", "b"}, {"chrome", "a", "b"}},
        {"chrome %u", {"a", "b"}, {"chrome", "a"}},
        {"chrome %U", {}, {"chrome"}},
        {"chrome %f --x", {}, {"chrome", "--x"}},
        {"chrome %i %c %k", {}, {"chrome", "--icon", "google-chrome", "Chrome", "/x/chrome.desktop"}},
        {"chrome 100%% --url=%u", {"u"}, {"chrome", "100%", "--url=u"}},
        {"chrome %d %D %n %N %v %m", {}, {"chrome"}},
    };
    for (const Case& c : cases) {
        e.exec = c.exec;
        EXPECT_EQ(e.launchArguments(c.urls), c.expected) << c.exec.toStdString();
    }
}

TEST(DesktopEntry, QuotedArgumentsSurviveTheRoundTrip)
{
    // The second path holds the characters that are special inside quotes, and a "%y" that would
    // be read as a field code if quoting left the percent sign alone.
    for (const QString& arg : {QStringLiteral("/home/a b/Quellmarch"), QStringLiteral("/x/\"q\"$`\\%y")}) {
        const QString exec = desktopentry::quoteExecArgument(arg) + QStringLiteral(" --flag");
        // What a desktop file holds after escaping, read back through the parser.
        qmtest::TemporaryFolder dir;
        // Two layers are put on and taken off in opposite order: quoting for the Exec line first,
        // then escaping for the file. parse() removes the escapes and launchArguments() the
        // quotes. Leaving out either layer on one side would change the backslashes.
        const QString path = writeEntry(dir.path(), QStringLiteral("q.desktop"),
            QStringLiteral("[Desktop Entry]\nExec=%1\n").arg(desktopentry::escapeValue(exec)));
        const auto parsed = DesktopEntry::parse(path);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->launchArguments({}), (QStringList {arg, "--flag"}));
        // The program comes back unquoted as well, so it can be compared with a real path.
        EXPECT_EQ(parsed->execProgram(), arg);
    }
}

TEST(DesktopEntry, ExecProgramSkipsAnEnvPrefix)
{
    DesktopEntry e;
    // Both the "env" and the NAME=value words after it are passed over; the first word that is
    // neither is the program.
    e.exec = "env FOO=1 BAR=2 /usr/bin/steam %U";
    EXPECT_EQ(e.execProgram(), "/usr/bin/steam");
}

TEST(DesktopEntryIndex, EarlierFoldersWinAndHiddenEntriesHideTheId)
{
    qmtest::TemporaryFolder user, system;
    writeEntry(user.path(), "editor.desktop", entry("User Editor", "editor"));
    writeEntry(system.path(), "editor.desktop", entry("System Editor", "editor"));
    // The user's copy only says Hidden=true, yet that is enough to mask the valid system entry of
    // the same id. This is how a user removes a program from the menus without touching system
    // files.
    writeEntry(user.path(), "gone.desktop", entry("Gone", "gone", "Hidden=true\n"));
    writeEntry(system.path(), "gone.desktop", entry("Gone", "gone"));
    writeEntry(system.path(), "kde/konsole.desktop", entry("Konsole", "konsole"));
    writeEntry(system.path(), "link.desktop", QStringLiteral("[Desktop Entry]\nType=Link\nName=L\nURL=x\n"));
    // The order of the folders is their priority: the user's folder comes first, so its "editor"
    // wins.
    DesktopEntryIndex index({user.path(), system.path()});
    ASSERT_TRUE(index.byId("editor"));
    EXPECT_EQ(index.byId("editor")->name, "User Editor");
    // The id is accepted with or without its suffix, and dataDirectory shows which folder the
    // winning entry came from.
    EXPECT_EQ(index.byId("editor.desktop")->dataDirectory, user.path());
    EXPECT_FALSE(index.byId("gone"));
    EXPECT_TRUE(index.byId("kde-konsole")); // subfolders join with "-"
    // The entry is of Type=Link, and only applications are indexed.
    EXPECT_FALSE(index.byId("link"));
}

TEST(DesktopEntryIndex, FindsByWMClassIdCaseAndExecutable)
{
    qmtest::TemporaryFolder dir;
    writeEntry(
        dir.path(), "google-chrome.desktop", entry("Google Chrome", "/opt/google/chrome/google-chrome %U"));
    writeEntry(dir.path(), "org.gnome.Nautilus.desktop",
        entry("Files", "nautilus --new-window", "StartupWMClass=org.gnome.Nautilus\n"));
    writeEntry(dir.path(), "wrapped.desktop", entry("Wrapped", "env A=1 wrapped-bin"));
    DesktopEntryIndex index({dir.path()});
    // A window's class often differs from the file name just in letter case, as "Google-chrome"
    // does from "google-chrome".
    EXPECT_EQ(index.byIdIgnoringCase("Google-chrome")->id, "google-chrome");
    EXPECT_EQ(index.byStartupWMClass("org.gnome.Nautilus")->id, "org.gnome.Nautilus");
    EXPECT_EQ(index.byStartupWMClass("Org.Gnome.Nautilus")->id, "org.gnome.Nautilus");
    // Only the file name of the program counts, without its folder and arguments.
    EXPECT_EQ(index.byExecutableName("google-chrome")->id, "google-chrome");
    EXPECT_EQ(index.byExecutableName("wrapped-bin")->id, "wrapped");
    // An env prefix is skipped when the entry is indexed. Otherwise every wrapped program would be
    // found under "env".
    EXPECT_FALSE(index.byExecutableName("env"));
    // Entries without a StartupWMClass must not match a window that has no class.
    EXPECT_FALSE(index.byStartupWMClass(""));
}

TEST(DesktopEntryIndex, NoticesANewlyInstalledEntry)
{
    qmtest::TemporaryFolder dir;
    writeEntry(dir.path(), "a.desktop", entry("A", "a"));
    DesktopEntryIndex index({dir.path()});
    ASSERT_TRUE(index.byId("a"));
    // This miss must not be remembered: the same lookup has to succeed once the file is there.
    EXPECT_FALSE(index.byId("b"));
    // Attached before the file is written, so the signal cannot be missed.
    QSignalSpy changed(&index, &DesktopEntryIndex::changed);
    writeEntry(dir.path(), "b.desktop", entry("B", "b"));
    ASSERT_TRUE(qmtest::waitUntil([&] { return changed.count() > 0; }));
    EXPECT_TRUE(index.byId("b"));
}

TEST(BundleIdentifierAliases, MapsWellKnownDesktopIdsToTheTablesIdentifiers)
{
    struct Case
    {
        const char* desktopId;
        const char* bundleIdentifier;
    };
    const Case cases[] = {
        {"google-chrome", "com.google.Chrome"},
        {"google-chrome.desktop", "com.google.Chrome"},
        {"Google-Chrome-Stable", "com.google.Chrome"},
        {"microsoft-edge", "com.microsoft.edgemac"},
        {"brave-browser", "com.brave.Browser"},
        {"opera", "com.operasoftware.Opera"},
        {"vivaldi-stable", "com.vivaldi.Vivaldi"},
        {"firefox-esr", "org.mozilla.firefox"},
        {"org.mozilla.firefox", "org.mozilla.firefox"},
        {"anki", "net.ankiweb.dtop"},
        {"md.obsidian.Obsidian", "md.obsidian"},
        {"Zoom", "us.zoom.xos"},
        {"slack", "com.tinyspeck.slackmacgap"},
        {"steam", "com.valvesoftware.steam"},
        {"com.quellmarch.Quellmarch", "com.quellmarch.Quellmarch"},
    };
    // The lookup ignores letter case and a ".desktop" suffix, so "Google-Chrome-Stable" and
    // "google-chrome.desktop" end at the same identifier.
    for (const Case& c : cases)
        EXPECT_EQ(bundleAliases::bundleIdentifierFor(c.desktopId), c.bundleIdentifier) << c.desktopId;
    // An id without an alias is its own identifier, less the suffix.
    EXPECT_EQ(bundleAliases::bundleIdentifierFor("org.gnome.TextEditor.desktop"), "org.gnome.TextEditor");
    // This variant reports that there is no row instead of falling back to the id. It also shows
    // that whole ids are compared: a known id as the beginning is not enough.
    EXPECT_FALSE(bundleAliases::bundleIdentifierForDesktopId("google-chrome-extra"));
}

TEST(BundleIdentifierAliases, EveryTargetIsAKnownIdentifier)
{
    // The identifiers of the built-in application table and the supported
    // browsers (plus Chrome's channels, Chromium and the app itself).
    QStringList known {"com.google.Chrome", "com.microsoft.edgemac", "com.brave.Browser",
        "company.thebrowser.Browser", "com.operasoftware.Opera", "com.vivaldi.Vivaldi", "com.apple.Safari",
        "org.mozilla.firefox", "com.google.Chrome.beta", "com.google.Chrome.dev", "org.chromium.Chromium",
        "com.quellmarch.Quellmarch"};
    // Rows added to the built-in table become valid targets by themselves; a target outside it has
    // to be listed above.
    for (const auto& row : builtInClassifications::applications())
        known << row.bundleIdentifier;
    int count = 0;
    // Gives a plain array and writes its length through the pointer.
    const auto* table = bundleAliases::table(&count);
    QStringList lowerIds;
    for (int i = 0; i < count; ++i) {
        EXPECT_TRUE(known.contains(QString::fromLatin1(table[i].bundleIdentifier)))
            << table[i].bundleIdentifier;
        // Compared in lower case because the lookup ignores case: two rows that differ only in
        // case would compete for the same id.
        const QString lower = QString::fromLatin1(table[i].desktopId).toLower();
        EXPECT_FALSE(lowerIds.contains(lower)) << "duplicate " << table[i].desktopId;
        lowerIds << lower;
    }
}

TEST(BundleIdentifierAliases, LinuxProgramsReachTheBuiltInTableUnderEachPackagesId)
{
    // Distribution, Flatpak and Snap ids of one program: one identifier, the
    // class of the role it takes.
    struct Case
    {
        const char* desktopId;
        const char* bundleIdentifier;
        ActivityClassification classification;
    };
    using AC = ActivityClassification;
    const Case cases[] = {
        {"libreoffice-writer", "libreoffice-writer", AC::focused},
        {"org.libreoffice.LibreOffice.writer", "libreoffice-writer", AC::focused},
        {"org.libreoffice.LibreOffice.calc.desktop", "libreoffice-calc", AC::focused},
        {"org.libreoffice.LibreOffice.impress", "libreoffice-impress", AC::focused},
        {"org.onlyoffice.desktopeditors", "onlyoffice-desktopeditors", AC::focused},
        {"evince", "org.gnome.Evince", AC::focused},
        {"org.gnome.Evince", "org.gnome.Evince", AC::focused},
        {"okularApplication_pdf.desktop", "org.kde.okular", AC::focused},
        {"zathura", "org.pwmt.zathura", AC::focused},
        {"zim", "org.zim_wiki.Zim", AC::focused},
        {"com.giuspen.cherrytree", "cherrytree", AC::focused},
        {"org.gnome.gitlab.cheywood.Iotas", "org.gnome.World.Iotas", AC::focused},
        {"com.visualstudio.code", "code", AC::focused},
        {"code_code", "code", AC::focused},
        {"com.vscodium.codium", "codium", AC::focused},
        {"io.qt.QtCreator", "org.qt-project.qtcreator", AC::focused},
        {"intellij-idea-community_intellij-idea-community", "com.jetbrains.IntelliJ-IDEA-Community",
            AC::focused},
        {"pycharm-community_pycharm-community", "com.jetbrains.PyCharm-Community", AC::focused},
        {"org.mozilla.Thunderbird", "thunderbird", AC::neutral},
        {"thunderbird_thunderbird", "thunderbird", AC::neutral},
        {"org.signal.Signal", "signal-desktop", AC::neutral},
        {"signal-desktop_signal-desktop", "signal-desktop", AC::neutral},
        {"telegram-desktop_telegram-desktop", "org.telegram.desktop", AC::neutral},
        {"im.riot.Riot", "element-desktop", AC::neutral},
    };
    for (const Case& c : cases) {
        // Both steps are checked, id to identifier and identifier to class. An alias may be right
        // in itself and still name an identifier that the built-in table does not classify as
        // expected.
        const QString bundle = bundleAliases::bundleIdentifierFor(c.desktopId);
        EXPECT_EQ(bundle, c.bundleIdentifier) << c.desktopId;
        EXPECT_EQ(builtInClassifications::applicationClassification(bundle), c.classification) << c.desktopId;
    }
}

TEST(BundleIdentifierAliases, RowsLeftOutOfTheStarterListAreReachedByNoLinuxId)
{
    // A row marked as having no Linux build must not be what a Linux
    // program reports, or the starter list would hide a recognised program.
    int count = 0;
    const auto* table = bundleAliases::table(&count);
    QSet<QString> targets;
    for (int i = 0; i < count; ++i)
        targets.insert(QString::fromLatin1(table[i].bundleIdentifier));
    // Counts the rows that were compared. Without the check at the end, the test would pass even
    // if no identifier appeared in both tables.
    int reached = 0;
    for (const auto& row : builtInClassifications::applications()) {
        if (targets.contains(row.bundleIdentifier)) {
            ++reached;
            EXPECT_TRUE(row.hasLinuxProgram) << row.bundleIdentifier.toStdString();
        }
    }
    EXPECT_GT(reached, 0);
}

TEST(BundleIdentifierAliases, LookupCandidatesStartWithTheIdentifierItself)
{
    // The reverse direction: from an identifier to the desktop ids it may be installed under. The
    // identifier itself comes first, so an entry of exactly that name is tried before its aliases.
    const QStringList chrome = bundleAliases::desktopIdCandidates("com.google.Chrome");
    EXPECT_EQ(chrome.first(), "com.google.Chrome");
    EXPECT_TRUE(chrome.contains("google-chrome"));
    EXPECT_TRUE(chrome.contains("google-chrome-stable"));
    // An identifier without aliases still gives one candidate, so callers never get an empty list
    // for it.
    EXPECT_EQ(bundleAliases::desktopIdCandidates("org.example.Unknown"), QStringList {"org.example.Unknown"});
}

class ApplicationResolverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Three entries for three ways to a match: by StartupWMClass, by an id equal to the
        // window's class, and by the name of the program on the Exec line.
        writeEntry(dir.path(), "google-chrome.desktop",
            entry("Google Chrome", "/opt/google/chrome/google-chrome", "StartupWMClass=Google-chrome\n"));
        writeEntry(dir.path(), "org.gnome.TextEditor.desktop", entry("Text Editor", "gnome-text-editor"));
        writeEntry(dir.path(), "sleeper.desktop", entry("Sleeper", "sleep 100"));
    }
    qmtest::TemporaryFolder dir;
};

TEST_F(ApplicationResolverTest, ResolvesByWMClassThroughTheAliasTable)
{
    DesktopEntryIndex index({dir.path()});
    ApplicationResolver resolver(index);
    // The facts are the process id, then the WM_CLASS instance and class. A process id of 0 leaves
    // only the window's names to go by.
    const auto app = resolver.resolve({0, "google-chrome", "Google-chrome"});
    EXPECT_EQ(app.bundleIdentifier, "com.google.Chrome");
    EXPECT_EQ(app.name, "Google Chrome");
    EXPECT_EQ(app.desktopEntryId, "google-chrome");
    // This entry has no StartupWMClass, but the window's class is the entry's id.
    const auto editor = resolver.resolve({0, "gnome-text-editor", "org.gnome.TextEditor"});
    EXPECT_EQ(editor.bundleIdentifier, "org.gnome.TextEditor");
    EXPECT_EQ(editor.name, "Text Editor");
}

TEST_F(ApplicationResolverTest, OwnProcessIsTheApp)
{
    DesktopEntryIndex index({dir.path()});
    ApplicationResolver resolver(index);
    // The test's own process id stands for the app's. It decides the result, as the folder holds
    // no entry for the app.
    const auto app = resolver.resolve({qint64(::getpid()), "quellmarch", "Quellmarch"});
    EXPECT_EQ(app.bundleIdentifier, "com.quellmarch.Quellmarch");
    EXPECT_EQ(app.name, "Vantorelle");
}

TEST_F(ApplicationResolverTest, FallsBackToTheExecutableOfTheProcess)
{
    QProcess sleeper;
    sleeper.start("sleep", {"10"});
    ASSERT_TRUE(sleeper.waitForStarted());
    DesktopEntryIndex index({dir.path()});
    ApplicationResolver resolver(index);
    // With instance and class empty, only the executable of the process is left. It is "sleep",
    // the program on the sleeper entry's Exec line; the arguments, 10 here and 100 there, play no
    // part.
    const auto app = resolver.resolve({sleeper.processId(), "", ""});
    EXPECT_EQ(app.desktopEntryId, "sleeper");
    EXPECT_EQ(app.name, "Sleeper");
    sleeper.kill();
    // Waits for the end, so the QProcess is not destroyed while its program still runs.
    sleeper.waitForFinished();
}

// A program's identifier comes from its window: a desktop entry that appears
// (or goes) while it runs gives it a name, and the entry's own identifier
// where that differs, but never changes the identifier its rules and
// segments are kept under.
TEST(ApplicationResolverIdentity, AnEntryThatAppearsLaterKeepsTheProgramsIdentifier)
{
    struct Row
    {
        const char* name;
        // A process whose executable names the program, or none.
        const char* process;
        WindowFacts facts;
        const char* file;
        QString body;
        // Expected before the entry appears, while it exists and after it is removed.
        const char* bundleIdentifier;
        const char* entryName;
        // The entry's own identifier where it differs from the window's, otherwise empty. For the
        // XCalc window it is "pocketcalc" against "xcalc"; for Chrome both are com.google.Chrome,
        // so nothing is given.
        const char* entryBundleIdentifier;
    };
    // Where instance and class differ only in case, the identifier takes the instance's spelling,
    // "xcalc" for XCalc. Where they are different words, it takes the class, "Examplecalc" rather
    // than "calc-window".
    const Row rows[] = {
        {"an entry that names its window class", nullptr, {0, "xcalc", "XCalc"}, "pocketcalc.desktop",
            entry("Pocket Calculator", "pocketcalc", "StartupWMClass=XCalc\n"), "xcalc", "Pocket Calculator",
            "pocketcalc"},
        {"an entry that names its program", "sleep", {0, "", ""}, "sleeper.desktop",
            entry("Sleeper", "sleep 100"), "sleep", "Sleeper", "sleeper"},
        {"a program that names itself in the window class", nullptr, {0, "libreoffice", "libreoffice-writer"},
            "libreoffice-writer.desktop",
            entry("LibreOffice Writer", "libreoffice --writer", "StartupWMClass=libreoffice-writer\n"),
            "libreoffice-writer", "LibreOffice Writer", ""},
        {"a well-known program through the alias table", nullptr, {0, "google-chrome", "Google-chrome"},
            "google-chrome.desktop",
            entry("Google Chrome", "google-chrome", "StartupWMClass=Google-chrome\n"), "com.google.Chrome",
            "Google Chrome", ""},
        {"an entry under the window's own name", nullptr, {0, "org.example.Notes", "Org.example.Notes"},
            "org.example.Notes.desktop", entry("Notes", "notes"), "org.example.Notes", "Notes", ""},
        {"an entry that names its program only on its Exec line", nullptr, {0, "xcalc", "XCalc"},
            "pocketcalc.desktop", entry("Pocket Calculator", "xcalc"), "xcalc", "Pocket Calculator",
            "pocketcalc"},
        {"the same by the window's class, in another letter case", nullptr, {0, "calc-window", "Examplecalc"},
            "pocketcalc.desktop", entry("Pocket Calculator", "/opt/calc/examplecalc %f"), "Examplecalc",
            "Pocket Calculator", "pocketcalc"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QProcess process;
        // A copy, because the rows are constant and the process id is known only after the start.
        WindowFacts facts = row.facts;
        if (row.process) {
            process.start(QString::fromLatin1(row.process), {QStringLiteral("30")});
            ASSERT_TRUE(process.waitForStarted());
            facts.processId = process.processId();
        }
        qmtest::TemporaryFolder dir;
        // Made before the index, so that there is a folder to watch while it still holds no entry.
        QDir().mkpath(dir.path() + QStringLiteral("/applications"));
        DesktopEntryIndex index({dir.path()});
        ApplicationResolver resolver(index);
        const auto before = resolver.resolve(facts);
        EXPECT_EQ(before.bundleIdentifier, QString::fromLatin1(row.bundleIdentifier));
        // No entry matches yet, so the identifier checked above comes from the window or its
        // process alone.
        EXPECT_EQ(before.desktopEntryId, QString());

        // As the app learns of it: from the folder's watch.
        QSignalSpy told(&index, &DesktopEntryIndex::changed);
        const QString file = writeEntry(dir.path(), QString::fromLatin1(row.file), row.body);
        ASSERT_TRUE(qmtest::waitUntil([&] { return told.count() > 0; }));
        const auto with = resolver.resolve(facts);
        EXPECT_EQ(with.bundleIdentifier, QString::fromLatin1(row.bundleIdentifier));
        EXPECT_EQ(with.name, QString::fromLatin1(row.entryName));
        // Cuts off ".desktop", which is 8 characters long, and leaves the id.
        EXPECT_EQ(with.desktopEntryId, QString::fromLatin1(row.file).chopped(8));
        EXPECT_EQ(with.entryBundleIdentifier, QString::fromLatin1(row.entryBundleIdentifier));

        // Drops the signals of the write, so the next wait is for the removal and does not end at
        // once.
        told.clear();
        ASSERT_TRUE(QFile::remove(file));
        ASSERT_TRUE(qmtest::waitUntil([&] { return told.count() > 0; }));
        // The identifier also outlives the entry: what was recorded under it before still belongs
        // to the same program.
        EXPECT_EQ(resolver.resolve(facts).bundleIdentifier, QString::fromLatin1(row.bundleIdentifier));
        if (row.process) {
            process.kill();
            process.waitForFinished();
        }
    }
}

TEST_F(ApplicationResolverTest, WithoutADesktopEntryWellKnownNamesAndWMClassStandIn)
{
    // A folder of its own, because the fixture's entries would match the first window.
    qmtest::TemporaryFolder empty;
    DesktopEntryIndex index({empty.path()});
    ApplicationResolver resolver(index);
    const auto chrome = resolver.resolve({0, "google-chrome", "Google-chrome"});
    // The alias table works without any installed entry, and a readable name comes with it.
    EXPECT_EQ(chrome.bundleIdentifier, "com.google.Chrome");
    EXPECT_EQ(chrome.name, "Google Chrome");
    // The instance "toy" becomes the identifier and the class "Toy" the name shown.
    const auto unknown = resolver.resolve({0, "toy", "Toy"});
    EXPECT_EQ(unknown.bundleIdentifier, "toy");
    EXPECT_EQ(unknown.name, "Toy");
    // With no process, instance or class the identifier stays empty, so callers have to expect
    // that.
    EXPECT_EQ(resolver.resolve({0, "", ""}).bundleIdentifier, "");
}

// Windows that share a WM_CLASS class are told apart as desktop shells tell
// them apart: the instance is matched to an entry's StartupWMClass first.
// Each entry's windows are a program of their own, under an identifier of
// their own, and the catalog joins that identifier to its entry alone.
TEST(ApplicationResolverIdentity, WindowsOfOneClassThatEntriesTellApartAreProgramsOfTheirOwn)
{
    qmtest::TemporaryFolder dir;
    // Has no StartupWMClass and starts the same program as the two web apps below. The browser's
    // own windows are therefore matched by the entry's id, in any letter case, and not by the
    // program.
    writeEntry(
        dir.path(), "google-chrome.desktop", entry("Google Chrome", "/opt/google/chrome/google-chrome %U"));
    writeEntry(dir.path(), "chrome-aaaa-Default.desktop",
        entry("Video Site", "/opt/google/chrome/google-chrome --profile-directory=Default --app-id=aaaa",
            "StartupWMClass=crx_aaaa\n"));
    writeEntry(dir.path(), "chrome-bbbb-Default.desktop",
        entry("Documents", "/opt/google/chrome/google-chrome --profile-directory=Default --app-id=bbbb",
            "StartupWMClass=crx_bbbb\n"));
    // Four backslashes in this source are two in the file, which the parser reads as one:
    // C:\windows\notepad.exe. The program on the line is wine, shared by all Wine windows, so only
    // the StartupWMClass tells this one apart.
    writeEntry(dir.path(), "wine-Programs-Notepad.desktop",
        entry("Notepad", "env WINEPREFIX=/home/s/.wine wine C:\\\\windows\\\\notepad.exe",
            "StartupWMClass=notepad.exe\n"));
    writeEntry(dir.path(), "Notebook.desktop",
        entry("Notebook", "/home/s/bin/Notebook", "StartupWMClass=Notebook\n"));
    // This entry and the next one both start xmessage, so that program name points to neither of
    // them.
    writeEntry(dir.path(), "lectures.desktop",
        entry("Lectures", "xmessage -name Lectures hi", "StartupWMClass=Lectures\n"));
    writeEntry(dir.path(), "seminar.desktop",
        entry("Seminar", "xmessage -name Seminar hi", "StartupWMClass=Seminar\n"));
    writeEntry(
        dir.path(), "org.example.Viewer.desktop", entry("Viewer", "viewer", "StartupWMClass=Viewerclass\n"));
    writeEntry(dir.path(), "other.desktop", entry("Other", "other", "StartupWMClass=Other\n"));
    DesktopEntryIndex index({dir.path()});
    ApplicationResolver resolver(index);
    // The second argument is a path that does not exist, so nothing installed on the machine gets
    // into the results through it.
    DesktopApplicationCatalog catalog(index, dir.path() + QStringLiteral("/no-dpkg"));

    struct Row
    {
        const char* name;
        WindowFacts facts;
        const char* bundleIdentifier;
        const char* appName;
        const char* entryId;
        // What the catalog joins the identifier to.
        const char* program;
    };
    // A match on the instance makes the instance the identifier: "crx_aaaa" and not
    // "Google-chrome". The catalog then joins it to the entry's id, "chrome-aaaa-Default". A
    // window without a matching entry keeps its identifier in the catalog too, as "Wine" does.
    const Row rows[] = {
        {"a web app on its browser's class", {0, "crx_aaaa", "Google-chrome"}, "crx_aaaa", "Video Site",
            "chrome-aaaa-Default", "chrome-aaaa-Default"},
        {"another web app on the same class", {0, "crx_bbbb", "Google-chrome"}, "crx_bbbb", "Documents",
            "chrome-bbbb-Default", "chrome-bbbb-Default"},
        {"the browser itself", {0, "google-chrome", "Google-chrome"}, "com.google.Chrome", "Google Chrome",
            "google-chrome", "com.google.Chrome"},
        {"a Wine program", {0, "notepad.exe", "Wine"}, "notepad.exe", "Notepad", "wine-Programs-Notepad",
            "wine-Programs-Notepad"},
        {"a Wine program without an entry", {0, "regedit.exe", "Wine"}, "Wine", "Wine", "", "Wine"},
        {"the first of two entries on one class", {0, "Notebook", "Xmessage"}, "Notebook", "Notebook",
            "Notebook", "Notebook"},
        {"the second of two entries on one class", {0, "Lectures", "Xmessage"}, "Lectures", "Lectures",
            "lectures", "lectures"},
        // Two entries start the same program: its name cannot tell which a
        // window of the shared class belongs to, so the class stays alone.
        {"an entry matching neither instance nor class", {0, "xmessage", "Xmessage"}, "xmessage", "Xmessage",
            "", "xmessage"},
        {"an entry matching only the class", {0, "viewer-main", "Viewerclass"}, "Viewerclass", "Viewer",
            "org.example.Viewer", "org.example.Viewer"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto app = resolver.resolve(row.facts);
        EXPECT_EQ(app.bundleIdentifier, QString::fromLatin1(row.bundleIdentifier));
        EXPECT_EQ(app.name, QString::fromLatin1(row.appName));
        EXPECT_EQ(app.desktopEntryId, QString::fromLatin1(row.entryId));
        EXPECT_EQ(catalog.programIdentifier(app.bundleIdentifier), QString::fromLatin1(row.program));
        // Rows with an empty entryId have no entry that the catalog could take a name from.
        if (*row.entryId) {
            EXPECT_EQ(catalog.programName(app.bundleIdentifier), QString::fromLatin1(row.appName));
        }
    }
    // Both entries start xmessage, so joining the bare class to either would count every other
    // xmessage window as that program.
    EXPECT_NE(catalog.programIdentifier(QStringLiteral("Xmessage")),
        catalog.programIdentifier(QStringLiteral("Lectures")));
    EXPECT_NE(catalog.programIdentifier(QStringLiteral("Xmessage")),
        catalog.programIdentifier(QStringLiteral("Seminar")));
}

// A desktop entry edited in place (its name changed by an editor or an
// installer that rewrites the file) is read again as it closes.
TEST(DesktopEntryIndex, HearsAnEntryEditedInPlace)
{
    qmtest::TemporaryFolder dir;
    const QString path = writeEntry(dir.path(), "notes.desktop", entry("Notes", "notes"));
    // Older than the few seconds in which a new file is watched by itself.
    const QDateTime old = QDateTime::currentDateTime().addSecs(-3600);
    {
        QFile file(path);
        // ReadWrite keeps the content, where WriteOnly alone would empty the file. The file has to
        // be open for its time to be set.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(old, QFileDevice::FileModificationTime));
    }
    DesktopEntryIndex index({dir.path()});
    ApplicationResolver resolver(index);
    // Resolved once before the edit, so a name kept from this first reading would show up as a
    // failure at the end.
    EXPECT_EQ(resolver.resolve({0, "notes", "Notes"}).name, "Notes");
    QSignalSpy told(&index, &DesktopEntryIndex::changed);
    {
        // Rewrites the same file instead of putting a new one in its place, so the folder's list
        // of names stays as it was. The end of this block closes the file, and only then is the
        // new text sure to be written out.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(entry("Lecture Notes", "notes").toUtf8());
    }
    // Allows up to 30 seconds, but ends as soon as the signal is heard.
    ASSERT_TRUE(qmtest::waitUntil([&] { return told.count() > 0; }, 30000))
        << "the index never told of the entry written in place";
    EXPECT_EQ(resolver.resolve({0, "notes", "Notes"}).name, "Lecture Notes");
}
