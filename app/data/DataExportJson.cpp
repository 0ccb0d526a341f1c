// The JSON form of a session export: keys sorted, two spaces of indentation,
// dates as whole-second UTC text, identifiers in upper case.

#include "app/data/BackupDates.h"
#include "app/data/DataExportService.h"
#include "app/data/ExportJsonWriter.h"
#include "app/data/JsonStringText.h"
#include "common/values/Uuid.h"

#include <algorithm>
#include <cmath>
#include <cstring>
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

std::string dateText(Date date)
{
    auto formatted = backupDates::format(date);
    if (!formatted)
        throw Unwritable("a date outside the years 1 to 9999");
    return std::move(*formatted);
}

// What the encoder writes for a value, produced without building a tree: a
// whole history has a million segments, and a tree of each costs more than
// the rest of the export together. The forms are the encoder's own (the
// tests compare a document with a dump of its parsed self).
void appendString(std::string& out, const QString& value)
{
    appendJsonString(out, value.toUtf8());
}

void appendNumber(std::string& out, double value)
{
    // The records make every number finite; one that is not would come out
    // as null, which is no number.
    if (!std::isfinite(value))
        throw Unwritable("a number that is not finite");
    out += json(value).dump();
}

void appendDate(std::string& out, Date date)
{
    out += '"';
    out += dateText(date);
    out += '"';
}

// Writes the members of one object, each on its own line at `indent`; the
// caller gives them in sorted key order.
struct ObjectWriter
{
    std::string& out;
    const std::string& indent;
    bool first = true;

    std::string& key(const char* name)
    {
        out += first ? "{\n" : ",\n";
        first = false;
        out += indent;
        out += '"';
        out += name;
        out += "\": ";
        return out;
    }
    void close(const std::string& outerIndent)
    {
        if (first) {
            out += "{}";
            return;
        }
        out += '\n';
        out += outerIndent;
        out += '}';
    }
};

void appendSegment(
    std::string& out, const ExportSegment& s, const std::string& outer, const std::string& inner)
{
    ObjectWriter o {out, inner};
    appendString(o.key("applicationDisplayName"), s.applicationDisplayName);
    if (s.browserDisplayName)
        appendString(o.key("browserDisplayName"), *s.browserDisplayName);
    appendString(o.key("classification"), s.classification);
    appendNumber(o.key("duration"), s.duration);
    appendDate(o.key("endDate"), s.endDate);
    if (s.hostname)
        appendString(o.key("hostname"), *s.hostname);
    o.key("inactive") += s.inactive ? "true" : "false";
    if (s.pdfLabel)
        appendString(o.key("pdfLabel"), *s.pdfLabel);
    appendString(o.key("resourceType"), s.resourceType);
    appendDate(o.key("startDate"), s.startDate);
    o.close(outer);
}

// One session as the encoder writes it in the root's "sessions" list: its
// keys three levels in, its segments four and five levels in.
void appendSession(std::string& out, const ExportSession& s)
{
    static const std::string level0(indentWidth * sessionDepth, ' ');
    static const std::string level1(indentWidth * (sessionDepth + 1), ' ');
    static const std::string level2(indentWidth * (sessionDepth + 2), ' ');
    static const std::string level3(indentWidth * (sessionDepth + 3), ' ');
    ObjectWriter o {out, level1};
    appendNumber(o.key("confirmedBreakDuration"), s.confirmedBreakDuration);
    appendNumber(o.key("distractedDuration"), s.distractedDuration);
    if (s.endDate)
        appendDate(o.key("endDate"), *s.endDate);
    if (s.focusScore)
        appendNumber(o.key("focusScore"), *s.focusScore);
    appendNumber(o.key("focusedDuration"), s.focusedDuration);
    appendString(o.key("goal"), s.goal);
    appendString(o.key("id"), uuid::toText(s.id));
    appendNumber(o.key("ignoredDuration"), s.ignoredDuration);
    appendNumber(o.key("inactiveDuration"), s.inactiveDuration);
    appendNumber(o.key("longestFocusBlock"), s.longestFocusBlock);
    o.key("meaningfulInterruptions") += std::to_string(s.meaningfulInterruptions);
    appendNumber(o.key("neutralDuration"), s.neutralDuration);
    appendString(o.key("notes"), s.notes);
    appendNumber(o.key("passiveStudyDuration"), s.passiveStudyDuration);
    if (s.plannedDuration)
        appendNumber(o.key("plannedDuration"), *s.plannedDuration);
    std::string& segments = o.key("segments");
    if (s.segments.empty()) {
        segments += "[]";
    } else {
        segments += '[';
        bool first = true;
        for (const auto& segment : s.segments) {
            segments += first ? "\n" : ",\n";
            first = false;
            segments += level2;
            appendSegment(segments, segment, level2, level3);
        }
        segments += '\n';
        segments += level1;
        segments += ']';
    }
    appendDate(o.key("startDate"), s.startDate);
    appendString(o.key("status"), s.status);
    appendString(o.key("studyMode"), s.studyMode);
    appendString(o.key("subject"), s.subject);
    appendNumber(o.key("timerDuration"), s.timerDuration);
    appendString(o.key("timingMode"), s.timingMode);
    appendNumber(o.key("totalConfirmedStudyDuration"), s.totalConfirmedStudyDuration);
    appendNumber(o.key("unclassifiedDuration"), s.unclassifiedDuration);
    o.close(level0);
}

std::string dump(const json& value)
{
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
    // Written whole into a buffer kept between sessions, then appended once.
    m_session.clear();
    m_session += m_empty ? "\n" : ",\n";
    m_session.append(std::size_t(indentWidth * sessionDepth), ' ');
    try {
        appendSession(m_session, session);
    } catch (const std::exception& e) {
        return QStringLiteral("The session ") + uuid::toText(session.id)
            + QStringLiteral(" cannot be exported: ") + QString::fromUtf8(e.what()) + QStringLiteral(".");
    }
    m_empty = false;
    // Grown by doubling and filled in place: this Qt's append copied the
    // whole document for every session, which made a large export take
    // seconds longer.
    const qsizetype old = m_bytes.size();
    const qsizetype needed = old + qsizetype(m_session.size());
    if (needed > m_bytes.capacity())
        m_bytes.reserve(std::max(needed, m_bytes.capacity() * 2));
    m_bytes.resize(needed);
    std::memcpy(m_bytes.data() + old, m_session.data(), m_session.size());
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
