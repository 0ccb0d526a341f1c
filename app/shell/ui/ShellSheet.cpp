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
    // Texts that wrap ask for their height at a width: the sheet takes the
    // height its content needs at the width it gets.
    const int width = std::max(dialog->sizeHint().width(), 560);
    const int height
        = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : dialog->sizeHint().height();
    dialog->resize(width, std::max(height, 360));
    dialog->open();
    return dialog;
}
