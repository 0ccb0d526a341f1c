/*
 * Reads one desktop file into a DesktopEntry and turns its Exec line into a program name or an
 * argument list. parse() goes through the file once, line by line, and stores the Exec text as
 * written there, unsplit. execProgram() and launchArguments() split that text anew on each call,
 * so broken quoting shows up in their results and does not make parse() fail. The id set here
 * comes from the file name alone and dataDirectory stays empty; DesktopEntryIndex fills in both
 * from the folder it searched.
 */
#include "app/platform/linux/applications/DesktopEntry.h"

#include "common/files/DesktopEntryText.h"

#include <QFile>
#include <QFileInfo>

namespace platform {

namespace {

// Only lower-case "true" counts: "True", "1" or an empty value all read as false.
bool isTrue(const QString& value)
{
    return value.trimmed() == QLatin1String("true");
}

} // namespace

std::optional<DesktopEntry> DesktopEntry::parse(const QString& filePath, const QString& locale)
{
    QFile file(filePath);
    // Desktop files are small; a huge one is not a desktop file.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 1024 * 1024)
        return std::nullopt;
    const QString text = QString::fromUtf8(file.readAll());

    // "de_DE.UTF-8@euro" gives langCountry "de_DE" and lang "de". With no locale both stay empty,
    // and the isEmpty() checks below keep a "Name[]" key from matching them.
    QString lang, langCountry;
    if (!locale.isEmpty()) {
        langCountry = locale.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
        lang = langCountry.section(QLatin1Char('_'), 0, 0);
    }

    DesktopEntry entry;
    entry.filePath = filePath;
    bool inMainGroup = false;
    bool sawMainGroup = false;
    // The rank of the name held so far makes the result independent of line order: a plain Name
    // after a matching Name[de] does not replace it.
    int nameRank = -1; // 0 plain, 1 lang, 2 lang_COUNTRY
    const auto lines = QStringView(text).split(QLatin1Char('\n'));
    for (QStringView raw : lines) {
        const QStringView line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // Any other group header switches reading off, so the Name and Exec of a "[Desktop
            // Action ...]" group cannot overwrite those of the application.
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            sawMainGroup = sawMainGroup || inMainGroup;
            continue;
        }
        if (!inMainGroup)
            continue;
        // Splits at the first "=" only: "Exec=env A=b prog" keeps "env A=b prog" as its value.
        // Lines with no "=" or no key are skipped.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed().toString();
        const QString value = desktopentry::unescapeValue(line.mid(eq + 1).trimmed().toString());
        if (key == QLatin1String("Name")) {
            // Of several plain Name lines the first wins, whereas for the keys further down the
            // last one does.
            if (nameRank < 0) {
                entry.name = value;
                nameRank = 0;
            }
        } else if (key.startsWith(QLatin1String("Name["))) {
            // Cuts "Name[" and the closing bracket: "Name[de_DE]" leaves "de_DE".
            const QString tag = key.mid(5).chopped(1);
            const int rank = (!langCountry.isEmpty() && tag == langCountry) ? 2
                : (!lang.isEmpty() && tag == lang)                          ? 1
                                                                            : -1;
            if (rank > nameRank) {
                entry.name = value;
                nameRank = rank;
            }
        } else if (key == QLatin1String("Type")) {
            entry.type = value;
        } else if (key == QLatin1String("Icon")) {
            entry.icon = value;
        } else if (key == QLatin1String("Exec")) {
            entry.exec = value;
        } else if (key == QLatin1String("TryExec")) {
            entry.tryExec = value;
        } else if (key == QLatin1String("Path")) {
            entry.path = value;
        } else if (key == QLatin1String("StartupWMClass")) {
            entry.startupWMClass = value;
        } else if (key == QLatin1String("Hidden")) {
            entry.hidden = isTrue(value);
        } else if (key == QLatin1String("NoDisplay")) {
            entry.noDisplay = isTrue(value);
        } else if (key == QLatin1String("Terminal")) {
            entry.terminal = isTrue(value);
        }
    }
    if (!sawMainGroup)
        return std::nullopt;
    const QString base = QFileInfo(filePath).fileName();
    entry.id = base.endsWith(QLatin1String(".desktop")) ? base.chopped(8) : base;
    return entry;
}

std::optional<QStringList> DesktopEntry::splitExec(const QString& exec)
{
    return desktopentry::splitExec(exec);
}

QString DesktopEntry::execProgram() const
{
    const auto args = splitExec(exec);
    if (!args || args->isEmpty())
        return {};
    qsizetype i = 0;
    // For "env LANG=C /usr/bin/foo -x" the index moves past "env" and "LANG=C" and stops at
    // "/usr/bin/foo". With assignments alone it runs off the end and the result is empty.
    if (args->at(0) == QLatin1String("env") || args->at(0).endsWith(QLatin1String("/env"))) {
        i = 1;
        while (i < args->size() && args->at(i).contains(QLatin1Char('=')))
            ++i;
    }
    // A program path holds no field codes, only the escaped percent sign.
    return i < args->size() ? QString(args->at(i)).replace(QLatin1String("%%"), QLatin1String("%"))
                            : QString();
}

std::optional<QStringList> DesktopEntry::launchArguments(const QStringList& urls) const
{
    const auto args = splitExec(exec);
    if (!args || args->isEmpty())
        return std::nullopt;
    QStringList out;
    for (const QString& arg : *args) {
        // Only an argument that is exactly %U or %F becomes one argument per URL, or none without
        // URLs. Inside a longer argument these codes reach the default case below and expand to
        // nothing.
        if (arg == QLatin1String("%U") || arg == QLatin1String("%F")) {
            out << urls;
            continue;
        }
        // Handled for the whole argument, as it yields two: "--icon" and the icon's name.
        if (arg == QLatin1String("%i")) {
            if (!icon.isEmpty())
                out << QStringLiteral("--icon") << icon;
            continue;
        }
        QString expanded;
        for (qsizetype i = 0; i < arg.size(); ++i) {
            const QChar c = arg.at(i);
            // A "%" at the very end has no code after it and is kept as it is.
            if (c != QLatin1Char('%') || i + 1 == arg.size()) {
                expanded += c;
                continue;
            }
            // Stepping over the code here keeps it from being read twice: "%%u" becomes the
            // literal "%u", not a URL.
            const QChar code = arg.at(++i);
            switch (code.unicode()) {
            case '%':
                expanded += QLatin1Char('%');
                break;
            case 'u':
            case 'f':
                if (!urls.isEmpty())
                    expanded += urls.first();
                break;
            case 'c':
                expanded += name;
                break;
            case 'k':
                expanded += filePath;
                break;
            default:
                break; // deprecated or unknown codes expand to nothing
            }
        }
        // An argument that was only a field code with nothing to put in vanishes.
        if (!expanded.isEmpty() || arg.isEmpty())
            out << expanded;
    }
    // The list can be empty yet valid: an Exec line of just "%U" with no URLs gives no arguments,
    // not nullopt.
    return out;
}

} // namespace platform
