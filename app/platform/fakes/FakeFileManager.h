#pragma once

#include "app/platform/interfaces/FileManagerShowing.h"

#include <QStringList>

namespace platform {

// Records what was revealed or opened.
class FakeFileManager final : public FileManagerShowing
{
public:
    bool revealFile(const QString& path) override
    {
        m_revealed << path;
        return true;
    }
    bool openFolder(const QString& path) override
    {
        m_opened << path;
        return true;
    }
    const QStringList& revealedFiles() const { return m_revealed; }
    const QStringList& openedFolders() const { return m_opened; }

private:
    QStringList m_revealed;
    QStringList m_opened;
};

} // namespace platform
