#include "app/shell/ui/ShellSheet.h"

#include "app/shell/ui/ShellIcons.h"

#include <QVBoxLayout>

QDialog* presentSheet(QWidget* anchor, QWidget* content, const QString& objectName)
{
    auto* dialog = new QDialog(anchor ? anchor->window() : nullptr);
    dialog->setObjectName(objectName);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setWindowTitle(QStringLiteral("Vantorelle"));
    dialog->setWindowIcon(ShellIcons::appIcon());
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    dialog->resize(dialog->sizeHint().expandedTo(QSize(560, 360)));
    dialog->open();
    return dialog;
}
