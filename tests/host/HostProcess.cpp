/*
 * Runs the host program as a child process and lets a test talk to it over two pipes. The
 * constructor spawns the child and, if that fails, leaves the members unset, so started() has to
 * be checked through the process id. Output arrives through fill into one buffer, from which
 * readFrame cuts whole frames and readToEnd takes what is left. The free functions build frames,
 * locate the program and supply the id of a finished process.
 */
#include "tests/host/HostProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace hosttest {

namespace {

using Clock = std::chrono::steady_clock;

int remainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Never negative, because poll would then wait without end. Zero still lets it pick up bytes
    // that are already there.
    return left > 0 ? static_cast<int>(left) : 0;
}

} // namespace

HostProcess::HostProcess(
    const QString& program, const QList<std::pair<QByteArray, std::optional<QByteArray>>>& environment)
{
    // Our own writes to a host that has gone must fail, not kill the test.
    std::signal(SIGPIPE, SIG_IGN);

    int in[2] = {-1, -1};
    int out[2] = {-1, -1};
    // Close-on-exec keeps our pipe ends out of the child. If it held the write end of its own
    // input, closing ours would never give it an end of input.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
        return;

    std::vector<QByteArray> variables;
    for (char** e = environ; *e; ++e) {
        const QByteArray entry(*e);
        const QByteArray name = entry.left(entry.indexOf('='));
        bool replaced = false;
        // Every overridden name is left out here; those with a value are added back below, so no
        // name appears twice.
        for (const auto& [key, value] : environment)
            replaced = replaced || key == name;
        if (!replaced)
            variables.push_back(entry);
    }
    for (const auto& [key, value] : environment) {
        if (value)
            variables.push_back(key + '=' + *value);
    }
    // These pointers reach into `variables`, which must stay unchanged until the spawn is done.
    std::vector<char*> envp;
    for (QByteArray& v : variables)
        envp.push_back(v.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies made by dup2 lose the close-on-exec flag, so they survive while the originals
    // close.
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    // An ignored signal stays ignored across exec, so without this the child would inherit the
    // setting made above.
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    QByteArray path = program.toLocal8Bit();
    char* argv[] = {path.data(), nullptr};
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, path.constData(), &actions, &attributes, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(in[0]);
    ::close(out[1]);
    // posix_spawn returns its error code. The child's ends are already closed here; holding on to
    // its output end would hide the end of output from our reads.
    if (rc != 0) {
        ::close(in[1]);
        ::close(out[0]);
        return;
    }
    m_pid = pid;
    m_input = in[1];
    m_output = out[0];
}

HostProcess::~HostProcess()
{
    // Closing the pipes first gives the host the chance to end by itself before it is killed.
    closeInput();
    closeOutput();
    if (m_pid > 0 && !m_reaped) {
        if (!waitForExit(2000)) {
            ::kill(m_pid, SIGKILL);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
    }
}

bool HostProcess::write(const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        // A pipe may take only part of the data, so the loop continues with the rest. With SIGPIPE
        // ignored, a host that has gone shows up as an error and returns false.
        const ssize_t n = ::write(m_input, data, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        left -= n;
    }
    return true;
}

bool HostProcess::writeFrame(const QByteArray& body)
{
    return write(frame(body));
}

void HostProcess::closeInput()
{
    if (m_input >= 0)
        ::close(m_input);
    m_input = -1;
}

void HostProcess::closeOutput()
{
    if (m_output >= 0)
        ::close(m_output);
    m_output = -1;
}

// Makes one poll and one read; false covers timeout, end of output and errors alike.
bool HostProcess::fill(int timeoutMs)
{
    if (m_output < 0)
        return false;
    pollfd p {m_output, POLLIN, 0};
    const int ready = ::poll(&p, 1, timeoutMs);
    if (ready <= 0)
        return false;
    char chunk[65536];
    const ssize_t n = ::read(m_output, chunk, sizeof chunk);
    if (n <= 0)
        return false;
    m_buffer.append(chunk, n);
    return true;
}

std::optional<QByteArray> HostProcess::readFrame(int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (m_buffer.size() >= 4) {
            quint32 length = 0;
            std::memcpy(&length, m_buffer.constData(), 4);
            // A read may bring part of a frame or several. Bytes after this frame stay buffered
            // for the next call.
            if (m_buffer.size() >= 4 + qsizetype(length)) {
                const QByteArray body = m_buffer.mid(4, length);
                m_buffer.remove(0, 4 + length);
                return body;
            }
        }
        // The deadline covers the whole frame, so slow single bytes cannot stretch the wait.
        if (!fill(remainingMs(deadline)))
            return std::nullopt;
    }
}

QByteArray HostProcess::readToEnd(int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // Also stops at the deadline, so an empty result alone does not prove that the output has
    // ended.
    while (fill(remainingMs(deadline))) { }
    QByteArray rest = m_buffer;
    m_buffer.clear();
    return rest;
}

std::optional<int> HostProcess::waitForExit(int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(m_pid, &status, WNOHANG);
        if (r == m_pid) {
            // Keeps the destructor from waiting for, or killing, an id the system may have given
            // to another process.
            m_reaped = true;
            return status;
        }
        // A second call after success ends here, because the child can be waited for only once.
        if (r < 0 || Clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

QByteArray lengthPrefix(quint32 length)
{
    QByteArray prefix(4, Qt::Uninitialized);
    std::memcpy(prefix.data(), &length, 4);
    return prefix;
}

QByteArray frame(const QByteArray& body)
{
    return lengthPrefix(static_cast<quint32>(body.size())) + body;
}

QString hostProgramPath()
{
    const QString dir = qEnvironmentVariable("QM_TEST_BINARY_DIR");
    return dir.isEmpty() ? QStringLiteral(QM_HOST_PROGRAM)
                         : dir + QStringLiteral("/bin/QuellmarchBrowserHost");
}

pid_t reapedProcessIdentifier()
{
    pid_t pid = -1;
    char truePath[] = "/bin/true";
    char* argv[] = {truePath, nullptr};
    if (::posix_spawn(&pid, truePath, nullptr, nullptr, argv, environ) != 0)
        return 999999;
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Waiting comes first because a finished child that has not been reaped still occupies its id.
    return pid;
}

} // namespace hosttest
