#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <memory>

class QLockFile;
class QSocketNotifier;

namespace platform {

// Keeps one running copy of the app per user and per data folder: a
// QLockFile in the runtime folder marks the first copy, which listens on a
// Unix socket beside it; a second lock in the data folder keeps a copy
// started with another runtime folder off the store, checkpoint and bridge
// folder the first one uses (the first copy leaves its socket's path beside
// that lock, so the later launch can still raise it). A later launch finds a
// lock taken, asks the first copy to raise its window and is told to exit.
// The folders are private (0700) and both ends check that the peer is the
// same user.
class SingleInstanceGuard final : public QObject
{
    Q_OBJECT
public:
    enum class Outcome {
        // This is the first copy; raiseRequested() will report later launches.
        primary,
        // Another copy runs and was asked to raise its window: exit now.
        alreadyRunning,
        // Another copy holds the lock but did not answer: exit all the same.
        alreadyRunningUnreachable,
        // The lock could not be checked (folder not usable): go on running.
        unavailable,
    };

    // Empty `directory` means "<runtime folder>/Quellmarch"; empty
    // `dataDirectory` means "<data folder>/Quellmarch".
    explicit SingleInstanceGuard(
        QString directory = {}, QString dataDirectory = {}, QObject* parent = nullptr);
    ~SingleInstanceGuard() override;

    Outcome claim();
    QString directory() const { return m_directory; }
    QString dataDirectory() const { return m_dataDirectory; }
    QString socketPath() const;

signals:
    // A later launch asked this copy to show itself.
    void raiseRequested();

private:
    bool listen();
    void acceptConnections();
    void readClient(int fd);
    void closeClient(int fd);
    static bool askToRaise(const QString& socketPath);
    QString endpointPath() const;

    QString m_directory;
    QString m_dataDirectory;
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<QLockFile> m_dataLock;
    int m_listenFd = -1;
    QSocketNotifier* m_listenNotifier = nullptr;
    struct Client
    {
        int fd;
        QSocketNotifier* notifier;
    };
    QList<Client> m_clients;
};

} // namespace platform
