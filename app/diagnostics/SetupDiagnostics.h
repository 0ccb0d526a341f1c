#pragma once

#include "app/diagnostics/NativeHostSetupSnapshot.h"

#include <QString>
#include <QtGlobal>
#include <optional>

class ModelContext;

// The setup test's probes and the checks of the texts it prints. The probes
// prove that activity tracking and the store work without creating a session
// or writing anything.
namespace SetupDiagnostics {

inline const QString chromeBundleIdentifier = QStringLiteral("com.google.Chrome");
inline const QString sampleApplicationName = QStringLiteral("Setup diagnostic");
inline const QString sampleBundleIdentifier = QStringLiteral("com.vantorelle.setup-diagnostic");
// A host manifest is a few hundred bytes; a larger file is not read.
inline constexpr qint64 manifestReadLimit = 1024 * 1024;
inline const QString unavailableText = QStringLiteral("Unavailable");
inline const QString developmentText = QStringLiteral("Development");

// A version of at most 48 characters, trimmed, with at least one digit and
// only ASCII letters, digits and "._+-"; else none.
std::optional<QString> sanitisedVersion(const std::optional<QString>& version);
// A system version of at most 80 characters, trimmed, beginning "Version ",
// "macOS " or "Linux " (the description the diagnostics give this system),
// with only ASCII letters, digits and " ._()+-"; else none.
std::optional<QString> sanitisedOSVersion(const QString& version);
// One of the architecture texts the diagnostics give, else none.
std::optional<QString> acceptedArchitecture(const QString& architecture);

// Every character lies in "a" to "p" (true for an empty text).
bool isChromeExtensionIdentifier(const QString& text);
// The 32-letter identifier of "chrome-extension://<id>/", else none.
std::optional<QString> extensionIdentifier(const QString& origin);

// Reads the manifest at `path` as a regular file of at most 1 MiB (a pipe or
// a device is not opened) and tells what it declares. Never fails.
NativeHostSetupSnapshot inspectNativeHostManifest(
    const std::optional<QString>& path, const QString& allowedOrigin);

// One synthetic sample through a throw-away activity timeline.
bool runSamplingProbe();
// Counts sessions, then segments; nothing is inserted, changed or saved.
bool probeSessionStore(ModelContext& context);

} // namespace SetupDiagnostics
