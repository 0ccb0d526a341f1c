#pragma once

#include <QtGlobal>
#include <csignal>
#include <sys/types.h>

// The window manager's process of a test display (its PID comes in
// QM_TEST_WINDOW_MANAGER_PID), which a test may stop for a while as a busy
// window manager keeps windows waiting; it runs on again at the end of the
// scope.
class WindowManagerStall
{
public:
    WindowManagerStall()
        : m_pid(qEnvironmentVariableIntValue("QM_TEST_WINDOW_MANAGER_PID"))
    { }
    ~WindowManagerStall() { resume(); }
    WindowManagerStall(const WindowManagerStall&) = delete;
    WindowManagerStall& operator=(const WindowManagerStall&) = delete;

    bool available() const { return m_pid > 0; }
    qint64 processId() const { return m_pid; }
    void stop()
    {
        if (available() && !m_stopped)
            m_stopped = ::kill(pid_t(m_pid), SIGSTOP) == 0;
    }
    void resume()
    {
        if (m_stopped)
            ::kill(pid_t(m_pid), SIGCONT);
        m_stopped = false;
    }

private:
    int m_pid = 0;
    bool m_stopped = false;
};
