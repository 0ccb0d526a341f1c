// A save writes its inserts through SQLite's C interface rather than through
// Qt's driver. These tests hold every stored byte to what the driver writes
// for the same values, for records of every type with odd values in every
// column, and hold a refused insert to the driver's failure.
#include "app/model/ActivitySegment.h"
#include "app/model/ModelContext.h"
#include "app/model/ModelContextPrivate.h"
#include "app/model/StudySession.h"
#include "common/values/Uuid.h"
#include "tests/support/TestSupport.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>

namespace {

const TypeInfo& typeInfo(RecordType type)
{
    return ModelContextPrivate::typeInfos()[std::size_t(type)];
}

// Values of the kind a column holds, odd ones included. Each is set into a
// record through the column's own setter, so a record holds what reading it
// from a store would give.
QList<QVariant> oddValuesFor(const ColumnInfo& column)
{
    const QString declaration = column.declaration;
    if (declaration.startsWith(u"TEXT")) {
        return {QVariant(QString()), QVariant(QStringLiteral("")), QVariant(QStringLiteral("Maths")),
            QVariant(QStringLiteral("Ünïcødé 😀 漢字")), QVariant(QString(QChar(0xD800))),
            QVariant(QString(QChar(0xDC00)) + u'x'), QVariant(QStringLiteral("a") + QChar(0) + u'b'),
            QVariant(QString(5000, u'z')), QVariant(uuid::createText()),
            QVariant(uuid::createText().toLower())};
    }
    if (declaration.startsWith(u"REAL")) {
        constexpr auto limits = std::numeric_limits<double>();
        return {QVariant(QMetaType::fromType<double>()), QVariant(0.0), QVariant(-0.0), QVariant(0.1),
            QVariant(1234.0), QVariant(-98765.4321), QVariant(9007199254740993.0), QVariant(1e308),
            QVariant(limits.denorm_min()), QVariant(limits.infinity()), QVariant(-limits.infinity()),
            QVariant(limits.quiet_NaN())};
    }
    // INTEGER columns: flags, enumerations, the session reference.
    return {QVariant(QMetaType::fromType<qlonglong>()), QVariant(qlonglong(0)), QVariant(qlonglong(1)),
        QVariant(qlonglong(-1)), QVariant(qlonglong(std::numeric_limits<int>::max()) + 1),
        QVariant(qlonglong(std::numeric_limits<qint64>::min()))};
}

// One stored value as SQLite holds it: its storage class and its bytes
// (a real's exact bits, a text's UTF-8 bytes).
QString storedForm(const QSqlQuery& query, int column)
{
    const QString type = query.value(2 * column).toString();
    if (type == u"real") {
        const double value = query.value(2 * column + 1).toDouble();
        quint64 bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        return type + u' ' + QString::number(bits, 16);
    }
    return type + u' ' + query.value(2 * column + 1).toString();
}

class StoreWriteTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // Every row of every table in the file at `path`, in row order, each
    // column in its stored form.
    static QStringList storedRows(const QString& path)
    {
        const QString name = uuid::createText();
        QStringList rows;
        {
            auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(path);
            EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
            for (const auto& info : ModelContextPrivate::typeInfos()) {
                QStringList selected {QStringLiteral("'row'"), QStringLiteral("persistentID")};
                for (const auto& c : info.columns) {
                    const QString name = QString::fromLatin1(c.name);
                    selected
                        << QStringLiteral("typeof(%1)").arg(name)
                        << QStringLiteral("CASE typeof(%1) WHEN 'real' THEN %1 ELSE hex(%1) END").arg(name);
                }
                QSqlQuery q(db);
                EXPECT_TRUE(q.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY persistentID")
                                       .arg(selected.join(u", "), QLatin1String(info.table))))
                    << q.lastError().text().toStdString();
                while (q.next()) {
                    QStringList values {QLatin1String(info.table), q.value(1).toString()};
                    for (int i = 0; i < int(info.columns.size()); ++i)
                        values << QString::fromLatin1(info.columns[std::size_t(i)].name) + u'='
                                + storedForm(q, i + 1);
                    rows << values.join(u" | ");
                }
            }
        }
        QSqlDatabase::removeDatabase(name);
        return rows;
    }

    qmtest::TemporaryFolder m_dir;
};

} // namespace

TEST_F(StoreWriteTest, InsertsStoreExactlyWhatTheDriverStoresForEveryColumn)
{
    const QString written = m_dir.filePath(QStringLiteral("written.store"));
    const QString expected = m_dir.filePath(QStringLiteral("expected.store"));
    auto context = ModelContext::open(written);
    ASSERT_TRUE(context);
    ASSERT_TRUE(ModelContext::open(expected)); // the same empty tables

    // The children's session: saved first, so that both files give it row 1.
    StudySession::Fields owner;
    owner.id = QUuid::createUuid();
    owner.subject = QStringLiteral("Owner");
    auto session = context->insert(std::make_shared<StudySession>(owner));
    ASSERT_TRUE(context->save()) << context->lastErrorDescription().toStdString();
    const QVariant ownerRow = qlonglong(session->persistentIdentifier());

    // One record for each odd value of each column, the other columns as a
    // fresh record has them; keys fresh, children in the saved session.
    std::vector<std::shared_ptr<PersistentModel>> records;
    for (const auto& info : ModelContextPrivate::typeInfos()) {
        for (const auto& column : info.columns) {
            const bool key = (info.keyColumn && qstrcmp(info.keyColumn, column.name) == 0)
                || qstrcmp(column.name, "id") == 0;
            if (key || qstrcmp(column.name, "session") == 0)
                continue;
            for (const auto& value : oddValuesFor(column)) {
                auto record = info.create();
                void* fields = info.fieldsOf(*record);
                for (const auto& c : info.columns) {
                    if (qstrcmp(c.name, "id") == 0
                        || (info.keyColumn && qstrcmp(info.keyColumn, c.name) == 0))
                        c.set(fields, uuid::createText());
                    else if (qstrcmp(c.name, "session") == 0)
                        c.set(fields, ownerRow);
                }
                column.set(fields, value);
                records.push_back(context->insertRecord(record));
            }
        }
    }
    ASSERT_GT(records.size(), 100U);
    ASSERT_TRUE(context->save()) << context->lastErrorDescription().toStdString();

    // The same records through the driver, type by type in the save's order.
    {
        const QString name = uuid::createText();
        {
            auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(expected);
            ASSERT_TRUE(db.open());
            auto insertThroughDriver = [&](const PersistentModel& m) {
                const auto& info = typeInfo(m.recordType());
                QStringList names, marks;
                for (const auto& c : info.columns) {
                    names << QString::fromLatin1(c.name);
                    marks << QStringLiteral("?");
                }
                QSqlQuery q(db);
                ASSERT_TRUE(
                    q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                  .arg(QLatin1String(info.table), names.join(u", "), marks.join(u", "))));
                for (int i = 0; i < int(info.columns.size()); ++i)
                    q.bindValue(i, info.columns[std::size_t(i)].get(m));
                ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
            };
            ASSERT_TRUE(db.transaction());
            insertThroughDriver(*session);
            for (const auto& info : ModelContextPrivate::typeInfos()) {
                for (const auto& record : records) {
                    if (record->recordType() == info.type)
                        insertThroughDriver(*record);
                }
            }
            ASSERT_TRUE(db.commit());
        }
        QSqlDatabase::removeDatabase(name);
    }

    const QStringList writtenRows = storedRows(written);
    const QStringList expectedRows = storedRows(expected);
    ASSERT_EQ(writtenRows.size(), qsizetype(records.size()) + 1);
    ASSERT_EQ(writtenRows.size(), expectedRows.size());
    for (qsizetype i = 0; i < writtenRows.size(); ++i) {
        EXPECT_EQ(writtenRows[i].toStdString(), expectedRows[i].toStdString());
    }
    // The records know their rows.
    for (const auto& record : records) {
        EXPECT_NE(record->persistentIdentifier(), 0);
    }
}

TEST_F(StoreWriteTest, ARefusedInsertFailsTheSaveWithTheStoresReasonAndKeepsItStaged)
{
    auto context = ModelContext::open(m_dir.filePath(QStringLiteral("Quellmarch.store")));
    ASSERT_TRUE(context);
    StudySession::Fields f;
    f.id = QUuid::createUuid();
    f.subject = QStringLiteral("Maths");
    auto first = context->insert(std::make_shared<StudySession>(f));
    ASSERT_TRUE(context->save());

    // A segment naming a session the store does not hold breaks the foreign
    // key; the session inserted beside it must not stay stored.
    StudySession::Fields other = f;
    other.id = QUuid::createUuid();
    auto second = context->insert(std::make_shared<StudySession>(other));
    ActivitySegment::Fields s;
    s.id = QUuid::createUuid();
    s.session.rowId = 999999;
    auto orphan = context->insert(std::make_shared<ActivitySegment>(s));
    EXPECT_FALSE(context->save());
    EXPECT_TRUE(context->lastErrorDescription().contains(QStringLiteral("FOREIGN KEY constraint failed")))
        << context->lastErrorDescription().toStdString();
    EXPECT_TRUE(context->lastErrorRejectsChanges());
    EXPECT_EQ(second->persistentIdentifier(), 0);
    EXPECT_TRUE(context->hasChanges());

    context->remove(orphan);
    ASSERT_TRUE(context->save()) << context->lastErrorDescription().toStdString();
    EXPECT_NE(second->persistentIdentifier(), 0);
    const auto sessions = context->fetchSessions();
    ASSERT_TRUE(sessions);
    EXPECT_EQ(sessions->size(), 2U);
}
