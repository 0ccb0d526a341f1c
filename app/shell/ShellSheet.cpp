#include "app/shell/ShellSheet.h"

#include "app/design/containers/VTSheet.h"
#include "app/shell/ShellIcons.h"

#include <QDialog>
#include <algorithm>

namespace {

QDialog* makeShellSheet(QWidget* anchor, QWidget* content, const QString& objectName)
{
    QDialog* dialog = vtMakeSheet(anchor, content, objectName);
    dialog->setWindowTitle(QStringLiteral("Vantorelle"));
    dialog->setWindowIcon(ShellIcons::appIcon());
    // Its content's width between 560 and 720, at least 360 high; the sheet
    // grows to its content's height at that width when it opens.
    dialog->resize(std::clamp(dialog->sizeHint().width(), 560, 720), 360);
    return dialog;
}

} // namespace

QDialog* presentSheet(QWidget* anchor, QWidget* content, const QString& objectName)
{
    QDialog* dialog = makeShellSheet(anchor, content, objectName);
    vtOpenSheet(dialog);
    return dialog;
}

QDialog* presentUnaskedSheet(QWidget* anchor, QWidget* content, const QString& objectName)
{
    QDialog* dialog = makeShellSheet(anchor, content, objectName);
    vtOpenUnasked(dialog);
    return dialog;
}
