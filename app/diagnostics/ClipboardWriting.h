#pragma once

#include <QString>

// Where the diagnostics put text for the user to paste: the desktop's
// clipboard in the app, a stand-in in tests.
class ClipboardWriting
{
public:
    virtual ~ClipboardWriting() = default;
    // Replaces the clipboard's contents with `text` as plain text; true only
    // when the clipboard then holds exactly that text.
    virtual bool writeText(const QString& text) = 0;
};
