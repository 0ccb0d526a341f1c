#pragma once

#include <QByteArray>
#include <algorithm>

// Appends `utf8` to `out` as a JSON string, quoted and escaped as
// nlohmann::json's dump writes it (two-letter escapes where JSON has them,
// \u00XX in lower-case hex for the other control characters, everything
// else as it is), so that what the writers produce without a value tree is
// byte for byte what a dump of the parsed document gives. `Out` is a
// std::string or a QByteArray.
template<typename Out> void appendJsonString(Out& out, const QByteArray& utf8)
{
    out += '"';
    // Most texts need no escape at all: copied whole.
    if (std::none_of(utf8.begin(), utf8.end(), [](char ch) {
            const auto c = static_cast<unsigned char>(ch);
            return c < 0x20 || c == '"' || c == '\\';
        })) {
        out.append(utf8.constData(), utf8.size());
        out += '"';
        return;
    }
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                static constexpr char hex[] = "0123456789abcdef";
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 15];
            } else {
                out += ch;
            }
        }
    }
    out += '"';
}
