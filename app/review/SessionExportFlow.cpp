/*
 * Runs one session export from encoding to saving and passes the result back through the caller's
 * callbacks.
 */
#include "app/review/SessionExportFlow.h"

namespace sessionExport {

QString suggestedName(SessionExporting::Format format)
{
    return format == SessionExporting::Format::json ? QStringLiteral("Vantorelle Session.json")
                                                    : QStringLiteral("Vantorelle Session.csv");
}

// Both callbacks must hold a function, since neither is tested before it is called.
void start(SessionExporting& exporter, const StudySession& session, SessionExporting::Format format,
    bool filenameLabelsEnabled, Date now, const Callbacks& callbacks)
{
    callbacks.setMessage(std::nullopt);
    auto encoded = exporter.encode(session, format, filenameLabelsEnabled, now);
    if (!encoded) {
        callbacks.setMessage(std::nullopt);
        callbacks.reportError(failurePrefix + encoded.error());
        // Without this return the failed result would be read for its value below.
        return;
    }
    // The lambda copies the callbacks because the answer may come after this function has
    // returned; whatever they refer to must still exist then.
    exporter.save(std::move(encoded).value(), suggestedName(format), format,
        [callbacks](SessionExporting::SaveOutcome outcome) {
            if (std::holds_alternative<SessionExporting::Saved>(outcome)) {
                callbacks.setMessage(successMessage);
            } else if (const auto* failed = std::get_if<SessionExporting::WriteFailed>(&outcome)) {
                callbacks.setMessage(std::nullopt);
                callbacks.reportError(failurePrefix + failed->description);
            }
        });
}

} // namespace sessionExport
