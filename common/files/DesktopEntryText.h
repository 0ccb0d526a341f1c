#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The text rules of desktop entries, shared by the app's application catalog,
// its login item and the browser host (QtCore only). Reading and writing
// follow the same rules: what escapeValue and quoteExecArgument write,
// unescapeValue and splitExec read back unchanged.
namespace desktopentry {

// Undoes the string-value escapes (\s \n \t \r \\). Any other escape is kept
// as written, for the Exec quoting to interpret.
QString unescapeValue(const QString& value);

// Splits an Exec value into arguments by the desktop-entry quoting rules:
// blanks separate arguments, double quotes group them, and inside quotes a
// backslash escapes only " ` $ and \. Field codes are left in place.
// Nothing when a quote is left open.
std::optional<QStringList> splitExec(const QString& exec);

// Escapes a string value for a desktop file: backslash, newline, tab and
// return, and a space at either end (a reader trims unescaped ones away).
QString escapeValue(const QString& value);

// Quotes one argument for an Exec line: double quotes around it, a backslash
// before " ` $ and \, and a percent sign doubled so that it is not read as a
// field code. The result is then escaped as any value with escapeValue.
QString quoteExecArgument(const QString& argument);

} // namespace desktopentry
