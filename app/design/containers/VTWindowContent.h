#pragma once

class QScrollArea;
class QWidget;

// Holds `content`, the whole content of a window of its own, so that every
// part of it can still be scrolled to where the window is smaller than the
// content's smallest size: a tiling window manager gives a window its tile,
// whatever the smallest size the window asks for. Elsewhere nothing changes:
// the window asks for the content's smallest size (following it as it
// changes), and the content fills the window. Takes no Tab stop of its own;
// a control the keyboard reaches is scrolled into view.
QScrollArea* vtWindowContent(QWidget* content);
