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
    void showInFiles(const QString& path) override { calls << QStringLiteral("show:") + path; }

    QStringList calls;
    bool emailAvailable = true;
};

} // namespace platform
