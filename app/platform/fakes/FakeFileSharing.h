#pragma once

#include "app/platform/interfaces/FileSharing.h"

#include <QStringList>

namespace platform {

// Records what was shared, as "openWith:<path>", "email:<path>" or
// "show:<path>", in the order asked.
class FakeFileSharing final : public FileSharing
{
public:
    void openWith(const QString& path) override { calls << QStringLiteral("openWith:") + path; }
    bool canSendByEmail() const override { return emailAvailable; }
    void sendByEmail(const QString& path) override { calls << QStringLiteral("email:") + path; }
    void showInFiles(const QString& path, std::function<void(bool shown)> finished) override
    {
        calls << QStringLiteral("show:") + path;
        if (finished)
            finished(showSucceeds);
    }

    QStringList calls;
    bool emailAvailable = true;
    // What Show in Files answers.
    bool showSucceeds = true;
};

} // namespace platform
