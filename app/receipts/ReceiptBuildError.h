#pragma once

#include <QString>

// Why a receipt cannot be built. Each case has one sentence for the user.
enum class ReceiptBuildError {
    activeSession,
    noSessionsForDay,
    noSessionsForWeek,
    unavailableSession,
    incompleteSession
};

// The failures of drawing and exporting a receipt.
enum class ReceiptRenderError { renderingFailed, invalidPNG, clipboardFailed, temporaryFileFailed };

QString errorDescription(ReceiptBuildError error);
QString errorDescription(ReceiptRenderError error);
