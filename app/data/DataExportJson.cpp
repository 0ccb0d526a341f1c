// The JSON form of a session export: keys sorted, two spaces of indentation,
// dates as whole-second UTC text, identifiers in upper case.

#include "app/data/BackupDates.h"
#include "app/data/DataExportService.h"
#include "app/data/ExportJsonWriter.h"
#include "common/values/Uuid.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace {

using json = nlohmann::json;

constexpr int indentWidth = 2;
// A session sits inside the root object's "sessions" list.
constexpr int sessionDepth = 2;

// Thrown inside this file only, for a value no export text can hold; the
// encoder turns it into its error.
struct Unwritable : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

std::string text(const QString& value)
{
    return value.toStdString();
}

std::string dateText(Date date)
{
    auto formatted = backupDates::format(date);
    if (!formatted)
        throw Unwritable("a date outside the years 1 to 9999");
    return std::move(*formatted);
}

double number(double value)
{
    // The records make every number finite; one that is not would come out
    // as null, which is no number.
    if (!std::isfinite(value))
        throw Unwritable("a number that is not finite");
    return value;
}

json segmentValue(const ExportSegment& s)
{
    json o = json::object();
    o["startDate"] = dateText(s.startDate);
    o["endDate"] = dateText(s.endDate);
    o["duration"] = number(s.duration);
    o["resourceType"] = text(s.resourceType);
    o["applicationDisplayName"] = text(s.applicationDisplayName);
    if (s.browserDisplayName)
        o["browserDisplayName"] = text(*s.browserDisplayName);
    if (s.hostname)
        o["hostname"] = text(*s.hostname);
    if (s.pdfLabel)
        o["pdfLabel"] = text(*s.pdfLabel);
    o["classification"] = text(s.classification);
    o["inactive"] = s.inactive;
    return o;
}

json sessionValue(const ExportSession& s)
{
    json o = json::object();
    o["id"] = uuid::toText(s.id).toStdString();
    o["subject"] = text(s.subject);
    o["goal"] = text(s.goal);
    o["notes"] = text(s.notes);
    if (s.plannedDuration)
        o["plannedDuration"] = number(*s.plannedDuration);
    o["startDate"] = dateText(s.startDate);
    if (s.endDate)
        o["endDate"] = dateText(*s.endDate);
    o["status"] = text(s.status);
    o["timerDuration"] = number(s.timerDuration);
    o["focusedDuration"] = number(s.focusedDuration);
    o["distractedDuration"] = number(s.distractedDuration);
    o["neutralDuration"] = number(s.neutralDuration);
    o["unclassifiedDuration"] = number(s.unclassifiedDuration);
    o["ignoredDuration"] = number(s.ignoredDuration);
    o["inactiveDuration"] = number(s.inactiveDuration);
    o["studyMode"] = text(s.studyMode);
    o["passiveStudyDuration"] = number(s.passiveStudyDuration);
    o["confirmedBreakDuration"] = number(s.confirmedBreakDuration);
    o["timingMode"] = text(s.timingMode);
    o["totalConfirmedStudyDuration"] = number(s.totalConfirmedStudyDuration);
    if (s.focusScore)
        o["focusScore"] = number(*s.focusScore);
    o["longestFocusBlock"] = number(s.longestFocusBlock);
    o["meaningfulInterruptions"] = s.meaningfulInterruptions;
    json segments = json::array();
    for (const auto& segment : s.segments)
        segments.push_back(segmentValue(segment));
    o["segments"] = std::move(segments);
    return o;
}

std::string dump(const json& value)
{
    // Texts are the store's own and valid UTF-16; should one still not
    // convert, a replacement character is better than no export.
    return value.dump(indentWidth, ' ', false, json::error_handler_t::replace);
}

} // namespace

ExportJsonWriter::ExportJsonWriter(std::int64_t formatVersion, Date exportedAt)
{
    try {
        // The root's keys in sorted order: exportedAt, formatVersion, sessions.
        m_bytes += "{\n  \"exportedAt\": ";
        m_bytes += dump(json(dateText(exportedAt)));
        m_bytes += ",\n  \"formatVersion\": ";
        m_bytes += std::to_string(formatVersion);
        m_bytes += ",\n  \"sessions\": [";
    } catch (const std::exception& e) {
        m_failure = QStringLiteral("The export time cannot be written: ") + QString::fromUtf8(e.what())
            + QStringLiteral(".");
    }
}

Result<void, QString> ExportJsonWriter::add(const ExportSession& session)
{
    if (m_failure)
        return *m_failure;
    std::string encoded;
    try {
        encoded = dump(sessionValue(session));
    } catch (const std::exception& e) {
        return QStringLiteral("The session ") + uuid::toText(session.id)
            + QStringLiteral(" cannot be exported: ") + QString::fromUtf8(e.what()) + QStringLiteral(".");
    }
    const std::string indent(std::size_t(indentWidth * sessionDepth), ' ');
    m_bytes += m_empty ? "\n" : ",\n";
    m_empty = false;
    m_bytes.append(indent.data(), qsizetype(indent.size()));
    // No text value holds a raw line break (JSON escapes it), so every line
    // break of the dump starts a line that moves in by the session's depth.
    std::size_t from = 0;
    while (true) {
        const std::size_t at = encoded.find('\n', from);
        if (at == std::string::npos) {
            m_bytes.append(encoded.data() + from, qsizetype(encoded.size() - from));
            break;
        }
        m_bytes.append(encoded.data() + from, qsizetype(at + 1 - from));
        m_bytes.append(indent.data(), qsizetype(indent.size()));
        from = at + 1;
    }
    return {};
}

Result<QByteArray, QString> ExportJsonWriter::finish()
{
    if (m_failure)
        return *m_failure;
    m_bytes += m_empty ? "]\n}" : "\n  ]\n}";
    return std::exchange(m_bytes, QByteArray());
}

Result<QByteArray, QString> DataExportService::jsonData(const QuellmarchExportDocument& document)
{
    ExportJsonWriter writer(document.formatVersion, document.exportedAt);
    for (const auto& session : document.sessions) {
        if (auto added = writer.add(session); !added)
            return added.error();
    }
    return writer.finish();
}
