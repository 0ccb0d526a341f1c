#pragma once

#include "tests/support/Waiting.h"

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>

class QObject;

namespace qmtest {

// A helper program of a test that takes commands on its standard input and
// answers in lines on its standard output. Its input is closed, and it is
// given a moment to end, when this object goes.
class ProbeProcess
{
public:
    ProbeProcess(const QString& program, const QProcessEnvironment& environment, bool forwardErrors = false);
    ~ProbeProcess();

    ProbeProcess(const ProbeProcess&) = delete;
    ProbeProcess& operator=(const ProbeProcess&) = delete;

    // What an answer reads as when none came in time.
    static inline const QString noAnswer = QStringLiteral("(no answer)");

    // The rest of the next line that starts with `prefix`, trimmed; lines
    // before it are passed over. noAnswer when none came in time.
    QString awaitLine(const QString& prefix, int timeoutMs = patientWaitMs);
    // Sends `command` as a line, then awaits the line that answers it.
    QString ask(const QByteArray& command, const QString& answerPrefix, int timeoutMs = patientWaitMs);
    // Sends `command`, then gathers every line up to `endLine`.
    QStringList gather(const QByteArray& command, const QString& endLine, int timeoutMs = patientWaitMs);
    void send(const QByteArray& command);
    // The helper program's process id (0 when it is not running).
    qint64 processId() const { return m_process.processId(); }

private:
    QProcess m_process;
};

// In a helper program: calls `onLine` with each line read from standard
// input as it arrives (without its line end), and `onEnd` once the input is
// closed. Lives as long as `context`.
void readStandardInputLines(
    QObject* context, std::function<void(const QByteArray& line)> onLine, std::function<void()> onEnd);

} // namespace qmtest
