#pragma once

// Everything of qm_testsupport, the helpers every area's tests share (QtCore
// only): GoogleTest printers for Qt values, environment guards, temporary
// folders, file helpers, waiting for other processes, where an X server
// sends the keys typed, moments in named zones, and helper programs spoken
// to in lines. Fixtures of stored
// sessions are in tests/support/study/ (library qm_testsupport_study).
#include "tests/support/FileHelpers.h"
#include "tests/support/KeyboardFocus.h"
#include "tests/support/ShownWindows.h"
#include "tests/support/Moments.h"
#include "tests/support/ProbeProcess.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/Waiting.h"
