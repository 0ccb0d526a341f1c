#include "app/platform/linux/opener/DesktopOpener.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <memory>

namespace platform {

void DesktopOpener::open(const QString& target, Answered answered, std::chrono::milliseconds grace)
{
    if (!answered)
        answered = [](bool) {};
    const QString executable = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (executable.isEmpty()) {
        // Answered later, as every other outcome is.
        QTimer::singleShot(0, [answered] { answered(false); });
        return;
    }
    // Kept until xdg-open ends, which may be long after the answer: deleting
    // a running QProcess would kill the program it waits for.
    auto* process = new QProcess;
    auto countedAsOpened = std::make_shared<bool>(false);
    auto ended = std::make_shared<bool>(false);
    const auto end = [process, ended, countedAsOpened, answered](bool opened) {
        if (*ended)
            return;
        *ended = true;
        // After the grace only a failure is news.
        if (!*countedAsOpened || !opened)
            answered(opened);
        process->deleteLater();
    };
    QObject::connect(process, &QProcess::finished, process, [end](int exitCode, QProcess::ExitStatus status) {
        end(status == QProcess::NormalExit && exitCode == 0);
    });
    // Queued: a start that fails at once must not answer inside open().
    QObject::connect(
        process, &QProcess::errorOccurred, process,
        [end](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                end(false);
        },
        Qt::QueuedConnection);
    QTimer::singleShot(grace, process, [ended, countedAsOpened, answered] {
        if (*ended)
            return;
        *countedAsOpened = true;
        answered(true);
    });
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start(executable, {target});
}

} // namespace platform
