/*
 * Turns one session into bytes and sends bytes to the shared save panel, translating formats and
 * outcomes between the two sides. Encoding and saving share no state: the caller carries the bytes
 * from one to the other, and an encoding error comes back before a panel is involved. The panels
 * are held by reference and must outlive the service.
 */
#include "app/data/view/SessionExportService.h"

#include "app/data/DataExportService.h"

SessionExportService::SessionExportService(DataExportService& panels, QWidget* panelParent)
    : m_panels(panels)
    , m_panelParent(panelParent)
{ }

Result<QByteArray, QString> SessionExportService::encode(
    const StudySession& session, Format format, bool filenameLabelsEnabled, Date exportedAt)
{
    auto file = DataExportService::exportSession(session,
        format == Format::json ? DataExportService::Format::json : DataExportService::Format::csv,
        filenameLabelsEnabled, exportedAt);
    if (!file)
        return Result<QByteArray, QString>::failure(file.error());
    return Result<QByteArray, QString>::success(std::move(file->data));
}

void SessionExportService::save(
    QByteArray data, const QString& suggestedName, Format format, std::function<void(SaveOutcome)> done)
{
    const ExportContentType type
        = format == Format::json ? ExportContentType::json : ExportContentType::commaSeparatedText;
    // The callback owns `done` and does not capture `this`, so it can still run after the service
    // is gone.
    m_panels.save(
        data, suggestedName, type, m_panelParent, [done = std::move(done)](const DataSaveOutcome& outcome) {
            switch (outcome.kind) {
            case DataSaveOutcome::Kind::saved:
                done(Saved {outcome.path});
                return;
            case DataSaveOutcome::Kind::cancelled:
                done(Cancelled {});
                return;
            case DataSaveOutcome::Kind::failed:
                done(WriteFailed {outcome.errorDescription});
                return;
            }
        });
}
