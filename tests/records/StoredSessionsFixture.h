#pragma once

#include "app/model/ActivitySegment.h"
#include "app/model/ConfirmedNoInputInterval.h"
#include "app/model/LocalPDFIdentity.h"
#include "app/model/ModelContext.h"
#include "app/model/StudySession.h"
#include "tests/engine/EngineHarness.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <gtest/gtest.h>

// Stored sessions for the tests of the session records: sessions whose every
// stored field holds something, and their children with odd values, staged
// in a context.
namespace recordstest {

using enginetest::wallAt;

inline std::vector<std::shared_ptr<StudySession>> sessions(ModelContext& context)
{
    return context.fetchSessions().value_or(std::vector<std::shared_ptr<StudySession>> {});
}

inline std::shared_ptr<StudySession> addSession(ModelContext& context, double startOffset,
    const QString& status = QStringLiteral("completed"), const QString& subject = QStringLiteral("Biology"))
{
    StudySession::Fields f;
    f.id = QUuid::createUuid();
    f.subject = subject;
    f.goal = QStringLiteral("Cells");
    f.notesStorage = QStringLiteral("Read chapter 2");
    f.plannedDuration = 1800;
    f.timingModeStorage = QStringLiteral("timer");
    f.startDate = wallAt(startOffset);
    f.endDate = wallAt(startOffset + 600);
    f.statusRawValue = status;
    f.timerDuration = 600;
    f.focusedDuration = 300;
    f.distractedDuration = 100;
    f.neutralDuration = 50;
    f.unclassifiedDurationStorage = 150;
    f.inactiveDuration = 0;
    f.ignoredDurationStorage = 0;
    f.focusScore = 75;
    f.calculationVersionStorage = 3;
    f.originatingTemplateIDStorage = QUuid::createUuid();
    f.studyModeStorage = QStringLiteral("mixedStudy");
    f.schemaVersionStorage = 2;
    f.passiveStudyDurationStorage = 0;
    f.confirmedBreakDurationStorage = 0;
    f.systemExcludedDurationStorage = 0;
    return context.insert(std::make_shared<StudySession>(f));
}

struct SegmentValues
{
    double from = 0;
    double length = 10;
    QString applicationName = QStringLiteral("Notes");
    QString bundleIdentifier = QStringLiteral("com.apple.Notes");
    QString classification = QStringLiteral("unclassified");
    bool inactive = false;
    std::optional<QString> source = QStringLiteral("application");
    std::optional<QString> browser = std::nullopt;
    std::optional<QString> hostname = std::nullopt;
    std::optional<QUuid> pdf = std::nullopt;
    std::optional<QString> pdfLabel = std::nullopt;
    std::optional<QString> pdfLabelSource = std::nullopt;
};

inline std::shared_ptr<ActivitySegment> addSegment(
    const std::shared_ptr<StudySession>& session, const SegmentValues& v)
{
    ActivitySegment::Fields g;
    g.id = QUuid::createUuid();
    g.startDate = session->startDate().addingSeconds(v.from);
    g.endDate = session->startDate().addingSeconds(v.from + v.length);
    g.duration = v.length;
    g.applicationName = v.applicationName;
    g.bundleIdentifier = v.bundleIdentifier;
    g.classificationRawValue = v.classification;
    g.isInactive = v.inactive;
    g.activitySourceRawValue = v.source;
    g.browserBundleIdentifier = v.browser;
    g.hostname = v.hostname;
    g.pdfIdentifier = v.pdf;
    g.pdfDisplayLabelStorage = v.pdfLabel;
    g.pdfLabelSourceRawValue = v.pdfLabelSource;
    auto segment = std::make_shared<ActivitySegment>(g);
    segment->setSession(session);
    return segment;
}

inline std::shared_ptr<ConfirmedNoInputInterval> addInterval(const std::shared_ptr<StudySession>& session,
    double from, double to, const QString& state, std::optional<Date> supersededAt = std::nullopt)
{
    ConfirmedNoInputInterval::Fields f;
    f.id = QUuid::createUuid();
    f.startDate = session->startDate().addingSeconds(from);
    f.endDate = session->startDate().addingSeconds(to);
    f.stateRawValue = state;
    f.sourceRawValue = QStringLiteral("replayEdit");
    f.createdAt = session->startDate().addingSeconds(to + 1);
    f.supersededAt = supersededAt;
    auto interval = std::make_shared<ConfirmedNoInputInterval>(f);
    interval->setSession(session);
    return interval;
}

inline std::shared_ptr<LocalPDFIdentity> addIdentity(const std::shared_ptr<StudySession>& session,
    const QUuid& pdf, const std::optional<QString>& label, const std::optional<QString>& labelSource)
{
    LocalPDFIdentity::Fields f;
    f.id = pdf;
    f.browserBundleIdentifier = QStringLiteral("com.google.Chrome");
    f.displayLabelStorage = label;
    f.labelSourceRawValue = labelSource;
    f.classificationRawValue = QStringLiteral("focused");
    f.createdAt = session->startDate().addingSeconds(5);
    auto identity = std::make_shared<LocalPDFIdentity>(f);
    identity->setSession(session);
    return identity;
}

// A finished session with one child of each kind holding every optional
// value, a superseded label and raw texts no enumeration knows.
inline std::shared_ptr<StudySession> addRichSession(
    ModelContext& context, double startOffset, const QString& status = QStringLiteral("completed"))
{
    auto session = addSession(context, startOffset, status);
    const QUuid pdf = QUuid::createUuid();
    addSegment(session, {});
    addSegment(session,
        {.from = 10,
            .length = 20,
            .applicationName = QStringLiteral("Google Chrome"),
            .bundleIdentifier = QStringLiteral("com.google.Chrome"),
            .classification = QStringLiteral("sideways"),
            .source = QStringLiteral("localPDF"),
            .browser = QStringLiteral("com.google.Chrome"),
            .hostname = QStringLiteral("files"),
            .pdf = pdf,
            .pdfLabel = QStringLiteral("Lecture.pdf"),
            .pdfLabelSource = QStringLiteral("manual")});
    auto fallback = addSegment(session, {.from = 30, .inactive = true, .source = std::nullopt});
    fallback->setBrowserFallbackReasonRawValue(QStringLiteral("staleEvent"));
    fallback->setTabSessionIdentifier(QUuid::createUuid());
    addInterval(session, 40, 50, QStringLiteral("passiveStudy"));
    addInterval(session, 40, 50, QStringLiteral("confirmedBreak"), session->startDate().addingSeconds(70));
    addIdentity(session, pdf, QStringLiteral("Lecture.pdf"), QStringLiteral("manual"));
    return session;
}

// What a session and its children hold in the store, each child list in
// identifier order and without the link to the session.
struct StoredCopy
{
    StudySessionFields session;
    std::vector<ActivitySegmentFields> segments;
    std::vector<ConfirmedNoInputIntervalFields> intervals;
    std::vector<LocalPDFIdentityFields> identities;
};

template<typename T> std::vector<typename T::Fields> sortedCopies(const std::vector<std::shared_ptr<T>>& list)
{
    std::vector<typename T::Fields> out;
    for (const auto& item : list) {
        out.push_back(item->fields());
        out.back().session = SessionLink {};
    }
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    return out;
}

inline StoredCopy copyOf(const StudySession& s)
{
    return {s.fields(), sortedCopies(s.segments()), sortedCopies(s.confirmedNoInputIntervals()),
        sortedCopies(s.localPDFIdentities())};
}

inline void expectSameStored(const StoredCopy& a, const StoredCopy& b)
{
    EXPECT_EQ(a.session, b.session);
    EXPECT_EQ(a.segments, b.segments);
    ASSERT_EQ(a.intervals.size(), b.intervals.size());
    for (std::size_t i = 0; i < a.intervals.size(); ++i) {
        const auto& x = a.intervals[i];
        const auto& y = b.intervals[i];
        EXPECT_EQ(x.id, y.id);
        EXPECT_EQ(x.startDate, y.startDate);
        EXPECT_EQ(x.endDate, y.endDate);
        EXPECT_EQ(x.stateRawValue, y.stateRawValue);
        EXPECT_EQ(x.sourceRawValue, y.sourceRawValue);
        EXPECT_EQ(x.createdAt, y.createdAt);
        EXPECT_EQ(x.supersededAt, y.supersededAt);
    }
    ASSERT_EQ(a.identities.size(), b.identities.size());
    for (std::size_t i = 0; i < a.identities.size(); ++i) {
        const auto& x = a.identities[i];
        const auto& y = b.identities[i];
        EXPECT_EQ(x.id, y.id);
        EXPECT_EQ(x.browserBundleIdentifier, y.browserBundleIdentifier);
        EXPECT_EQ(x.displayLabelStorage, y.displayLabelStorage);
        EXPECT_EQ(x.labelSourceRawValue, y.labelSourceRawValue);
        EXPECT_EQ(x.classificationRawValue, y.classificationRawValue);
        EXPECT_EQ(x.createdAt, y.createdAt);
    }
}

// Runs SQL on the store file through a connection of its own, as another
// program could (a trigger that refuses a change makes the store fail the
// way a real store does).
inline bool runSql(const QString& path, const QString& sql)
{
    const QString name = QStringLiteral("records-test-") + QUuid::createUuid().toString();
    bool ok = false;
    {
        auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery query(db);
            ok = query.exec(sql);
            if (!ok)
                ADD_FAILURE() << query.lastError().text().toStdString();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// Makes the store refuse one kind of change of one table.
inline bool refuse(const QString& path, const char* when, const char* table)
{
    return runSql(path,
        QStringLiteral(
            "CREATE TRIGGER refused_%1_%2 BEFORE %1 ON %2 BEGIN SELECT RAISE(ABORT, 'refused by test'); END")
            .arg(QString::fromLatin1(when), QString::fromLatin1(table)));
}

inline bool allow(const QString& path, const char* when, const char* table)
{
    return runSql(path,
        QStringLiteral("DROP TRIGGER refused_%1_%2")
            .arg(QString::fromLatin1(when), QString::fromLatin1(table)));
}

} // namespace recordstest
