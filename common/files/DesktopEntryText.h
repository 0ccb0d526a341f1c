#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The text rules of desktop entries, shared by the app's application catalog
// and the browser host (QtCore only).
namespace desktopentry {

// Undoes the string-value escapes (\s \n \t \r \\). Any other escape is kept
// as written, for the Exec quoting to interpret.
QString unescapeValue(const QString& value);

// Splits an Exec value into arguments by the desktop-entry quoting rules:
// blanks separate arguments, double quotes group them, and inside quotes a
// backslash escapes only " ` $ and \. Field codes are left in place.
// Nothing when a quote is left open.
std::optional<QStringList> splitExec(const QString& exec);

} // namespace desktopentry
