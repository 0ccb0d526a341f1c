#pragma once

#include <QtGlobal>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <sys/types.h>
#include <thread>

// The window manager's process of a test display (its PID comes in
// QM_TEST_WINDOW_MANAGER_PID), which a test may stop for a while as a busy
// window manager keeps windows waiting; it runs on again at the end of the
// scope. Stopped while it holds the X server to itself, the window manager
// keeps the test's own requests waiting too: it is let go on from a thread
// of its own after `atMostMs` whatever the test is doing.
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
    void stop(int atMostMs = 3000)
    {
        if (!available() || m_watchdog.joinable())
            return;
        if (::kill(pid_t(m_pid), SIGSTOP) != 0)
            return;
        m_resumed = false;
        m_watchdog = std::thread([this, atMostMs] {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait_for(lock, std::chrono::milliseconds(atMostMs), [this] { return m_resumed; });
            ::kill(pid_t(m_pid), SIGCONT);
        });
    }
    void resume()
    {
        if (!m_watchdog.joinable())
            return;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_resumed = true;
        }
        m_changed.notify_all();
        m_watchdog.join();
    }

private:
    int m_pid = 0;
    std::thread m_watchdog;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_resumed = false;
};
