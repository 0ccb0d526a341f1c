#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

class QSocketNotifier;

namespace platform {

// Tells when a file in one of its folders is closed after being written.
// QFileSystemWatcher hears a folder only when a file in it is made, removed
// or renamed: a desktop entry edited in place (a changed Name=) goes unheard
// there, and watching every file of the applications folders would take a
// watch each.
class FinishedWritesWatch final : public QObject
{
    Q_OBJECT
public:
    explicit FinishedWritesWatch(QObject* parent = nullptr);
    ~FinishedWritesWatch() override;

    // Watches exactly these folders from now on (not their subfolders).
    void setFolders(const QStringList& folders);

signals:
    // `folder` holds the file `fileName` that was just written.
    void written(const QString& folder, const QString& fileName);

private:
    void readEvents();

    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
    QHash<int, QString> m_folderByWatch;
};

} // namespace platform
