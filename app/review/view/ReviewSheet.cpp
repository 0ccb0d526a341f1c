/*
 * Builds a sheet with vtMakeSheet, opens it without blocking and returns the dialog to the caller.
 */
#include "app/review/view/ReviewSheet.h"

#include "app/design/containers/VTSheet.h"

#include <QDialog>

QDialog* presentReviewSheet(QWidget* anchor, QWidget* content, const QString& objectName)
{
    QDialog* dialog = vtMakeSheet(anchor, content, objectName);
    dialog->open();
    return dialog;
}
