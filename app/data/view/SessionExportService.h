#pragma once

#include "app/review/SessionExportFlow.h"

class DataExportService;
class QWidget;

// The session review's and the history list's way to a file: the export
// document of one session or its segments table, saved through the shared
// save panel.
class SessionExportService final : public SessionExporting
{
public:
    // `panelParent` may be null: the panel is free-standing either way.
    SessionExportService(DataExportService& panels, QWidget* panelParent = nullptr);

    Result<QByteArray, QString> encode(
        const StudySession& session, Format format, bool filenameLabelsEnabled, Date exportedAt) override;
    void save(QByteArray data, const QString& suggestedName, Format format,
        std::function<void(SaveOutcome)> done) override;

private:
    DataExportService& m_panels;
    QWidget* m_panelParent;
};
