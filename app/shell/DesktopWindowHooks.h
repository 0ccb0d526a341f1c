#pragma once

// Lets the windows the app opens by itself ask the desktop what they need
// (which window is active, raising the window in front again, attention,
// the window manager's answer, which window covers which) where the app runs
// on X11, and makes every window the X server gives the keyboard to hand it
// on to the sheet or modal dialog that holds it
// (vtGiveKeyboardToTheSheetHolding); elsewhere they do without. The app calls
// it once, as it starts.
void connectUnaskedWindowsToTheDesktop();
