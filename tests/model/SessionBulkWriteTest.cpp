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

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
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

// Many sessions staged together ask the store for all their children's keys
// in one pass. Each case stages the same sessions once one by one and once
// together, on two copies of one store, and both must store the same rows
// and hand back the same records: a key stored already, a key stored in a
// row whose deletion is staged (restoring a history over itself), a key
// stored under another key in memory, and a key two new sessions share.
TEST_F(SessionBulkWriteTest, SessionsStagedTogetherAreStoredAsWhenStagedOneByOne)
{
    const QUuid kept = QUuid::createUuid();
    const QUuid doomedKey = QUuid::createUuid();
    const QUuid renamedKey = QUuid::createUuid();
    const QUuid shared = QUuid::createUuid();
    {
        auto stored = m_context->insert(detachedSession(0));
        stored->setSubject(QStringLiteral("Stored"));
        segmentOf(stored, 1, kept);
        segmentOf(stored, 2, renamedKey);
        auto doomed = m_context->insert(detachedSession(10));
        doomed->setSubject(QStringLiteral("Doomed"));
        segmentOf(doomed, 11, doomedKey);
        ASSERT_TRUE(m_context->save());
    }
    m_context.reset();
    const QString copyPath = m_dir.filePath(QStringLiteral("copy.store"));
    ASSERT_TRUE(QFile::copy(m_path, copyPath));

    // What each way stages and stores: the records insert() gave back
    // (whether each new one stayed itself), then the stored rows.
    auto run = [&](const QString& path, bool together) {
        auto context = ModelContext::open(path);
        EXPECT_TRUE(context);
        m_context = std::move(context);
        const auto all = m_context->fetchSessions();
        EXPECT_TRUE(all);
        for (const auto& s : *all) {
            if (s->subject() == u"Doomed") {
                s->segments();
                m_context->remove(s);
            } else {
                // Stored under another key in memory: the old key is free.
                for (const auto& g : s->segments()) {
                    if (g->id() == renamedKey)
                        g->setId(QUuid(0x5eed, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8));
                }
            }
        }
        std::vector<std::shared_ptr<StudySession>> sessions;
        std::vector<std::shared_ptr<ActivitySegment>> children;
        for (int n = 0; n < 3; ++n) {
            auto session = detachedSession(100 + n);
            session->setSubject(QStringLiteral("New %1").arg(n));
            for (int i = 0; i < 140; ++i)
                children.push_back(segmentOf(
                    session, 1000 * n + i, QUuid(0x5eed, ushort(n), ushort(i), 0, 0, 0, 0, 0, 0, 0, 0)));
            sessions.push_back(session);
        }
        children.push_back(segmentOf(sessions[0], 500, kept));
        children.push_back(segmentOf(sessions[1], 501, doomedKey));
        children.push_back(segmentOf(sessions[1], 502, renamedKey));
        children.push_back(segmentOf(sessions[0], 503, shared));
        children.push_back(segmentOf(sessions[2], 504, shared));
        std::vector<std::shared_ptr<StudySession>> staged;
        if (together) {
            staged = m_context->insertAll(sessions);
        } else {
            for (const auto& s : sessions)
                staged.push_back(m_context->insert(s));
        }
        QStringList outcome;
        for (std::size_t i = 0; i < staged.size(); ++i)
            outcome << (staged[i] == sessions[i] ? QStringLiteral("itself") : QStringLiteral("other"));
        for (const auto& child : children) {
            const bool inContext = child->modelContext() == m_context.get();
            outcome << (inContext ? child->session()->subject() : QStringLiteral("detached"));
        }
        EXPECT_TRUE(m_context->save()) << m_context->lastErrorDescription().toStdString();
        for (const auto& [subject, ids] : storedSegments())
            outcome << subject + u':' + ids.join(u',');
        m_context.reset();
        return outcome;
    };
    m_path = copyPath;
    const QStringList oneByOne = run(copyPath, false);
    m_path = m_dir.filePath(QStringLiteral("Quellmarch.store"));
    const QStringList together = run(m_path, true);
    EXPECT_EQ(together, oneByOne);
    // The cases did happen: the kept key moved, the others are new rows.
    EXPECT_TRUE(std::any_of(oneByOne.begin(), oneByOne.end(), [&](const QString& line) {
        return line.startsWith(u"New 0:") && line.contains(uuid::toText(kept));
    }));
    EXPECT_TRUE(std::any_of(oneByOne.begin(), oneByOne.end(), [&](const QString& line) {
        return line.startsWith(u"New 1:") && line.contains(uuid::toText(doomedKey));
    }));
    EXPECT_TRUE(std::any_of(oneByOne.begin(), oneByOne.end(), [&](const QString& line) {
        return line.startsWith(u"New 1:") && line.contains(uuid::toText(renamedKey));
    }));
}
