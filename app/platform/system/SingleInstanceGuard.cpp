/*
 * Decides whether this process is the first copy and carries the raise request between copies.
 * claim() takes the runtime lock, then the data lock, and only then listens; a launch that finds
 * either lock taken becomes a client of the socket instead. On the first copy, socket notifiers
 * lead from acceptConnections() to readClient(), which answers, closes the client and emits
 * raiseRequested(), so the event loop must run for requests to be served. The locks decide the
 * outcome; the socket and endpoint files only help copies reach each other.
 */
#include "app/platform/system/SingleInstanceGuard.h"

#include "common/files/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr char raiseRequest[] = "raise\n";
constexpr char raiseReply[] = "ok\n";
constexpr int maximumPendingClients = 8;
constexpr int replyTimeoutMs = 2000;

// The kernel supplies these credentials, so the peer cannot simply state another user. A failed
// query counts as a different user.
bool peerIsSameUser(int fd)
{
    ucred credentials {};
    socklen_t length = sizeof credentials;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0
        && credentials.uid == ::getuid();
}

bool fillAddress(const QString& path, sockaddr_un* address)
{
    const QByteArray encoded = QFile::encodeName(path);
    // The path must leave room for the terminating zero that the memset provides: with Linux's
    // 108-byte sun_path, 107 bytes fit and 108 are refused.
    if (encoded.size() >= qsizetype(sizeof address->sun_path))
        return false;
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    std::memcpy(address->sun_path, encoded.constData(), size_t(encoded.size()));
    return true;
}

} // namespace

SingleInstanceGuard::SingleInstanceGuard(QString directory, QString dataDirectory, QObject* parent)
    : QObject(parent)
    , m_directory(directory.isEmpty() ? QDir(paths::runtimeDirectory()).filePath(QStringLiteral("Quellmarch"))
                                      : std::move(directory))
    , m_dataDirectory(
          dataDirectory.isEmpty() ? paths::dataPath(QStringLiteral("Quellmarch")) : std::move(dataDirectory))
{ }

SingleInstanceGuard::~SingleInstanceGuard()
{
    for (const Client& client : m_clients)
        ::close(client.fd);
    // The files go while the locks are still held, since the lock members are destroyed after this
    // body. Otherwise a new copy could take over and lose its fresh socket here. A copy that does
    // not listen leaves the socket file alone.
    if (m_listenFd >= 0) {
        ::close(m_listenFd);
        QFile::remove(socketPath());
    }
    // Only the holder of the data lock may remove the endpoint file; for a launch that lost that
    // lock, the file belongs to the running copy.
    if (m_dataLock && m_dataLock->isLocked())
        QFile::remove(endpointPath());
    // The lock files are removed by QLockFile's destructor.
}

QString SingleInstanceGuard::socketPath() const
{
    return QDir(m_directory).filePath(QStringLiteral("instance.socket"));
}

QString SingleInstanceGuard::endpointPath() const
{
    return QDir(m_dataDirectory).filePath(QStringLiteral("instance.endpoint"));
}

SingleInstanceGuard::Outcome SingleInstanceGuard::claim()
{
    // A repeated call on the first copy must not replace the lock it holds or listen a second
    // time.
    if (m_lock && m_lock->isLocked())
        return Outcome::primary;
    if (!paths::ensurePrivateDirectory(m_directory))
        return Outcome::unavailable;
    m_lock = std::make_unique<QLockFile>(QDir(m_directory).filePath(QStringLiteral("instance.lock")));
    // A lock left by a crashed copy is noticed (its process is gone) and taken over.
    m_lock->setStaleLockTime(0);
    // Does not wait. With a stale time of 0, age alone does not make a lock stale, so a copy that
    // runs for days keeps its lock.
    if (!m_lock->tryLock(0)) {
        if (m_lock->error() != QLockFile::LockFailedError)
            return Outcome::unavailable;
        return askToRaise(socketPath()) ? Outcome::alreadyRunning : Outcome::alreadyRunningUnreachable;
    }
    // The data folder: another runtime folder does not make another copy.
    if (paths::ensurePrivateDirectory(m_dataDirectory)) {
        m_dataLock
            = std::make_unique<QLockFile>(QDir(m_dataDirectory).filePath(QStringLiteral("instance.lock")));
        m_dataLock->setStaleLockTime(0);
        if (!m_dataLock->tryLock(0)) {
            // Only LockFailedError means that another copy holds the lock. After other errors this
            // copy goes on as primary without a data lock, and so writes no endpoint file.
            const bool taken = m_dataLock->error() == QLockFile::LockFailedError;
            m_dataLock.reset();
            if (taken) {
                // This launch is not the primary, so it gives up the runtime lock before asking
                // the other copy.
                m_lock->unlock();
                m_lock.reset();
                QFile endpoint(endpointPath());
                // A missing or empty endpoint file yields an empty path and the unreachable
                // outcome. trimmed() drops the newline written after the path.
                const QString primarySocket = endpoint.open(QIODevice::ReadOnly)
                    ? QFile::decodeName(endpoint.read(4096).trimmed())
                    : QString();
                return !primarySocket.isEmpty() && askToRaise(primarySocket)
                    ? Outcome::alreadyRunning
                    : Outcome::alreadyRunningUnreachable;
            }
        }
    }
    // A failure to listen does not change the outcome: the copy is still primary, but later
    // launches cannot raise it.
    if (listen() && m_dataLock) {
        // Where a copy with another runtime folder finds this one.
        QFile endpoint(endpointPath());
        if (endpoint.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            endpoint.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            endpoint.write(QFile::encodeName(socketPath()) + '\n');
        }
    }
    return Outcome::primary;
}

bool SingleInstanceGuard::listen()
{
    sockaddr_un address {};
    if (!fillAddress(socketPath(), &address))
        return false;
    // We hold the lock, so a socket file here belongs to a copy that is gone.
    ::unlink(address.sun_path);
    m_listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0)
        return false;
    // Binding creates the socket file, which is why the old one had to be unlinked first: bind
    // fails on an existing path.
    if (::bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(m_listenFd, maximumPendingClients) != 0) {
        ::close(m_listenFd);
        m_listenFd = -1;
        return false;
    }
    m_listenNotifier = new QSocketNotifier(m_listenFd, QSocketNotifier::Read, this);
    connect(m_listenNotifier, &QSocketNotifier::activated, this, [this] { acceptConnections(); });
    return true;
}

void SingleInstanceGuard::acceptConnections()
{
    for (;;) {
        // One notification may stand for several waiting clients, so accept until it fails; the
        // listening socket is non-blocking, and an empty queue ends the loop.
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;
        if (!peerIsSameUser(fd)) {
            ::close(fd);
            continue;
        }
        // With eight clients held, a ninth pushes out the oldest, so clients that connect and stay
        // silent cannot pile up.
        if (m_clients.size() >= maximumPendingClients)
            closeClient(m_clients.first().fd);
        auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        m_clients.append({fd, notifier});
        connect(notifier, &QSocketNotifier::activated, this, [this, fd] { readClient(fd); });
    }
}

void SingleInstanceGuard::readClient(int fd)
{
    char buffer[64];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    // Nothing to read yet: keep the client and wait for the next notification. End of file and
    // other errors go on to the close below.
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    // One read decides: it must begin with the whole six-byte request, newline included, or the
    // client is closed without a reply.
    const bool raise = n > 0 && QByteArray(buffer, int(n)).startsWith(QByteArray(raiseRequest));
    if (raise) [[maybe_unused]]
        const ssize_t written = ::send(fd, raiseReply, sizeof raiseReply - 1, MSG_NOSIGNAL);
    // Reply and close come before the signal, so slow slots do not keep the later launch waiting.
    closeClient(fd);
    if (raise)
        emit raiseRequested();
}

void SingleInstanceGuard::closeClient(int fd)
{
    for (qsizetype i = 0; i < m_clients.size(); ++i) {
        if (m_clients[i].fd != fd)
            continue;
        // This may run inside the notifier's own activated signal, so deletion is deferred. It is
        // disabled before the close because the descriptor number may soon be reused.
        m_clients[i].notifier->setEnabled(false);
        m_clients[i].notifier->deleteLater();
        ::close(fd);
        m_clients.removeAt(i);
        return;
    }
}

bool SingleInstanceGuard::askToRaise(const QString& socketPath)
{
    sockaddr_un address {};
    if (!fillAddress(socketPath, &address))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    bool answered = false;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && peerIsSameUser(fd)
        && ::send(fd, raiseRequest, sizeof raiseRequest - 1, MSG_NOSIGNAL)
            == ssize_t(sizeof raiseRequest - 1)) {
        // The connection can succeed from the listen backlog alone; the reply shows that the other
        // copy's event loop is alive, and it has 2000 ms to come.
        pollfd pfd {fd, POLLIN, 0};
        // Zero-filled and read one byte short, so the text stays terminated.
        char reply[8] = {};
        if (::poll(&pfd, 1, replyTimeoutMs) == 1 && ::read(fd, reply, sizeof reply - 1) > 0)
            answered = QByteArray(reply).startsWith(QByteArray(raiseReply));
    }
    ::close(fd);
    return answered;
}

} // namespace platform
