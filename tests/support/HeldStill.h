#pragma once

#include <csignal>
#include <sys/types.h>

namespace qmtest {

// Holds a process still (SIGSTOP) and lets it go on (SIGCONT), for the app
// to be as late as a busy machine makes it, the same every time; one still
// held when a check fails is let go as this ends.
class HeldStill
{
public:
    explicit HeldStill(long long pid)
        : m_pid(pid_t(pid))
    { }
    ~HeldStill()
    {
        if (m_held)
            ::kill(m_pid, SIGCONT);
    }
    HeldStill(const HeldStill&) = delete;
    HeldStill& operator=(const HeldStill&) = delete;

    bool hold() { return m_pid > 0 && (m_held = ::kill(m_pid, SIGSTOP) == 0); }
    bool letGo()
    {
        m_held = false;
        return ::kill(m_pid, SIGCONT) == 0;
    }

private:
    pid_t m_pid;
    bool m_held = false;
};

} // namespace qmtest
