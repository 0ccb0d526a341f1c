#pragma once

#include "app/browser/BrowserExtensionStatus.h"

#include <QList>
#include <QString>

// What the browsers pane's one row says about Google Chrome.
enum class BrowsersRowState { setupRequired, connecting, ready, recording, paused, connectionProblem };

// The badge's tone (the design kit's status tones the row uses).
enum class BrowsersRowTone { neutral, success, warning };

namespace browsersRow {

inline const QString chromeDisplayName = QStringLiteral("Google Chrome");
inline const QString chromeBundleIdentifier = QStringLiteral("com.google.Chrome");

struct Presentation
{
    QString title;
    QString systemImage;
    BrowsersRowTone tone;
    QString sentence;
};

// Chrome's entry of the service's statuses; a blank notInstalled one when
// the list has none.
BrowserExtensionStatus listedStatus(const QList<BrowserExtensionStatus>& statuses);
// Setup is required while Chrome is not installed or the host not
// registered, whatever the extension reports; otherwise by its state.
BrowsersRowState state(bool chromeInstalled, bool hostRegistered, BrowserExtensionConnectionState connection,
    bool browserTrackingPaused, bool hasActiveSession);
// Exactly when the row shows setup required or a connection problem.
bool needsAttention(BrowsersRowState state);
Presentation presentation(BrowsersRowState state);

} // namespace browsersRow
