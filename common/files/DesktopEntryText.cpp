/*
 * Converts desktop-entry text in both directions, one character at a time. Two layers of escaping
 * are involved, so order matters: a reader runs unescapeValue first and splitExec on its result,
 * while a writer quotes each argument with quoteExecArgument and then passes the line through
 * escapeValue. The functions share no state. Only splitExec can reject its input.
 */
#include "common/files/DesktopEntryText.h"

namespace desktopentry {

QString unescapeValue(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // A backslash that ends the value has nothing to escape and is kept, which also keeps the
        // read of the next character in range.
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const QChar next = value.at(++i);
        switch (next.unicode()) {
        case 's':
            out += QLatin1Char(' ');
            break;
        case 'n':
            out += QLatin1Char('\n');
            break;
        case 't':
            out += QLatin1Char('\t');
            break;
        case 'r':
            out += QLatin1Char('\r');
            break;
        case '\\':
            out += QLatin1Char('\\');
            break;
        // The backslash must survive here because splitExec still needs it: \" comes out
        // unchanged, while \\$ becomes \$ and then, inside quotes, $.
        default:
            out += QLatin1Char('\\');
            out += next;
        }
    }
    return out;
}

std::optional<QStringList> splitExec(const QString& exec)
{
    QStringList args;
    QString current;
    bool inQuotes = false;
    // Tracks whether an argument has begun, separately from its text, so that "" yields an empty
    // argument and a run of blanks yields none.
    bool haveArg = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (inQuotes) {
            if (c == QLatin1Char('\\') && i + 1 < exec.size()) {
                const QChar next = exec.at(i + 1);
                if (next == QLatin1Char('"') || next == QLatin1Char('`') || next == QLatin1Char('$')
                    || next == QLatin1Char('\\')) {
                    current += next;
                    ++i;
                    continue;
                }
            }
            if (c == QLatin1Char('"')) {
                inQuotes = false;
                continue;
            }
            current += c;
            continue;
        }
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (haveArg) {
                args << current;
                current.clear();
                haveArg = false;
            }
            continue;
        }
        // A quote does not end the current argument: a"b c"d gives the single argument ab cd.
        if (c == QLatin1Char('"')) {
            inQuotes = true;
            haveArg = true;
            continue;
        }
        current += c;
        haveArg = true;
    }
    if (inQuotes)
        return std::nullopt;
    if (haveArg)
        args << current;
    return args;
}

QString escapeValue(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        switch (c.unicode()) {
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case ' ':
            // One escaped space at each end is enough, since the backslash stops the trimming
            // before it reaches any spaces further in.
            if (i == 0 || i + 1 == value.size())
                out += QLatin1String("\\s");
            else
                out += c;
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString quoteExecArgument(const QString& argument)
{
    // Quotes go on even when nothing needs them, so an empty argument still counts as one. For
    // example, a$b becomes "a\$b", and escapeValue then doubles that backslash.
    QString out = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        if (c == QLatin1Char('%'))
            out += QLatin1Char('%');
        out += c;
    }
    out += QLatin1Char('"');
    return out;
}

} // namespace desktopentry
