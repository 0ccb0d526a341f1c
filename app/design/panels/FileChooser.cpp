#include "app/design/panels/FileChooser.h"

#include "app/design/containers/VTSheet.h"
#include "app/design/controls/VTFocusRing.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QLineEdit>
#include <QMetaObject>
#include <QMimeDatabase>
#include <QMimeType>
#include <QPointer>
#include <QWindow>
#include <memory>
#include <sys/vfs.h>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

struct FolderMemory
{
    FileChooserFolderMemory kept;
    // The folder chosen last in this run, where nothing keeps it longer.
    QString chosen;
};

FolderMemory& folderMemory()
{
    static FolderMemory memory;
    return memory;
}

// The kernel's own views of itself and its devices: their files are no
// documents, and reading some of them (/proc/kmsg) waits for ever.
bool isPseudoFileFolder(const QString& canonical)
{
    for (const QLatin1StringView root : {"/proc"_L1, "/sys"_L1, "/dev"_L1}) {
        if (canonical == root || canonical.startsWith(QString(root) + u'/'))
            return true;
    }
    // The same file systems mounted somewhere else.
    struct statfs fs
    { };
    // A folder whose file system cannot even be told is no place to start.
    if (::statfs(QFile::encodeName(canonical).constData(), &fs) != 0)
        return true;
    constexpr long procMagic = 0x9fa0;
    constexpr long sysfsMagic = 0x62656572;
    return fs.f_type == procMagic || fs.f_type == sysfsMagic;
}

// A folder a panel may start in: still there, one this user can list and
// enter, and none of the kernel's pseudo-file folders.
bool isStartFolder(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    if (!info.isDir() || !info.isReadable() || !info.isExecutable())
        return false;
    const QString canonical = info.canonicalFilePath();
    return !canonical.isEmpty() && !isPseudoFileFolder(canonical);
}

QMimeType mimeTypeByName(const QFileInfo& info)
{
    const QMimeDatabase mimeTypes;
    const QList<QMimeType> named = mimeTypes.mimeTypesForFileName(info.fileName());
    return named.isEmpty() ? mimeTypes.mimeTypeForName(u"application/octet-stream"_s) : named.first();
}

// Icons and types of the listed files from their names alone. Qt's own
// provider, and the desktop's through the platform theme, read a file whose
// name says nothing to learn its type, and the list is filled on the main
// thread: one file that never answers a read (/proc/kmsg for root, a file on
// a stalled mount) would stop the whole app.
class FileNameIconProvider final : public QFileIconProvider
{
public:
    using QFileIconProvider::icon;

    QIcon icon(const QFileInfo& info) const override
    {
        if (info.isRoot())
            return icon(Drive);
        if (info.isDir())
            return icon(Folder);
        const QIcon named = QIcon::fromTheme(mimeTypeByName(info).iconName());
        return named.isNull() ? icon(File) : named;
    }

    QString type(const QFileInfo& info) const override
    {
        // Folders, links and special files are told apart by stat alone.
        if (!info.isFile() || info.isRoot())
            return QFileIconProvider::type(info);
        const QMimeType mimeType = mimeTypeByName(info);
        return mimeType.comment().isEmpty() ? mimeType.name() : mimeType.comment();
    }
};

// One for every dialog: the list of each asks it from the main thread.
QAbstractFileIconProvider* fileNameIconProvider()
{
    static FileNameIconProvider provider;
    return &provider;
}

// Keeps the keyboard with the panel's name field, as the toolkit sees it,
// while the student types there. The toolkit can lose track of the window
// that has the keyboard while the panel's completion list opens and closes
// under fast typing on a busy machine: it drops the window system's word
// that the panel has the keyboard back while the list is open, and then
// counts no window of the app as active. Qt's panel takes typing into a
// field without the keyboard for its own doing: it chooses in its list each
// folder the typed path names on the way (from "/" on) and leaves them
// chosen, and Return then opens the first of those folders, emptying the
// name, instead of answering with the typed path. Keys only reach the field
// from the window system through the panel, so the panel has the keyboard.
void keepKeyboardWithTypedName(QFileDialog* dialog)
{
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!name)
        return;
    // Typed text is told before the panel looks at the changed name.
    QObject::connect(name, &QLineEdit::textEdited, dialog, [dialog, name] {
        if (QApplication::focusWidget() == name || !dialog->isVisible())
            return;
        if (QApplication::activeWindow() != dialog)
            QApplication::setActiveWindow(dialog);
        name->setFocus(Qt::ActiveWindowFocusReason);
    });
}

QFileDialog* makeDialog(const FileChooserRequest& request, QWidget* parent)
{
    // Not the folder the app was started from (Qt's own choice).
    auto* dialog = new QFileDialog(parent, request.title, fileChooserStartFolder(request));
    // Before the event loop brings the first listing, which asks for icons.
    dialog->setIconProvider(fileNameIconProvider());
    dialog->setObjectName(QStringLiteral("fileChooserDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::NonModal);
    if (!request.acceptLabel.isEmpty())
        dialog->setLabelText(QFileDialog::Accept, request.acceptLabel);
    if (!request.nameFilter.isEmpty())
        dialog->setNameFilter(request.nameFilter);
    // Centred frame over frame over the window it is for, as every sheet
    // opens (Qt's own place for it guesses a frame, and stands higher).
    vtCentreOverOwner(dialog);
    keepKeyboardWithTypedName(dialog);
    return dialog;
}

void showFreeStanding(QFileDialog* dialog, FileChooser::Completion done)
{
    // One completion whatever closes the dialog: accept, reject, or the
    // dialog going away with its parent while still open. It is taken when
    // the dialog answers but runs only once the dialog's own handling has
    // returned: a caller that spins the event loop (a progress sheet) would
    // otherwise delete the dialog, closed with WA_DeleteOnClose, under its
    // own stack. The application outlives every dialog, so the call is not
    // dropped with the dialog or its parent.
    auto pending = std::make_shared<FileChooser::Completion>(std::move(done));
    auto finish = [pending](std::optional<QString> path) {
        if (!*pending)
            return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [callback = std::exchange(*pending, nullptr), path = std::move(path)] { callback(path); },
            Qt::QueuedConnection);
    };
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, finish](int result) {
        const QStringList files = dialog->selectedFiles();
        // The folder is kept only once the caller's save or read there
        // worked (keepFileChooserFolderOf).
        if (result == QDialog::Accepted && !files.isEmpty() && !files.first().isEmpty())
            finish(files.first());
        else
            finish(std::nullopt);
    });
    QObject::connect(dialog, &QObject::destroyed, [finish] { finish(std::nullopt); });
    // show(), not open(): open() would make the dialog window-modal.
    dialog->show();
    // The control of the window under the panel that takes the keyboard back
    // shows it as the answer given here says (the ring after Escape or
    // Return), not as it looked when the panel opened: Ctrl+S after a click
    // left it without one. Told as the panel hides, before the window can
    // have the keyboard back.
    if (QWindow* handle = dialog->windowHandle()) {
        QObject::connect(
            handle, &QWindow::visibleChanged, dialog,
            [under = QPointer<QWidget>(dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr)](
                bool visible) {
                if (!visible && under)
                    VTFocusRing::showAsLastInputOnReturn(under->focusWidget());
            },
            Qt::DirectConnection);
    }
}

} // namespace

void setFileChooserFolderMemory(FileChooserFolderMemory memory)
{
    folderMemory().kept = std::move(memory);
}

void keepFileChooserFolderOf(const QString& file)
{
    if (file.isEmpty())
        return;
    const QString folder = QFileInfo(file).absolutePath();
    FolderMemory& memory = folderMemory();
    memory.chosen = folder;
    if (memory.kept.keep)
        memory.kept.keep(folder);
}

QString fileChooserStartFolder(const FileChooserRequest& request)
{
    const FolderMemory& memory = folderMemory();
    const QString kept = memory.kept.recall ? memory.kept.recall() : QString();
    for (const QString& folder : {kept, memory.chosen, request.startDirectory}) {
        if (isStartFolder(folder))
            return folder;
    }
    return QDir::homePath();
}

void QtFileChooser::chooseSaveLocation(const FileChooserRequest& request, QWidget* parent, Completion done)
{
    QFileDialog* dialog = makeDialog(request, parent);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // Qt asks before replacing an existing file; folders can be created from
    // the dialog itself.
    dialog->setOption(QFileDialog::DontConfirmOverwrite, false);
    dialog->setOption(QFileDialog::ReadOnly, false);
    if (!request.defaultSuffix.isEmpty())
        dialog->setDefaultSuffix(request.defaultSuffix);
    if (!request.suggestedName.isEmpty())
        dialog->selectFile(request.suggestedName);
    showFreeStanding(dialog, std::move(done));
}

void QtFileChooser::chooseExistingFile(const FileChooserRequest& request, QWidget* parent, Completion done)
{
    QFileDialog* dialog = makeDialog(request, parent);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // One file that exists; a folder cannot be chosen.
    dialog->setFileMode(QFileDialog::ExistingFile);
    showFreeStanding(dialog, std::move(done));
}

void FakeFileChooser::chooseSaveLocation(const FileChooserRequest& request, QWidget* parent, Completion done)
{
    this->request(Panel::save, request, parent, std::move(done));
}

void FakeFileChooser::chooseExistingFile(const FileChooserRequest& request, QWidget* parent, Completion done)
{
    this->request(Panel::open, request, parent, std::move(done));
}

void FakeFileChooser::request(
    Panel panel, const FileChooserRequest& request, QWidget* parent, Completion done)
{
    ++m_requestCount;
    m_lastPanel = panel;
    m_lastRequest = request;
    m_lastParent = parent;
    if (m_immediate) {
        done(*m_immediate);
        return;
    }
    // A second request while one is open cancels the first, as a new panel
    // would replace the old one.
    if (m_pending)
        finish(std::nullopt);
    m_pending = std::move(done);
}

bool FakeFileChooser::answer(const QString& path)
{
    return finish(path);
}

bool FakeFileChooser::cancel()
{
    return finish(std::nullopt);
}

bool FakeFileChooser::finish(std::optional<QString> path)
{
    if (!m_pending)
        return false;
    Completion callback = std::exchange(m_pending, nullptr);
    callback(std::move(path));
    return true;
}
