#pragma once

#include "app/platform/interfaces/FileManagerShowing.h"

#include <QStringList>

namespace platform {

// Records what was revealed or opened and answers at once with `shows`.
class FakeFileManager final : public FileManagerShowing
{
public:
    void revealFile(const QString& path, Finished finished) override
    {
        m_revealed << path;
        if (finished)
            finished(shows);
    }
    void openFolder(const QString& path, Finished finished) override
    {
        m_opened << path;
        if (finished)
            finished(shows);
    }
    const QStringList& revealedFiles() const { return m_revealed; }
    const QStringList& openedFolders() const { return m_opened; }

    // Whether the file manager shows what it is asked to.
    bool shows = true;

private:
    QStringList m_revealed;
    QStringList m_opened;
};

} // namespace platform
