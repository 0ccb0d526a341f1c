#pragma once

#include <QString>
#include <optional>
#include <ostream>

// GoogleTest prints a QString as UTF-16 code units; these show the text.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const std::optional<QString>& text, std::ostream* out)
{
    if (text)
        PrintTo(*text, out);
    else
        *out << "(nothing)";
}
