/*
 * Checks ModelContext against a real SQLite store file in a temporary folder. The usual path is to
 * stage records through the fixture's helpers, save, drop the record pointers, reopen a fresh
 * context on the same file and compare what it reads with what was staged. RawConnection works on
 * the same file beside the context, either to see what a save really wrote or to damage the store
 * and provoke errors. Staged changes live in the context until save() writes them or rollback()
 * drops them, so many tests look at the same data before and after one of the two. The later tests
 * hold the bulk segment reads and the record counts to what ordinary fetches give in the same
 * state.
 */
#include "app/model/ModelContext.h"

#include "app/model/ActivitySegment.h"
#include "app/model/AppClassification.h"
#include "app/model/ConfirmedNoInputInterval.h"
#include "app/model/LocalPDFIdentity.h"
#include "app/model/LocalPDFPreferences.h"
#include "app/model/RecordCounts.h"
#include "app/model/StudySession.h"
#include "app/model/WebsiteClassification.h"
#include "common/values/Uuid.h"
#include "tests/model/SegmentReadPaths.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <map>

namespace {

// A second, independent connection to the store file, to look at what was
// really written and to change things underneath the context.
class RawConnection
{
public:
    // Qt keeps connections in a process-wide registry by name, and adding one under a name in use
    // replaces the old one. A fresh UUID as the name lets several of these exist beside each other
    // and beside the context's own connection.
    explicit RawConnection(const QString& path)
        : m_name(uuid::createText())
    {
        // This handle ends with the constructor. The class keeps just the name and looks the
        // connection up for each statement, so that no QSqlDatabase copy is left over when the
        // destructor removes it.
        auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
    }
    ~RawConnection()
    {
        // The looked-up handle is a temporary that is gone at the end of this statement.
        // removeDatabase() needs that: Qt warns that a connection is still in use if a handle or
        // query on it is alive.
        QSqlDatabase::database(m_name).close();
        QSqlDatabase::removeDatabase(m_name);
    }

    // Gives the first column of the first row. With no row, or after a failed statement, the
    // result is an invalid QVariant, which toInt() turns into 0 and toString() into an empty
    // string; the failure itself is recorded without ending the test.
    QVariant scalar(const QString& sql)
    {
        QSqlQuery q(QSqlDatabase::database(m_name));
        EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString() << " in " << sql.toStdString();
        return q.next() ? q.value(0) : QVariant();
    }
    // Both arguments go into the SQL as they stand, so a text value in the condition must bring
    // its own quotes. An empty condition counts the whole table.
    int count(const QString& table, const QString& where = QString())
    {
        return scalar(QStringLiteral("SELECT count(*) FROM ") + table
            + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where))
            .toInt();
    }
    // No transaction is opened here, so SQLite commits each statement by itself and the context's
    // connection meets the change at its next access. The query is local, which ends its statement
    // before the caller goes on.
    void exec(const QString& sql)
    {
        QSqlQuery q(QSqlDatabase::database(m_name));
        EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
    }

private:
    QString m_name;
};

class ModelContextTest : public testing::Test
{
protected:
    // The store lies in a subfolder that the fixture does not make itself, so the first opening
    // also covers a path whose folder may still be absent.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("store/Quellmarch.store"));
        reopen();
    }

    void reopen()
    {
        // The old context must be gone before the file is opened again; otherwise two contexts
        // would hold the same store. Whatever was staged and not saved is lost here. A test that
        // wants to prove something came from the file also drops its own record pointers first.
        m_context.reset();
        QString error;
        m_context = ModelContext::open(m_path, &error);
        ASSERT_TRUE(m_context) << error.toStdString();
    }

    // Stages a completed session without saving it. Callers must go on with the returned pointer:
    // insert() may answer with a record the context already has for the same id instead of the
    // object passed in.
    std::shared_ptr<StudySession> newSession(const QString& subject, double start)
    {
        StudySession::Fields f;
        f.id = QUuid::createUuid();
        f.subject = subject;
        // fromLatin1("") gives an empty string that is not null, while a default QString is null.
        // The difference matters for a column that has to come back as empty text.
        f.goal = QString::fromLatin1("");
        f.notesStorage = QString::fromLatin1("");
        f.plannedDuration = 1500;
        f.timingModeStorage = QStringLiteral("timer");
        f.startDate = Date(start);
        f.statusRawValue = QStringLiteral("completed");
        f.schemaVersionStorage = 2;
        return m_context->insert(std::make_shared<StudySession>(f));
    }

    // The end is start plus length, so a NaN start gives a NaN end as well, while the duration
    // stays the given length. The segment is inserted first and linked afterwards; setSession() is
    // what puts it into the session's list.
    std::shared_ptr<ActivitySegment> newSegment(
        const std::shared_ptr<StudySession>& session, double start, double length)
    {
        ActivitySegment::Fields f;
        f.id = QUuid::createUuid();
        f.startDate = Date(start);
        f.endDate = Date(start + length);
        f.duration = length;
        f.applicationName = QStringLiteral("Pages");
        f.bundleIdentifier = QStringLiteral("com.apple.iWork.Pages");
        f.classificationRawValue = QStringLiteral("focused");
        f.activitySourceRawValue = QStringLiteral("application");
        auto segment = m_context->insert(std::make_shared<ActivitySegment>(f));
        segment->setSession(session);
        return segment;
    }

    // The interval is open to being current or superseded: without the last argument supersededAt
    // stays empty. It is never passed to insert(), because linking it to a session of the context
    // stages it.
    std::shared_ptr<ConfirmedNoInputInterval> newInterval(const std::shared_ptr<StudySession>& session,
        double start, double end, std::optional<Date> superseded = {})
    {
        ConfirmedNoInputInterval::Fields f;
        f.id = QUuid::createUuid();
        f.startDate = Date(start);
        f.endDate = Date(end);
        f.stateRawValue = QStringLiteral("passiveStudy");
        f.sourceRawValue = QStringLiteral("returnPrompt");
        f.createdAt = Date(end);
        f.supersededAt = superseded;
        auto row = std::make_shared<ConfirmedNoInputInterval>(f);
        row->setSession(session); // joins the session's context
        return row;
    }

    // Here the link is set before the insert, since the id alone does not identify the row: the
    // same PDF id may occur in several sessions. The insert then returns the identity the session
    // already has for that id, if there is one.
    std::shared_ptr<LocalPDFIdentity> newPDF(const std::shared_ptr<StudySession>& session, const QUuid& id)
    {
        LocalPDFIdentity::Fields f;
        f.id = id;
        f.browserBundleIdentifier = QStringLiteral("com.google.Chrome");
        f.classificationRawValue = QStringLiteral("unclassified");
        f.createdAt = Date(5);
        auto pdf = std::make_shared<LocalPDFIdentity>(f);
        pdf->setSession(session);
        return m_context->insert(pdf);
    }

    // Stages one row in each of the tables that belong to no session. The keys are fixed, so a
    // test that calls this again on the same store and expects fresh rows has to remove the
    // earlier ones first.
    void addRules()
    {
        m_context->insert(std::make_shared<AppClassification>(QStringLiteral("com.example.App"),
            QStringLiteral("Example"), ActivityClassification::distracting, Date(1)));
        m_context->insert(std::make_shared<WebsiteClassification>(
            QStringLiteral("example.org"), ActivityClassification::focused, Date(2)));
        m_context->insert(std::make_shared<LocalPDFPreferences>(
            LocalPDFPreferences::defaultID, true, ActivityClassification::neutral));
    }

    // Members are destroyed in reverse order, so the context closes its store before the temporary
    // folder goes away. Keep the folder declared before the context.
    qmtest::TemporaryFolder m_dir;
    QString m_path;
    std::unique_ptr<ModelContext> m_context;
};

// Gives the fields distinct values where it can, so that two swapped columns show up as a
// mismatch, and leaves some optional fields empty on purpose.
TEST_F(ModelContextTest, WritesClosesReopensAndReadsBackEveryField)
{
    StudySession::Fields f;
    f.id = QUuid::createUuid();
    f.subject = QStringLiteral("Linear algebra — Übung 3");
    f.goal = QString::fromLatin1("");
    f.notesStorage = std::nullopt;
    f.plannedDuration = 2700.5;
    f.timingModeStorage = QStringLiteral("open_ended");
    // The quarter and three-quarter fractions are exact in binary, so the plain equality checks
    // after the reopening find a date that was cut to whole seconds or rounded on the way.
    f.startDate = Date(780000000.25);
    f.endDate = Date(780003600.75);
    f.statusRawValue = QStringLiteral("completed");
    f.timerDuration = 3500;
    f.focusedDuration = 3000;
    f.distractedDuration = 100;
    f.neutralDuration = 50;
    f.unclassifiedDurationStorage = 25;
    f.inactiveDuration = 325;
    f.ignoredDurationStorage = std::nullopt;
    f.focusScore = 96.77;
    f.calculationVersionStorage = 3;
    f.originatingTemplateIDStorage = QUuid::createUuid();
    f.studyModeStorage = QStringLiteral("mixedStudy");
    f.schemaVersionStorage = 2;
    // A stored zero next to an absent value: the zero must come back as a value and the empty
    // field below as no value. A read that turned NULL into 0, or 0 into NULL, would fail one of
    // the two checks.
    f.passiveStudyDurationStorage = 0;
    f.confirmedBreakDurationStorage = std::nullopt;
    f.systemExcludedDurationStorage = 12.5;
    auto session = m_context->insert(std::make_shared<StudySession>(f));

    ActivitySegment::Fields g;
    g.id = QUuid::createUuid();
    g.startDate = Date(780000000.25);
    g.endDate = Date(780000100.25);
    // This number has no exact binary form, and the check after the reopening compares with plain
    // equality. The store therefore has to give back the very same double, not a decimal text
    // shortened to a few digits.
    g.duration = 100.000125;
    g.applicationName = QStringLiteral("Google Chrome");
    g.bundleIdentifier = QStringLiteral("com.google.Chrome");
    g.classificationRawValue = QStringLiteral("focused");
    g.isInactive = true;
    g.activitySourceRawValue = QStringLiteral("localPDF");
    g.browserBundleIdentifier = QStringLiteral("com.google.Chrome");
    g.hostname = QString::fromLatin1("");
    g.tabSessionIdentifier = QUuid::createUuid();
    g.pdfIdentifier = QUuid::createUuid();
    g.pdfDisplayLabelStorage = QStringLiteral("Skript.pdf");
    g.pdfLabelSourceRawValue = QStringLiteral("filename");
    g.browserFallbackReasonRawValue = std::nullopt;
    auto segment = std::make_shared<ActivitySegment>(g);
    // There is no insert for this segment. Linking it to a session that is already in the context
    // is enough for the save to write it.
    segment->setSession(session);

    auto interval = newInterval(session, 780000200, 780000260, Date(780000300));
    auto pdf = newPDF(session, *g.pdfIdentifier);
    // These two edits come after the identity was staged, so the save has to write the record as
    // it stands then and not as it was at the insert.
    pdf->setDisplayLabelStorage(QStringLiteral("Skript"));
    pdf->setLabelSource(BrowserPDFLabelSource::manual);
    addRules();
    ASSERT_TRUE(m_context->save()) << m_context->lastErrorDescription().toStdString();
    EXPECT_FALSE(m_context->hasChanges());
    EXPECT_NE(session->persistentIdentifier(), 0);

    // Copies by value, because the records are released next. After the pointers are reset and the
    // context is reopened, nothing in memory is left to answer from, and the comparisons below
    // test the file.
    const auto intervalFields = interval->fields();
    const auto pdfFields = pdf->fields();
    session.reset();
    segment.reset();
    interval.reset();
    pdf.reset();
    reopen();

    auto sessions = m_context->fetchSessions();
    ASSERT_TRUE(sessions);
    ASSERT_EQ(sessions->size(), 1u);
    const auto& s = *sessions->front();
    const auto& r = s.fields();
    EXPECT_EQ(r.id, f.id);
    EXPECT_EQ(r.subject, f.subject);
    EXPECT_EQ(r.goal, u"");
    // Needed besides the comparison above, because QString treats a null and an empty string as
    // equal. Just this check shows that the empty goal was stored as text and not as NULL.
    EXPECT_FALSE(r.goal.isNull());
    EXPECT_EQ(r.notesStorage, std::nullopt);
    EXPECT_EQ(r.plannedDuration, f.plannedDuration);
    EXPECT_EQ(r.timingModeStorage, f.timingModeStorage);
    EXPECT_EQ(r.startDate, f.startDate);
    EXPECT_EQ(r.endDate, f.endDate);
    EXPECT_EQ(r.statusRawValue, f.statusRawValue);
    EXPECT_EQ(r.timerDuration, f.timerDuration);
    EXPECT_EQ(r.focusedDuration, f.focusedDuration);
    EXPECT_EQ(r.distractedDuration, f.distractedDuration);
    EXPECT_EQ(r.neutralDuration, f.neutralDuration);
    EXPECT_EQ(r.unclassifiedDurationStorage, f.unclassifiedDurationStorage);
    EXPECT_EQ(r.inactiveDuration, f.inactiveDuration);
    EXPECT_EQ(r.ignoredDurationStorage, std::nullopt);
    EXPECT_EQ(r.focusScore, f.focusScore);
    EXPECT_EQ(r.calculationVersionStorage, 3);
    EXPECT_EQ(r.originatingTemplateIDStorage, f.originatingTemplateIDStorage);
    EXPECT_EQ(r.studyModeStorage, f.studyModeStorage);
    EXPECT_EQ(r.schemaVersionStorage, 2);
    EXPECT_EQ(r.passiveStudyDurationStorage, std::optional<double>(0.0));
    EXPECT_EQ(r.confirmedBreakDurationStorage, std::nullopt);
    EXPECT_EQ(r.systemExcludedDurationStorage, f.systemExcludedDurationStorage);
    EXPECT_EQ(s.timingMode(), SessionTimingMode::openEnded);

    ASSERT_EQ(s.segments().size(), 1u);
    const auto& back = s.segments()[0]->fields();
    EXPECT_EQ(back.id, g.id);
    EXPECT_EQ(back.startDate, g.startDate);
    EXPECT_EQ(back.endDate, g.endDate);
    EXPECT_EQ(back.duration, g.duration);
    EXPECT_EQ(back.applicationName, g.applicationName);
    EXPECT_EQ(back.bundleIdentifier, g.bundleIdentifier);
    EXPECT_EQ(back.classificationRawValue, g.classificationRawValue);
    EXPECT_EQ(back.isInactive, true);
    EXPECT_EQ(back.activitySourceRawValue, g.activitySourceRawValue);
    EXPECT_EQ(back.browserBundleIdentifier, g.browserBundleIdentifier);
    // The optional must hold a value, even if the text is empty. A hostname read as absent would
    // not equal it.
    EXPECT_EQ(back.hostname, std::optional<QString>(u""_qs));
    EXPECT_EQ(back.tabSessionIdentifier, g.tabSessionIdentifier);
    EXPECT_EQ(back.pdfIdentifier, g.pdfIdentifier);
    EXPECT_EQ(back.pdfDisplayLabelStorage, g.pdfDisplayLabelStorage);
    EXPECT_EQ(back.pdfLabelSourceRawValue, g.pdfLabelSourceRawValue);
    EXPECT_EQ(back.browserFallbackReasonRawValue, std::nullopt);
    EXPECT_TRUE(s.segments()[0]->isLocalPDFActivity());
    // Compares addresses: the child's link leads back to the very session object whose list it was
    // taken from, not to a second object for the same row.
    EXPECT_EQ(s.segments()[0]->session().get(), &s);

    ASSERT_EQ(s.confirmedNoInputIntervals().size(), 1u);
    const auto& iv = s.confirmedNoInputIntervals()[0]->fields();
    EXPECT_EQ(iv.id, intervalFields.id);
    EXPECT_EQ(iv.startDate, intervalFields.startDate);
    EXPECT_EQ(iv.endDate, intervalFields.endDate);
    EXPECT_EQ(iv.stateRawValue, intervalFields.stateRawValue);
    EXPECT_EQ(iv.sourceRawValue, intervalFields.sourceRawValue);
    EXPECT_EQ(iv.createdAt, intervalFields.createdAt);
    EXPECT_EQ(iv.supersededAt, intervalFields.supersededAt);

    ASSERT_EQ(s.localPDFIdentities().size(), 1u);
    const auto& pd = s.localPDFIdentities()[0]->fields();
    EXPECT_EQ(pd.id, pdfFields.id);
    EXPECT_EQ(pd.browserBundleIdentifier, pdfFields.browserBundleIdentifier);
    EXPECT_EQ(pd.displayLabelStorage, std::optional<QString>(QStringLiteral("Skript")));
    EXPECT_EQ(pd.labelSourceRawValue, std::optional<QString>(QStringLiteral("manual")));
    EXPECT_EQ(pd.classificationRawValue, pdfFields.classificationRawValue);
    EXPECT_EQ(pd.createdAt, pdfFields.createdAt);

    auto apps = m_context->fetchAll<AppClassification>();
    ASSERT_TRUE(apps);
    ASSERT_EQ(apps->size(), 1u);
    EXPECT_EQ(apps->front()->bundleIdentifier(), u"com.example.App");
    EXPECT_EQ(apps->front()->applicationName(), u"Example");
    EXPECT_EQ(apps->front()->classification(), ActivityClassification::distracting);
    EXPECT_EQ(apps->front()->updatedAt(), Date(1));
    auto sites = m_context->fetchAll<WebsiteClassification>();
    ASSERT_TRUE(sites);
    ASSERT_EQ(sites->size(), 1u);
    EXPECT_EQ(sites->front()->hostname(), u"example.org");
    EXPECT_EQ(sites->front()->updatedAt(), Date(2));
    auto prefs = m_context->localPDFPreferences(LocalPDFPreferences::defaultID);
    ASSERT_TRUE(prefs);
    EXPECT_TRUE(prefs->filenameLabelsEnabled());
    EXPECT_EQ(prefs->defaultClassification(), ActivityClassification::neutral);

    // The file is private to the user, and a WAL-mode store that says what it is.
    EXPECT_EQ(QFileInfo(m_path).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    RawConnection raw(m_path);
    // SQLite records WAL mode in the database file itself, so a separate connection can read what
    // the context set up.
    EXPECT_EQ(raw.scalar(QStringLiteral("PRAGMA journal_mode")).toString(), u"wal");
    EXPECT_EQ(
        raw.scalar(QStringLiteral("SELECT value FROM StoreMetadata WHERE key = 'schemaVersion'")).toString(),
        u"1.0.0");
    EXPECT_EQ(raw.scalar(QStringLiteral("SELECT value FROM StoreMetadata WHERE key = 'configurationName'"))
                  .toString(),
        u"Quellmarch");
    // Ids are stored as text in the form uuid::toText() gives. Tests that search the raw tables by
    // id rely on the same form.
    EXPECT_EQ(raw.scalar(QStringLiteral("SELECT id FROM StudySession")).toString(), uuid::toText(f.id));
}

// Looks a session up twice and also lists it; the same pointer must come back each time, or edits
// made through one object would be missed by the other.
TEST_F(ModelContextTest, OneObjectPerRowAndChildrenFollowTheirSession)
{
    auto a = newSession(QStringLiteral("A"), 100);
    auto b = newSession(QStringLiteral("B"), 200);
    newSegment(a, 100, 10);
    newSegment(a, 110, 10);
    ASSERT_TRUE(m_context->save());
    const QUuid aId = a->id();
    a.reset();
    b.reset();
    reopen();

    auto first = m_context->session(aId);
    auto again = m_context->session(aId);
    ASSERT_TRUE(first);
    EXPECT_EQ(first, again);
    auto listed = m_context->fetchSessions();
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->size(), 2u);
    EXPECT_EQ(listed->front(), first);

    // This is a copy of the list, as auto drops the reference. Moving segments[1] further down
    // takes it out of the session's own list, while this vector still holds both segments for the
    // checks.
    const auto segments = first->segments();
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[0]->session(), first);
    auto all = m_context->fetchAll<ActivitySegment>();
    ASSERT_TRUE(all);
    EXPECT_TRUE(std::find(all->begin(), all->end(), segments[0]) != all->end());

    // Moving a segment moves it between the lists; a save makes it stick.
    auto other = listed->back();
    // Asking for the list before the move brings it into memory while it is empty. The move then
    // has to update a list that is already loaded, not merely one that would be read correctly
    // later.
    EXPECT_TRUE(other->segments().empty());
    segments[1]->setSession(other);
    EXPECT_EQ(first->segments().size(), 1u);
    ASSERT_EQ(other->segments().size(), 1u);
    EXPECT_EQ(other->segments()[0], segments[1]);
    ASSERT_TRUE(m_context->save());
    RawConnection raw(m_path);
    // The session column holds the row key of the session, which persistentIdentifier() gives, and
    // not its UUID.
    EXPECT_EQ(raw.count(QStringLiteral("ActivitySegment"),
                  QStringLiteral("session = %1").arg(other->persistentIdentifier())),
        1);
}

// The rows are written as broken, late, early, middle, so neither the row order nor its reverse
// gives the expected list. NaN compares false with every number, so sorting by a plain less-than
// on the starts would have no valid order to work with.
TEST_F(ModelContextTest, SessionsListInStartOrderWithAMissingStartLast)
{
    // A start stored as NULL reads back as NaN; it must not break the order.
    newSession(QStringLiteral("broken"), std::numeric_limits<double>::quiet_NaN());
    newSession(QStringLiteral("late"), 300);
    newSession(QStringLiteral("early"), 100);
    newSession(QStringLiteral("middle"), 200);
    ASSERT_TRUE(m_context->save()) << m_context->lastErrorDescription().toStdString();
    reopen();

    const auto listed = m_context->fetchSessions();
    ASSERT_TRUE(listed);
    QStringList subjects;
    for (const auto& session : *listed)
        subjects << session->subject();
    EXPECT_EQ(subjects, (QStringList {"early", "middle", "late", "broken"}));
}

TEST_F(ModelContextTest, UniqueFieldNeverMakesASecondRow)
{
    auto session = newSession(QStringLiteral("Original"), 100);
    ASSERT_TRUE(m_context->save());

    // The copied fields include the id, which is unique for sessions. The insert therefore gives
    // back the stored session with the duplicate's values written into it, and the object passed
    // in does not become a record of its own.
    auto duplicate = std::make_shared<StudySession>(session->fields());
    duplicate->setSubject(QStringLiteral("Replacement"));
    auto result = m_context->insert(duplicate);
    EXPECT_EQ(result, session);
    EXPECT_EQ(session->subject(), u"Replacement");
    ASSERT_TRUE(m_context->save()) << m_context->lastErrorDescription().toStdString();

    auto rule = m_context->insert(std::make_shared<AppClassification>(QStringLiteral("com.example.App"),
        QStringLiteral("Example"), ActivityClassification::focused, Date(1)));
    // The same rule where the first record has no row yet: the context has to recognise the key
    // among its staged inserts, since the store could not tell it about the match.
    auto second = m_context->insert(std::make_shared<AppClassification>(QStringLiteral("com.example.App"),
        QStringLiteral("Example 2"), ActivityClassification::neutral, Date(2)));
    EXPECT_EQ(rule, second); // even while the first is still only staged
    ASSERT_TRUE(m_context->save());

    RawConnection raw(m_path);
    EXPECT_EQ(raw.count(QStringLiteral("StudySession")), 1);
    EXPECT_EQ(raw.scalar(QStringLiteral("SELECT subject FROM StudySession")).toString(), u"Replacement");
    EXPECT_EQ(raw.count(QStringLiteral("AppClassification")), 1);
    EXPECT_EQ(raw.scalar(QStringLiteral("SELECT classificationRawValue FROM AppClassification")).toString(),
        u"neutral");
}

// The same PDF seen in two sessions gets an identity in each; a store-wide
// unique PDF id would make the second save fail and keep failing.
TEST_F(ModelContextTest, SamePDFInTwoSessions)
{
    // One id is used for both sessions. The second save succeeds because the uniqueness covers the
    // pair of session and id, which the repeated call for session B then confirms from the other
    // side.
    const QUuid pdfId = QUuid::createUuid();
    auto a = newSession(QStringLiteral("A"), 100);
    newPDF(a, pdfId);
    ASSERT_TRUE(m_context->save());
    auto b = newSession(QStringLiteral("B"), 200);
    auto inB = newPDF(b, pdfId);
    ASSERT_TRUE(m_context->save()) << m_context->lastErrorDescription().toStdString();
    EXPECT_EQ(newPDF(b, pdfId), inB); // but only one per session
    ASSERT_TRUE(m_context->save());

    RawConnection raw(m_path);
    EXPECT_EQ(
        raw.count(QStringLiteral("LocalPDFIdentity"), QStringLiteral("id = '%1'").arg(uuid::toText(pdfId))),
        2);
}

TEST_F(ModelContextTest, DeletingASessionDeletesExactlyItsChildren)
{
    // The first round removes a session whose children were not read after the reopening, so the
    // save must delete rows that the context has no objects for. The second round loads the
    // segments first, and these objects must also be marked as deleted.
    for (bool loadChildrenFirst : {false, true}) {
        SCOPED_TRACE(loadChildrenFirst);
        auto doomed = newSession(QStringLiteral("Doomed"), 100);
        for (int i = 0; i < 3; ++i)
            newSegment(doomed, 100 + 10 * i, 10);
        newInterval(doomed, 140, 150);
        newInterval(doomed, 150, 160, Date(170));
        newPDF(doomed, QUuid::createUuid());
        auto kept = newSession(QStringLiteral("Kept"), 300);
        newSegment(kept, 300, 5);
        newInterval(kept, 310, 320);
        newPDF(kept, QUuid::createUuid());
        addRules();
        ASSERT_TRUE(m_context->save());
        const QUuid doomedId = doomed->id();
        const QUuid keptId = kept->id();
        doomed.reset();
        kept.reset();
        reopen();

        auto session = m_context->session(doomedId);
        ASSERT_TRUE(session);
        std::shared_ptr<ActivitySegment> loadedChild;
        if (loadChildrenFirst)
            loadedChild = session->segments().front();
        m_context->remove(session);
        EXPECT_TRUE(session->isDeleted());
        if (loadedChild) {
            EXPECT_TRUE(loadedChild->isDeleted());
        }
        ASSERT_TRUE(m_context->save()) << m_context->lastErrorDescription().toStdString();
        if (loadedChild) {
            // Once the deletion is saved, the child object has left the context. A pointer kept by
            // a caller stays valid as an object but no longer belongs to a store.
            EXPECT_EQ(loadedChild->modelContext(), nullptr);
        }

        // Each table should be left with the one row of the kept session or of the rules. A
        // deletion that is too narrow leaves the doomed children behind, for example four segments
        // instead of one; one that is too wide gives zero.
        RawConnection raw(m_path);
        EXPECT_EQ(raw.count(QStringLiteral("StudySession")), 1);
        EXPECT_EQ(raw.count(QStringLiteral("ActivitySegment")), 1);
        EXPECT_EQ(raw.count(QStringLiteral("ConfirmedNoInputInterval")), 1);
        EXPECT_EQ(raw.count(QStringLiteral("LocalPDFIdentity")), 1);
        EXPECT_EQ(raw.count(QStringLiteral("AppClassification")), 1);
        EXPECT_EQ(raw.count(QStringLiteral("WebsiteClassification")), 1);
        EXPECT_EQ(raw.count(QStringLiteral("LocalPDFPreferences")), 1);
        EXPECT_FALSE(m_context->session(doomedId));
        auto survivor = m_context->session(keptId);
        ASSERT_TRUE(survivor);
        EXPECT_EQ(survivor->segments().size(), 1u);

        // Clean up for the next round.
        m_context->remove(survivor);
        // The results are held in named variables because the loops run over the vector inside the
        // returned optional. Dereferencing the temporary directly in the range expression would
        // leave the loop with a destroyed vector under the usual rules before C++23.
        const auto apps = m_context->fetchAll<AppClassification>();
        const auto sites = m_context->fetchAll<WebsiteClassification>();
        const auto prefs = m_context->fetchAll<LocalPDFPreferences>();
        for (const auto& rule : *apps)
            m_context->remove(rule);
        for (const auto& rule : *sites)
            m_context->remove(rule);
        for (const auto& row : *prefs)
            m_context->remove(row);
        ASSERT_TRUE(m_context->save());
        // Both rounds share one store, and the counts of the second are right only if the first
        // leaves nothing behind.
        ASSERT_EQ(raw.count(QStringLiteral("ActivitySegment")), 0);
    }
}

// A save that the database refuses writes nothing, keeps every staged
// change for the next attempt and reports the database's own error text.
TEST_F(ModelContextTest, FailedSaveKeepsChangesUntilRetryOrRollback)
{
    auto session = newSession(QStringLiteral("Before"), 100);
    newSegment(session, 100, 10);
    addRules();
    ASSERT_TRUE(m_context->save());
    const QUuid id = session->id();
    // front() is copied into a shared pointer before the temporary fetch result goes away, so the
    // record outlives it.
    auto rule = m_context->fetchAll<AppClassification>()->front();

    RawConnection raw(m_path);
    // The trigger refuses new segments and nothing else. The edit of the session and the deletion
    // of the rule would pass by themselves, so finding them unwritten afterwards shows that the
    // save is one transaction.
    raw.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON ActivitySegment "
                            "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END"));

    // Stages an edit, an insertion and a deletion together. It is used twice on the same objects,
    // which works because the rollback in between returns them to their saved state, including the
    // rule that was marked as deleted.
    auto stage = [&] {
        session->setSubject(QStringLiteral("After"));
        session->setStatus(StudySessionStatus::interrupted);
        newSegment(session, 110, 20);
        m_context->remove(rule);
    };
    stage();
    EXPECT_FALSE(m_context->save());
    EXPECT_TRUE(m_context->lastErrorDescription().contains(u"refused by the test"))
        << m_context->lastErrorDescription().toStdString();
    // True says that the database refused these particular changes, so repeating the save with the
    // cause still there fails again. The next test has the other kind of failure, where the store
    // itself is broken.
    EXPECT_TRUE(m_context->lastErrorRejectsChanges());
    EXPECT_TRUE(m_context->hasChanges());
    EXPECT_EQ(session->subject(), u"After");
    EXPECT_EQ(session->segments().size(), 2u);
    EXPECT_TRUE(rule->isDeleted());
    // Nothing of the failed transaction reached the file.
    EXPECT_EQ(raw.scalar(QStringLiteral("SELECT subject FROM StudySession")).toString(), u"Before");
    EXPECT_EQ(raw.count(QStringLiteral("AppClassification")), 1);
    EXPECT_EQ(raw.count(QStringLiteral("ActivitySegment")), 1);

    // Rolled back: the last saved state, in memory and on disk.
    m_context->rollback();
    EXPECT_FALSE(m_context->hasChanges());
    EXPECT_EQ(session->subject(), u"Before");
    EXPECT_EQ(session->status(), StudySessionStatus::completed);
    EXPECT_EQ(session->segments().size(), 1u);
    EXPECT_FALSE(rule->isDeleted());
    ASSERT_EQ(m_context->fetchAll<AppClassification>()->size(), 1u);

    // Staged again, refused again, then accepted once the cause is gone:
    // the retry writes what the failed attempt had staged.
    stage();
    // The trigger is still in place, so this attempt fails too. Nothing is staged again before the
    // save that follows the dropped trigger, which shows that the refused changes were kept whole.
    EXPECT_FALSE(m_context->save());
    raw.exec(QStringLiteral("DROP TRIGGER refuse"));
    ASSERT_TRUE(m_context->save()) << m_context->lastErrorDescription().toStdString();
    session.reset();
    rule.reset();
    reopen();
    auto back = m_context->session(id);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->subject(), u"After");
    EXPECT_EQ(back->segments().size(), 2u);
    EXPECT_TRUE(m_context->fetchAll<AppClassification>()->empty());
}

TEST_F(ModelContextTest, TableDroppedUnderneathFailsTheSave)
{
    RawConnection raw(m_path);
    // The context is open already, so it does not learn of the missing table until its save tries
    // to write there.
    raw.exec(QStringLiteral("DROP TABLE WebsiteClassification"));
    m_context->insert(std::make_shared<WebsiteClassification>(
        QStringLiteral("example.org"), ActivityClassification::focused, Date(1)));
    EXPECT_FALSE(m_context->save());
    EXPECT_TRUE(m_context->lastErrorDescription().contains(u"WebsiteClassification"))
        << m_context->lastErrorDescription().toStdString();
    // Not the changes' fault: the store lost a table.
    EXPECT_FALSE(m_context->lastErrorRejectsChanges());
    EXPECT_TRUE(m_context->hasChanges());
    m_context->rollback();
    EXPECT_FALSE(m_context->hasChanges());
    // With the insertion rolled back there is nothing to write to the missing table, so the save
    // succeeds although the store is still damaged.
    EXPECT_TRUE(m_context->save());
}

TEST_F(ModelContextTest, AKeyTakenByAnotherRowIsARefusedChange)
{
    addRules();
    auto other = m_context->insert(std::make_shared<WebsiteClassification>(
        QStringLiteral("other.org"), ActivityClassification::neutral, Date(3)));
    ASSERT_TRUE(m_context->save());
    EXPECT_FALSE(m_context->lastErrorRejectsChanges());
    // Setting a key that another row has is accepted in memory; the store's unique column refuses
    // it at the save. This differs from insert(), which joins a record with a known key to the
    // existing one.
    other->setHostname(QStringLiteral("example.org"));
    EXPECT_FALSE(m_context->save());
    EXPECT_TRUE(m_context->lastErrorRejectsChanges()) << m_context->lastErrorDescription().toStdString();
    // Saving the same changes again fails the same way.
    EXPECT_FALSE(m_context->save());
    EXPECT_TRUE(m_context->lastErrorRejectsChanges());
    m_context->rollback();
    // The rollback has put the old hostname back, so this is a fresh edit to a free key. Its save
    // also clears the flag left by the refusals.
    other->setHostname(QStringLiteral("third.org"));
    EXPECT_TRUE(m_context->save());
    EXPECT_FALSE(m_context->lastErrorRejectsChanges());
}

TEST_F(ModelContextTest, RollbackDropsInsertsAndRestoresMovedChildren)
{
    auto a = newSession(QStringLiteral("A"), 100);
    auto b = newSession(QStringLiteral("B"), 200);
    auto segment = newSegment(a, 100, 10);
    ASSERT_TRUE(m_context->save());

    segment->setSession(b);
    segment->setClassification(ActivityClassification::distracting);
    auto added = newSegment(a, 120, 5);
    auto c = newSession(QStringLiteral("C"), 300);
    // The saved segment has been moved to B and the new one added to A, so A's list has one entry
    // both before and after the rollback. Only comparing the objects themselves tells the two
    // states apart.
    ASSERT_EQ(a->segments().size(), 1u);
    ASSERT_EQ(a->segments()[0], added);

    m_context->rollback();
    EXPECT_EQ(segment->session(), a);
    EXPECT_EQ(segment->classification(), ActivityClassification::focused);
    ASSERT_EQ(a->segments().size(), 1u);
    EXPECT_EQ(a->segments()[0], segment);
    EXPECT_TRUE(b->segments().empty());
    // A record that was inserted and never saved leaves the context at the rollback, though the
    // test's pointer keeps the object alive. The moved segment, which has a row, stays and goes
    // back to its old session.
    EXPECT_EQ(added->modelContext(), nullptr);
    EXPECT_EQ(c->modelContext(), nullptr);
    EXPECT_EQ(m_context->fetchSessions()->size(), 2u);
}

TEST_F(ModelContextTest, RangeFetchSeesStagedChanges)
{
    std::vector<std::shared_ptr<StudySession>> s;
    for (double start : {100.0, 200.0, 300.0, 400.0})
        s.push_back(newSession(QStringLiteral("S"), start));
    ASSERT_TRUE(m_context->save());

    // Joins the starts of the sessions found, so one comparison checks both the selection and its
    // order.
    auto subjects = [&](Date from, Date before) {
        QStringList out;
        const auto sessions = m_context->fetchSessions(from, before);
        for (const auto& session : *sessions)
            out << QString::number(session->startDate().secondsSinceReferenceDate());
        return out.join(u',');
    };
    // The span includes its start and excludes its end: of 100, 200, 300 and 400 it takes 200 and
    // 300.
    EXPECT_EQ(subjects(Date(200), Date(400)), u"200,300");

    s[0]->setStartDate(Date(250)); // moves in
    s[2]->setStartDate(Date(900)); // moves out
    m_context->remove(s[1]);
    newSession(QStringLiteral("New"), 399.5);
    // The store still has the old starts here, so a query alone would give 200 and 300. The staged
    // state moves 100 to 250, removes 200, sends 300 to 900 and adds 399.5, while 400 still equals
    // the excluded end.
    EXPECT_EQ(subjects(Date(200), Date(400)), u"250,399.5");
    EXPECT_EQ(m_context->fetchSessions()->size(), 4u);
    ASSERT_TRUE(m_context->save());
    EXPECT_EQ(subjects(Date(200), Date(400)), u"250,399.5");
}

TEST_F(ModelContextTest, RefusesAStoreOfAnotherSchemaVersion)
{
    m_context.reset();
    {
        // The block closes the raw connection before the store is opened again, so the refusal can
        // come only from the changed version.
        RawConnection raw(m_path);
        raw.exec(QStringLiteral("UPDATE StoreMetadata SET value = '2.0.0' WHERE key = 'schemaVersion'"));
    }
    QString error;
    EXPECT_FALSE(ModelContext::open(m_path, &error));
    EXPECT_TRUE(error.contains(u"2.0.0")) << error.toStdString();
}

// A store that cannot be opened is described by what is wrong with it, in
// words that stand inside the failure sentence's parentheses; SQLite's own
// description stays where it names the cause. A failed opening changes
// nothing: the next one fails alike.
TEST(ModelContextPath, AStoreThatCannotBeOpenedIsDescribedByWhatIsWrongWithIt)
{
    struct Case
    {
        const char* name;
        // Gets a path at which nothing exists yet and has to leave a store there that cannot be
        // opened.
        std::function<void(const QString& path)> damage;
        QString description;
    };
    // A store made and closed, then changed underneath.
    const auto storeWith = [](const QStringList& statements) {
        // The statements are captured by copy, as the returned function runs long after the list
        // passed to storeWith is gone.
        return [statements](const QString& path) {
            // The returned context is a temporary of this assertion and is destroyed with it. The
            // store is thus complete and closed before the raw connection changes it.
            ASSERT_TRUE(ModelContext::open(path));
            RawConnection raw(path);
            for (const QString& sql : statements)
                raw.exec(sql);
        };
    };
    const std::vector<Case> cases {
        {"without its metadata table", storeWith({QStringLiteral("DROP TABLE StoreMetadata")}),
            QStringLiteral("the store's StoreMetadata table, which holds its schema version, is missing")},
        {"without its metadata table, its sessions kept",
            storeWith(
                {QStringLiteral("DROP TABLE StoreMetadata"), QStringLiteral("DROP TABLE ActivitySegment"),
                    QStringLiteral("DROP TABLE ConfirmedNoInputInterval")}),
            QStringLiteral("the store's StoreMetadata table, which holds its schema version, is missing")},
        {"with metadata that names no version",
            storeWith({QStringLiteral("DELETE FROM StoreMetadata WHERE key = 'schemaVersion'")}),
            QStringLiteral("the store's StoreMetadata table holds no schema version")},
        {"of another version",
            storeWith(
                {QStringLiteral("UPDATE StoreMetadata SET value = '2.0.0' WHERE key = 'schemaVersion'")}),
            QStringLiteral("the store has the unsupported schema version \"2.0.0\"")},
        {"that is no database",
            [](const QString& path) {
                // No context has made this store, so its folder must be created before the file
                // can be written.
                ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
                ASSERT_TRUE(qmtest::writeAll(path, QByteArray(4096, 'x')));
            },
            QStringLiteral("file is not a database")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qmtest::TemporaryFolder dir;
        const QString path = dir.filePath(QStringLiteral("store/Quellmarch.store"));
        c.damage(path);
        // The second attempt must give the same description. If the first one had, say, created
        // the missing metadata table before failing, the second would find a table without a
        // version and report something else.
        for (const char* attempt : {"first", "again"}) {
            SCOPED_TRACE(attempt);
            QString error;
            EXPECT_FALSE(ModelContext::open(path, &error));
            EXPECT_EQ(error, c.description);
        }
    }
}

TEST(ModelContextPath, UnopenableStoreIsReportedNotThrown)
{
    qmtest::TemporaryFolder dir;
    // A regular file stands where the path needs a folder, so the store's folder cannot be created
    // below it. The opening has to return nothing and fill in the error text.
    ASSERT_TRUE(qmtest::writeAll(dir.filePath(QStringLiteral("file")), "x"));
    QString error;
    EXPECT_FALSE(ModelContext::open(dir.filePath(QStringLiteral("file/store/Quellmarch.store")), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(ModelContextPath, DefaultStoreLivesUnderTheDataFolder)
{
    // XDG_DATA_HOME is the freedesktop variable for the user's data folder. The test asks for the
    // path alone and opens no store there.
    qmtest::ScopedEnv env("XDG_DATA_HOME", QStringLiteral("/tmp/qm-data-home"));
    EXPECT_EQ(ModelContext::defaultStorePath(), u"/tmp/qm-data-home/Quellmarch/Quellmarch.store");
}

} // namespace

namespace {

TEST_F(ModelContextTest, EachWriteNotifiesItsPropertyOnly)
{
    auto session = newSession(QStringLiteral("A"), 100);
    ASSERT_TRUE(m_context->save());
    QStringList seen;
    // Connected after the save, so that signals from creating and inserting the session are not
    // counted among the writes below.
    QObject::connect(
        m_context.get(), &ModelContext::recordChanged, [&](PersistentModel* record, const char* property) {
            EXPECT_EQ(record, session.get());
            seen << QString::fromLatin1(property);
        });
    session->setSubject(QStringLiteral("B"));
    session->setSubject(QStringLiteral("B")); // unchanged: no write
    session->setStatus(StudySessionStatus::paused);
    // The notification carries the name of the stored field: setStatus() reports statusRawValue.
    // Two entries for three calls also show that setting an equal value stays silent.
    EXPECT_EQ(seen, (QStringList {QStringLiteral("subject"), QStringLiteral("statusRawValue")}));
    EXPECT_TRUE(session->hasChanges());
}

// A record read by a fetch or a children load is the one that a lookup or an
// insert by its unique field finds later.
TEST_F(ModelContextTest, KeyLookupsFindRecordsReadByOtherFetches)
{
    auto session = newSession(QStringLiteral("A"), 100);
    auto segment = newSegment(session, 100, 10);
    ASSERT_TRUE(m_context->save());
    const QUuid sessionId = session->id();
    const auto segmentFields = segment->fields();
    session.reset();
    segment.reset();
    reopen();

    auto listed = m_context->fetchSessions();
    ASSERT_TRUE(listed && listed->size() == 1u);
    EXPECT_EQ(m_context->session(sessionId), listed->front());
    const auto loaded = listed->front()->segments();
    ASSERT_EQ(loaded.size(), 1u);
    // A new object with the id of a segment that came into memory through the session's list, not
    // through a lookup by id. The insert must still find that record and write the new duration
    // into it.
    auto again = std::make_shared<ActivitySegment>(segmentFields);
    again->setDuration(99);
    EXPECT_EQ(m_context->insert(again), loaded[0]);
    EXPECT_EQ(loaded[0]->duration(), 99);

    // Renamed in memory: found by the new id only.
    const QUuid renamed = QUuid::createUuid();
    listed->front()->setId(renamed);
    // The file still holds the old id at this point. A lookup that asked the store without regard
    // to the staged rename would wrongly return the session here.
    EXPECT_FALSE(m_context->session(sessionId));
    EXPECT_EQ(m_context->session(renamed), listed->front());
    ASSERT_TRUE(m_context->save());
    RawConnection raw(m_path);
    EXPECT_EQ(raw.count(QStringLiteral("ActivitySegment")), 1);
    EXPECT_EQ(raw.scalar(QStringLiteral("SELECT id FROM StudySession")).toString(), uuid::toText(renamed));
}

namespace {

// The part of a segment that the bulk reads are asked for, in a form that can be compared.
struct SegmentRead
{
    QUuid id;
    double start;
    double duration;
    std::optional<QString> hostname;

    friend bool operator==(const SegmentRead& a, const SegmentRead& b)
    {
        // A start stored as NULL reads as NaN, which is not equal to itself, so two missing starts
        // are matched separately. The duration has no such case and needs a real number to compare
        // equal.
        const bool sameStart = a.start == b.start || (std::isnan(a.start) && std::isnan(b.start));
        return a.id == b.id && sameStart && a.duration == b.duration && a.hostname == b.hostname;
    }
};

SegmentRead readOf(const ActivitySegmentFields& f)
{
    return SegmentRead {f.id, f.startDate.secondsSinceReferenceDate(), f.duration, f.hostname};
}

// Matches the members of SegmentRead. The application name is left out on purpose: the tests tell
// by its absence whether a value came from the store's narrow read or from a full record.
const QStringList readFields {QStringLiteral("id"), QStringLiteral("startDate"), QStringLiteral("duration"),
    QStringLiteral("hostname")};

} // namespace

// The bulk read gives each session what its segments() list holds, in that
// list's order, whatever is staged or already in memory.
TEST_F(ModelContextTest, SegmentFieldsOfEachSessionMatchItsList)
{
    struct Case
    {
        const char* name;
        std::function<void(ModelContext&)> prepare;
        bool fromStore; // nothing in memory or staged: the values come from the store
    };
    // Looks among stored and staged sessions and gives a null pointer when no subject matches, so
    // the cases may ask only for subjects that exist when they run.
    auto sessionNamed = [](ModelContext& context, const QString& subject) {
        const auto sessions = context.fetchSessions();
        for (const auto& s : *sessions) {
            if (s->subject() == subject)
                return s;
        }
        return std::shared_ptr<StudySession>();
    };
    // Each case puts the context into a state where the stored rows alone would be wrong or partly
    // in memory already. The cases stage changes and do not save, so the next reopen() starts
    // again from the same rows.
    const std::vector<Case> cases {
        {"nothing staged", [](ModelContext&) {}, true},
        {"one list in memory", [&](ModelContext& c) { sessionNamed(c, QStringLiteral("C"))->segments(); },
            false},
        {"edited segment",
            [](ModelContext& c) {
                const auto segments = c.fetchAll<ActivitySegment>();
                for (const auto& segment : *segments)
                    segment->setDuration(segment->duration() + 1);
            },
            false},
        {"moved segment",
            [&](ModelContext& c) {
                auto segment = sessionNamed(c, QStringLiteral("A"))->segments().front();
                segment->setSession(sessionNamed(c, QStringLiteral("B")));
            },
            false},
        {"inserted and deleted segments",
            [&](ModelContext& c) {
                auto b = sessionNamed(c, QStringLiteral("B"));
                auto added = std::make_shared<ActivitySegment>();
                added->setId(QUuid::createUuid());
                added->setStartDate(Date(201));
                added->setSession(b);
                c.remove(sessionNamed(c, QStringLiteral("C"))->segments().back());
            },
            false},
        {"unsaved session",
            [&](ModelContext& c) {
                auto d = std::make_shared<StudySession>();
                d->setId(QUuid::createUuid());
                d->setSubject(QStringLiteral("D"));
                // The session is replaced by what insert() returns, so that the segment below is
                // linked to the record the context holds.
                d = c.insert(d);
                auto added = std::make_shared<ActivitySegment>();
                added->setId(QUuid::createUuid());
                added->setSession(d);
            },
            false},
    };

    // A: equal starts written out of row order and a start the store keeps
    // as NULL; B: nothing; C: one website segment among application ones.
    auto a = newSession(QStringLiteral("A"), 100);
    newSegment(a, 130, 5);
    newSegment(a, 100, 10);
    newSegment(a, 100, 20);
    newSegment(a, std::numeric_limits<double>::quiet_NaN(), 1);
    newSession(QStringLiteral("B"), 200);
    auto c = newSession(QStringLiteral("C"), 300);
    newSegment(c, 300, 10)->setHostname(QStringLiteral("example.org"));
    newSegment(c, 310, 10);
    ASSERT_TRUE(m_context->save());
    a.reset();
    c.reset();

    forEachSegmentReadPath([&] {
        for (const auto& testCase : cases) {
            SCOPED_TRACE(testCase.name);
            reopen();
            const auto held = m_context->fetchSessions(); // keeps what prepare() loads
            testCase.prepare(*m_context);
            std::map<QString, std::vector<SegmentRead>> bySubject;
            std::map<QString, std::vector<SegmentRead>> expected;
            // Starts true and turns false with the first value that has an application name. The
            // stored segments are named Pages, so a single value taken from a full record is
            // enough to show.
            bool namesUnread = true;
            ASSERT_TRUE(m_context->visitSessionsWithSegmentFields(readFields,
                [&](StudySession& session, const std::vector<ActivitySegmentFields>& values) {
                    // Checked before the operator[] below creates the entry. That entry is made
                    // even for an empty list, so a session without segments, such as B, still
                    // counts in the size comparison.
                    EXPECT_FALSE(bySubject.count(session.subject())) << "visited twice";
                    auto& reads = bySubject[session.subject()];
                    for (const auto& f : values) {
                        reads.push_back(readOf(f));
                        namesUnread = namesUnread && f.applicationName.isEmpty();
                    }
                }))
                << m_context->lastErrorDescription().toStdString();
            // The lists are read after the visit and not before. Calling segments() loads them
            // into memory, and the visit would then have had no reason to read the store.
            const auto sessions = m_context->fetchSessions();
            for (const auto& session : *sessions) {
                auto& reads = expected[session->subject()];
                for (const auto& segment : session->segments())
                    reads.push_back(readOf(segment->fields()));
            }
            EXPECT_EQ(bySubject.size(), expected.size());
            for (const auto& [subject, reads] : expected) {
                SCOPED_TRACE(subject.toStdString());
                EXPECT_EQ(bySubject[subject], reads);
            }
            // Fields not asked for are not read from the store.
            EXPECT_EQ(namesUnread, testCase.fromStore);

            // The same for the sessions starting in a span, visited in start order.
            for (const auto& [from, before] : {std::pair {0.0, 1000.0}, std::pair {150.0, 350.0}}) {
                SCOPED_TRACE(from);
                reopen();
                const auto heldAgain = m_context->fetchSessions();
                testCase.prepare(*m_context);
                std::vector<QString> visited;
                std::map<QString, std::vector<SegmentRead>> read;
                namesUnread = true;
                ASSERT_TRUE(m_context->visitSessionsWithSegmentFields(Date(from), Date(before), readFields,
                    [&](StudySession& session, const std::vector<ActivitySegmentFields>& values) {
                        visited.push_back(session.subject());
                        for (const auto& f : values) {
                            read[session.subject()].push_back(readOf(f));
                            namesUnread = namesUnread && f.applicationName.isEmpty();
                        }
                    }))
                    << m_context->lastErrorDescription().toStdString();
                std::vector<QString> inOrder;
                // Taken from the same context after the visit, so the expected sessions and their
                // order include whatever the case has staged.
                const auto span = m_context->fetchSessions(Date(from), Date(before));
                for (const auto& session : *span) {
                    inOrder.push_back(session->subject());
                    std::vector<SegmentRead> reads;
                    for (const auto& segment : session->segments())
                        reads.push_back(readOf(segment->fields()));
                    EXPECT_EQ(read[session->subject()], reads) << session->subject().toStdString();
                }
                EXPECT_EQ(visited, inOrder);
                // B starts at 200 and C at 300, so both spans hold at least these two. Without
                // this check, two empty results would agree and the comparison would prove
                // nothing.
                EXPECT_GE(visited.size(), 2u);
                // The narrower span leaves out A, which starts at 100, so it may read other
                // records in full than the whole span does. The expectation is therefore tested on
                // the wide span.
                if (from == 0.0) {
                    EXPECT_EQ(namesUnread, testCase.fromStore);
                }
            }
        }
    });
}

// A visit that stages segment changes makes every later visit read the
// records, so no session gets values the records no longer hold.
TEST_F(ModelContextTest, SegmentChangesStagedDuringTheVisitsAreSeen)
{
    // Three sessions starting at 0, 100 and 200 with two segments each, all of duration 10. The
    // span from 0 to 1000 used below covers them, so both forms of the call visit three times.
    for (int n = 0; n < 3; ++n) {
        auto session = newSession(QStringLiteral("S%1").arg(n), 100 * n);
        newSegment(session, 100 * n, 10);
        newSegment(session, 100 * n + 10, 10);
    }
    ASSERT_TRUE(m_context->save());

    forEachSegmentReadPath([&] {
        for (const bool span : {false, true}) {
            SCOPED_TRACE(span);
            reopen();
            int visits = 0;
            const auto visit = [&](StudySession& session, const std::vector<ActivitySegmentFields>& values) {
                // The first visit changes the segments of all three sessions and returns without
                // checks, because its own values were handed over before the change. The later
                // visits then have to show 42, while the store still says 10.
                if (visits++ == 0) {
                    const auto sessions = m_context->fetchSessions();
                    for (const auto& s : *sessions) {
                        for (const auto& segment : s->segments())
                            segment->setDuration(42);
                    }
                    return;
                }
                std::vector<SegmentRead> reads, records;
                for (const auto& f : values)
                    reads.push_back(readOf(f));
                for (const auto& segment : session.segments())
                    records.push_back(readOf(segment->fields()));
                EXPECT_EQ(reads, records);
                ASSERT_EQ(reads.size(), 2u);
                EXPECT_EQ(reads[0].duration, 42);
            };
            ASSERT_TRUE(span
                    ? m_context->visitSessionsWithSegmentFields(Date(0), Date(1000), readFields, visit)
                    : m_context->visitSessionsWithSegmentFields(readFields, visit));
            EXPECT_EQ(visits, 3);
        }
    });
}

TEST_F(ModelContextTest, SegmentFieldsReadRefusesUnknownNamesAndReportsReadErrors)
{
    newSegment(newSession(QStringLiteral("A"), 100), 100, 10);
    ASSERT_TRUE(m_context->save());
    reopen();
    int visits = 0;
    const auto count = [&](StudySession&, const std::vector<ActivitySegmentFields>&) { ++visits; };
    // None of these is a segment field: a column of another table, the link to the session, a name
    // in the wrong case, a piece of SQL and a null string. The refusal is by exact name, since
    // SQLite itself would take ID for id.
    for (const QString& name : {QStringLiteral("subject"), QStringLiteral("session"), QStringLiteral("ID"),
             QStringLiteral("id FROM StudySession --"), QString()}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(m_context->visitSessionsWithSegmentFields({QStringLiteral("id"), name}, count));
        EXPECT_TRUE(m_context->lastErrorDescription().contains(name));
    }
    // An empty list of names is valid and still visits the one session. The total of one also
    // shows that the refused calls before it made no visit.
    EXPECT_TRUE(m_context->visitSessionsWithSegmentFields({}, count));
    EXPECT_EQ(visits, 1);
    EXPECT_FALSE(m_context->visitSessionsWithSegmentFields(
        Date(0), Date(1000), {QStringLiteral("id"), QStringLiteral("subject")}, count));
    EXPECT_TRUE(m_context->lastErrorDescription().contains(u"subject"));
    EXPECT_TRUE(m_context->visitSessionsWithSegmentFields(Date(0), Date(1000), {}, count));
    EXPECT_EQ(visits, 2);

    RawConnection raw(m_path);
    raw.exec(QStringLiteral("DROP TABLE ActivitySegment"));
    // Set back to zero so that the last check covers every failing read below: each must report
    // its error before it has visited a session, even though the session's own row is still
    // readable.
    visits = 0;
    forEachSegmentReadPath([&] {
        EXPECT_FALSE(m_context->visitSessionsWithSegmentFields(readFields, count));
        EXPECT_TRUE(m_context->lastErrorDescription().contains(u"ActivitySegment"))
            << m_context->lastErrorDescription().toStdString();
    });
    EXPECT_FALSE(m_context->visitSessionsWithSegmentFields(Date(0), Date(1000), readFields, count));
    EXPECT_TRUE(m_context->lastErrorDescription().contains(u"ActivitySegment"))
        << m_context->lastErrorDescription().toStdString();
    EXPECT_EQ(visits, 0);
}

} // namespace

TEST_F(ModelContextTest, StoredVersionBeyondIntNeverReadsAsAKnownVersion)
{
    auto s = newSession(QStringLiteral("Wide"), 100);
    const QUuid id = s->id();
    ASSERT_TRUE(m_context->save());
    s.reset();
    {
        RawConnection raw(m_path);
        // 2^32 + 1 would wrap to 1 if narrowed.
        raw.exec(QStringLiteral("UPDATE StudySession SET calculationVersionStorage = 4294967297"));
    }
    reopen();
    auto read = m_context->session(id);
    ASSERT_TRUE(read);
    ASSERT_TRUE(read->calculationVersionStorage().has_value());
    // The stored number is clamped to the largest int. It stays a value, so the field does not
    // look absent, and it cannot be mistaken for version 1.
    EXPECT_EQ(*read->calculationVersionStorage(), std::numeric_limits<int>::max());
}

TEST_F(ModelContextTest, CountsMatchWhatAFetchReturnsThroughStagedInsertsAndDeletions)
{
    const auto first = newSession(QStringLiteral("Physics"), 100);
    const auto second = newSession(QStringLiteral("Chemistry"), 200);
    newSegment(first, 100, 10);
    newSegment(first, 110, 10);
    newSegment(second, 200, 10);
    addRules();
    ASSERT_TRUE(m_context->save());

    // Holds each count to two things, the number worked out by hand and the size of a fetch in the
    // same state. A mistake shared by counting and fetching would still miss the first.
    const auto expectMatchingFetches = [this](qint64 sessions, qint64 segments) {
        ASSERT_EQ(recordCount<StudySession>(*m_context), sessions);
        ASSERT_EQ(recordCount<ActivitySegment>(*m_context), segments);
        EXPECT_EQ(qint64(m_context->fetchAll<StudySession>()->size()), sessions);
        EXPECT_EQ(qint64(m_context->fetchAll<ActivitySegment>()->size()), segments);
    };
    expectMatchingFetches(2, 3);
    EXPECT_EQ(recordCount<AppClassification>(*m_context), 1);
    EXPECT_EQ(recordCount<WebsiteClassification>(*m_context), 1);
    EXPECT_EQ(recordCount<LocalPDFPreferences>(*m_context), 1);
    // An empty table counts as 0, which is a result and not a failure.
    EXPECT_EQ(recordCount<ConfirmedNoInputInterval>(*m_context), 0);

    // A reopened store has no children in memory: a staged session deletion
    // takes its stored segments out of the count with it.
    reopen();
    // The pointer from the closed context is used just for its id. The session to remove must come
    // from the new context, where its segments have not been read.
    const auto stored = m_context->session(first->id());
    ASSERT_TRUE(stored);
    m_context->remove(stored);
    const auto third = newSession(QStringLiteral("Biology"), 300);
    newSegment(third, 300, 5);
    // Sessions: two stored, less the removed one, plus the new one, gives 2. Segments: three
    // stored, less the two of the removed session, plus one new, gives 2. Forgetting the unloaded
    // children would give 4.
    expectMatchingFetches(2, 2);
    m_context->rollback();
    expectMatchingFetches(2, 3);
}

TEST_F(ModelContextTest, ACountOfATableTheStoreLostFailsWithTheDatabaseError)
{
    addRules();
    ASSERT_TRUE(m_context->save());
    // The connection is a temporary and closes at the end of this statement, so the drop is
    // complete before the count asks for the table.
    RawConnection(m_path).exec(QStringLiteral("DROP TABLE WebsiteClassification"));
    EXPECT_FALSE(recordCount<WebsiteClassification>(*m_context));
    EXPECT_TRUE(m_context->lastErrorDescription().contains(QStringLiteral("WebsiteClassification")))
        << m_context->lastErrorDescription().toStdString();
    // The failure concerns one table; the same context goes on to count another.
    EXPECT_EQ(recordCount<AppClassification>(*m_context), 1);
}
