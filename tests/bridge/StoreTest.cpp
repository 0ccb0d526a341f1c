/*
 * Checks the store's file handling on a real file system: where its root lies, how it keeps
 * folders and files private, and what it refuses to read, follow or delete. ensureDirectory has to
 * run before writeAtomically, which does not create folders; resetForLaunch prepares the folders,
 * clears old entries and writes the token that readToken later returns. Links recur throughout:
 * they are refused, replaced or removed, and what they point to must stay as it was.
 */
#include "bridge/BrowserBridgeStore.h"
#include "common/files/AppPaths.h"
#include "tests/bridge/BridgeTestSupport.h"

#include <QFile>
#include <QRegularExpression>
#include <cerrno>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace bridge;
using namespace bridgetest;
using namespace qmtest;

// Three ways to reach the default root must agree, and the blank inside the path must survive.
// Each ScopedEnv has its own block so that one setting ends before the next begins.
TEST(BridgeRoot, EnvironmentVariableWinsWhenNotEmpty)
{
    {
        qmtest::ScopedEnv env("QUELLMARCH_BRIDGE_DIR", QStringLiteral("/tmp/some where/bridge"));
        EXPECT_EQ(BrowserBridgeStore::defaultRootPath(), QStringLiteral("/tmp/some where/bridge"));
        EXPECT_EQ(BrowserBridgeStore().rootPath(), QStringLiteral("/tmp/some where/bridge"));
        EXPECT_EQ(BrowserBridgeStore::appDefault().rootPath(), QStringLiteral("/tmp/some where/bridge"));
    }
    {
        // A single blank is a path like any other.
        qmtest::ScopedEnv env("QUELLMARCH_BRIDGE_DIR", QStringLiteral(" "));
        EXPECT_EQ(BrowserBridgeStore::defaultRootPath(), QStringLiteral(" "));
    }
}

TEST(BridgeRoot, EmptyOrUnsetUsesTheRealUsersDataFolder)
{
    // HOME points to a folder that is not the user's; the expected path comes from
    // realHomeDirectory, which must not follow it.
    qmtest::ScopedEnv home("HOME", QStringLiteral("/nonexistent/sandbox-container"));
    // Unset, so that the path falls back to .local/share below the home folder.
    qmtest::ScopedEnv data("XDG_DATA_HOME", std::nullopt);
    const QString expected
        = paths::realHomeDirectory() + QStringLiteral("/.local/share/Quellmarch/BrowserBridge");
    {
        qmtest::ScopedEnv env("QUELLMARCH_BRIDGE_DIR", QString());
        EXPECT_EQ(BrowserBridgeStore::defaultRootPath(), expected);
    }
    {
        qmtest::ScopedEnv env("QUELLMARCH_BRIDGE_DIR", std::nullopt);
        EXPECT_EQ(BrowserBridgeStore::defaultRootPath(), expected);
        // Guards the expected value itself: if realHomeDirectory did follow HOME, both sides of
        // the comparisons above would be wrong in the same way and still be equal.
        EXPECT_FALSE(expected.startsWith(QStringLiteral("/nonexistent")));
    }
}

// Missing parents are created too, and they are 0700 like the last folder. A folder that already
// exists is not taken as it is: loosened to 0755, it must be 0700 after the next call.
TEST(BridgeStore, EnsureDirectoryCreatesPrivateFoldersAndTightensExistingOnes)
{
    TempBridge b;
    const QString deep = b.path(QStringLiteral("a/b/c"));
    ASSERT_TRUE(BrowserBridgeStore::ensureDirectory(deep).ok());
    EXPECT_EQ(modeOf(b.root), 0700);
    EXPECT_EQ(modeOf(b.path(QStringLiteral("a/b"))), 0700);
    EXPECT_EQ(modeOf(deep), 0700);

    ASSERT_EQ(::chmod(QFile::encodeName(deep).constData(), 0755), 0);
    ASSERT_TRUE(BrowserBridgeStore::ensureDirectory(deep).ok());
    EXPECT_EQ(modeOf(deep), 0700);
    // A slash at the end must not be taken for one more, empty folder name.
    EXPECT_TRUE(BrowserBridgeStore::ensureDirectory(deep + QLatin1Char('/')).ok());
}

TEST(BridgeStore, EnsureDirectoryRefusesLinksAndFiles)
{
    TempBridge b;
    const QString elsewhere = b.dir.path() + QStringLiteral("/elsewhere");
    ASSERT_TRUE(makeFolder(elsewhere));
    // Starts at 0755 so that a chmod through the link would show up as 0700.
    ASSERT_EQ(::chmod(QFile::encodeName(elsewhere).constData(), 0755), 0);
    ASSERT_TRUE(makeLink(elsewhere, b.root));

    const auto linked = BrowserBridgeStore::ensureDirectory(b.root);
    ASSERT_FALSE(linked.ok());
    EXPECT_EQ(linked.error().kind(), BridgeError::Kind::system);
    EXPECT_EQ(modeOf(elsewhere), 0755) << "the link's target must not be changed";

    const QString file = b.dir.path() + QStringLiteral("/file");
    ASSERT_TRUE(writeAll(file, "x"));
    EXPECT_FALSE(BrowserBridgeStore::ensureDirectory(file).ok());
    // Here the file stands where a parent folder is needed.
    EXPECT_FALSE(BrowserBridgeStore::ensureDirectory(file + QStringLiteral("/below")).ok());
}

TEST(BridgeStore, WriteAtomicallyReplacesWithAPrivateFileAndLeavesNoTemporary)
{
    TempBridge b;
    ASSERT_TRUE(BrowserBridgeStore::ensureDirectory(b.root).ok());
    const QString target = b.path(QStringLiteral("state.json"));

    ASSERT_TRUE(BrowserBridgeStore::writeAtomically("first", target).ok());
    EXPECT_EQ(qmtest::readAll(target), QByteArray("first"));
    EXPECT_EQ(modeOf(target), 0600);

    // Loosened first: a write that reused the old file or copied its mode would leave 0644.
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0644), 0);
    ASSERT_TRUE(BrowserBridgeStore::writeAtomically("second", target).ok());
    EXPECT_EQ(qmtest::readAll(target), QByteArray("second"));
    EXPECT_EQ(modeOf(target), 0600);
    EXPECT_EQ(entries(b.root), QStringList {QStringLiteral("state.json")});
}

// The new content is renamed over the name, and a rename replaces the link itself. Opening the
// target for writing would instead follow the link and overwrite outside.txt.
TEST(BridgeStore, WriteAtomicallyReplacesALinkInsteadOfWritingThroughIt)
{
    TempBridge b;
    ASSERT_TRUE(BrowserBridgeStore::ensureDirectory(b.root).ok());
    const QString outside = b.dir.path() + QStringLiteral("/outside.txt");
    ASSERT_TRUE(writeAll(outside, "keep me"));
    ASSERT_EQ(::chmod(QFile::encodeName(outside).constData(), 0644), 0);
    const QString target = b.path(QStringLiteral("preferences.json"));
    ASSERT_TRUE(makeLink(outside, target));

    ASSERT_TRUE(BrowserBridgeStore::writeAtomically("{}", target).ok());
    EXPECT_FALSE(isSymlink(target));
    EXPECT_EQ(qmtest::readAll(target), QByteArray("{}"));
    EXPECT_EQ(qmtest::readAll(outside), QByteArray("keep me"));
    EXPECT_EQ(modeOf(outside), 0644);
}

TEST(BridgeStore, FailedWritesLeaveNothingBehind)
{
    TempBridge b;
    // No folder: the write fails and creates nothing.
    EXPECT_FALSE(BrowserBridgeStore::writeAtomically("x", b.path(QStringLiteral("state.json"))).ok());
    // The write must not create the missing root as a side effect.
    EXPECT_FALSE(entryExists(b.root));

    // A folder where the file should go: the rename fails, the temporary goes.
    ASSERT_TRUE(makeFolder(b.path(QStringLiteral("state.json"))));
    // A file cannot be renamed over a folder, so this fails at the last step, when the temporary
    // has already been written.
    const auto failed = BrowserBridgeStore::writeAtomically("x", b.path(QStringLiteral("state.json")));
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().kind(), BridgeError::Kind::system);
    EXPECT_FALSE(failed.error().description().isEmpty());
    EXPECT_EQ(entries(b.root), QStringList {QStringLiteral("state.json")});
    EXPECT_TRUE(isDirectory(b.path(QStringLiteral("state.json"))));
}

// The limit is inclusive and nothing is cut short: 4096 bytes are returned whole, 4097 are an
// error. An empty file is a success with no bytes. The folder, link and pipe give
// malformedEnvelope, while a missing file is a system error with its errno, so a caller can tell
// absent from unusable.
TEST(BridgeStore, ReadBoundedFileLimitsAndKinds)
{
    TempBridge b;
    ASSERT_TRUE(makeFolder(b.root));
    const QString exact = b.path(QStringLiteral("exact"));
    const QString over = b.path(QStringLiteral("over"));
    const QString empty = b.path(QStringLiteral("empty"));
    ASSERT_TRUE(writeAll(exact, QByteArray(4096, 'a')));
    ASSERT_TRUE(writeAll(over, QByteArray(4097, 'a')));
    ASSERT_TRUE(writeAll(empty, QByteArray()));
    ASSERT_TRUE(makeFolder(b.path(QStringLiteral("folder"))));
    ASSERT_TRUE(makeLink(exact, b.path(QStringLiteral("link"))));
    ASSERT_EQ(::mkfifo(QFile::encodeName(b.path(QStringLiteral("fifo"))).constData(), 0600), 0);

    EXPECT_EQ(BrowserBridgeStore::readBoundedFile(exact, 4096).value().size(), 4096);
    EXPECT_TRUE(BrowserBridgeStore::readBoundedFile(empty, 4096).value().isEmpty());
    EXPECT_EQ(
        BrowserBridgeStore::readBoundedFile(over, 4096).error(), BrowserBridgeStoreError::payloadTooLarge);
    EXPECT_EQ(BrowserBridgeStore::readBoundedFile(b.path(QStringLiteral("folder")), 4096).error(),
        BrowserBridgeStoreError::malformedEnvelope);
    EXPECT_EQ(BrowserBridgeStore::readBoundedFile(b.path(QStringLiteral("link")), 4096).error(),
        BrowserBridgeStoreError::malformedEnvelope);
    // A pipe would block a plain read forever.
    EXPECT_EQ(BrowserBridgeStore::readBoundedFile(b.path(QStringLiteral("fifo")), 4096).error(),
        BrowserBridgeStoreError::malformedEnvelope);
    const auto missing = BrowserBridgeStore::readBoundedFile(b.path(QStringLiteral("missing")), 4096);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().kind(), BridgeError::Kind::system);
    EXPECT_EQ(missing.error().systemCode(), ENOENT);
}

// Either the token comes back exactly as stored or the caller gets tokenUnavailable with one fixed
// sentence, whatever the cause.
TEST(BridgeStore, TokenFileRules)
{
    const QByteArray lower(64, 'a');
    const QByteArray upper = QByteArray("0123456789ABCDEF").repeated(4);
    struct Row
    {
        const char* name;
        std::function<void(const TempBridge&)> prepare;
        std::optional<QByteArray> expected;
    };
    // Makes a prepare step that writes these bytes. They are captured by value because the
    // returned lambda outlives the parameter. An ASSERT inside leaves only the lambda, and the row
    // is still checked.
    const auto file = [](QByteArray bytes) {
        return [bytes](const TempBridge& b) { ASSERT_TRUE(writeAll(b.store.tokenPath(), bytes)); };
    };
    // The length must be exactly 64, and a line end is not trimmed. The two-byte row is 32
    // characters of 2 bytes each, so it has the right 64 bytes and fails on the characters; a
    // check of the byte count alone would let it through.
    const Row rows[] = {
        {"64 lower-case hex", file(lower), lower},
        {"64 upper-case hex kept as it stands", file(upper), upper},
        {"line end after the token", file(lower + '\n'), std::nullopt},
        {"63 characters", file(QByteArray(63, 'a')), std::nullopt},
        {"non-hex character", file(QByteArray(63, 'a') + 'g'), std::nullopt},
        {"129 bytes", file(QByteArray(129, 'a')), std::nullopt},
        {"empty", file(QByteArray()), std::nullopt},
        {"missing", [](const TempBridge& b) { ASSERT_TRUE(makeFolder(b.root)); }, std::nullopt},
        {"folder", [](const TempBridge& b) { ASSERT_TRUE(makeFolder(b.store.tokenPath())); }, std::nullopt},
        {"link to a good token",
            [&lower](const TempBridge& b) {
                // The link leads to a token that would pass, so it is the link that is refused.
                ASSERT_TRUE(writeAll(b.path(QStringLiteral("real")), lower));
                ASSERT_TRUE(makeLink(b.path(QStringLiteral("real")), b.store.tokenPath()));
            },
            std::nullopt},
        {"two-byte characters", file(QString(32, QChar(0x00E9)).toUtf8()), std::nullopt},
    };
    for (const Row& r : rows) {
        TempBridge b;
        r.prepare(b);
        const auto token = b.store.readToken();
        if (r.expected) {
            ASSERT_TRUE(token.ok()) << r.name;
            EXPECT_EQ(token.value(), QString::fromLatin1(*r.expected)) << r.name;
        } else {
            ASSERT_FALSE(token.ok()) << r.name;
            EXPECT_EQ(token.error(), BrowserBridgeStoreError::tokenUnavailable) << r.name;
            EXPECT_EQ(token.error().description(),
                QStringLiteral("Vantorelle is not running or its browser bridge is not ready."));
        }
    }
}

// Plants the remains of an earlier run, then resets twice. State and preferences survive; events,
// commands and readiness records go; the inbox file with another extension stays.
TEST(BridgeStore, ResetForLaunchPreparesTheDirectory)
{
    TempBridge b;
    ASSERT_TRUE(writeAll(b.store.statePath(), "old state"));
    ASSERT_TRUE(writeAll(b.store.preferencesPath(), "old prefs"));
    ASSERT_TRUE(writeAll(b.path(QStringLiteral("Inbox/1.event")), "x"));
    ASSERT_TRUE(writeAll(b.path(QStringLiteral("Inbox/keep.txt")), "x"));
    ASSERT_TRUE(writeAll(b.path(QStringLiteral("Commands/1.command")), "x"));
    ASSERT_TRUE(writeAll(b.path(QStringLiteral("Readiness/googleChrome.readiness")), "x"));
    // Reset must tighten a folder that is already there, not just create missing ones.
    ASSERT_EQ(::chmod(QFile::encodeName(b.store.inboxPath()).constData(), 0755), 0);

    const auto first = b.store.resetForLaunch();
    ASSERT_TRUE(first.ok()) << first.error().description().toStdString();
    // The \z matches only at the very end, whereas $ would also accept a newline after the 64
    // digits.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("\\A[0-9a-f]{64}\\z")).match(first.value()).hasMatch());
    // Compares the raw bytes, so a line end after the token would fail here; readToken would
    // refuse such a file as well.
    EXPECT_EQ(qmtest::readAll(b.store.tokenPath()), first.value().toLatin1());
    EXPECT_EQ(b.store.readToken().value(), first.value());
    EXPECT_EQ(modeOf(b.store.tokenPath()), 0600);
    for (const QString& folder :
        {b.root, b.store.inboxPath(), b.store.commandsPath(), b.store.readinessPath()})
        EXPECT_EQ(modeOf(folder), 0700) << folder.toStdString();
    EXPECT_EQ(entries(b.store.inboxPath()), QStringList {QStringLiteral("keep.txt")});
    EXPECT_TRUE(entries(b.store.commandsPath()).isEmpty());
    EXPECT_TRUE(entries(b.store.readinessPath()).isEmpty());
    EXPECT_EQ(qmtest::readAll(b.store.statePath()), QByteArray("old state"));
    EXPECT_EQ(qmtest::readAll(b.store.preferencesPath()), QByteArray("old prefs"));
    EXPECT_EQ(entries(b.root),
        (QStringList {QStringLiteral("Commands"), QStringLiteral("Inbox"), QStringLiteral("Readiness"),
            QStringLiteral("bridge-token"), QStringLiteral("preferences.json"),
            QStringLiteral("state.json")}));

    const auto second = b.store.resetForLaunch();
    ASSERT_TRUE(second.ok());
    // The second launch gets a new token, so envelopes that carry the first one no longer match.
    EXPECT_NE(second.value(), first.value());
}

// Clearing the inbox through the link would delete files in a folder outside the bridge, so the
// reset fails as a whole. It must not leave a token either, because a token tells clients that the
// bridge is ready.
TEST(BridgeStore, ResetForLaunchRefusesALinkedFolder)
{
    TempBridge b;
    const QString elsewhere = b.dir.path() + QStringLiteral("/elsewhere");
    ASSERT_TRUE(makeFolder(b.root));
    ASSERT_TRUE(makeFolder(elsewhere));
    ASSERT_TRUE(writeAll(elsewhere + QStringLiteral("/precious.event"), "x"));
    ASSERT_TRUE(makeLink(elsewhere, b.store.inboxPath()));

    EXPECT_FALSE(b.store.resetForLaunch().ok());
    EXPECT_TRUE(entryExists(elsewhere + QStringLiteral("/precious.event")));
    EXPECT_FALSE(entryExists(b.store.tokenPath()));

    // The clearing helpers do not follow the link either.
    b.store.removeEvents();
    EXPECT_TRUE(entryExists(elsewhere + QStringLiteral("/precious.event")));
}

// The extension must be the last one and match in case, and names starting with a dot are skipped:
// a.EVENT, a.event.bak and .a.event stay. A matching folder goes with all it holds, hidden files
// included. A matching link goes too, but not the folder it points to.
TEST(BridgeStore, RemovalHelpersTakeOnlyTheirExtension)
{
    TempBridge b;
    const QString inbox = b.store.inboxPath();
    ASSERT_TRUE(writeAll(inbox + QStringLiteral("/a.event"), "x"));
    ASSERT_TRUE(writeAll(inbox + QStringLiteral("/a.EVENT"), "x"));
    ASSERT_TRUE(writeAll(inbox + QStringLiteral("/a.event.bak"), "x"));
    ASSERT_TRUE(writeAll(inbox + QStringLiteral("/.a.event"), "x"));
    // Nested and not empty, so a plain rmdir would fail; the removal has to go down into it.
    ASSERT_TRUE(writeAll(inbox + QStringLiteral("/folder.event/inner/deep.txt"), "x"));
    ASSERT_TRUE(writeAll(inbox + QStringLiteral("/folder.event/.hidden"), "x"));
    const QString outside = b.dir.path() + QStringLiteral("/outside");
    ASSERT_TRUE(writeAll(outside + QStringLiteral("/file"), "x"));
    ASSERT_TRUE(makeLink(outside, inbox + QStringLiteral("/link.event")));
    ASSERT_TRUE(writeAll(b.store.commandsPath() + QStringLiteral("/x.command"), "x"));
    ASSERT_TRUE(writeAll(b.store.commandsPath() + QStringLiteral("/x.event"), "x"));
    ASSERT_TRUE(writeAll(b.store.readinessPath() + QStringLiteral("/googleChrome.readiness"), "x"));
    ASSERT_TRUE(writeAll(b.store.readinessPath() + QStringLiteral("/notes"), "x"));

    b.store.removeEvents();
    EXPECT_EQ(entries(inbox),
        (QStringList {QStringLiteral(".a.event"), QStringLiteral("a.EVENT"), QStringLiteral("a.event.bak")}));
    EXPECT_TRUE(entryExists(outside + QStringLiteral("/file")));

    b.store.removeCommands();
    EXPECT_EQ(entries(b.store.commandsPath()), QStringList {QStringLiteral("x.event")});
    b.store.removeReadiness();
    EXPECT_EQ(entries(b.store.readinessPath()), QStringList {QStringLiteral("notes")});

    // Missing folders are no error.
    TempBridge empty;
    empty.store.removeEvents();
    empty.store.removeCommands();
    empty.store.removeReadiness();
}
