#pragma once

#include "tests/support/Waiting.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <sys/types.h>
#include <utility>

namespace hosttest {

// The host program run the way the browser runs it: a child process whose
// standard input and output are pipes held here. SIGPIPE is default in the
// child, so the host has to protect itself.
class HostProcess
{
public:
    // `environment` is set (a value) or removed (nothing) on top of ours.
    HostProcess(
        const QString& program, const QList<std::pair<QByteArray, std::optional<QByteArray>>>& environment);
    ~HostProcess();
    HostProcess(const HostProcess&) = delete;
    HostProcess& operator=(const HostProcess&) = delete;

    bool started() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }

    bool write(const QByteArray& bytes);
    bool writeFrame(const QByteArray& body);
    void closeInput();
    // Closes our end of the host's output, so its next write meets EPIPE.
    void closeOutput();

    // The body of the next reply; nothing when the output ends first or
    // nothing arrives within `timeoutMs`.
    std::optional<QByteArray> readFrame(int timeoutMs = qmtest::patientWaitMs);
    // Whatever the host still writes until its output ends.
    QByteArray readToEnd(int timeoutMs = qmtest::patientWaitMs);
    // The raw wait status once the host has ended.
    std::optional<int> waitForExit(int timeoutMs = qmtest::patientWaitMs);

private:
    bool fill(int timeoutMs);

    pid_t m_pid = -1;
    int m_input = -1;
    int m_output = -1;
    bool m_reaped = false;
    QByteArray m_buffer;
};

// Length prefix in native order, then the body.
QByteArray frame(const QByteArray& body);
QByteArray lengthPrefix(quint32 length);

// Path of the host program: $QM_TEST_BINARY_DIR/bin/QuellmarchBrowserHost
// (the test mains set it), else the one this build made.
QString hostProgramPath();

// A process id that surely names no process: a child that has been reaped.
pid_t reapedProcessIdentifier();

} // namespace hosttest
