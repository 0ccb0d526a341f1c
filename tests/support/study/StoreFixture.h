#pragma once

#include "app/model/ModelContext.h"
#include "app/model/StudyRecordEnums.h"
#include "common/values/Date.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TemporaryFolder.h"

#include <QString>
#include <memory>
#include <optional>

class ActivitySegment;
class ConfirmedNoInputInterval;
class StudySession;

namespace qmtest {

// A session to write. By default a completed one-hour timer session of
// calculation version 3 whose planned and timer durations are its length.
struct SessionSpec
{
    Date start;
    double length = 3600.0;
    QString subject = QStringLiteral("Maths");
    QString goal;
    StudySessionStatus status = StudySessionStatus::completed;
    std::optional<int> calculationVersion = 3;
    // Raw text; nothing leaves it unwritten.
    std::optional<QString> timingMode = QStringLiteral("timer");
};

// A segment of a session, in seconds after the session's start.
struct SegmentSpec
{
    double from = 0.0;
    double to = 0.0;
    // The raw text as stored, so that unknown ones can be written too.
    const char* classification = "focused";
    bool inactive = false;
    // The stored source text; nothing leaves it unwritten.
    std::optional<QString> source = std::nullopt;
    QString applicationName = QStringLiteral("Editor");
    QString bundleIdentifier = QStringLiteral("com.example.Editor");
    std::optional<QString> hostname = std::nullopt;
};

// A confirmed no-input label, in seconds after the session's start; created
// when it ends, from the return prompt, unless told otherwise.
struct LabelSpec
{
    double from = 0.0;
    double to = 0.0;
    ConfirmedStudyState state = ConfirmedStudyState::passiveStudy;
    QString source = QStringLiteral("returnPrompt");
    std::optional<double> createdAt = std::nullopt;
};

// Records staged in a context (saving is the caller's business).
std::shared_ptr<StudySession> addSession(ModelContext& context, const SessionSpec& spec);
std::shared_ptr<ActivitySegment> addSegment(
    const std::shared_ptr<StudySession>& session, const SegmentSpec& spec);
std::shared_ptr<ConfirmedNoInputInterval> addLabel(
    const std::shared_ptr<StudySession>& session, const LabelSpec& spec);

// A session that counts for analytics: one focused segment in the editor
// over the whole of it.
std::shared_ptr<StudySession> addFocusedSession(ModelContext& context, Date start, double length,
    const QString& subject = QStringLiteral("Maths"),
    StudySessionStatus status = StudySessionStatus::completed);

// A real store file in a temporary folder with a context open on it.
class StoreFixture
{
public:
    explicit StoreFixture(const QString& fileName = QStringLiteral("Quellmarch.store"));

    ModelContext& context() { return *m_context; }
    const QString& path() const { return m_path; }

    // Another context on the same file, to read back what was saved.
    std::unique_ptr<ModelContext> open() const;
    // Closes the fixture's context and opens a fresh one.
    void reopen();
    // Saves the fixture's context; a failure fails the test.
    void save();

    std::shared_ptr<StudySession> addSession(const SessionSpec& spec)
    {
        return qmtest::addSession(context(), spec);
    }
    std::shared_ptr<StudySession> addFocusedSession(Date start, double length,
        const QString& subject = QStringLiteral("Maths"),
        StudySessionStatus status = StudySessionStatus::completed)
    {
        return qmtest::addFocusedSession(context(), start, length, subject, status);
    }

private:
    TemporaryFolder m_folder;
    QString m_path;
    std::unique_ptr<ModelContext> m_context;
};

} // namespace qmtest
