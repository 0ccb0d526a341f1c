/*
 * Each folder waiting for deletion has one running timer, and the timer's pointer is its key in
 * the map. The timeout and the early flush at quit both end in removeNow, which deletes the
 * folder, drops the entry and retires the timer. A second call for the same timer finds no entry
 * and does nothing.
 */
#include "app/receipts/preview/ReceiptShareRemovals.h"

#include "app/platform/interfaces/DeadlineTimer.h"
#include "app/receipts/preview/ReceiptExportService.h"

#include <QCoreApplication>
#include <QPointer>

ReceiptShareRemovals::ReceiptShareRemovals(const platform::MonotonicTimeProviding& clock, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
{ }

ReceiptShareRemovals::~ReceiptShareRemovals() = default;

void ReceiptShareRemovals::removeLater(const QString& folder, double seconds)
{
    auto* timer = new platform::DeadlineTimer(m_clock, this);
    m_pending.emplace(timer, folder);
    connect(timer, &platform::DeadlineTimer::timeout, this, [this, timer] { removeNow(timer); });
    timer->startAfter(seconds);
}

void ReceiptShareRemovals::removeNow(platform::DeadlineTimer* timer)
{
    const auto found = m_pending.find(timer);
    if (found == m_pending.end())
        return;
    ReceiptExportService::removeShareFolder(found->second);
    m_pending.erase(found);
    timer->stop();
    // Deletion is deferred because this can run inside the timer's own timeout signal.
    timer->deleteLater();
}

void ReceiptShareRemovals::removePending()
{
    // The wait ends early, and the removal that follows it runs.
    while (!m_pending.empty())
        removeNow(m_pending.begin()->first);
}

ReceiptShareRemovals& ReceiptShareRemovals::application(const platform::MonotonicTimeProviding& clock)
{
    // One per clock: the app has one clock for its whole life; a test that
    // brings its own never shares another's.
    static std::map<const platform::MonotonicTimeProviding*, QPointer<ReceiptShareRemovals>> instances;
    QPointer<ReceiptShareRemovals>& shared = instances[&clock];
    // The QPointer turns null once the application object has destroyed its child, so a later call
    // with the same clock builds a new one.
    if (!shared) {
        shared = new ReceiptShareRemovals(clock, QCoreApplication::instance());
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, shared.data(),
            &ReceiptShareRemovals::removePending);
    }
    return *shared;
}
