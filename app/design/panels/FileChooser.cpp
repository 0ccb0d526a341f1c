#include "app/design/panels/FileChooser.h"

#include "app/design/containers/VTSheet.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMetaObject>
#include <memory>
#include <utility>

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

bool isFolder(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

void rememberFolderOf(const QString& file)
{
    const QString folder = QFileInfo(file).absolutePath();
    FolderMemory& memory = folderMemory();
    memory.chosen = folder;
    if (memory.kept.keep)
        memory.kept.keep(folder);
}

QFileDialog* makeDialog(const FileChooserRequest& request, QWidget* parent)
{
    // Not the folder the app was started from (Qt's own choice).
    auto* dialog = new QFileDialog(parent, request.title, fileChooserStartFolder(request));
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
        if (result == QDialog::Accepted && !files.isEmpty() && !files.first().isEmpty()) {
            rememberFolderOf(files.first());
            finish(files.first());
        } else
            finish(std::nullopt);
    });
    QObject::connect(dialog, &QObject::destroyed, [finish] { finish(std::nullopt); });
    // show(), not open(): open() would make the dialog window-modal.
    dialog->show();
}

} // namespace

void setFileChooserFolderMemory(FileChooserFolderMemory memory)
{
    folderMemory().kept = std::move(memory);
}

QString fileChooserStartFolder(const FileChooserRequest& request)
{
    const FolderMemory& memory = folderMemory();
    const QString kept = memory.kept.recall ? memory.kept.recall() : QString();
    for (const QString& folder : {kept, memory.chosen, request.startDirectory}) {
        if (isFolder(folder))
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
