// The export flows screens call: all stored sessions for the settings
// window, one session for the review and the history list. Each returns the
// file's bytes with the name and type the save panel proposes.

#include "app/data/DataExportService.h"
#include "app/data/ExportJsonWriter.h"
#include "app/model/ActivitySegment.h"
#include "app/model/ModelContext.h"
#include "app/model/StudySession.h"

#include <QSet>
#include <limits>

namespace {

// What an export reads of a segment: its own fields and what its sample for
// the metrics needs.
const QStringList& exportedSegmentFields()
{
    static const QStringList names {QStringLiteral("id"), QStringLiteral("startDate"),
        QStringLiteral("endDate"), QStringLiteral("duration"), QStringLiteral("applicationName"),
        QStringLiteral("classificationRawValue"), QStringLiteral("isInactive"),
        QStringLiteral("activitySourceRawValue"), QStringLiteral("hostname"),
        QStringLiteral("pdfDisplayLabelStorage"), QStringLiteral("pdfLabelSourceRawValue")};
    return names;
}

// The sessions table needs only the metrics.
const QStringList& sampleSegmentFields()
{
    static const QStringList names {QStringLiteral("id"), QStringLiteral("startDate"),
        QStringLiteral("endDate"), QStringLiteral("duration"), QStringLiteral("classificationRawValue"),
        QStringLiteral("isInactive"), QStringLiteral("activitySourceRawValue")};
    return names;
}

QString readFailure(const ModelContext& context)
{
    return QStringLiteral("The study history could not be read: ") + context.lastErrorDescription();
}

} // namespace

Result<ExportFile, QString> DataExportService::exportAllSessions(ModelContext& context, Format format,
    bool filenameLabelsEnabled, Date exportedAt, const DataProgressReporting& progress)
{
    // Earliest start first, as the store orders them.
    const auto sessions = context.fetchSessions();
    if (!sessions)
        return readFailure(context);
    const auto total = std::int64_t(sessions->size());
    std::int64_t done = 0;
    reportProgress(progress, DataOperationPhase::exportingSessions, 0, total);

    const bool json = format == Format::json;
    std::optional<ExportJsonWriter> writer;
    QuellmarchExportDocument document;
    document.exportedAt = exportedAt;
    QList<QStringList> rows;
    if (json) {
        writer.emplace(document.formatVersion, exportedAt);
    } else {
        rows.reserve(qsizetype(total) + 1);
        rows.push_back(sessionCSVHeader);
    }

    std::optional<QString> failure;
    QSet<const StudySession*> visited;
    const auto take = [&](const StudySession& session, const std::vector<ActivitySegmentFields>& segments) {
        if (failure)
            return;
        visited.insert(&session);
        const ExportSession record
            = ExportSession::fromValues(session, segments, filenameLabelsEnabled, json);
        if (json) {
            if (auto added = writer->add(record); !added)
                failure = added.error();
        } else {
            rows.push_back(csvSessionRow(record, document));
        }
        reportProgress(progress, DataOperationPhase::exportingSessions, ++done, total);
    };
    // The bulk reader visits the sessions of a range of starts in start
    // order, one session's segment values at a time, building no records.
    // A start that is not a finite moment is in no range: those sessions,
    // which the store orders last, follow from their records.
    constexpr double infinity = std::numeric_limits<double>::infinity();
    if (!context.visitSessionsWithSegmentFields(Date::fromReferenceSeconds(-infinity),
            Date::fromReferenceSeconds(infinity), json ? exportedSegmentFields() : sampleSegmentFields(),
            take))
        return readFailure(context);
    for (const auto& session : *sessions) {
        if (failure)
            break;
        if (visited.contains(session.get()))
            continue;
        std::vector<ActivitySegmentFields> values;
        for (const auto& segment : session->segments())
            values.push_back(segment->fields());
        take(*session, values);
    }
    if (failure)
        return *failure;

    if (json) {
        auto bytes = writer->finish();
        if (!bytes)
            return bytes.error();
        return ExportFile {
            std::move(*bytes), QStringLiteral("Vantorelle Sessions.json"), ExportContentType::json};
    }
    return ExportFile {
        csvText(rows), QStringLiteral("Vantorelle Sessions.csv"), ExportContentType::commaSeparatedText};
}

Result<ExportFile, QString> DataExportService::exportSession(
    const StudySession& session, Format format, bool filenameLabelsEnabled, Date exportedAt)
{
    QuellmarchExportDocument document;
    document.exportedAt = exportedAt;
    document.sessions.push_back(ExportSession::fromSession(session, filenameLabelsEnabled));
    if (format == Format::json) {
        auto bytes = jsonData(document);
        if (!bytes)
            return Result<ExportFile, QString>::failure(bytes.error());
        return ExportFile {
            std::move(*bytes), QStringLiteral("Vantorelle Session.json"), ExportContentType::json};
    }
    const ExportSession& record = document.sessions.front();
    QList<QStringList> rows;
    rows.reserve(qsizetype(record.segments.size()) + 1);
    rows.push_back(segmentCSVHeader);
    for (const auto& segment : record.segments)
        rows.push_back(csvSegmentRow(segment, record));
    return ExportFile {
        csvText(rows), QStringLiteral("Vantorelle Session.csv"), ExportContentType::commaSeparatedText};
}
