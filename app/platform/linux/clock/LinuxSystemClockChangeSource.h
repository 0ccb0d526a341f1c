#pragma once

#include "app/platform/interfaces/SystemClockChangeProviding.h"

#include <QString>

class QFileSystemWatcher;
class QSocketNotifier;

namespace platform {

// Clock and time-zone changes on Linux. A set of the realtime clock cancels a
// far-away timerfd armed with TFD_TIMER_CANCEL_ON_SET: its read fails with
// ECANCELED, which is the notice; the timer is then armed again. A change of
// the zone shows as a change of the zone file (timedated replaces the
// /etc/localtime link, so its folder is watched as well as the file).
class LinuxSystemClockChangeSource final : public SystemClockChangeProviding
{
    Q_OBJECT
public:
    // `zoneFile` is the file whose change means a new zone; tests pass one of
    // their own.
    explicit LinuxSystemClockChangeSource(
        const QString& zoneFile = QStringLiteral("/etc/localtime"), QObject* parent = nullptr);
    ~LinuxSystemClockChangeSource() override;

    // Whether the clock notice is armed (false where timerfd is not available).
    bool isWatchingClock() const { return m_fd >= 0; }

private:
    bool arm();
    void readClockNotice();
    void zonePathChanged();
    QByteArray zoneIdentity() const;

    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
    QFileSystemWatcher* m_watcher = nullptr;
    QString m_zoneFile;
    QByteArray m_zoneIdentity;
};

} // namespace platform
