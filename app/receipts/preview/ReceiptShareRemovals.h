#pragma once

#include <QObject>
#include <QString>
#include <map>

namespace platform {
class DeadlineTimer;
class MonotonicTimeProviding;
} // namespace platform

// Removes shared receipt folders once their time is up: each on a deadline of
// the clock that counts during suspend, so a folder shared before a long
// sleep goes right after waking. What is still pending when the application
// quits is removed then. Outlives the windows that share; main thread only.
class ReceiptShareRemovals final : public QObject
{
    Q_OBJECT
public:
    explicit ReceiptShareRemovals(const platform::MonotonicTimeProviding& clock, QObject* parent = nullptr);
    ~ReceiptShareRemovals() override;

    // Removes `folder` (a per-share folder) `seconds` from now.
    void removeLater(const QString& folder, double seconds);
    // Removes every pending folder now (at quit).
    void removePending();

    int pendingCount() const { return static_cast<int>(m_pending.size()); }

    // The application's own for `clock`, created on first use and removed
    // with the application; it removes what is pending when the application
    // is about to quit.
    static ReceiptShareRemovals& application(const platform::MonotonicTimeProviding& clock);

private:
    void removeNow(platform::DeadlineTimer* timer);

    const platform::MonotonicTimeProviding& m_clock;
    std::map<platform::DeadlineTimer*, QString> m_pending;
};
