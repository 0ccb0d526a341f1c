#include "app/shell/ui/ShellSheet.h"

#include "app/design/containers/VTSheet.h"
#include "app/shell/ui/ShellIcons.h"

#include <QDialog>
#include <QLayout>

QDialog* presentSheet(QWidget* anchor, QWidget* content, const QString& objectName)
{
    QDialog* dialog = vtMakeSheet(anchor, content, objectName);
    dialog->setWindowTitle(QStringLiteral("Vantorelle"));
    dialog->setWindowIcon(ShellIcons::appIcon());
    QLayout* layout = dialog->layout();
    // Texts that wrap ask for their height at a width: the sheet takes the
    // height its content needs at the width it gets.
    const int width = std::max(dialog->sizeHint().width(), 560);
    const int height
        = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : dialog->sizeHint().height();
    dialog->resize(width, std::max(height, 360));
    dialog->open();
    return dialog;
}
