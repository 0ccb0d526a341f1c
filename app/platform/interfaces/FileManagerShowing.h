#pragma once

#include <QString>
#include <functional>

namespace platform {

// Shows files and folders in the desktop's file manager. Each call returns at
// once; `finished` is called later, on the caller's thread, with false when
// nothing showed the file or folder, since where nothing answers nothing else
// tells the user. An opener that takes long is counted as having shown it
// (true) until it ends in a failure, which is told once more (false).
class FileManagerShowing
{
public:
    using Finished = std::function<void(bool shown)>;

    virtual ~FileManagerShowing() = default;
    // A window of the file manager with the file selected; where no file
    // manager offers that, its folder opened.
    virtual void revealFile(const QString& path, Finished finished) = 0;
    // The folder opened in the file manager.
    virtual void openFolder(const QString& path, Finished finished) = 0;
};

} // namespace platform
