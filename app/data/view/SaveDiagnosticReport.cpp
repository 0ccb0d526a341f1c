/*
 * Encodes the report's text before handing it on, so the report itself need not live until the
 * save ends.
 */
#include "app/data/view/SaveDiagnosticReport.h"

#include "app/diagnostics/DiagnosticReport.h"

void saveDiagnosticReport(DataExportService& service, const DiagnosticReport& report, QWidget* parent,
    DataExportService::Completion done)
{
    // QString::toUtf8 writes no byte-order mark.
    service.save(report.text.toUtf8(), diagnosticReportFileName, ExportContentType::plainText, parent,
        std::move(done));
}
