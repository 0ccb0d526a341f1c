#pragma once

#include <QDialog>

// A sheet: a window-modal dialog over the window of `anchor` holding
// `content`, deleted once closed. Closing it by the platform (Escape, the
// window's close button) runs nothing but the dialog's finished signal.
QDialog* presentSheet(QWidget* anchor, QWidget* content, const QString& objectName);

// The same for a sheet the app opens by itself (the summary when a timer
// ends): while another program is in front it neither takes the keyboard
// nor rises over that program, and asks for attention instead.
QDialog* presentUnaskedSheet(QWidget* anchor, QWidget* content, const QString& objectName);
