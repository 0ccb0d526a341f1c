#pragma once

#include "bridge/BrowserBridgeStore.h"
#include "common/values/Date.h"
#include "tests/support/TestSupport.h"

#include <QString>
#include <QUuid>

namespace bridgetest {

// A real bridge folder under a fresh temporary folder, removed afterwards.
struct TempBridge
{
    TempBridge();
    QString path(const QString& relative) const { return root + QLatin1Char('/') + relative; }

    qmtest::TemporaryFolder dir;
    QString root;
    bridge::BrowserBridgeStore store;
};

// 2026-01-01 00:00:00 UTC.
Date january2026();

QUuid uuidFrom(const char* text);

} // namespace bridgetest
