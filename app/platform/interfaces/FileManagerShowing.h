#pragma once

#include <QString>

namespace platform {

// Shows files and folders in the desktop's file manager.
class FileManagerShowing
{
public:
    virtual ~FileManagerShowing() = default;
    // A window of the file manager with the file selected; where no file
    // manager offers that, its folder opened. False when neither worked.
    virtual bool revealFile(const QString& path) = 0;
    // The folder opened in the file manager.
    virtual bool openFolder(const QString& path) = 0;
};

} // namespace platform
