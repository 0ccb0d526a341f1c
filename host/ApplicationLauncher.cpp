/*
 * Finds the command that opens the app and starts it as a detached process. The first readable
 * desktop entry supplies an Exec line, which is unescaped, split into arguments and stripped of
 * field codes; its first argument is the program. If any step of that fails, launch() turns to the
 * program beside the running executable.
 */
#include "host/ApplicationLauncher.h"

#include "common/files/DesktopEntryText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace host {

namespace {

constexpr qint64 desktopEntryLimit = 256 * 1024;

// Field codes stand for files, URLs, the icon and the like; the app is opened
// with none of those, so every code is dropped and "%%" is a literal "%".
std::optional<QString> withoutFieldCodes(const QString& argument)
{
    QString out;
    bool hadCode = false;
    for (qsizetype i = 0; i < argument.size(); ++i) {
        const QChar c = argument.at(i);
        if (c != QLatin1Char('%')) {
            out.append(c);
            continue;
        }
        if (i + 1 < argument.size() && argument.at(i + 1) == QLatin1Char('%')) {
            out.append(QLatin1Char('%'));
        } else {
            hadCode = true;
        }
        ++i;
    }
    // An argument made of codes alone, such as "%U", disappears, while "--url=%u" stays as
    // "--url=". An argument that was empty from the start held no code and is kept.
    if (hadCode && out.isEmpty())
        return std::nullopt;
    return out;
}

bool startDetached(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    return process.startDetached();
}

} // namespace

ApplicationLauncher::ApplicationLauncher(QStringList applicationFolders, QString fallbackProgram)
    : m_applicationFolders(std::move(applicationFolders))
    , m_fallbackProgram(std::move(fallbackProgram))
{ }

ApplicationLauncher ApplicationLauncher::systemDefault()
{
    // The link names the running executable. If it cannot be read, the fallback stays empty and
    // launch() skips it.
    const QString self = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    QString fallback;
    if (!self.isEmpty())
        fallback = QFileInfo(self).absolutePath() + QLatin1Char('/') + QLatin1StringView(fallbackProgramName);
    return ApplicationLauncher(
        QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation), fallback);
}

std::optional<QString> ApplicationLauncher::findDesktopEntry() const
{
    for (const QString& folder : m_applicationFolders) {
        const QString path = QDir(folder).filePath(QLatin1StringView(desktopEntryName));
        const QFileInfo info(path);
        if (info.isFile() && info.isReadable())
            return path;
    }
    return std::nullopt;
}

std::optional<QStringList> ApplicationLauncher::execArguments(const QByteArray& desktopEntry)
{
    bool inMainGroup = false;
    for (const QByteArray& rawLine : desktopEntry.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Each group header sets this anew, so an Exec key in a later group such as an action
            // is not taken for the main one.
            inMainGroup = line == QLatin1StringView("[Desktop Entry]");
            continue;
        }
        if (!inMainGroup || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // The whole key is compared, so "TryExec" and a localized "Exec[de]" do not match.
        if (equals < 0 || line.left(equals).trimmed() != QLatin1StringView("Exec"))
            continue;
        // The first Exec line decides, even when it does not parse. Value escapes are undone
        // before splitting, because the quoting rules apply to the unescaped text.
        return splitExec(desktopentry::unescapeValue(line.mid(equals + 1).trimmed()));
    }
    return std::nullopt;
}

std::optional<QStringList> ApplicationLauncher::splitExec(const QString& exec)
{
    const std::optional<QStringList> split = desktopentry::splitExec(exec);
    if (!split)
        return std::nullopt;
    QStringList arguments;
    for (const QString& argument : *split) {
        if (auto kept = withoutFieldCodes(argument))
            arguments.append(*kept);
    }
    if (arguments.isEmpty())
        return std::nullopt;
    return arguments;
}

bool ApplicationLauncher::launch() const
{
    if (const std::optional<QString> entry = findDesktopEntry()) {
        QFile file(*entry);
        // An entry over the limit is not read in part, since a cut line could yield a different
        // command; it leads to the fallback.
        if (file.open(QIODevice::ReadOnly) && file.size() <= desktopEntryLimit) {
            if (const auto arguments = execArguments(file.read(desktopEntryLimit))) {
                QString program = arguments->first();
                // A bare name is looked up in the executable search path, and an empty result
                // means that it was not found.
                if (!program.contains(QLatin1Char('/')))
                    program = QStandardPaths::findExecutable(program);
                if (!program.isEmpty() && startDetached(program, arguments->mid(1)))
                    return true;
            }
        }
    }
    // Also reached when the entry's program was found but did not start.
    if (!m_fallbackProgram.isEmpty() && QFileInfo(m_fallbackProgram).isExecutable())
        return startDetached(m_fallbackProgram, {});
    return false;
}

} // namespace host
