#pragma once

#include <QString>

class QDialog;
class QWidget;

// A sheet: a window-modal dialog over the window of `anchor` holding
// `content` edge to edge, deleted once closed. Not yet open, so callers can
// give it a title and a size first; Escape closes it like the platform's
// close button.
QDialog* vtMakeSheet(QWidget* anchor, QWidget* content, const QString& objectName);
