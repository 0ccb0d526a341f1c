// The setup test's manifest inspection on real files, and its two probes.
#include "app/browser/NativeHostRegistrationChecker.h"
#include "app/diagnostics/SetupDiagnostics.h"
#include "app/model/ModelContext.h"
#include "app/model/StudySession.h"
#include "app/platform/system/ApplicationBundle.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Taken from the checker rather than written out, so the manifests built here name the same origin
// as the app's own registration.
const QString origin = NativeHostRegistrationChecker::allowedOrigin();

// One row of the manifest table. The five flags in `expected` stand for manifest present, manifest
// valid, helper present, helper executable and origin authorised, in that order.
struct ManifestCase
{
    // Shown through SCOPED_TRACE, so a failing expectation tells which row it came from.
    const char* name;
    // Written to the manifest; "%HELPER%" becomes the helper's path. None: no file.
    std::optional<QString> text;
    bool helperExecutable = true;
    NativeHostSetupSnapshot expected;
};

// Name, type and path go inside quotes, but `origins` is inserted as raw JSON, which lets a case
// pass an array of numbers. The four arguments are substituted in one pass, so the "%HELPER%"
// marker comes through untouched.
QString manifest(const QString& name, const QString& type, const QString& path, const QString& origins)
{
    return QStringLiteral(R"({"name":"%1","description":"x","type":"%2","path":"%3","allowed_origins":%4})")
        .arg(name, type, path, origins);
}

} // namespace

TEST(SetupDiagnostics, InspectsTheManifestOnDisk)
{
    const QString host = QStringLiteral("com.quellmarch.browser_host");
    const QString one = QStringLiteral("[\"%1\"]").arg(origin);
    // The flags are judged separately: a wrong name clears only "valid" and leaves the helper and
    // origin flags true. "Valid" in turn depends on the rest, so a helper without execute
    // permission or a second origin clears it too. The second origin is the right one repeated,
    // which shows that the list must have exactly one entry.
    const QList<ManifestCase> cases {
        {"no manifest", std::nullopt, true, {false, false, false, false, false}},
        {"sound", manifest(host, "stdio", "%HELPER%", one), true, {true, true, true, true, true}},
        {"not JSON", QStringLiteral("{\"name\": "), true, {true, false, false, false, false}},
        {"a JSON array", QStringLiteral("[1,2]"), true, {true, false, false, false, false}},
        {"wrong name", manifest("com.example.other", "stdio", "%HELPER%", one), true,
            {true, false, true, true, true}},
        {"wrong type", manifest(host, "socket", "%HELPER%", one), true, {true, false, true, true, true}},
        {"relative path", manifest(host, "stdio", "helper", one), true, {true, false, true, true, true}},
        {"second origin", manifest(host, "stdio", "%HELPER%", QStringLiteral("[\"%1\",\"%1\"]").arg(origin)),
            true, {true, false, true, true, false}},
        {"other origin", manifest(host, "stdio", "%HELPER%", "[\"chrome-extension://aaaa/\"]"), true,
            {true, false, true, true, false}},
        {"origins not strings", manifest(host, "stdio", "%HELPER%", "[1]"), true,
            {true, false, true, true, false}},
        {"helper not executable", manifest(host, "stdio", "%HELPER%", one), false,
            {true, false, true, false, true}},
        {"helper missing", manifest(host, "stdio", "/nonexistent/helper", one), true,
            {true, false, false, false, true}},
        {"path not a string",
            QStringLiteral(R"({"name":"%1","type":"stdio","path":7,"allowed_origins":%2})").arg(host, one),
            true, {true, false, false, false, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qmtest::TemporaryFolder dir;
        // "helper" relative to the working folder also names this file, so
        // the relative case fails on the path alone.
        const QString helper = dir.filePath(QStringLiteral("helper"));
        QFile file(helper);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
        file.close();
        // Permissions are set outright in both branches, so the non-executable case does not
        // depend on the defaults for new files.
        file.setPermissions(c.helperExecutable ? (QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)
                                               : (QFile::ReadOwner | QFile::WriteOwner));
        const QString path = dir.filePath(QStringLiteral("com.quellmarch.browser_host.json"));
        if (c.text) {
            QString text = *c.text;
            // The helper's path is known only now, because each case gets its own folder; hence
            // the marker in the table. `out` closes at the end of this block, so the text is on
            // disk before the inspection.
            text.replace(QStringLiteral("%HELPER%"), helper);
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(text.toUtf8());
        }
        // The working folder belongs to the whole process. It is changed just around the
        // inspection and put back before the temporary folder goes away.
        const QString previous = QDir::currentPath();
        QDir::setCurrent(dir.path());
        const auto snapshot = SetupDiagnostics::inspectNativeHostManifest(path, origin);
        QDir::setCurrent(previous);
        // Compared flag by flag rather than as one value, so a failure names the flag that
        // differs.
        EXPECT_EQ(snapshot.manifestPresent, c.expected.manifestPresent);
        EXPECT_EQ(snapshot.manifestValid, c.expected.manifestValid);
        EXPECT_EQ(snapshot.helperPresent, c.expected.helperPresent);
        EXPECT_EQ(snapshot.helperExecutable, c.expected.helperExecutable);
        EXPECT_EQ(snapshot.exactConfiguredOriginAuthorised, c.expected.exactConfiguredOriginAuthorised);
    }
    // No path at all is accepted as input and gives the default snapshot.
    EXPECT_EQ(SetupDiagnostics::inspectNativeHostManifest(std::nullopt, origin), NativeHostSetupSnapshot {});
}

TEST(SetupDiagnostics, APipeOrAnOversizedFileInThePlaceOfTheManifestIsPresentButNotRead)
{
    qmtest::TemporaryFolder dir;
    // Nobody writes to this pipe: opening it for reading would wait forever.
    const QString pipe = dir.filePath(QStringLiteral("pipe.json"));
    // The path is encoded first because mkfifo takes the file system's bytes, not a QString.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // Something exists at the path, so "present" is true, but nothing is known of its contents.
    // The kind of file has to be settled before it is opened, or this call would hang.
    EXPECT_EQ(SetupDiagnostics::inspectNativeHostManifest(pipe, origin),
        (NativeHostSetupSnapshot {true, false, false, false, false}));

    // A sound manifest padded past 1 MiB.
    const QString big = dir.filePath(QStringLiteral("big.json"));
    QFile file(big);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // "/bin/sh" serves as a helper that exists and can run, so the size is the one thing wrong
    // with this manifest.
    file.write(
        manifest("com.quellmarch.browser_host", "stdio", "/bin/sh", QStringLiteral("[\"%1\"]").arg(origin))
            .toUtf8());
    // The padding alone is as long as the limit, so the file exceeds it by the length of the
    // manifest. Spaces after a JSON value are legal and would not spoil the parse.
    file.write(QByteArray(SetupDiagnostics::manifestReadLimit, ' '));
    file.close();
    EXPECT_EQ(SetupDiagnostics::inspectNativeHostManifest(big, origin),
        (NativeHostSetupSnapshot {true, false, false, false, false}));
    // Cuts the file to exactly the limit, which removes padding and no JSON. It now counts as
    // sound, so the limit itself is still allowed.
    ASSERT_TRUE(file.resize(SetupDiagnostics::manifestReadLimit));
    EXPECT_TRUE(SetupDiagnostics::inspectNativeHostManifest(big, origin).isSound());
}

// Ties the writer to the inspector: what registerHost() puts on disk must satisfy the same checks
// as the hand-made manifests above.
TEST(SetupDiagnostics, TheManifestTheAppWritesIsSound)
{
    qmtest::TemporaryFolder dir;
    const NativeHostRegistrationChecker checker(dir.filePath(QStringLiteral("home")));
    platform::ApplicationBundle bundle;
    bundle.rootPath = dir.filePath(QStringLiteral("app"));
    QDir().mkpath(bundle.rootPath + QStringLiteral("/libexec/quellmarch"));
    bundle.hostProgramPath = bundle.rootPath + QStringLiteral("/libexec/quellmarch/QuellmarchBrowserHost");
    QFile host(bundle.hostProgramPath);
    ASSERT_TRUE(host.open(QIODevice::WriteOnly));
    // The host stays empty. The inspection asks whether the file exists and can be executed, not
    // what it contains.
    host.close();
    host.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_TRUE(checker.registerHost(bridge::SupportedBrowser::googleChrome, bundle).ok());
    EXPECT_TRUE(SetupDiagnostics::inspectNativeHostManifest(
        checker.manifestPath(bridge::SupportedBrowser::googleChrome), origin)
                    .isSound());
}

TEST(SetupDiagnostics, TheSamplingProbePasses)
{
    EXPECT_TRUE(SetupDiagnostics::runSamplingProbe());
}

TEST(SetupDiagnostics, TheStoreProbeCountsWithoutWritingAndFailsOnAnUnreadableStore)
{
    qmtest::TemporaryFolder dir;
    const QString path = dir.filePath(QStringLiteral("Quellmarch.store"));
    auto context = ModelContext::open(path);
    ASSERT_TRUE(context);
    auto session = std::make_shared<StudySession>();
    session->setSubject(QStringLiteral("Calculus"));
    context->insert(session);
    ASSERT_TRUE(context->save());

    QSqlDatabase connection;
    // Finds the connection the context itself opened by comparing file paths, as the test does not
    // know its name. Passing false keeps the lookup from opening a connection.
    for (const QString& name : QSqlDatabase::connectionNames()) {
        if (QSqlDatabase::database(name, false).databaseName() == path)
            connection = QSqlDatabase::database(name, false);
    }
    ASSERT_TRUE(connection.isValid());
    // SQLite keeps total_changes() per connection, as the number of rows changed since it was
    // opened. It therefore has to be asked on the context's own connection; another one would not
    // see writes made by the probe.
    const auto totalChanges = [&] {
        QSqlQuery query(connection);
        EXPECT_TRUE(query.exec(QStringLiteral("SELECT total_changes()")));
        EXPECT_TRUE(query.next());
        return query.value(0).toLongLong();
    };
    const qint64 before = totalChanges();
    EXPECT_TRUE(SetupDiagnostics::probeSessionStore(*context));
    EXPECT_EQ(totalChanges(), before);
    // The unchanged counter rules out rows written by the probe; this rules out changes left
    // waiting in the context for a later save.
    EXPECT_FALSE(context->hasChanges());

    // The tables gone from under the context: the first count fails.
    QSqlQuery drop(connection);
    // Comes last, since the probe above needs the table to pass.
    ASSERT_TRUE(drop.exec(QStringLiteral("DROP TABLE StudySession")));
    EXPECT_FALSE(SetupDiagnostics::probeSessionStore(*context));
}
