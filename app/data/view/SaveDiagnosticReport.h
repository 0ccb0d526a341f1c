#pragma once

#include "app/data/view/DataExportService.h"

struct DiagnosticReport;
class QWidget;

inline const QString diagnosticReportFileName = QStringLiteral("Vantorelle Diagnostic.txt");

// Saves the report's text as UTF-8 without a byte-order mark through the
// save panel, suggesting "Vantorelle Diagnostic.txt" as plain text. Returns at
// once; `done` runs once with the outcome (the write's sentence on failure).
// The diagnostic preview and the settings' save button both use it.
void saveDiagnosticReport(DataExportService& service, const DiagnosticReport& report, QWidget* parent,
    DataExportService::Completion done);
