#pragma once

#include "app/browser/BrowserActivityResolution.h"
#include "app/browser/BrowserExtensionStatus.h"

#include <QList>
#include <QString>
#include <optional>

// The note under the live card's current activity while a supported browser
// is recorded as one application: how far its extension is from reporting
// websites. None for any other resolution, a private window or a browser the
// app does not support.
struct BrowserStatusBanner
{
    QString text;
    QString systemImage;

    friend bool operator==(const BrowserStatusBanner&, const BrowserStatusBanner&) = default;

    static std::optional<BrowserStatusBanner> make(
        const BrowserActivityResolution& resolution, const QList<BrowserExtensionStatus>& statuses);
    static BrowserStatusBanner forState(BrowserExtensionConnectionState state);

    static inline const QString pausedNote
        = QStringLiteral("Browser detail is paused. Apps are still being recorded.");
    static inline const QString pausedSymbol = QStringLiteral("pause.circle");
};
