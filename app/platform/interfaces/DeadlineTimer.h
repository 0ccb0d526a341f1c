#pragma once

#include <QObject>
#include <optional>

class QSocketNotifier;

namespace platform {

class MonotonicTimeProviding;
class FakeMonotonicClock;

// A single-shot timer whose deadline is a reading of a MonotonicTimeProviding
// clock. On the system clock it waits on a CLOCK_BOOTTIME timerfd, so time spent
// in suspend counts and a deadline that passed during suspend fires right after
// resume; before firing it re-reads the clock and re-arms when woken early. On
// a FakeMonotonicClock it fires synchronously when the fake is advanced past
// the deadline. Lives on the thread that created it.
class DeadlineTimer final : public QObject
{
    Q_OBJECT
public:
    explicit DeadlineTimer(const MonotonicTimeProviding& clock, QObject* parent = nullptr);
    ~DeadlineTimer() override;

    // Fires once when the clock reads at least `deadline`. A deadline that has
    // already passed fires from the event loop, not inside this call.
    void startAt(double deadline);
    // Fires once `seconds` after the clock's current reading.
    void startAfter(double seconds);
    void stop();

    bool isActive() const { return m_deadline.has_value(); }
    std::optional<double> deadline() const { return m_deadline; }

    // Each wake-up of an idle process costs far more than the little work a
    // periodic timer does, so timers that need not be exact follow a beat.
    // A timer with slack may fire up to `seconds` after its deadline: while
    // a beat of the same clock is armed it fires with the beat's first
    // firing at or after its deadline instead of waking the process on its
    // own (at the latest `seconds` late). Without a beat, and on a fake
    // clock, it fires on time. 0, the default, is no slack.
    void setSlack(double seconds);
    // Makes this timer a beat that timers with slack on its clock follow.
    void setBeat(bool beat);

signals:
    void timeout();

private:
    void arm();
    void check();
    void fire();
    void fireFollowers();
    bool beatArmed() const;

    const MonotonicTimeProviding& m_clock;
    const FakeMonotonicClock* m_fake = nullptr;
    std::optional<double> m_deadline;
    int m_timerFd = -1;
    QSocketNotifier* m_notifier = nullptr;
    bool m_firePending = false;
    double m_slack = 0.0;
    bool m_beat = false;
};

} // namespace platform
