// The updater's HTTPS transport against a TLS server on the loopback
// interface, with a certificate made for the tests. Never the internet.
#include "app/services/updates/NetworkUpdateFeedTransport.h"

#include "app/preferences/defaults/InMemoryUserDefaults.h"
#include "app/services/updates/VantorelleUpdateController.h"
#include "app/services/updates/VantorelleUpdater.h"
#include "common/time/FakeWallClock.h"
#include "tests/platform/support/PlatformTestSupport.h"

#include <QDir>
#include <QFile>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

// A file that cannot be opened gives an empty array. A certificate or key made from that is null,
// which LocalHttpsServer::start() reports as a failure.
QByteArray readTestFile(const char* name)
{
    QFile file(QStringLiteral(QM_SERVICES_TEST_DATA "/") + QString::fromLatin1(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Builds a whole response with a length that matches the body. Each header line in extra must end
// with its own line break, because the blank line that closes the headers follows directly.
// "Connection: close" announces what serve() does after one answer.
QByteArray httpResponse(
    int status, const QByteArray& reason, const QByteArray& body, const QByteArray& extra = {})
{
    return "HTTP/1.1 " + QByteArray::number(status) + " " + reason + "\r\nContent-Type: application/json\r\n"
        + "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n" + extra + "\r\n"
        + body;
}

// Answers GET requests with the response set for their path (404 for
// others) and records the paths asked for.
class LocalHttpsServer
{
public:
    bool start()
    {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(QSslCertificate(readTestFile("test-server.crt")));
        // The key's algorithm has to be named; a key file of another kind would give a null key
        // and make start() return false.
        tls.setPrivateKey(QSslKey(readTestFile("test-server.key"), QSsl::Ec));
        if (tls.localCertificate().isNull() || tls.privateKey().isNull())
            return false;
        m_server.setSslConfiguration(tls);
        QObject::connect(&m_server, &QTcpServer::pendingConnectionAvailable, [this] {
            // One signal may stand for several waiting connections, so the queue is emptied each
            // time. QSslServer queues a connection once its TLS handshake is done, so a client
            // that breaks off the handshake never reaches serve().
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                serve(socket);
        });
        // No port is given, so the system picks a free one and test runs side by side do not
        // collide.
        return m_server.listen(QHostAddress::LocalHost);
    }

    QUrl url(const QString& path) const
    {
        // Valid only after start(), when the port is known. The client checks the certificate
        // against this host name, so it must be one that the test certificate covers.
        return QUrl(QStringLiteral("https://localhost:%1%2").arg(m_server.serverPort()).arg(path));
    }
    quint16 port() const { return m_server.serverPort(); }

    // Keyed by path with its leading slash, and looked up when a request arrives, so a test must
    // fill it before it fetches.
    QHash<QString, QByteArray> responses;
    QStringList requested;

private:
    void serve(QTcpSocket* socket)
    {
        // A request may arrive in several pieces, so they are gathered here until the blank line
        // that ends the headers. The shared pointer lives in the slot below and goes away with the
        // socket.
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            *buffer += socket->readAll();
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            // "GET /feed.json HTTP/1.1" splits into three parts, and the second is the path.
            // value(1) gives an empty path instead of reading out of range when the line has no
            // second part.
            const QList<QByteArray> requestLine = buffer->left(buffer->indexOf("\r\n")).split(' ');
            const QString path = QString::fromLatin1(requestLine.value(1));
            requested << path;
            socket->write(responses.value(path, httpResponse(404, "Not Found", "{}")));
            // Closes only after the written response has been sent, so the answer is not cut off.
            socket->disconnectFromHost();
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    QSslServer m_server;
};

// The system's authorities plus the test certificate.
QSslConfiguration trustingTheTestServer()
{
    // A copy is extended, not the default of the process, so a transport made without this
    // configuration still does not know the test certificate.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificate(QSslCertificate(readTestFile("test-server.crt")));
    return tls;
}

// Makes the callback-based fetch wait for its answer, running the event loop meanwhile. It also
// checks a rule of the transport for each call: even an address refused at once must be answered
// after fetch() has returned, never from inside it.
FeedFetchResult fetch(UpdateFeedTransport& transport, const QUrl& url, qint64 maximumBytes = 1024)
{
    std::optional<FeedFetchResult> result;
    transport.fetch(url, maximumBytes, [&](FeedFetchResult r) { result = std::move(r); });
    EXPECT_FALSE(result.has_value()) << "answered inside fetch";
    EXPECT_TRUE(qmtest::waitUntil([&] { return result.has_value(); }));
    // Without an answer the caller gets a result with no body and an error text, so the test fails
    // on its own expectations and does not read an empty optional.
    return result.value_or(FeedFetchResult {std::nullopt, "no answer"});
}

// Whether a thread of this process is still Qt's network thread, by the name
// Qt gives it (cut to the 15 characters a thread name holds).
bool aNetworkThreadRemains()
{
    // Linux lists each thread of the process as a folder here, with its name in the file "comm". A
    // thread may end between the listing and the open; the open then fails and the thread counts
    // as gone.
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task) + QStringLiteral("/comm"));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().startsWith("QNetworkAccess"))
            return true;
    }
    return false;
}

// Destroyed after everything a test made, it waits until the network
// threads of the destroyed transports have ended. Qt's wait for such a
// thread returns once its event loop is done, before the thread has run its
// exit handlers, which free OpenSSL's state for that thread (its error queue
// and random generators). A process that exits meanwhile has already run
// OpenSSL's cleanup, so that state is freed by no one and LeakSanitizer
// reports it as leaked by the test.
struct NetworkThreadsEnd
{
    ~NetworkThreadsEnd()
    {
        // The fixture is destroyed while its test is still the current one, so a thread that does
        // not end counts as a failure of that test.
        EXPECT_TRUE(qmtest::waitUntil([] { return !aNetworkThreadRemains(); }));
    }
};

class NetworkUpdateFeedTransportTest : public ::testing::Test
{
protected:
    NetworkThreadsEnd networkThreadsEnd; // first member: destroyed last
    void SetUp() override
    {
        if (!QSslSocket::supportsSsl())
            GTEST_SKIP() << "this Qt has no TLS backend";
        ASSERT_TRUE(server.start());
    }
    LocalHttpsServer server;
    NetworkUpdateFeedTransport transport {trustingTheTestServer()};
};

} // namespace

TEST_F(NetworkUpdateFeedTransportTest, FetchesTheFeedFromATrustedServer)
{
    EXPECT_EQ(transport.unavailableReason(), std::nullopt);
    server.responses["/feed.json"] = httpResponse(200, "OK", R"({"formatVersion":1,"releases":[]})");
    const auto result = fetch(transport, server.url("/feed.json"));
    ASSERT_TRUE(result.body) << result.error.toStdString();
    EXPECT_EQ(*result.body, R"({"formatVersion":1,"releases":[]})");
}

TEST_F(NetworkUpdateFeedTransportTest, NeverSpeaksPlainHttp)
{
    server.responses["/feed.json"] = httpResponse(200, "OK", "{}");
    QUrl plain = server.url("/feed.json");
    plain.setScheme("http");
    const auto result = fetch(transport, plain);
    EXPECT_FALSE(result.body);
    // The exact text matters: a plain request sent to this TLS port would not appear in the
    // requested list either, so only the message shows that the transport itself refused the
    // scheme.
    EXPECT_EQ(result.error, "The update feed must be fetched over HTTPS.");
    EXPECT_TRUE(server.requested.isEmpty());
}

TEST_F(NetworkUpdateFeedTransportTest, FollowsRedirectsOnlyToHttps)
{
    server.responses["/feed.json"] = httpResponse(200, "OK", R"({"ok":1})");
    // The redirect needs an absolute address, which can be built only now because the port is
    // chosen at start.
    server.responses["/moved"]
        = httpResponse(301, "Moved", "", "Location: " + server.url("/feed.json").toEncoded() + "\r\n");
    QUrl plainTarget = server.url("/feed.json");
    plainTarget.setScheme("http");
    server.responses["/downgrade"]
        = httpResponse(302, "Found", "", "Location: " + plainTarget.toEncoded() + "\r\n");

    const auto moved = fetch(transport, server.url("/moved"));
    ASSERT_TRUE(moved.body) << moved.error.toStdString();
    EXPECT_EQ(*moved.body, R"({"ok":1})");

    // Forgets the two paths of the redirect that was followed, so the list below covers the
    // downgrade alone.
    server.requested.clear();
    const auto downgrade = fetch(transport, server.url("/downgrade"));
    EXPECT_FALSE(downgrade.body);
    EXPECT_EQ(downgrade.error, "The update feed redirected to an address that is not HTTPS.");
    EXPECT_EQ(server.requested, QStringList {"/downgrade"});
}

TEST_F(NetworkUpdateFeedTransportTest, RefusesAServerItDoesNotTrust)
{
    // Made without the test certificate, so it has only the default authorities. As a local it is
    // gone before the fixture's wait for network threads begins.
    NetworkUpdateFeedTransport systemTrust;
    server.responses["/feed.json"] = httpResponse(200, "OK", "{}");
    const auto result = fetch(systemTrust, server.url("/feed.json"));
    EXPECT_FALSE(result.body);
    // Only the start is compared, since the rest comes from the TLS library and can differ between
    // systems.
    EXPECT_TRUE(result.error.startsWith("The update feed could not be downloaded: "))
        << result.error.toStdString();
    EXPECT_TRUE(server.requested.isEmpty()); // no request left the client
}

TEST_F(NetworkUpdateFeedTransportTest, ReportsHttpErrorsAndOversizedFeeds)
{
    server.responses["/big"] = httpResponse(200, "OK", QByteArray(5000, 'x'));
    server.responses["/gone"] = httpResponse(410, "Gone", "{}");
    // No response is set for this path, so the server falls back to its 404. The 410 below shows
    // that the number in the message is the server's own.
    const auto missing = fetch(transport, server.url("/missing"));
    EXPECT_FALSE(missing.body);
    EXPECT_EQ(missing.error, "The update feed could not be downloaded (HTTP 404).")
        << missing.error.toStdString();
    const auto gone = fetch(transport, server.url("/gone"));
    EXPECT_EQ(gone.error, "The update feed could not be downloaded (HTTP 410).") << gone.error.toStdString();
    // The body has 5000 bytes against a limit of 1024, so it must be refused even though the
    // status is 200.
    const auto big = fetch(transport, server.url("/big"), 1024);
    EXPECT_FALSE(big.body);
    EXPECT_EQ(big.error, "The update feed is larger than an update feed can be.") << big.error.toStdString();
}

TEST_F(NetworkUpdateFeedTransportTest, TheControllerReportsWhatTheLocalFeedSays)
{
    // The version equals the installed one and only the build is higher, so an update is found
    // only if builds are compared when versions are equal.
    server.responses["/feed.json"]
        = httpResponse(200, "OK", R"({"formatVersion":1,"releases":[{"version":"1.0.0","build":"2"}]})");
    InMemoryUserDefaults defaults;
    // The clock stands still unless moved, which lets the date of the check be compared exactly at
    // the end.
    FakeWallClock clock {Date(790000000)};
    const nlohmann::json info {{"CFBundleShortVersionString", "1.0.0"}, {"CFBundleVersion", "1"},
        {"VantorelleUpdaterFeedURL", server.url("/feed.json").toString().toStdString()},
        {"VantorelleUpdaterPublicKey", QByteArray(32, '\x11').toBase64().toStdString()}};
    // The updater is built by hand instead of by VantorelleUpdater::factory() so that its
    // transport can trust the test server. The lambda refers to defaults and clock, which are
    // declared earlier and so outlive the controller.
    VantorelleUpdateController controller(
        info, true, [&](const std::optional<VantorelleUpdateConfiguration>& c) {
            return std::make_unique<VantorelleUpdater>(c, "1.0.0", "1", defaults, clock,
                std::make_unique<NetworkUpdateFeedTransport>(trustingTheTestServer()));
        });
    ASSERT_EQ(controller.status(), VantorelleUpdateStatus::ready());
    controller.checkForUpdates();
    EXPECT_EQ(controller.status(), VantorelleUpdateStatus::checking());
    // Waits for any other status, not only the expected one, so a failed check ends the wait and
    // shows up in the next line.
    ASSERT_TRUE(qmtest::waitUntil([&] { return controller.status() != VantorelleUpdateStatus::checking(); }));
    EXPECT_EQ(controller.status(), VantorelleUpdateStatus::updateAvailable()); // build 2 after build 1
    EXPECT_TRUE(controller.canCheckForUpdates());
    EXPECT_EQ(controller.lastUpdateCheckDate(), clock.now());
}

// Covers construction only: no check is started, so the feed address is never fetched and just has
// to be accepted as configuration.
TEST(VantorelleUpdaterFactory, MakesUpdatersForTheVersionOfTheInfoDictionary)
{
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "this Qt has no TLS backend";
    InMemoryUserDefaults defaults;
    FakeWallClock clock {Date(790000000)};
    const nlohmann::json info {{"CFBundleShortVersionString", "2.3"}, {"CFBundleVersion", "230"},
        {"VantorelleUpdaterFeedURL", "https://updates.example.com/feed.json"},
        {"VantorelleUpdaterPublicKey", QByteArray(32, '\x11').toBase64().toStdString()}};
    VantorelleUpdateController controller(info, true, VantorelleUpdater::factory(info, defaults, clock));
    EXPECT_EQ(controller.status(), VantorelleUpdateStatus::ready());
    EXPECT_TRUE(controller.canCheckForUpdates());

    // A build without a release version cannot compare and says so.
    const nlohmann::json development {{"VantorelleUpdaterFeedURL", "https://updates.example.com/feed.json"},
        {"VantorelleUpdaterPublicKey", QByteArray(32, '\x11').toBase64().toStdString()}};
    VantorelleUpdateController unversioned(
        development, true, VantorelleUpdater::factory(development, defaults, clock));
    // The feed address and key are the same as above, so the missing version entries alone cause
    // the failure. "Development" is the version text used in their place, and the controller then
    // offers no check.
    EXPECT_EQ(unversioned.status(),
        VantorelleUpdateStatus::failed(
            "The Vantorelle Updater cannot compare versions: \"Development\" is not a release version."));
    EXPECT_FALSE(unversioned.canCheckForUpdates());
}
