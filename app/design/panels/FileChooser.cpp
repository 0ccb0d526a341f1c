#include "app/design/panels/FileChooser.h"

#include <QFileDialog>
#include <memory>
#include <utility>

namespace {

QFileDialog* makeDialog(const FileChooserRequest& request, QWidget* parent)
{
    auto* dialog = new QFileDialog(parent, request.title, request.startDirectory);
    dialog->setObjectName(QStringLiteral("fileChooserDialog"));
    // Not deleted on close: see showFreeStanding.
    dialog->setWindowModality(Qt::NonModal);
    if (!request.acceptLabel.isEmpty())
        dialog->setLabelText(QFileDialog::Accept, request.acceptLabel);
    if (!request.nameFilter.isEmpty())
        dialog->setNameFilter(request.nameFilter);
    return dialog;
}

void showFreeStanding(QFileDialog* dialog, FileChooser::Completion done)
{
    // One completion whatever closes the dialog: accept, reject, or the
    // dialog going away with its parent while still open.
    auto pending = std::make_shared<FileChooser::Completion>(std::move(done));
    auto finish = [pending](std::optional<QString> path) {
        if (!*pending)
            return;
        FileChooser::Completion callback = std::exchange(*pending, nullptr);
        callback(std::move(path));
    };
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, finish](int result) {
        const QStringList files = dialog->selectedFiles();
        if (result == QDialog::Accepted && !files.isEmpty() && !files.first().isEmpty())
            finish(files.first());
        else
            finish(std::nullopt);
        // Deleted once the completion is over, from the event loop. Deleted
        // on close, the dialog would go inside a completion that lets events
        // in (a progress sheet waiting for its window does) while its own
        // finished() is still running.
        dialog->deleteLater();
    });
    QObject::connect(dialog, &QObject::destroyed, [finish] { finish(std::nullopt); });
    // show(), not open(): open() would make the dialog window-modal.
    dialog->show();
}

} // namespace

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
