#pragma once

#include <QString>
#include <functional>

namespace platform {

// Hands a file the app made (a receipt) to the rest of the desktop. Linux has
// no system sharing picker, so the app offers these three ways in a menu of
// its own. Each call returns at once. How Open With and Send by Email ended
// is not reported (the program started shows its own errors, as a picker
// would); Show in Files reports whether anything showed the file, since
// where nothing answers nothing else tells the user.
class FileSharing
{
public:
    virtual ~FileSharing() = default;

    // Lets the user pick an application for the file (the desktop portal's
    // chooser), or opens it in the default application where there is none.
    virtual void openWith(const QString& path) = 0;
    // Whether a mail composer can be started with an attachment.
    virtual bool canSendByEmail() const = 0;
    // Starts the user's mail composer with the file attached.
    virtual void sendByEmail(const QString& path) = 0;
    // Shows the file selected in the file manager, or opens its folder;
    // `finished` is called on the caller's thread, with false when neither
    // worked, as FileManagerShowing tells: a slow opener's later failure
    // comes after its true.
    virtual void showInFiles(const QString& path, std::function<void(bool shown)> finished) = 0;
};

} // namespace platform
