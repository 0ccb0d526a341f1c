// The plain-value reads and writes that deleting many sessions and undoing
// it use: a session's children copied straight from the store, sessions
// removed together, and keys left to the save's unique rule. Each is held to
// what the same work does through records one at a time.
#include "app/model/SessionChildFields.h"

#include "app/model/ActivitySegment.h"
#include "app/model/ConfirmedNoInputInterval.h"
#include "app/model/LocalPDFIdentity.h"
#include "app/model/ModelContext.h"
#include "app/model/StudySession.h"
#include "common/values/Uuid.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <functional>
#include <gtest/gtest.h>

namespace {

class SessionChildFieldsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("Quellmarch.store"));
        reopen();
    }

    void reopen()
    {
        m_context.reset();
        m_context = ModelContext::open(m_path);
        ASSERT_TRUE(m_context);
    }

    std::shared_ptr<StudySession> addSession(const QString& subject, double start)
    {
        StudySession::Fields f;
        f.id = QUuid::createUuid();
        f.subject = subject;
        f.startDate = Date(start);
        f.statusRawValue = QStringLiteral("completed");
        return m_context->insert(std::make_shared<StudySession>(f));
    }

    static std::shared_ptr<ActivitySegment> addSegment(
        const std::shared_ptr<StudySession>& session, double start, const QString& application)
    {
        ActivitySegment::Fields f;
        f.id = QUuid::createUuid();
        f.startDate = Date(start);
        f.endDate = Date(start + 5);
        f.duration = 5;
        f.applicationName = application;
        f.bundleIdentifier = QStringLiteral("com.example.") + application;
        f.classificationRawValue = QStringLiteral("sideways");
        auto segment = std::make_shared<ActivitySegment>(f);
        segment->setSession(session);
        return segment;
    }

    // A session whose children hold every kind of value: absent and present
    // optional values, raw texts no enumeration knows, two segments that
    // start together (their order comes from the store's row order), a
    // superseded label and two PDF identities.
    std::shared_ptr<StudySession> addRichSession(const QString& subject, double start)
    {
        auto session = addSession(subject, start);
        addSegment(session, start + 20, QStringLiteral("Later"));
        auto first = addSegment(session, start, QStringLiteral("First"));
        first->setActivitySourceRawValue(QStringLiteral("localPDF"));
        first->setBrowserBundleIdentifier(QStringLiteral("com.google.Chrome"));
        first->setHostname(QStringLiteral("files"));
        first->setTabSessionIdentifier(QUuid::createUuid());
        first->setPdfIdentifier(QUuid::createUuid());
        first->setPdfDisplayLabelStorage(QStringLiteral("Lecture.pdf"));
        first->setPdfLabelSourceRawValue(QStringLiteral("manual"));
        first->setBrowserFallbackReasonRawValue(QStringLiteral("staleEvent"));
        addSegment(session, start + 10, QStringLiteral("TwinA"))->setIsInactive(true);
        addSegment(session, start + 10, QStringLiteral("TwinB"));
        for (const auto superseded : {std::optional<Date>(), std::optional<Date>(Date(start + 90))}) {
            ConfirmedNoInputInterval::Fields f;
            f.id = QUuid::createUuid();
            f.startDate = Date(start + 30);
            f.endDate = Date(start + 40);
            f.stateRawValue = superseded ? QStringLiteral("confirmedBreak") : QStringLiteral("napping");
            f.sourceRawValue = QStringLiteral("replayEdit");
            f.createdAt = Date(start + 50);
            f.supersededAt = superseded;
            std::make_shared<ConfirmedNoInputInterval>(f)->setSession(session);
        }
        for (const auto& label :
            {std::optional<QString>(), std::optional<QString>(QStringLiteral("Notes.pdf"))}) {
            LocalPDFIdentity::Fields f;
            f.id = QUuid::createUuid();
            f.browserBundleIdentifier = QStringLiteral("com.google.Chrome");
            f.displayLabelStorage = label;
            f.labelSourceRawValue = label ? std::optional<QString>(QStringLiteral("filename")) : std::nullopt;
            f.classificationRawValue = QStringLiteral("focused");
            f.createdAt = Date(start + (label ? 2 : 1));
            std::make_shared<LocalPDFIdentity>(f)->setSession(session);
        }
        return session;
    }

    int storedRows(const QString& sql)
    {
        const QString name = uuid::createText();
        int rows = -1;
        {
            auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(m_path);
            EXPECT_TRUE(db.open());
            QSqlQuery q(db);
            if (q.exec(sql) && q.next())
                rows = q.value(0).toInt();
        }
        QSqlDatabase::removeDatabase(name);
        return rows;
    }

    // Through a connection of its own, as another program could.
    bool renameTable(const char* from, const char* to)
    {
        const QString name = uuid::createText();
        bool ok = false;
        {
            auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(m_path);
            QSqlQuery q(db);
            ok = db.open()
                && q.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2")
                              .arg(QString::fromLatin1(from), QString::fromLatin1(to)));
        }
        QSqlDatabase::removeDatabase(name);
        return ok;
    }

    qmtest::TemporaryFolder m_dir;
    QString m_path;
    std::unique_ptr<ModelContext> m_context;
};

// What the session's three lists hold, as values without the link.
SessionChildFields fromLists(const StudySession& session)
{
    SessionChildFields out;
    for (const auto& c : session.segments())
        out.segments.push_back(c->fields());
    for (const auto& c : session.confirmedNoInputIntervals())
        out.confirmedNoInputIntervals.push_back(c->fields());
    for (const auto& c : session.localPDFIdentities())
        out.localPDFIdentities.push_back(c->fields());
    for (auto& f : out.segments)
        f.session = SessionLink {};
    for (auto& f : out.confirmedNoInputIntervals)
        f.session = SessionLink {};
    for (auto& f : out.localPDFIdentities)
        f.session = SessionLink {};
    return out;
}

QStringList describe(const SessionChildFields& c)
{
    QStringList out;
    for (const auto& f : c.segments) {
        out << QStringLiteral("segment %1 %2 %3 %4 %5 %6 %7 %8 %9")
                    .arg(uuid::toText(f.id), f.applicationName,
                        QString::number(f.startDate.secondsSinceReferenceDate()), QString::number(f.duration),
                        f.classificationRawValue,
                        f.isInactive ? QStringLiteral("inactive") : QStringLiteral("input"),
                        f.activitySourceRawValue.value_or(QStringLiteral("-")),
                        f.pdfDisplayLabelStorage.value_or(QStringLiteral("-")),
                        f.browserFallbackReasonRawValue.value_or(QStringLiteral("-")))
                + (f.session.isEmpty() ? QString() : QStringLiteral(" linked"));
    }
    for (const auto& f : c.confirmedNoInputIntervals) {
        out << QStringLiteral("interval %1 %2 %3 %4")
                   .arg(uuid::toText(f.id), f.stateRawValue,
                       f.supersededAt ? QString::number(f.supersededAt->secondsSinceReferenceDate())
                                      : QStringLiteral("-"))
                   .arg(f.session.isEmpty() ? QString() : QStringLiteral("linked"));
    }
    for (const auto& f : c.localPDFIdentities) {
        out << QStringLiteral("pdf %1 %2 %3")
                   .arg(uuid::toText(f.id), f.displayLabelStorage.value_or(QStringLiteral("-")))
                   .arg(f.session.isEmpty() ? QString() : QStringLiteral("linked"));
    }
    return out;
}

} // namespace

// Read straight from the store or from records, the values and their order
// are the lists' own, whatever is staged in the context at the time.
TEST_F(SessionChildFieldsTest, TheCopiesAreWhatTheListsHold)
{
    struct Case
    {
        const char* name;
        // Stages something in the fresh context before the copy is taken.
        std::function<void(ModelContext&, const std::shared_ptr<StudySession>& session,
            const std::shared_ptr<StudySession>& other)>
            stage;
        // What the copy must show of it.
        std::function<void(const QStringList& copy)> expect;
    };
    const std::vector<Case> cases {
        {"nothing staged, nothing in memory", [](auto&, auto&, auto&) {},
            [](const QStringList& copy) { EXPECT_EQ(copy.size(), 8); }},
        {"a child in memory with a staged edit",
            [](ModelContext& context, auto&, auto&) {
                const auto all = context.fetchAll<ActivitySegment>();
                for (const auto& s : *all) {
                    if (s->applicationName() == u"Later")
                        s->setDuration(77);
                }
            },
            [](const QStringList& copy) {
                EXPECT_TRUE(copy.filter(QStringLiteral(" Later ")).first().contains(QStringLiteral(" 77 ")));
            }},
        {"a new child staged",
            [](ModelContext&, const std::shared_ptr<StudySession>& session, auto&) {
                addSegment(session, 5000, QStringLiteral("Staged"));
            },
            [](const QStringList& copy) { EXPECT_EQ(copy.filter(QStringLiteral(" Staged ")).size(), 1); }},
        {"a child moved to another session",
            [](ModelContext& context, auto&, const std::shared_ptr<StudySession>& other) {
                const auto all = context.fetchAll<ActivitySegment>();
                for (const auto& s : *all) {
                    if (s->applicationName() == u"TwinA" && s->session() != other)
                        s->setSession(other);
                }
            },
            [](const QStringList& copy) { EXPECT_TRUE(copy.filter(QStringLiteral(" TwinA ")).isEmpty()); }},
        {"a label of the session staged for deletion",
            [](ModelContext& context, const std::shared_ptr<StudySession>& session, auto&) {
                const auto all = context.fetchAll<ConfirmedNoInputInterval>();
                for (const auto& i : *all) {
                    if (i->session() == session && i->stateRawValue() == u"napping")
                        context.remove(i);
                }
            },
            [](const QStringList& copy) { EXPECT_TRUE(copy.filter(QStringLiteral(" napping ")).isEmpty()); }},
    };
    QUuid sessionID, otherID;
    {
        sessionID = addRichSession(QStringLiteral("Copied"), 1000)->id();
        otherID = addRichSession(QStringLiteral("Other"), 9000)->id();
        ASSERT_TRUE(m_context->save());
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reopen();
        auto session = m_context->session(sessionID);
        auto other = m_context->session(otherID);
        ASSERT_TRUE(session && other);
        c.stage(*m_context, session, other);
        const auto copy = m_context->childFieldsOf(*session);
        ASSERT_TRUE(copy.has_value()) << m_context->lastErrorDescription().toStdString();
        const QStringList copied = describe(*copy);
        EXPECT_EQ(copied, describe(fromLists(*session)));
        c.expect(copied);
        // A copy of a session whose lists are in memory reads the same.
        EXPECT_EQ(describe(*m_context->childFieldsOf(*session)), copied);
    }
}

// A copy without the children that could not be read would lose them for
// good once the rows are deleted: there is no copy then, whether the
// children were to come from the store or through records.
TEST_F(SessionChildFieldsTest, AStoreThatCannotBeReadGivesNoCopy)
{
    const QUuid id = addRichSession(QStringLiteral("Copied"), 1000)->id();
    const QUuid otherID = addRichSession(QStringLiteral("Other"), 9000)->id();
    ASSERT_TRUE(m_context->save());
    for (const bool throughRecords : {false, true}) {
        SCOPED_TRACE(throughRecords ? "through records" : "from the store");
        reopen();
        auto session = m_context->session(id);
        ASSERT_TRUE(session);
        if (throughRecords) {
            // A staged edit of another session's segment: segments are then
            // read through records.
            m_context->session(otherID)->segments().front()->setDuration(99);
        }
        ASSERT_TRUE(renameTable("ActivitySegment", "Gone"));
        EXPECT_FALSE(m_context->childFieldsOf(*session).has_value());
        EXPECT_TRUE(m_context->lastErrorDescription().contains(QStringLiteral("ActivitySegment")))
            << m_context->lastErrorDescription().toStdString();
        ASSERT_TRUE(renameTable("Gone", "ActivitySegment"));
    }
}

// Sessions removed together take the same children with them as sessions
// removed one by one: those in memory (read, staged new, moved in) and, by
// the store's cascade, the rest; another session keeps its own.
TEST_F(SessionChildFieldsTest, SessionsRemovedTogetherTakeTheirChildrenInMemoryWithThem)
{
    for (const bool together : {false, true}) {
        SCOPED_TRACE(together ? "together" : "one by one");
        m_context.reset();
        QFile::remove(m_path);
        QFile::remove(m_path + QStringLiteral("-wal"));
        reopen();
        std::vector<QUuid> doomedIDs;
        QUuid keptID;
        {
            doomedIDs.push_back(addRichSession(QStringLiteral("A"), 0)->id());
            doomedIDs.push_back(addRichSession(QStringLiteral("B"), 1000)->id());
            keptID = addRichSession(QStringLiteral("Kept"), 2000)->id();
            ASSERT_TRUE(m_context->save());
        }
        reopen();
        std::vector<std::shared_ptr<StudySession>> doomed;
        for (const auto& id : doomedIDs)
            doomed.push_back(m_context->session(id));
        auto kept = m_context->session(keptID);
        // In memory without their lists: every stored segment and label.
        const auto segments = *m_context->fetchAll<ActivitySegment>();
        const auto intervals = *m_context->fetchAll<ConfirmedNoInputInterval>();
        ASSERT_EQ(segments.size(), 12u);
        auto staged = addSegment(doomed[1], 3000, QStringLiteral("Staged"));
        std::shared_ptr<ActivitySegment> movedIn;
        for (const auto& s : segments) {
            if (s->session() == kept && s->applicationName() == u"First")
                movedIn = s;
        }
        ASSERT_TRUE(movedIn);
        movedIn->setSession(doomed[0]);

        if (together) {
            m_context->removeAll(doomed);
        } else {
            for (const auto& s : doomed)
                m_context->remove(s);
        }
        for (const auto& s : segments)
            EXPECT_EQ(s->isDeleted(), s->session() != kept) << s->applicationName().toStdString();
        for (const auto& i : intervals)
            EXPECT_EQ(i->isDeleted(), i->session() != kept);
        EXPECT_EQ(staged->modelContext(), nullptr);
        ASSERT_TRUE(m_context->save()) << m_context->lastErrorDescription().toStdString();

        EXPECT_EQ(storedRows(QStringLiteral("SELECT count(*) FROM StudySession")), 1);
        EXPECT_EQ(storedRows(QStringLiteral("SELECT count(*) FROM ActivitySegment")), 3);
        EXPECT_EQ(storedRows(QStringLiteral("SELECT count(*) FROM ConfirmedNoInputInterval")), 2);
        EXPECT_EQ(storedRows(QStringLiteral("SELECT count(*) FROM LocalPDFIdentity")), 2);
        EXPECT_EQ(movedIn->modelContext(), nullptr);
        EXPECT_EQ(kept->segments().size(), 3u);
    }
}

// Children given as values are stored as the same children given as
// records would be, in the same order; until the save no read sees them, and
// a rollback or the session's removal drops them with the session.
TEST_F(SessionChildFieldsTest, ChildrenGivenAsValuesAreStoredAsRecordsWouldBe)
{
    const QUuid id = addRichSession(QStringLiteral("Original"), 1000)->id();
    ASSERT_TRUE(m_context->save());
    reopen();
    const auto original = m_context->session(id);
    const auto values = *m_context->childFieldsOf(*original);
    const auto described = describe(fromLists(*original));
    m_context->remove(original);
    ASSERT_TRUE(m_context->save());
    auto copyOfOriginal = [&] { return std::make_shared<StudySession>(original->fields()); };

    // Dropped by a rollback and by the removal of the session.
    for (const bool removeIt : {false, true}) {
        auto session = m_context->insertWithChildValues(copyOfOriginal(), values);
        ASSERT_TRUE(session);
        EXPECT_TRUE(session->segments().empty());
        EXPECT_TRUE(m_context->hasChanges());
        if (removeIt) {
            m_context->remove(session);
            EXPECT_FALSE(m_context->hasChanges());
            ASSERT_TRUE(m_context->save());
        } else {
            m_context->rollback();
        }
        EXPECT_EQ(storedRows(QStringLiteral("SELECT count(*) FROM ActivitySegment")), 0);
    }

    auto session = m_context->insertWithChildValues(copyOfOriginal(), values);
    ASSERT_TRUE(m_context->save()) << m_context->lastErrorDescription().toStdString();
    // The lists now read the rows from the store; as records they read the same.
    EXPECT_EQ(describe(fromLists(*session)), described);
    reopen();
    EXPECT_EQ(describe(fromLists(*m_context->session(id))), described);
}

// A child key the store holds already fails the save on the store's unique
// rule, and nothing is written; insert() would have made the child an edit
// of the stored record instead.
TEST_F(SessionChildFieldsTest, AChildValueWithAStoredKeyFailsTheSave)
{
    const QUuid id = addRichSession(QStringLiteral("Stored"), 1000)->id();
    ASSERT_TRUE(m_context->save());
    reopen();
    auto values = *m_context->childFieldsOf(*m_context->session(id));
    values.segments.erase(values.segments.begin() + 1, values.segments.end());
    values.confirmedNoInputIntervals.clear();
    values.localPDFIdentities.clear();
    StudySession::Fields f;
    f.id = QUuid::createUuid();
    f.subject = QStringLiteral("New");
    f.statusRawValue = QStringLiteral("completed");
    m_context->insertWithChildValues(std::make_shared<StudySession>(f), values);
    EXPECT_FALSE(m_context->save());
    EXPECT_TRUE(m_context->lastErrorRejectsChanges());
    EXPECT_EQ(storedRows(QStringLiteral("SELECT count(*) FROM StudySession")), 1);
    EXPECT_EQ(storedRows(QStringLiteral("SELECT count(*) FROM ActivitySegment")), 4);
    // Still staged after the failed save, as every change is.
    EXPECT_TRUE(m_context->hasChanges());
}
