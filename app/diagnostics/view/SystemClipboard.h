#pragma once

#include "app/diagnostics/ClipboardWriting.h"

// The desktop's clipboard (QClipboard). A copy counts only when the
// clipboard reads the text back: with no clipboard owner on the display the
// text is lost silently otherwise.
class SystemClipboard final : public ClipboardWriting
{
public:
    bool writeText(const QString& text) override;
};
