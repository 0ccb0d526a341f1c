#include "tests/support/Waiting.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>

namespace qmtest {

bool waitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    QElapsedTimer looking;
    for (;;) {
        looking.start();
        if (condition())
            return true;
        // A look that asks another process (the X server reading its whole
        // tree of windows) waits three times as long as it took before the
        // next, up to 50 ms: waiting with a test's or a server's core kept
        // busy slows everything else on a loaded machine.
        const qint64 tookMs = looking.elapsed();
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(std::clamp<unsigned long>(static_cast<unsigned long>(3 * tookMs), 5, 50));
    }
}

} // namespace qmtest
