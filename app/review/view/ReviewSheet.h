#pragma once

#include <QString>

class QDialog;
class QWidget;

// A window-modal sheet over the window of `anchor` holding `content`,
// deleted once closed; Escape closes it like Cancel.
QDialog* presentReviewSheet(QWidget* anchor, QWidget* content, const QString& objectName);
