// The store's bulk readers step SQLite's C interface themselves instead of
// going through Qt's driver. These tests hold them to the driver's values for
// anything a store file may hold, and hold the hot queries to their indexes.
#include "app/model/ActivitySegment.h"
#include "app/model/ModelContext.h"
#include "app/model/ModelContextPrivate.h"
#include "app/model/ModelContextSchema.h"
#include "app/model/StudySession.h"
#include "common/values/Uuid.h"
#include "tests/model/SegmentReadPaths.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>

namespace {

// A connection of its own on the store file, to write what the context never
// writes and to ask SQLite how it would run a query.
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

    QSqlDatabase db() const { return QSqlDatabase::database(m_name); }

    void exec(const QString& sql)
    {
        QSqlQuery q(db());
        EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString() << " in " << sql.toStdString();
    }

    // Column `index` of every row `sql` gives, its parameters bound to NULL.
    QStringList column(const QString& sql, int index)
    {
        QSqlQuery q(db());
        EXPECT_TRUE(q.prepare(sql)) << q.lastError().text().toStdString() << " in " << sql.toStdString();
        for (qsizetype i = 0; i < sql.count(u'?'); ++i)
            q.addBindValue(QVariant());
        EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString() << " in " << sql.toStdString();
        QStringList out;
        while (q.next())
            out << q.value(index).toString();
        return out;
    }

private:
    QString m_name;
};

// Sameness of stored values as the records hold them: NaN is the same as
// NaN, and a null text is not the same as an empty one (== sees neither).
bool same(const QString& a, const QString& b)
{
    return a == b && a.isNull() == b.isNull();
}
bool same(double a, double b)
{
    return (a == b && std::signbit(a) == std::signbit(b)) || (std::isnan(a) && std::isnan(b));
}
bool same(Date a, Date b)
{
    return same(a.secondsSinceReferenceDate(), b.secondsSinceReferenceDate());
}
bool same(const QUuid& a, const QUuid& b)
{
    return a == b;
}
bool same(bool a, bool b)
{
    return a == b;
}
bool same(int a, int b)
{
    return a == b;
}
bool same(const SessionLink& a, const SessionLink& b)
{
    return a.rowId == b.rowId;
}
template<typename T> bool same(const std::optional<T>& a, const std::optional<T>& b)
{
    return a.has_value() == b.has_value() && (!a || same(*a, *b));
}

#define QM_SAME(member)                                                                                      \
    if (!same(a.member, b.member))                                                                           \
        return #member;

// The name of the first stored field in which the two differ, or empty.
std::string firstDifference(const StudySessionFields& a, const StudySessionFields& b)
{
    QM_SAME(id)
    QM_SAME(subject)
    QM_SAME(goal)
    QM_SAME(notesStorage)
    QM_SAME(plannedDuration)
    QM_SAME(timingModeStorage)
    QM_SAME(startDate)
    QM_SAME(endDate)
    QM_SAME(statusRawValue)
    QM_SAME(timerDuration)
    QM_SAME(focusedDuration)
    QM_SAME(distractedDuration)
    QM_SAME(neutralDuration)
    QM_SAME(unclassifiedDurationStorage)
    QM_SAME(inactiveDuration)
    QM_SAME(ignoredDurationStorage)
    QM_SAME(focusScore)
    QM_SAME(calculationVersionStorage)
    QM_SAME(originatingTemplateIDStorage)
    QM_SAME(studyModeStorage)
    QM_SAME(schemaVersionStorage)
    QM_SAME(passiveStudyDurationStorage)
    QM_SAME(confirmedBreakDurationStorage)
    QM_SAME(systemExcludedDurationStorage)
    return {};
}

// `withSession`: whether the session link counts (the visits give no link).
std::string firstDifference(const ActivitySegmentFields& a, const ActivitySegmentFields& b, bool withSession)
{
    QM_SAME(id)
    QM_SAME(startDate)
    QM_SAME(endDate)
    QM_SAME(duration)
    QM_SAME(applicationName)
    QM_SAME(bundleIdentifier)
    QM_SAME(classificationRawValue)
    QM_SAME(isInactive)
    QM_SAME(activitySourceRawValue)
    QM_SAME(browserBundleIdentifier)
    QM_SAME(hostname)
    QM_SAME(tabSessionIdentifier)
    QM_SAME(pdfIdentifier)
    QM_SAME(pdfDisplayLabelStorage)
    QM_SAME(pdfLabelSourceRawValue)
    QM_SAME(browserFallbackReasonRawValue)
    if (withSession)
        QM_SAME(session)
    return {};
}

#undef QM_SAME

// Every row of one table as Qt's driver reads it, each value made into its
// field by the column codecs: the way every read of the store went before
// the bulk readers, and the way single-row lookups still go.
template<typename Fields> std::map<qint64, Fields> driverRead(const QSqlDatabase& db, RecordType type)
{
    const TypeInfo& info = ModelContextPrivate::typeInfos()[std::size_t(type)];
    QSqlQuery query(db);
    EXPECT_TRUE(query.exec(
        QStringLiteral("SELECT %1 FROM %2").arg(storeSchema::columnList(info), QLatin1String(info.table))))
        << query.lastError().text().toStdString();
    std::map<qint64, Fields> out;
    while (query.next()) {
        Fields fields;
        for (std::size_t i = 0; i < info.columns.size(); ++i)
            info.columns[i].set(&fields, query.value(int(i) + 1));
        out.emplace(query.value(0).toLongLong(), fields);
    }
    return out;
}

QStringList allSegmentFieldNames()
{
    QStringList names;
    for (const auto& c : ModelContextPrivate::typeInfos()[std::size_t(RecordType::activitySegment)].columns) {
        if (qstrcmp(c.name, "session") != 0)
            names << QString::fromLatin1(c.name);
    }
    return names;
}

// SQL literals of values the context never writes but a store file may hold:
// other storage classes than a column declares, texts of every kind, numbers
// beyond the field's range.
const QStringList oddTexts {QStringLiteral("42"), QStringLiteral("2.5"), QStringLiteral("X'616263'"),
    QStringLiteral("X''"), QStringLiteral("''"), QStringLiteral("'Straße ✓'"), QStringLiteral("'😀'"),
    QStringLiteral("CAST(X'EDA080' AS TEXT)"), QStringLiteral("CAST(X'FF41' AS TEXT)"),
    QStringLiteral("'a' || char(0) || 'b'")};
const QStringList oddIdentifiers {QStringLiteral("'e621e1f8-c36c-495a-93fc-0c247a3e6e5f'"),
    QStringLiteral("'{E621E1F8-C36C-495A-93FC-0C247A3E6E51}'"),
    QStringLiteral("'E621E1F8-C36C-495A-93FC-0C247A3E6E5é'"),
    QStringLiteral("'E621E1F8-C36C-495A-93FC-0C247A3E6E5G'"),
    QStringLiteral("'E621E1F8C36C-495A-93FC-0C247A3E6E5F0'"), QStringLiteral("'not an identifier'"),
    QStringLiteral("17"), QStringLiteral("X'E621E1F8'")};
const QStringList oddReals {QStringLiteral("'12.5'"), QStringLiteral("'abc'"), QStringLiteral("' 7 '"),
    QStringLiteral("'12abc'"), QStringLiteral("'1e400'"), QStringLiteral("X'01'"), QStringLiteral("7"),
    QStringLiteral("1e308"), QStringLiteral("-0.0"), QStringLiteral("9223372036854775807")};
const QStringList oddIntegers {QStringLiteral("4294967297"), QStringLiteral("-4294967297"),
    QStringLiteral("9223372036854775807"), QStringLiteral("2.5"), QStringLiteral("-0.5"),
    QStringLiteral("'7'"), QStringLiteral("'7x'"), QStringLiteral("'v3'"), QStringLiteral("X'01'"),
    QStringLiteral("1e300")};

class StoreReadTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("Quellmarch.store"));
        ASSERT_TRUE(ModelContext::open(m_path)); // creates the tables
    }

    qmtest::TemporaryFolder m_dir;
    QString m_path;
};

} // namespace

TEST_F(StoreReadTest, BulkReadsGiveWhatTheDriverGivesForAnyStoredValue)
{
    int rows = 0;
    {
        RawStore raw(m_path);
        auto sessionRow = [&](const QString& column, const QString& literal) {
            std::map<QString, QString> values {{QStringLiteral("id"), u'\'' + uuid::createText() + u'\''},
                {QStringLiteral("subject"), QStringLiteral("'Maths'")},
                {QStringLiteral("goal"), QStringLiteral("''")},
                {QStringLiteral("plannedDuration"), QStringLiteral("1500")},
                {QStringLiteral("startDate"), QString::number(1000 + 10 * rows)},
                {QStringLiteral("statusRawValue"), QStringLiteral("'completed'")},
                {QStringLiteral("timerDuration"), QStringLiteral("1500")},
                {QStringLiteral("calculationVersionStorage"), QStringLiteral("3")}};
            values[column] = literal;
            QStringList names, literals;
            for (const auto& [name, value] : values) {
                names << name;
                literals << value;
            }
            raw.exec(QStringLiteral("INSERT INTO StudySession (%1) VALUES (%2)")
                         .arg(names.join(u", "), literals.join(u", ")));
            ++rows;
        };
        for (const auto& column : {QStringLiteral("subject"), QStringLiteral("notesStorage")}) {
            for (const auto& literal : oddTexts)
                sessionRow(column, literal);
        }
        sessionRow(QStringLiteral("notesStorage"), QStringLiteral("NULL"));
        for (const auto& literal : oddIdentifiers) {
            sessionRow(QStringLiteral("id"), literal);
            sessionRow(QStringLiteral("originatingTemplateIDStorage"), literal);
        }
        for (const auto& column :
            {QStringLiteral("plannedDuration"), QStringLiteral("endDate"), QStringLiteral("focusScore")}) {
            for (const auto& literal : oddReals + QStringList {QStringLiteral("NULL")})
                sessionRow(column, literal);
        }
        for (const auto& literal : oddIntegers + QStringList {QStringLiteral("NULL")})
            sessionRow(QStringLiteral("calculationVersionStorage"), literal);

        // Segments of the first session, one odd value each.
        const QString owner
            = raw.column(QStringLiteral("SELECT min(persistentID) FROM StudySession"), 0).value(0);
        int segments = 0;
        auto segmentRow = [&](const QString& column, const QString& literal) {
            std::map<QString, QString> values {{QStringLiteral("id"), u'\'' + uuid::createText() + u'\''},
                {QStringLiteral("startDate"), QString::number(1000 + segments)},
                {QStringLiteral("endDate"), QString::number(1001 + segments)},
                {QStringLiteral("duration"), QStringLiteral("1")},
                {QStringLiteral("applicationName"), QStringLiteral("'Pages'")},
                {QStringLiteral("bundleIdentifier"), QStringLiteral("'com.apple.iWork.Pages'")},
                {QStringLiteral("classificationRawValue"), QStringLiteral("'focused'")},
                {QStringLiteral("isInactive"), QStringLiteral("0")}, {QStringLiteral("session"), owner}};
            values[column] = literal;
            QStringList names, literals;
            for (const auto& [name, value] : values) {
                names << name;
                literals << value;
            }
            raw.exec(QStringLiteral("INSERT INTO ActivitySegment (%1) VALUES (%2)")
                         .arg(names.join(u", "), literals.join(u", ")));
            ++segments;
        };
        for (const auto& column : {QStringLiteral("applicationName"), QStringLiteral("hostname")}) {
            for (const auto& literal : oddTexts)
                segmentRow(column, literal);
        }
        for (const auto& literal : oddIdentifiers)
            segmentRow(QStringLiteral("tabSessionIdentifier"), literal);
        for (const auto& literal : oddReals + QStringList {QStringLiteral("NULL")})
            segmentRow(QStringLiteral("startDate"), literal);
        for (const auto& literal : oddIntegers)
            segmentRow(QStringLiteral("isInactive"), literal);
        // Rows that name no session a store can hold: the session column read alone.
        for (const auto& literal : {QStringLiteral("'abc'"), QStringLiteral("2.5"), QStringLiteral("NULL")})
            segmentRow(QStringLiteral("session"), literal);
    }

    RawStore raw(m_path);
    const auto storedSessions = driverRead<StudySessionFields>(raw.db(), RecordType::studySession);
    const auto storedSegments = driverRead<ActivitySegmentFields>(raw.db(), RecordType::activitySegment);
    ASSERT_EQ(int(storedSessions.size()), rows);

    auto context = ModelContext::open(m_path);
    ASSERT_TRUE(context);
    const auto sessions = context->fetchSessions();
    ASSERT_TRUE(sessions) << context->lastErrorDescription().toStdString();
    ASSERT_EQ(sessions->size(), storedSessions.size());
    for (const auto& session : *sessions) {
        SCOPED_TRACE(session->persistentIdentifier());
        EXPECT_EQ(firstDifference(session->fields(), storedSessions.at(session->persistentIdentifier())), "");
    }

    const auto segmentRecords = context->fetchAll<ActivitySegment>();
    ASSERT_TRUE(segmentRecords);
    ASSERT_EQ(segmentRecords->size(), storedSegments.size());
    for (const auto& segment : *segmentRecords) {
        SCOPED_TRACE(segment->persistentIdentifier());
        EXPECT_EQ(
            firstDifference(segment->fields(), storedSegments.at(segment->persistentIdentifier()), true), "");
    }

    // One session's list, and the visits, in that list's order.
    std::map<qint64, std::vector<ActivitySegmentFields>> listed;
    std::size_t listedCount = 0;
    for (const auto& session : *sessions) {
        auto& values = listed[session->persistentIdentifier()];
        for (const auto& segment : session->segments())
            values.push_back(storedSegments.at(segment->persistentIdentifier()));
        listedCount += values.size();
    }
    EXPECT_EQ(listedCount, storedSegments.size() - 3); // all but those of no session
    auto compareVisit = [&](StudySession& session, const std::vector<ActivitySegmentFields>& values) {
        SCOPED_TRACE(session.persistentIdentifier());
        const auto& expected = listed.at(session.persistentIdentifier());
        ASSERT_EQ(values.size(), expected.size());
        for (std::size_t i = 0; i < values.size(); ++i) {
            EXPECT_EQ(firstDifference(values[i], expected[i], false), "") << "segment " << i;
        }
    };
    // A fresh context, so that the segment lists are not in memory: every
    // visit reads the store.
    forEachSegmentReadPath([&] {
        context = ModelContext::open(m_path);
        ASSERT_TRUE(context->visitSessionsWithSegmentFields(allSegmentFieldNames(), compareVisit))
            << context->lastErrorDescription().toStdString();
        ASSERT_TRUE(context->visitSessionsWithSegmentFields(
            Date(-1e300), Date(1e300), allSegmentFieldNames(), compareVisit))
            << context->lastErrorDescription().toStdString();
    });
}

// The reads that serve one session, or one span of them, must find their rows
// through an index: a whole-table scan costs as much as the whole store.
TEST_F(StoreReadTest, HotQueriesFindTheirRowsThroughAnIndex)
{
    RawStore raw(m_path);
    for (const auto& query : storeSchema::indexedQueries()) {
        SCOPED_TRACE(query.name.toStdString());
        const QStringList plan = raw.column(QStringLiteral("EXPLAIN QUERY PLAN ") + query.sql, 3);
        ASSERT_FALSE(plan.isEmpty()) << query.sql.toStdString();
        for (const auto& step : plan) {
            EXPECT_FALSE(step.startsWith(u"SCAN")) << step.toStdString() << " in " << query.sql.toStdString();
            if (query.orderedByIndex) {
                EXPECT_FALSE(step.contains(u"TEMP B-TREE")) << step.toStdString();
            }
        }
    }
}

// Stores written before an index existed gain it when they are opened, and
// keep their rows.
TEST_F(StoreReadTest, AStoreWithoutItsIndexesGainsThemWhenOpened)
{
    const QString indexes = QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY name");
    QStringList created;
    {
        auto context = ModelContext::open(m_path);
        auto session = std::make_shared<StudySession>();
        session->setId(QUuid::createUuid());
        context->insert(session);
        ASSERT_TRUE(context->save());
    }
    {
        RawStore raw(m_path);
        created = raw.column(indexes, 0);
        EXPECT_EQ(created,
            (QStringList {QStringLiteral("ActivitySegment_session"),
                QStringLiteral("ConfirmedNoInputInterval_session"),
                QStringLiteral("StudySession_startDate")}));
        for (const auto& name : created)
            raw.exec(QStringLiteral("DROP INDEX ") + name);
        EXPECT_TRUE(raw.column(indexes, 0).isEmpty());
    }
    auto context = ModelContext::open(m_path);
    ASSERT_TRUE(context);
    RawStore raw(m_path);
    EXPECT_EQ(raw.column(indexes, 0), created);
    const auto sessions = context->fetchSessions();
    ASSERT_TRUE(sessions);
    EXPECT_EQ(sessions->size(), 1u);
}

// A visit may read the store again, with the very query it is stepping.
TEST_F(StoreReadTest, AVisitMayReadTheStoreAgain)
{
    {
        auto context = ModelContext::open(m_path);
        for (int n = 0; n < 3; ++n) {
            auto session = std::make_shared<StudySession>();
            session->setId(QUuid::createUuid());
            session->setStartDate(Date(100.0 * n));
            session = context->insert(session);
            for (int k = 0; k < 2; ++k) {
                auto segment = std::make_shared<ActivitySegment>();
                segment->setId(QUuid::createUuid());
                segment->setStartDate(Date(100.0 * n + k));
                segment->setSession(session);
            }
        }
        ASSERT_TRUE(context->save());
    }
    forEachSegmentReadPath([&] {
        auto context = ModelContext::open(m_path);
        const QStringList names {QStringLiteral("id"), QStringLiteral("startDate")};
        std::size_t outer = 0;
        std::size_t inner = 0;
        const auto count = [&](StudySession&, const std::vector<ActivitySegmentFields>& values) {
            inner += values.size();
        };
        ASSERT_TRUE(context->visitSessionsWithSegmentFields(names,
            [&](StudySession&, const std::vector<ActivitySegmentFields>& values) {
                outer += values.size();
                EXPECT_TRUE(context->visitSessionsWithSegmentFields(names, count));
                EXPECT_TRUE(context->visitSessionsWithSegmentFields(Date(0), Date(1000), names, count));
            }))
            << context->lastErrorDescription().toStdString();
        EXPECT_EQ(outer, 6u);
        EXPECT_EQ(inner, 3u * 2u * 6u);
    });
}

namespace {

// What each session is visited with, by session id.
// What each session is visited with, by session id: by the whole-store
// visit, or by the visit of the sessions starting in [from, before), which
// must also come in start order.
std::map<QUuid, std::vector<std::pair<QUuid, double>>> visitedSegments(
    ModelContext& context, bool* ok, std::optional<std::pair<double, double>> span = std::nullopt)
{
    const QStringList names {QStringLiteral("id"), QStringLiteral("startDate")};
    std::map<QUuid, std::vector<std::pair<QUuid, double>>> out;
    double lastStart = -1e300;
    const auto visit = [&](StudySession& session, const std::vector<ActivitySegmentFields>& values) {
        EXPECT_EQ(out.count(session.id()), 0u) << "visited twice";
        if (span) {
            EXPECT_GE(session.startDate().secondsSinceReferenceDate(), lastStart);
            lastStart = session.startDate().secondsSinceReferenceDate();
        }
        auto& segments = out[session.id()];
        for (const auto& f : values)
            segments.emplace_back(f.id, f.startDate.secondsSinceReferenceDate());
    };
    *ok = span ? context.visitSessionsWithSegmentFields(Date(span->first), Date(span->second), names, visit)
               : context.visitSessionsWithSegmentFields(names, visit);
    return out;
}

} // namespace

// A store large enough to be read by several workers in many spans: every
// session once, with its own segments in its list's order, however the
// table interleaves them, and sessions without segments or whose segments
// lie between spans included.
TEST_F(StoreReadTest, AWholeStoreReadByWorkersGivesEachSessionItsOwnSegments)
{
    constexpr int sessions = 700;
    {
        auto context = ModelContext::open(m_path);
        std::vector<std::shared_ptr<StudySession>> made;
        for (int n = 0; n < sessions; ++n) {
            auto session = std::make_shared<StudySession>();
            session->setId(QUuid::createUuid());
            session->setStartDate(Date(10.0 * n));
            made.push_back(context->insert(session));
        }
        // Segments written round-robin across the sessions, each session's
        // later starts first, so neither the table's order nor the insert
        // order is a list's order; every seventh session has none.
        for (int k = 0; k < 4; ++k) {
            for (int n = 0; n < sessions; ++n) {
                if (n % 7 == 3)
                    continue;
                auto segment = std::make_shared<ActivitySegment>();
                segment->setId(QUuid::createUuid());
                segment->setStartDate(Date(10.0 * n + 4 - k + (k == 2 && n % 5 == 0 ? 1 : 0)));
                segment->setSession(made[std::size_t(n)]);
            }
        }
        ASSERT_TRUE(context->save()) << context->lastErrorDescription().toStdString();
    }
    {
        // A segment whose session column holds a real between two sessions'
        // rows belongs to neither.
        RawStore raw(m_path);
        raw.exec(QStringLiteral(
            "INSERT INTO ActivitySegment (id, startDate, endDate, duration, applicationName, "
            "bundleIdentifier, classificationRawValue, isInactive, session) VALUES ('%1', 5, 6, "
            "1, 'Pages', 'com.apple.iWork.Pages', 'focused', 0, 100.5)")
                     .arg(uuid::createText()));
    }

    std::map<QUuid, std::vector<std::pair<QUuid, double>>> expected;
    {
        auto context = ModelContext::open(m_path);
        const auto all = context->fetchSessions();
        ASSERT_EQ(all->size(), std::size_t(sessions));
        for (const auto& session : *all) {
            auto& segments = expected[session->id()];
            for (const auto& segment : session->segments())
                segments.emplace_back(segment->id(), segment->startDate().secondsSinceReferenceDate());
        }
    }
    forEachSegmentReadPath([&] {
        auto context = ModelContext::open(m_path);
        bool ok = false;
        const auto visited = visitedSegments(*context, &ok);
        ASSERT_TRUE(ok) << context->lastErrorDescription().toStdString();
        EXPECT_EQ(visited, expected);
        // Sessions starting in a span, one of them with its list in memory.
        auto inMemory = context->fetchSessions(Date(2000), Date(2001));
        ASSERT_EQ(inMemory->size(), 1u);
        (*inMemory)[0]->segments();
        const auto spanned = visitedSegments(*context, &ok, std::pair {1000.0, 6005.0});
        ASSERT_TRUE(ok) << context->lastErrorDescription().toStdString();
        auto expectedInSpan = expected;
        std::erase_if(expectedInSpan, [&](const auto& item) { return !spanned.count(item.first); });
        EXPECT_EQ(spanned.size(), 501u);
        EXPECT_EQ(spanned, expectedInSpan);
    });
}

// Readers of their own open the store's path again: once the path names
// another file (the store was moved, or replaced under it), the context's
// own connection reads instead, and still gives the context's store.
TEST_F(StoreReadTest, AWholeStoreReadStaysWithTheOpenedFileWhenItsPathChanges)
{
    QUuid segmentId;
    {
        auto context = ModelContext::open(m_path);
        auto session = std::make_shared<StudySession>();
        session->setId(QUuid::createUuid());
        session = context->insert(session);
        auto segment = std::make_shared<ActivitySegment>();
        segmentId = QUuid::createUuid();
        segment->setId(segmentId);
        segment->setSession(session);
        ASSERT_TRUE(context->save());
    }
    forEachSegmentReadPath([&] {
        const QString moved = m_dir.filePath(QStringLiteral("Moved.store"));
        auto context = ModelContext::open(m_path);
        ASSERT_TRUE(QFile::rename(m_path, moved));
        // An empty store where the old one was.
        ASSERT_TRUE(ModelContext::open(m_path));
        bool ok = false;
        const auto visited = visitedSegments(*context, &ok);
        ASSERT_TRUE(ok) << context->lastErrorDescription().toStdString();
        ASSERT_EQ(visited.size(), 1u);
        ASSERT_EQ(visited.begin()->second.size(), 1u);
        EXPECT_EQ(visited.begin()->second.front().first, segmentId);
        context.reset();
        for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(m_path + suffix);
        ASSERT_TRUE(QFile::rename(moved, m_path));
    });
}
