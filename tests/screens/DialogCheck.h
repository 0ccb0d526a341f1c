#pragma once

#include <QStringList>

class QWidget;

// What a person would find wrong with a dialog shown over its window on a
// real display (xcb, with a window manager): the window manager does not
// know it as a dialog of that window (WM_TRANSIENT_FOR, the dialog type,
// neither minimise nor maximise asked for), it does not lie wholly on the screen, or its
// modal card does not reach the dialog's edges.
namespace dialogCheck {

QStringList findings(QWidget* dialog, bool checksScreen);

// What is wrong with a sheet as it opened: it shows a scroll bar although
// the screen's free area has room for it to be as tall as its content, or a
// part of its content that scrolls between a fixed heading and footer does.
QStringList openingFindings(QWidget* dialog);

} // namespace dialogCheck
