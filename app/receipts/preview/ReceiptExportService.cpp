/*
 * Delivers a rendered receipt to a chosen file, to the clipboard or to a temporary file for
 * sharing. Both save functions go through choose, which asks for a path, runs the write step it
 * was given and passes the result to the completion; both write steps end in writeDocument.
 * Sharing instead opens its folders one below the other, sweeps old shares and then writes into a
 * new folder. No state is kept here between calls: the sweep judges age by the times on disk.
 */
#include "app/receipts/preview/ReceiptExportService.h"

#include "app/receipts/ReceiptBuilder.h"
#include "app/receipts/view/ReceiptRenderer.h"
#include "common/files/SafeFile.h"
#include "common/values/Uuid.h"

#include <QBuffer>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QMimeData>
#include <QStandardPaths>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ReceiptExportService {

namespace {

const QString pngType = QStringLiteral("image/png");
const QString tiffType = QStringLiteral("image/tiff");

QString utcDateText(Date date)
{
    const double unix = std::isfinite(date.unixSeconds()) ? date.unixSeconds() : 0.0;
    // Floor, not a plain cast, keeps moments before 1970 on their own day: -0.5 becomes -1, which
    // is 1969-12-31, while truncation would give 0 and 1970-01-01. A non-finite date has already
    // become 0.
    const auto seconds = static_cast<qint64>(std::floor(unix));
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd"));
}

QString standardFolder(QStandardPaths::StandardLocation location)
{
    const QString folder = QStandardPaths::writableLocation(location);
    // The platform may name a folder that does not exist; the home folder then stands in for it as
    // the panel's starting place.
    return QFileInfo(folder).isDir() ? folder : QDir::homePath();
}

void choose(FileChooser& chooser, QWidget* parent, const FileChooserRequest& request,
    std::function<ReceiptSaveResult(const QString&)> write, ReceiptSaveCompletion done)
{
    // The callback owns the write step and the completion, so both stay valid if the panel answers
    // after this function has returned.
    chooser.chooseSaveLocation(
        request, parent, [write = std::move(write), done = std::move(done)](std::optional<QString> chosen) {
            if (!chosen || chosen->isEmpty()) {
                done(ReceiptSaveOutcome::cancelled());
                return;
            }
            ReceiptSaveResult result = write(*chosen);
            // Only a successful save changes the remembered folder. This has to come before the
            // completion, which takes the result by move.
            if (result && result->kind == ReceiptSaveOutcome::Kind::saved)
                keepFileChooserFolderOf(result->path);
            done(std::move(result));
        });
}

QString folderFailure(const QString& name, int error)
{
    // Presents the error as a failed create step, so folder problems are worded like failed file
    // writes.
    return safefile::describeWriteFailure({safefile::WriteStep::create, error}, name);
}

// Opens (creating it 0700 when missing) the folder `name` in `parentFd`:
// never through a link, and only a folder of this user, whose mode is then
// made 0700. Gives the descriptor or -errno.
int openPrivateFolder(int parentFd, const QByteArray& name)
{
    // An existing entry is no error yet: the open and the owner check below decide whether it can
    // be used.
    if (::mkdirat(parentFd, name.constData(), 0700) != 0 && errno != EEXIST)
        return -errno;
    const int fd = ::openat(parentFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // ELOOP is how O_NOFOLLOW reports a symbolic link; it is passed on as "not a directory", which
    // describes the refusal better than a link loop would.
    if (fd < 0)
        return errno == ELOOP ? -ENOTDIR : -errno;
    struct stat st
    { };
    // The owner is read from the open descriptor and not from the name, so the folder checked is
    // the folder used even if the name is replaced meanwhile.
    if (::fstat(fd, &st) != 0 || st.st_uid != ::getuid()) {
        ::close(fd);
        return -EPERM;
    }
    // Needed for new folders too, since the umask can take bits away from the mode given to
    // mkdirat.
    if (::fchmod(fd, 0700) != 0) {
        // Saved first because close may overwrite errno.
        const int error = errno;
        ::close(fd);
        return -error;
    }
    return fd;
}

} // namespace

QString suggestedFileName(const ReceiptContent& content)
{
    const QString date = utcDateText(content.date);
    switch (content.kind) {
    case ReceiptKind::session:
        return QStringLiteral("Vantorelle - ")
            + ReceiptBuilder::fileNameComponent(content.title, QStringLiteral("Study Session"))
            + QStringLiteral(" - ") + date + QStringLiteral(".png");
    case ReceiptKind::daily:
        return QStringLiteral("Vantorelle - Daily - ") + date + QStringLiteral(".png");
    case ReceiptKind::weekly:
        return QStringLiteral("Vantorelle - Weekly - ") + date + QStringLiteral(".png");
    }
    return QString();
}

QString pdfFileName(const ReceiptContent& content)
{
    // Drops the four characters of ".png", so each name from suggestedFileName must keep that
    // ending: "Vantorelle - Daily - 2025-03-12.png" becomes "Vantorelle - Daily - 2025-03-12.pdf".
    return suggestedFileName(content).chopped(4) + QStringLiteral(".pdf");
}

FileChooserRequest pngRequest(const ReceiptContent& content)
{
    return {
        .title = QStringLiteral("Save Vantorelle Receipt"),
        .acceptLabel = QStringLiteral("Save PNG"),
        .suggestedName = suggestedFileName(content),
        .nameFilter = QStringLiteral("PNG Image (*.png)"),
        .defaultSuffix = QStringLiteral("png"),
        .startDirectory = standardFolder(QStandardPaths::PicturesLocation),
    };
}

FileChooserRequest pdfRequest(const ReceiptContent& content)
{
    return {
        .title = QStringLiteral("Export Vantorelle Receipt"),
        .acceptLabel = QStringLiteral("Export PDF"),
        .suggestedName = pdfFileName(content),
        .nameFilter = QStringLiteral("PDF Document (*.pdf)"),
        .defaultSuffix = QStringLiteral("pdf"),
        .startDirectory = standardFolder(QStandardPaths::DocumentsLocation),
    };
}

ReceiptSaveResult writeDocument(const QString& path, const QByteArray& bytes)
{
    // Splits the path into the folder and name that the atomic write takes separately; a relative
    // path is resolved against the current directory.
    const QFileInfo target(path);
    safefile::AtomicWriteOptions options;
    options.mode = safefile::documentMode();
    const safefile::AtomicWriteResult result
        = safefile::writeAtomically(target.absolutePath(), target.fileName(), bytes, options);
    if (!result.ok())
        return ReceiptSaveResult::failure(safefile::describeWriteFailure(result, target.fileName()));
    return ReceiptSaveOutcome::saved(target.absoluteFilePath());
}

void saveWithPanel(FileChooser& chooser, QWidget* parent, const RenderedReceipt& receipt,
    const ReceiptContent& content, ReceiptSaveCompletion done)
{
    // The write step holds its own copy of the PNG bytes, so the caller's receipt need not outlive
    // the panel. The PDF variant copies the whole receipt, because its PDF is only made once a
    // path is chosen.
    choose(
        chooser, parent, pngRequest(content),
        [png = receipt.pngData](const QString& path) { return writeDocument(path, png); }, std::move(done));
}

void savePDFWithPanel(FileChooser& chooser, QWidget* parent, const RenderedReceipt& receipt,
    const ReceiptContent& content, ReceiptSaveCompletion done)
{
    choose(
        chooser, parent, pdfRequest(content),
        [receipt](const QString& path) {
            // The PDF is made first: when it cannot be, nothing is written.
            const auto pdf = ReceiptRenderer::pdfData(receipt);
            if (!pdf)
                return ReceiptSaveResult::failure(errorDescription(pdf.error()));
            return writeDocument(path, pdf.value());
        },
        std::move(done));
}

std::optional<ReceiptRenderError> copyToPasteboard(const RenderedReceipt& receipt, QClipboard& clipboard)
{
    return copyToPasteboard(receipt, clipboard, QByteArrayLiteral("tiff"));
}

std::optional<ReceiptRenderError> copyToPasteboard(
    const RenderedReceipt& receipt, QClipboard& clipboard, const QByteArray& tiffFormat)
{
    QImage image;
    if (!image.loadFromData(receipt.pngData, "png") || image.isNull())
        return ReceiptRenderError::invalidPNG;
    QByteArray tiff;
    {
        // The writer and the buffer live in this inner block so that both are finished and
        // destroyed before the bytes are examined below.
        QBuffer buffer(&tiff);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, tiffFormat);
        // Without Qt's TIFF plugin there is no writer and nothing is written.
        if (!writer.canWrite() || !writer.write(image))
            tiff.clear();
    }
    if (tiff.isEmpty())
        return ReceiptRenderError::invalidPNG;

    // One item, PNG first: the order in which the formats are set.
    auto* mime = new QMimeData;
    mime->setData(pngType, receipt.pngData);
    mime->setData(tiffType, tiff);
    // The clipboard takes ownership of the data object, so it must not be deleted here.
    clipboard.setMimeData(mime, QClipboard::Clipboard);

    // setMimeData reports no result, so reading the clipboard back is how a refusal by the
    // platform is noticed.
    const QMimeData* held = clipboard.mimeData(QClipboard::Clipboard);
    if (!held || !held->hasFormat(pngType) || !held->hasFormat(tiffType))
        return ReceiptRenderError::clipboardFailed;
    return std::nullopt;
}

QString sharingRoot(const QString& temporaryFolder)
{
    return QDir(temporaryFolder).filePath(QLatin1String(sharingFolder));
}

Result<QString, QString> temporaryShareFile(
    const RenderedReceipt& receipt, const ReceiptContent& content, const QString& temporaryFolder, Date now)
{
    using R = Result<QString, QString>;
    // Each level is opened below the one before without following a link, so
    // nothing planted in the path can send the receipt elsewhere.
    const int baseFd
        = ::open(QFile::encodeName(temporaryFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (baseFd < 0)
        return R::failure(folderFailure(QFileInfo(temporaryFolder).fileName(), errno));
    int parentFd = baseFd;
    // These names must together spell sharingFolder: the descriptor follows this list, while the
    // sweep and the file write use the path from sharingRoot. At each turn the parent's descriptor
    // is closed and the child's takes its place.
    for (const char* level : {"Quellmarch", "ReceiptSharing"}) {
        const int fd = openPrivateFolder(parentFd, QByteArray(level));
        ::close(parentFd);
        // The error travels in the return value, so closing the parent cannot disturb it; -fd
        // turns it back into an errno value.
        if (fd < 0)
            return R::failure(folderFailure(QString::fromLatin1(level), -fd));
        parentFd = fd;
    }
    const safefile::FdCloser rootCloser(parentFd);
    const QString root = sharingRoot(temporaryFolder);

    removeStaleShareFiles(root, now);

    const QString shareName = uuid::createText();
    // Created relative to the checked descriptor, not by path. Unlike in openPrivateFolder, an
    // existing name is a failure, so a share never reuses a folder.
    if (::mkdirat(parentFd, shareName.toLatin1().constData(), 0700) != 0)
        return R::failure(folderFailure(shareName, errno));
    const QString folder = QDir(root).filePath(shareName);

    safefile::AtomicWriteOptions options;
    options.mode = 0600;
    const QString name = suggestedFileName(content);
    if (!safefile::writeAtomically(folder, name, receipt.pngData, options).ok()) {
        removeShareFolder(folder);
        return R::failure(errorDescription(ReceiptRenderError::temporaryFileFailed));
    }
    return R::success(QDir(folder).filePath(name));
}

void removeStaleShareFiles(const QString& root, Date now)
{
    const QDir folder(root);
    // QDir::System adds sockets, pipes and broken links to the listing, so such leftovers are
    // swept as well.
    const QStringList names = folder.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        const QString path = folder.filePath(name);
        struct stat st
        { };
        // lstat gives a link's own time, not that of its target. An entry that has vanished since
        // the listing is simply passed over.
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            continue;
        const double modified = double(st.st_mtim.tv_sec) + double(st.st_mtim.tv_nsec) / 1e9;
        // Strictly older: an age of exactly 86400 s stays and 86401 s goes. A time in the future
        // gives a negative age and stays.
        if (now.unixSeconds() - modified > staleShareAge)
            removeShareFolder(path);
    }
}

void removeShareFolder(const QString& folder)
{
    const QByteArray encoded = QFile::encodeName(folder);
    struct stat st
    { };
    if (::lstat(encoded.constData(), &st) != 0)
        return;
    // Because lstat describes the link itself, a link to a folder is not a directory here: it is
    // unlinked and its target is left alone.
    if (S_ISDIR(st.st_mode))
        QDir(folder).removeRecursively(); // removes links inside as links
    else
        ::unlink(encoded.constData());
}

} // namespace ReceiptExportService
