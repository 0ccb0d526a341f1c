#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <memory>

class QLockFile;
class QSocketNotifier;

namespace platform {

// Keeps one running copy of the app per user: a QLockFile in the runtime
// folder marks the first copy, which listens on a Unix socket beside it. A
// later launch finds the lock taken, asks the first copy to raise its window
// and is told to exit. The folder is private (0700) and both ends check that
// the peer is the same user.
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

    // Empty `directory` means "<runtime folder>/Quellmarch".
    explicit SingleInstanceGuard(QString directory = {}, QObject* parent = nullptr);
    ~SingleInstanceGuard() override;

    Outcome claim();
    QString directory() const { return m_directory; }
    QString socketPath() const;

signals:
    // A later launch asked this copy to show itself.
    void raiseRequested();

private:
    bool listen();
    void acceptConnections();
    void readClient(int fd);
    void closeClient(int fd);
    bool askPrimaryToRaise();

    QString m_directory;
    std::unique_ptr<QLockFile> m_lock;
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
