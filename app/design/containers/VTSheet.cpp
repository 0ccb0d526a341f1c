#include "app/design/containers/VTSheet.h"

#include <QDialog>
#include <QVBoxLayout>

QDialog* vtMakeSheet(QWidget* anchor, QWidget* content, const QString& objectName)
{
    auto* dialog = new QDialog(anchor ? anchor->window() : nullptr);
    dialog->setObjectName(objectName);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    return dialog;
}
