// The filtered read of every session's segments reads the table in stored
// order and leaves rows out in the store. These tests hold it to what the
// sessions' segments() lists give, filtered in memory: for odd stored values,
// for sessions in memory and for staged changes, and in the lists' order.
#include "app/model/ActivitySegment.h"
#include "app/model/ModelContext.h"
#include "app/model/ModelContextSchema.h"
#include "app/model/SegmentListPosition.h"
#include "app/model/SegmentReadFilter.h"
#include "app/model/StudySession.h"
#include "common/values/Uuid.h"
#include "tests/support/TestSupport.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace {

using AC = ActivityClassification;

// A second connection that writes what the context never writes.
class RawStore
{
public:
    explicit RawStore(const QString& path)
        : m_name(uuid::createText())
    {
        auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
    }
    ~RawStore()
    {
        QSqlDatabase::database(m_name).close();
        QSqlDatabase::removeDatabase(m_name);
    }

    void exec(const QString& sql)
    {
        QSqlQuery q(QSqlDatabase::database(m_name));
        EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString() << " in " << sql.toStdString();
    }

    qint64 lastRow()
    {
        QSqlQuery q(QSqlDatabase::database(m_name));
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT last_insert_rowid()")));
        return q.next() ? q.value(0).toLongLong() : 0;
    }

    QStringList plan(const QString& sql)
    {
        QSqlQuery q(QSqlDatabase::database(m_name));
        EXPECT_TRUE(q.exec(QStringLiteral("EXPLAIN QUERY PLAN ") + sql))
            << q.lastError().text().toStdString();
        QStringList out;
        while (q.next())
            out << q.value(3).toString();
        return out;
    }

private:
    QString m_name;
};

QStringList allSegmentFieldNames()
{
    return {QStringLiteral("id"), QStringLiteral("startDate"), QStringLiteral("endDate"),
        QStringLiteral("duration"), QStringLiteral("applicationName"), QStringLiteral("bundleIdentifier"),
        QStringLiteral("classificationRawValue"), QStringLiteral("isInactive"),
        QStringLiteral("activitySourceRawValue"), QStringLiteral("browserBundleIdentifier"),
        QStringLiteral("hostname"), QStringLiteral("tabSessionIdentifier"), QStringLiteral("pdfIdentifier"),
        QStringLiteral("pdfDisplayLabelStorage"), QStringLiteral("pdfLabelSourceRawValue"),
        QStringLiteral("browserFallbackReasonRawValue")};
}

// One segment handed on: its session and values as the visit gave them.
struct Seen
{
    QUuid session;
    ActivitySegmentFields values;
    SegmentListPosition position;
};

// The values compared field by field, the session link aside (reads give none).
bool sameValues(ActivitySegmentFields a, ActivitySegmentFields b)
{
    a.session = b.session = SessionLink {};
    // NaN is not equal to itself; a stored NULL duration reads as NaN.
    if (std::isnan(a.duration) && std::isnan(b.duration))
        a.duration = b.duration = 0;
    for (const auto& pair : {std::pair {&a.startDate, &b.startDate}, std::pair {&a.endDate, &b.endDate}}) {
        if (std::isnan(pair.first->secondsSinceReferenceDate())
            && std::isnan(pair.second->secondsSinceReferenceDate()))
            *pair.first = *pair.second = Date(0);
    }
    return a == b;
}

// What the filtered read hands on, in position order.
std::vector<Seen> filteredRead(
    ModelContext& context, const SegmentReadFilter& filter, const QStringList& names)
{
    std::vector<Seen> seen;
    EXPECT_TRUE(context.visitSegmentFields(names, filter,
        [&](StudySession& session, const ActivitySegmentFields& values, const SegmentListPosition& position) {
            seen.push_back({session.id(), values, position});
        }))
        << context.lastErrorDescription().toStdString();
    std::stable_sort(
        seen.begin(), seen.end(), [](const Seen& a, const Seen& b) { return a.position < b.position; });
    return seen;
}

// The same from the sessions' lists, filtered in memory (loads every list).
std::vector<Seen> listedRead(ModelContext& context, const SegmentReadFilter& filter)
{
    std::vector<Seen> out;
    const auto sessions = context.fetchSessions();
    EXPECT_TRUE(sessions);
    for (const auto& session : sessions.value_or(std::vector<std::shared_ptr<StudySession>> {})) {
        if (filter.sessions && !filter.sessions(*session))
            continue;
        for (const auto& segment : session->segments()) {
            if (filter.matches(segment->fields()))
                out.push_back({session->id(), segment->fields(), {}});
        }
    }
    return out;
}

void expectSame(const std::vector<Seen>& actual, const std::vector<Seen>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(actual[i].session, expected[i].session);
        EXPECT_TRUE(sameValues(actual[i].values, expected[i].values))
            << actual[i].values.applicationName.toStdString() << " vs "
            << expected[i].values.applicationName.toStdString();
    }
}

struct FilterCase
{
    const char* name;
    SegmentReadFilter filter;
};

std::vector<FilterCase> filterCases()
{
    auto finishedOnly = [](const StudySession& s) { return !isActive(s.status()); };
    return {
        {"no filter", {}},
        {"with input", {.withInputOnly = true}},
        {"unclassified", {.classification = AC::unclassified}},
        {"focused", {.classification = AC::focused}},
        {"ignored, with input", {.withInputOnly = true, .classification = AC::ignored}},
        {"unclassified with input of finished sessions",
            {.sessions = finishedOnly, .withInputOnly = true, .classification = AC::unclassified}},
    };
}

class FilteredSegmentReadTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("Quellmarch.store"));
        ASSERT_TRUE(ModelContext::open(m_path));
    }

    // A session row written as it is; its row key.
    qint64 addSession(RawStore& raw, double start, const char* status)
    {
        raw.exec(
            QStringLiteral("INSERT INTO StudySession (id, subject, goal, plannedDuration, startDate, "
                           "statusRawValue, timerDuration) VALUES ('%1', 'Maths', '', 1500, %2, '%3', 1500)")
                .arg(uuid::createText(), QString::number(start), QString::fromLatin1(status)));
        return raw.lastRow();
    }

    // A segment row with one column written as the literal says.
    void addSegment(RawStore& raw, const QString& session, const QString& column, const QString& literal)
    {
        QStringList names {QStringLiteral("id"), QStringLiteral("startDate"), QStringLiteral("endDate"),
            QStringLiteral("duration"), QStringLiteral("applicationName"), QStringLiteral("bundleIdentifier"),
            QStringLiteral("classificationRawValue"), QStringLiteral("isInactive"),
            QStringLiteral("activitySourceRawValue"), QStringLiteral("session")};
        QStringList values {u'\'' + uuid::createText() + u'\'', QString::number(1000 - m_segments),
            QString::number(1001 - m_segments), QStringLiteral("1"),
            QStringLiteral("'App %1'").arg(m_segments), QStringLiteral("'org.example.app'"),
            QStringLiteral("'unclassified'"), QStringLiteral("0"), QStringLiteral("NULL"), session};
        const auto at = names.indexOf(column);
        if (at >= 0)
            values[at] = literal;
        raw.exec(QStringLiteral("INSERT INTO ActivitySegment (%1) VALUES (%2)")
                     .arg(names.join(u", "), values.join(u", ")));
        ++m_segments;
    }

    // Sessions in another row order than their starts, a running one, and
    // segments holding what a store file may hold in the filtered columns.
    void writeOddStore()
    {
        RawStore raw(m_path);
        const auto late = QString::number(addSession(raw, 5000, "completed"));
        const auto early = QString::number(addSession(raw, 100, "interrupted"));
        const auto running = QString::number(addSession(raw, 9000, "running"));
        const auto odd = QString::number(addSession(raw, 7000, "archived"));
        const QStringList classes {QStringLiteral("'focused'"), QStringLiteral("'distracting'"),
            QStringLiteral("'neutral'"), QStringLiteral("'unclassified'"), QStringLiteral("'ignored'"),
            QStringLiteral("'Unclassified'"), QStringLiteral("'focused '"), QStringLiteral("''"),
            QStringLiteral("X'666F6375736564'"), QStringLiteral("X'69676E6F726564'"), QStringLiteral("42"),
            QStringLiteral("'focused' || char(0)")};
        const QStringList inputs {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"),
            QStringLiteral("-1"), QStringLiteral("0.5"), QStringLiteral("1.0"), QStringLiteral("'1x'"),
            QStringLiteral("'abc'"), QStringLiteral("X'01'"), QStringLiteral("1.5")};
        for (const auto& session : {late, early, running, odd}) {
            for (const auto& literal : classes)
                addSegment(raw, session, QStringLiteral("classificationRawValue"), literal);
            for (const auto& literal : inputs)
                addSegment(raw, session, QStringLiteral("isInactive"), literal);
        }
        // Starts the list orders first (NULL) and last (a text, then a blob).
        addSegment(raw, early, QStringLiteral("startDate"), QStringLiteral("NULL"));
        addSegment(raw, early, QStringLiteral("startDate"), QStringLiteral("'soon'"));
        addSegment(raw, early, QStringLiteral("startDate"), QStringLiteral("X'00'"));
        addSegment(raw, late, QStringLiteral("startDate"), QStringLiteral("-5"));
        // Columns the reads leave to their defaults unless named.
        addSegment(raw, late, QStringLiteral("duration"), QStringLiteral("NULL"));
        addSegment(raw, late, QStringLiteral("activitySourceRawValue"), QStringLiteral("'website'"));
        // Rows of no session a store can hold.
        for (const auto& literal : {QStringLiteral("NULL"), QStringLiteral("'abc'"), QStringLiteral("2.5")})
            addSegment(raw, literal, QStringLiteral("session"), literal);
    }

    qmtest::TemporaryFolder m_dir;
    QString m_path;
    int m_segments = 0;
};

} // namespace

TEST_F(FilteredSegmentReadTest, GivesWhatTheListsGiveForAnyStoredValue)
{
    writeOddStore();
    for (const auto& row : filterCases()) {
        SCOPED_TRACE(row.name);
        // Fresh contexts: no list in memory, so every stored segment comes
        // from the store's read.
        auto reading = ModelContext::open(m_path);
        const auto actual = filteredRead(*reading, row.filter, allSegmentFieldNames());
        auto listing = ModelContext::open(m_path);
        expectSame(actual, listedRead(*listing, row.filter));
        if (!row.filter.classification && !row.filter.withInputOnly && !row.filter.sessions) {
            EXPECT_EQ(actual.size(), std::size_t(m_segments - 3));
        }
    }
}

TEST_F(FilteredSegmentReadTest, ReadsOnlyTheNamedFieldsAndThoseTheFilterTests)
{
    writeOddStore();
    auto context = ModelContext::open(m_path);
    const auto seen = filteredRead(*context, {.withInputOnly = true, .classification = AC::unclassified},
        {QStringLiteral("applicationName")});
    ASSERT_FALSE(seen.empty());
    for (const auto& s : seen) {
        EXPECT_TRUE(s.values.applicationName.startsWith(u"App ")) << s.values.applicationName.toStdString();
        EXPECT_TRUE(s.values.bundleIdentifier.isNull());
        EXPECT_EQ(s.values.duration, 0.0);
        EXPECT_FALSE(s.values.activitySourceRawValue.has_value());
        EXPECT_FALSE(s.values.isInactive);
        EXPECT_EQ(storedValue::classification(s.values.classificationRawValue), AC::unclassified);
    }
    // A name that is not a segment field is refused.
    EXPECT_FALSE(context->visitSegmentFields({QStringLiteral("session")}, {},
        [](StudySession&, const ActivitySegmentFields&, const SegmentListPosition&) {}));
    EXPECT_FALSE(context->lastErrorDescription().isEmpty());
}

namespace {

// Stages a change of every kind on the odd store: edits, a deletion, a move
// and an insertion of segments whose session's list is not in memory, a list
// in memory with an edit and a new segment, a new session and a stored one
// staged for deletion.
void stageChanges(ModelContext& context)
{
    auto sessions = *context.fetchSessions();
    ASSERT_EQ(sessions.size(), 4u);
    // In start order: early (100), late (5000), odd (7000), running (9000).
    auto early = sessions[0];
    auto late = sessions[1];
    auto odd = sessions[2];
    auto running = sessions[3];

    running->segments().front()->setClassificationRawValue(QStringLiteral("unclassified"));
    auto appended = std::make_shared<ActivitySegment>();
    appended->setId(QUuid::createUuid());
    appended->setStartDate(Date(20000));
    appended->setApplicationName(QStringLiteral("Appended"));
    appended->setClassificationRawValue(QStringLiteral("unclassified"));
    appended->setSession(running);

    auto segments = *context.fetchAll<ActivitySegment>();
    auto of = [&](const std::shared_ptr<StudySession>& session, int nth) {
        int n = 0;
        for (const auto& s : segments) {
            if (s->fields().session.rowId == session->persistentIdentifier() && n++ == nth)
                return s;
        }
        ADD_FAILURE() << "no such segment";
        return std::make_shared<ActivitySegment>();
    };
    of(late, 0)->setClassificationRawValue(QStringLiteral("unclassified")); // was focused
    of(late, 3)->setClassificationRawValue(QStringLiteral("focused")); // was unclassified
    of(late, 4)->setStartDate(Date(-1e9)); // keeps its place in the stored list
    context.remove(of(odd, 3));
    of(odd, 12)->setSession(late); // with input, unclassified
    auto added = std::make_shared<ActivitySegment>();
    added->setId(QUuid::createUuid());
    added->setStartDate(Date(-7));
    added->setApplicationName(QStringLiteral("Added"));
    added->setClassificationRawValue(QStringLiteral("unclassified"));
    added->setSession(odd);

    StudySession::Fields f;
    f.id = QUuid::createUuid();
    f.startDate = Date(3000);
    f.statusRawValue = QStringLiteral("completed");
    auto fresh = context.insert(std::make_shared<StudySession>(f));
    auto freshSegment = std::make_shared<ActivitySegment>();
    freshSegment->setId(QUuid::createUuid());
    freshSegment->setClassificationRawValue(QStringLiteral("unclassified"));
    freshSegment->setSession(fresh);
    context.remove(early);
}

} // namespace

TEST_F(FilteredSegmentReadTest, SeesTheStagedChangesAndTheListsInMemory)
{
    writeOddStore();
    for (const auto& row : filterCases()) {
        SCOPED_TRACE(row.name);
        auto context = ModelContext::open(m_path);
        ASSERT_NO_FATAL_FAILURE(stageChanges(*context));
        const auto actual = filteredRead(*context, row.filter, allSegmentFieldNames());
        // From the same context afterwards: its lists then load with the
        // staged changes.
        expectSame(actual, listedRead(*context, row.filter));
        EXPECT_TRUE(context->hasChanges());
    }
}

TEST_F(FilteredSegmentReadTest, ScansTheTableInsteadOfTheIndex)
{
    RawStore raw(m_path);
    for (const auto& row : filterCases()) {
        SCOPED_TRACE(row.name);
        const auto sql = storeSchema::filteredSegmentFieldsQuery(allSegmentFieldNames(), row.filter);
        const auto plan = raw.plan(sql);
        ASSERT_EQ(plan.size(), 1) << sql.toStdString();
        EXPECT_EQ(plan[0], QStringLiteral("SCAN ActivitySegment")) << sql.toStdString();
    }
}
