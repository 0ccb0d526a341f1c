#pragma once

#include "app/design/panels/FileChooser.h"
#include "app/receipts/ReceiptBuildError.h"
#include "app/receipts/ReceiptContent.h"
#include "app/receipts/preview/ReceiptSaveOutcome.h"
#include "app/receipts/view/RenderedReceipt.h"
#include "common/values/Date.h"

#include <QByteArray>
#include <QString>
#include <optional>

class QClipboard;
class QWidget;

// Takes a rendered receipt where the user sends it: a PNG or PDF file chosen
// in a save panel, the clipboard, or a private file for sharing. Stateless;
// main thread only. Every failure comes back as a value, never thrown.
namespace ReceiptExportService {

// Where shared receipts go, below the private temporary folder.
inline constexpr auto sharingFolder = "Quellmarch/ReceiptSharing";
// A per-share folder older than this is removed at the next share.
inline constexpr double staleShareAge = 86400.0;
// A shared file's folder is removed this long after the share.
inline constexpr double shareLifetime = 600.0;

// "Vantorelle - <title> - <UTC date>.png" for a session (the title cleaned
// for a file name, "Study Session" when nothing remains), "Vantorelle -
// Daily - <date>.png" and "Vantorelle - Weekly - <date>.png".
QString suggestedFileName(const ReceiptContent& content);
// The same name ending in ".pdf".
QString pdfFileName(const ReceiptContent& content);

// What the two panels show: title, confirm label, name, one filter and its
// suffix, starting in the user's Pictures (PNG) or Documents (PDF) folder.
FileChooserRequest pngRequest(const ReceiptContent& content);
FileChooserRequest pdfRequest(const ReceiptContent& content);

// Asks where to save with a free-standing panel and writes the PNG there.
// `done` runs once: saved with the path, cancelled (nothing written), or the
// write's sentence "Could not save “<name>”: <reason>." (the old file, if
// any, left as it was).
void saveWithPanel(FileChooser& chooser, QWidget* parent, const RenderedReceipt& receipt,
    const ReceiptContent& content, ReceiptSaveCompletion done);
// The same for a one-page PDF of the receipt; when the PDF cannot be made,
// its error's sentence and nothing is written.
void savePDFWithPanel(FileChooser& chooser, QWidget* parent, const RenderedReceipt& receipt,
    const ReceiptContent& content, ReceiptSaveCompletion done);

// Replaces the file at `path` in one step with `bytes`, with the mode any new
// document of the user gets (0666 less the umask).
ReceiptSaveResult writeDocument(const QString& path, const QByteArray& bytes);

// Puts the receipt on `clipboard` as one item with "image/png" and then
// "image/tiff". invalidPNG when the bytes do not decode or no TIFF can be
// made (the clipboard is left as it was); clipboardFailed when the clipboard,
// read back, lacks either type.
std::optional<ReceiptRenderError> copyToPasteboard(const RenderedReceipt& receipt, QClipboard& clipboard);
// The same with the TIFF copy written in the image format `tiffFormat`: a
// format Qt has no writer for stands for a missing TIFF plugin.
std::optional<ReceiptRenderError> copyToPasteboard(
    const RenderedReceipt& receipt, QClipboard& clipboard, const QByteArray& tiffFormat);

// The sharing root below `temporaryFolder` (the user's private temporary
// folder).
QString sharingRoot(const QString& temporaryFolder);

// Writes the receipt for sharing: root = `temporaryFolder` +
// "Quellmarch/ReceiptSharing" (each level created 0700 or taken when it is a
// folder of ours, never through a symbolic link), old share folders swept,
// then a new per-share folder (0700, named by a new UUID) holding the PNG
// under its suggested name (0600). Gives the file's path, or a sentence: a
// folder that cannot be made or is refused is described as a failed save of
// that folder; a failed write removes the per-share folder and is
// temporaryFileFailed.
Result<QString, QString> temporaryShareFile(
    const RenderedReceipt& receipt, const ReceiptContent& content, const QString& temporaryFolder, Date now);

// Removes each entry of the sharing root (hidden ones aside) whose own
// modification time is more than 86,400 s before `now`. Entries whose time
// cannot be read stay; failures are ignored.
void removeStaleShareFiles(const QString& root, Date now);

// Removes a per-share folder and what it holds, never following a link;
// failures are ignored.
void removeShareFolder(const QString& folder);

} // namespace ReceiptExportService
