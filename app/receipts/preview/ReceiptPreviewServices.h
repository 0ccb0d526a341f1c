#pragma once

#include <QString>
#include <optional>

class FileChooser;
class QClipboard;
class ReceiptShareRemovals;
class UserDefaults;
class WallClockProviding;

namespace platform {
class FileSharing;
class MonotonicTimeProviding;
} // namespace platform

// What a receipt preview works with. The defaults, clocks and (in tests) the
// rest come from the screen that opens it; a field left empty takes the
// desktop's own: Qt's save panel, the desktop's sharing, the application's
// clipboard and share removals, and the private temporary folder.
struct ReceiptPreviewServices
{
    UserDefaults& defaults;
    const WallClockProviding& wallClock;
    const platform::MonotonicTimeProviding& monotonicClock;
    FileChooser* fileChooser = nullptr;
    platform::FileSharing* sharing = nullptr;
    QClipboard* clipboard = nullptr;
    ReceiptShareRemovals* removals = nullptr;
    // The folder the sharing root goes under; empty: the private temporary folder.
    std::optional<QString> temporaryFolder;
};
