// A session deleted or inserted with hundreds of children is written in
// bulk: its children's rows go by the store's cascade, and the keys of a new
// session's children are asked of the store together. These tests hold both
// to what the same change does one row at a time.
#include "app/model/ActivitySegment.h"
#include "app/model/ConfirmedNoInputInterval.h"
#include "app/model/ModelContext.h"
#include "app/model/StudySession.h"
#include "common/values/Uuid.h"
#include "tests/support/TestSupport.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

class SessionBulkWriteTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("Quellmarch.store"));
        m_context = ModelContext::open(m_path);
        ASSERT_TRUE(m_context);
    }

    std::shared_ptr<StudySession> detachedSession(double start)
    {
        StudySession::Fields f;
        f.id = QUuid::createUuid();
        f.subject = QStringLiteral("Maths");
        f.startDate = Date(start);
        f.statusRawValue = QStringLiteral("completed");
        return std::make_shared<StudySession>(f);
    }

    std::shared_ptr<ActivitySegment> segmentOf(
        const std::shared_ptr<StudySession>& session, double start, const QUuid& id = QUuid::createUuid())
    {
        ActivitySegment::Fields f;
        f.id = id;
        f.startDate = Date(start);
        f.duration = 1;
        f.applicationName = QStringLiteral("Pages");
        f.classificationRawValue = QStringLiteral("focused");
        auto segment = std::make_shared<ActivitySegment>(f);
        segment->setSession(session);
        return segment;
    }

    // The stored segment ids of each session, by subject.
    std::map<QString, QStringList> storedSegments()
    {
        const QString name = uuid::createText();
        std::map<QString, QStringList> out;
        {
            auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(m_path);
            EXPECT_TRUE(db.open());
            QSqlQuery q(db);
            EXPECT_TRUE(q.exec(QStringLiteral("SELECT s.subject, a.id FROM ActivitySegment a "
                                              "LEFT JOIN StudySession s ON s.persistentID = a.session "
                                              "ORDER BY a.startDate")))
                << q.lastError().text().toStdString();
            while (q.next())
                out[q.value(0).toString()] << q.value(1).toString();
        }
        QSqlDatabase::removeDatabase(name);
        return out;
    }

    qmtest::TemporaryFolder m_dir;
    QString m_path;
    std::unique_ptr<ModelContext> m_context;
};

} // namespace

// Keys are asked in groups; a stored one anywhere among them still makes
// the stored record take the new values instead of a second row.
TEST_F(SessionBulkWriteTest, ANewSessionsChildWithAStoredKeyBecomesTheStoredRecord)
{
    for (const int at : {0, 127, 128, 299}) {
        SCOPED_TRACE(at);
        const QString oldSubject = QStringLiteral("Old %1").arg(at);
        const QString newSubject = QStringLiteral("New %1").arg(at);
        const QUuid taken = QUuid::createUuid();
        {
            auto old = m_context->insert(detachedSession(at));
            old->setSubject(oldSubject);
            segmentOf(old, 1, taken);
            segmentOf(old, 2);
            ASSERT_TRUE(m_context->save());
        }
        // A fresh context: the stored child is not in memory, only in the store.
        m_context = ModelContext::open(m_path);
        ASSERT_TRUE(m_context);
        auto session = detachedSession(100 + at);
        session->setSubject(newSubject);
        for (int i = 0; i < 300; ++i)
            segmentOf(session, 1000 + i, i == at ? taken : QUuid::createUuid());
        ASSERT_EQ(m_context->insert(session), session);
        ASSERT_TRUE(m_context->save()) << m_context->lastErrorDescription().toStdString();
        const auto rows = storedSegments();
        ASSERT_EQ(rows.count(newSubject), 1u);
        EXPECT_EQ(rows.at(newSubject).size(), 300);
        EXPECT_TRUE(rows.at(newSubject).contains(uuid::toText(taken)));
        ASSERT_EQ(rows.count(oldSubject), 1u);
        EXPECT_EQ(rows.at(oldSubject).size(), 1);
        EXPECT_EQ(session->segments().size(), 300u);
    }
}

// A child that goes with its session's deletion but is stored under another
// session (a staged move) is not reached by the cascade: it is deleted on
// its own, and the other session keeps the rest of its children.
TEST_F(SessionBulkWriteTest, DeletingASessionRemovesTheChildrenMovedIntoItAndOnlyThose)
{
    auto from = m_context->insert(detachedSession(0));
    from->setSubject(QStringLiteral("From"));
    auto doomed = m_context->insert(detachedSession(100));
    doomed->setSubject(QStringLiteral("Doomed"));
    auto moved = segmentOf(from, 1);
    auto stays = segmentOf(from, 2);
    for (int i = 0; i < 5; ++i)
        segmentOf(doomed, 10 + i);
    ASSERT_TRUE(m_context->save());

    ASSERT_EQ(doomed->segments().size(), 5u);
    moved->setSession(doomed);
    ASSERT_EQ(doomed->segments().size(), 6u);
    m_context->remove(doomed);
    ASSERT_TRUE(m_context->save()) << m_context->lastErrorDescription().toStdString();

    const auto rows = storedSegments();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.at(QStringLiteral("From")), QStringList {uuid::toText(stays->id())});
    EXPECT_EQ(moved->modelContext(), nullptr);
}
