#pragma once

#include "app/platform/interfaces/FileManagerShowing.h"

#include <QStringList>

namespace platform {

// Records what was revealed or opened and answers at once with `shows`;
// the latest call's `finished` is kept for a later answer (a slow opener
// that gives up).
class FakeFileManager final : public FileManagerShowing
{
public:
    void revealFile(const QString& path, Finished finished) override
    {
        m_revealed << path;
        answer(std::move(finished));
    }
    void openFolder(const QString& path, Finished finished) override
    {
        m_opened << path;
        answer(std::move(finished));
    }
    const QStringList& revealedFiles() const { return m_revealed; }
    const QStringList& openedFolders() const { return m_opened; }

    // Whether the file manager shows what it is asked to.
    bool shows = true;
    Finished lastFinished;

private:
    void answer(Finished finished)
    {
        lastFinished = std::move(finished);
        if (lastFinished)
            lastFinished(shows);
    }

    QStringList m_revealed;
    QStringList m_opened;
};

} // namespace platform
