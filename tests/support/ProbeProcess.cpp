/*
 * Runs a helper program and talks with it in lines. On the test's side, send writes a command and
 * awaitLine or gather polls the output until the answer comes; on the helper's side,
 * readStandardInputLines cuts the input back into lines. Lines read while waiting are consumed, so
 * a later wait does not see them again.
 */
#include "tests/support/ProbeProcess.h"

#include "tests/support/Waiting.h"

#include <QObject>
#include <QSocketNotifier>
#include <memory>
#include <unistd.h>

namespace qmtest {

ProbeProcess::ProbeProcess(const QString& program, const QProcessEnvironment& environment, bool forwardErrors)
{
    m_process.setProcessEnvironment(environment);
    if (forwardErrors)
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(program, {});
}

ProbeProcess::~ProbeProcess()
{
    // The closed input is the helper's sign to end by itself; the kill comes only after 10
    // seconds. waitForFinished also returns false when the process has already ended, and kill
    // then does nothing.
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(10000))
        m_process.kill();
    m_process.waitForFinished(2000);
}

QString ProbeProcess::awaitLine(const QString& prefix, int timeoutMs)
{
    QString found = noAnswer;
    waitUntil(
        [&] {
            while (m_process.canReadLine()) {
                const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
                if (line.startsWith(prefix)) {
                    found = line.mid(prefix.size()).trimmed();
                    return true;
                }
            }
            // Lets QProcess read without an event loop, in slices of 20 ms so that the time limit
            // is still checked.
            m_process.waitForReadyRead(20);
            return false;
        },
        timeoutMs);
    return found;
}

QString ProbeProcess::ask(const QByteArray& command, const QString& answerPrefix, int timeoutMs)
{
    send(command);
    return awaitLine(answerPrefix, timeoutMs);
}

QStringList ProbeProcess::gather(const QByteArray& command, const QString& endLine, int timeoutMs)
{
    send(command);
    QStringList lines;
    // On a time-out, the lines gathered so far are returned.
    waitUntil(
        [&] {
            while (m_process.canReadLine()) {
                const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
                if (line == endLine)
                    return true;
                lines << line;
            }
            m_process.waitForReadyRead(20);
            return false;
        },
        timeoutMs);
    return lines;
}

void ProbeProcess::send(const QByteArray& command)
{
    m_process.write(command + '\n');
}

void readStandardInputLines(
    QObject* context, std::function<void(const QByteArray& line)> onLine, std::function<void()> onEnd)
{
    auto* input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, context);
    // Keeps a partial line between reads: "ab" and then "c\nd" gives the line "abc" and leaves
    // "d".
    auto pending = std::make_shared<QByteArray>();
    QObject::connect(input, &QSocketNotifier::activated, context,
        [input, pending, onLine = std::move(onLine), onEnd = std::move(onEnd)] {
            char buffer[256];
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0) {
                // A closed input stays readable, so the notifier would keep firing if left
                // enabled.
                input->setEnabled(false);
                onEnd();
                return;
            }
            pending->append(buffer, qsizetype(n));
            while (pending->contains('\n')) {
                const qsizetype end = pending->indexOf('\n');
                const QByteArray line = pending->left(end);
                pending->remove(0, end + 1);
                onLine(line);
            }
        });
}

} // namespace qmtest
