#pragma once

#include "common/Result.h"
#include "common/values/Date.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

class StudySession;

// What a screen needs to save one session to a file. The document and CSV
// encoders and the save panel live with the export service; screens see
// only this seam, so the flow below is the same with the real service and
// with a test's fake. Main thread only.
class SessionExporting
{
public:
    enum class Format { json, segmentsCSV };
    struct Saved
    {
        QString location;
    };
    struct Cancelled
    { };
    struct WriteFailed
    {
        QString description;
    };
    using SaveOutcome = std::variant<Saved, Cancelled, WriteFailed>;

    virtual ~SessionExporting() = default;
    // The file's bytes: the export document holding only this session, or
    // its segments table; the encoder's description when it cannot encode.
    virtual Result<QByteArray, QString> encode(
        const StudySession& session, Format format, bool filenameLabelsEnabled, Date exportedAt)
        = 0;
    // Offers the bytes to the user's save panel and answers once, later,
    // with where they were written, a cancellation or a write error.
    virtual void save(
        QByteArray data, const QString& suggestedName, Format format, std::function<void(SaveOutcome)> done)
        = 0;
};

// The one export flow of a session, shared by the screens that offer it.
namespace sessionExport {

inline const QString successMessage = QStringLiteral("Export saved successfully.");
inline const QString failurePrefix = QStringLiteral("Export failed: ");

QString suggestedName(SessionExporting::Format format);

struct Callbacks
{
    // The screen's message line: the success text, or none.
    std::function<void(const std::optional<QString>&)> setMessage;
    // Where a failure is reported: the session manager's error text.
    std::function<void(const QString&)> reportError;
};

// Clears the message, encodes and, unless that failed, opens the save panel;
// the answer sets the message ("Export saved successfully.") or reports
// "Export failed: " with the description. A cancellation changes nothing.
void start(SessionExporting& exporter, const StudySession& session, SessionExporting::Format format,
    bool filenameLabelsEnabled, Date now, const Callbacks& callbacks);

} // namespace sessionExport
