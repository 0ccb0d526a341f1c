// Opening the store, the context's lifetime and its error texts.

#include "app/model/ModelContext.h"

#include "app/model/ModelContextPrivate.h"
#include "app/model/ModelContextSchema.h"
#include "app/model/ParallelSegmentReader.h"
#include "common/files/AppPaths.h"
#include "common/values/Uuid.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <algorithm>
#include <sqlite3.h>
#include <sys/stat.h>

namespace {

// The SQLite connection that Qt's driver holds for `db`, or null.
sqlite3* connectionOf(const QSqlDatabase& db)
{
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

std::pair<quint64, quint64> fileIdentityOf(const QString& path)
{
    struct stat status
    { };
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return {0, 0};
    return {quint64(status.st_dev), quint64(status.st_ino)};
}

QString sqlError(const QSqlError& e)
{
    if (!e.databaseText().isEmpty())
        return e.databaseText();
    if (!e.driverText().isEmpty())
        return e.driverText();
    return QStringLiteral("unknown database error");
}

} // namespace

ModelContextPrivate::~ModelContextPrivate() = default;

bool ModelContextPrivate::pathNamesOpenedFile() const
{
    const auto identity = fileIdentityOf(path);
    return identity.second != 0 && identity == fileIdentity;
}

bool ModelContextPrivate::fail(const QSqlQuery& query)
{
    lastError = sqlError(query.lastError());
    lastErrorCode = query.lastError().nativeErrorCode().toInt();
    return false;
}

bool ModelContextPrivate::fail(const QSqlDatabase& database)
{
    lastError = sqlError(database.lastError());
    lastErrorCode = database.lastError().nativeErrorCode().toInt();
    return false;
}

bool ModelContextPrivate::prepare(std::unique_ptr<QSqlQuery>& slot, const QString& sql)
{
    if (slot)
        return true;
    auto query = std::make_unique<QSqlQuery>(db);
    query->setForwardOnly(true);
    if (!query->prepare(sql))
        return fail(*query);
    slot = std::move(query);
    return true;
}

PreparedStatement* ModelContextPrivate::statement(const QString& sql)
{
    QString error;
    auto* kept = statements.statement(sql, &error);
    if (!kept)
        lastError = error;
    return kept;
}

bool ModelContextPrivate::createKeptFigures()
{
    // All or nothing: figures are kept only while every trigger that drops
    // them is in place. A store that cannot take them (busy, read-only)
    // opens all the same and keeps no figures.
    QSqlQuery query(db);
    if (!db.transaction())
        return false;
    for (const auto& sql : storeSchema::keptFiguresStatements()) {
        if (!query.exec(sql)) {
            qWarning("The store's kept figures could not be set up: %s",
                qUtf8Printable(sqlError(query.lastError())));
            query.finish();
            db.rollback();
            return false;
        }
    }
    if (!db.commit()) {
        db.rollback();
        return false;
    }
    if (!query.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger'")))
        return false;
    QSet<QString> present;
    while (query.next())
        present.insert(query.value(0).toString());
    query.finish();
    const QStringList needed = storeSchema::keptFiguresTriggers();
    return std::all_of(
        needed.begin(), needed.end(), [&](const QString& name) { return present.contains(name); });
}

bool ModelContextPrivate::fail(const StatementRun& run)
{
    lastError = run.errorText();
    lastErrorCode = run.errorCode();
    return false;
}

// ---------------------------------------------------------------------------
// Opening

ModelContext::ModelContext(std::unique_ptr<ModelContextPrivate> dd)
    : d(std::move(dd))
{
    d->q = this;
}

ModelContext::~ModelContext()
{
    // Records outlive the context as detached objects.
    for (auto& ts : d->types) {
        for (const auto& weak : std::as_const(ts.byRow)) {
            if (auto m = weak.lock())
                d->detach(*m);
        }
        for (auto* list : {&ts.inserted, &ts.updated, &ts.deleted}) {
            for (const auto& m : *list)
                d->detach(*m);
        }
        ts.updateQuery.reset();
        ts.deleteQuery.reset();
        ts.byKeyQuery.reset();
        ts.byRowQuery.reset();
    }
    // SQLite refuses to close a connection with statements still open.
    d->statements.clear();
    d->segmentReaders.clear();
    const QString name = d->connectionName;
    d->db.close();
    d->db = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
}

QString ModelContext::defaultStorePath()
{
    return paths::dataPath(QStringLiteral("Quellmarch/Quellmarch.store"));
}

QString ModelContext::filePath() const
{
    return d->path;
}

const QString& ModelContext::lastErrorDescription() const
{
    return d->lastError;
}

bool ModelContext::lastErrorRejectsChanges() const
{
    // The primary result code: a constraint (UNIQUE, NOT NULL, FOREIGN KEY,
    // CHECK, a trigger's RAISE), a value of the wrong type or one too big.
    constexpr int tooBig = 18, constraint = 19, mismatch = 20;
    const int primary = d->lastErrorCode & 0xff;
    return primary == tooBig || primary == constraint || primary == mismatch;
}

std::unique_ptr<ModelContext> ModelContext::open(const QString& filePath, QString* errorDescription)
{
    auto report = [&](const QString& text) -> std::unique_ptr<ModelContext> {
        if (errorDescription)
            *errorDescription = text;
        return nullptr;
    };
    const QFileInfo info(filePath);
    if (!paths::ensurePrivateDirectory(info.absolutePath()))
        return report(QStringLiteral("the folder %1 could not be created").arg(info.absolutePath()));
    if (!info.exists()) {
        QFile file(filePath);
        if (!file.open(QIODevice::WriteOnly))
            return report(file.errorString());
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    auto d = std::make_unique<ModelContextPrivate>();
    d->path = info.absoluteFilePath();
    d->connectionName = QStringLiteral("ModelContext-") + uuid::createText();
    for (std::size_t i = 0; i < d->types.size(); ++i)
        d->types[i].info = &ModelContextPrivate::typeInfos()[i];

    std::unique_ptr<ModelContext> context(new ModelContext(std::move(d)));
    auto* p = context->d.get();
    p->db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), p->connectionName);
    p->db.setDatabaseName(p->path);
    if (!p->db.open())
        return report(sqlError(p->db.lastError()));
    p->statements.setConnection(connectionOf(p->db));
    p->fileIdentity = fileIdentityOf(p->path);

    QSqlQuery query(p->db);
    auto run = [&](const QString& sql) {
        if (!query.exec(sql)) {
            p->fail(query);
            return false;
        }
        return true;
    };
    if (!run(QStringLiteral("PRAGMA foreign_keys = ON")))
        return report(p->lastError);
    if (!run(QStringLiteral("PRAGMA journal_mode = WAL")))
        return report(p->lastError);
    if (!query.next() || query.value(0).toString().compare(u"wal", Qt::CaseInsensitive) != 0)
        return report(QStringLiteral("the store could not switch to write-ahead logging"));
    query.finish();
    // With write-ahead logging this keeps the file consistent on a crash;
    // only the last commits can be lost when the machine loses power.
    if (!run(QStringLiteral("PRAGMA synchronous = NORMAL")))
        return report(p->lastError);

    if (!run(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'")))
        return report(p->lastError);
    bool exists = false;
    bool holdsRecords = false;
    while (query.next()) {
        const QString table = query.value(0).toString();
        exists = exists || table == u"StoreMetadata";
        for (const TypeInfo& type : ModelContextPrivate::typeInfos())
            holdsRecords = holdsRecords || table == QLatin1String(type.table);
    }
    query.finish();
    // A store's records without the table that says which schema they follow
    // cannot be read safely, nor made anew over them. The descriptions stand
    // inside the failure sentence's parentheses, as SQLite's own do.
    if (!exists && holdsRecords)
        return report(
            QStringLiteral("the store's StoreMetadata table, which holds its schema version, is missing"));
    if (exists) {
        if (!run(QStringLiteral("SELECT value FROM StoreMetadata WHERE key = 'schemaVersion'")))
            return report(p->lastError);
        const std::optional<QString> version
            = query.next() ? std::optional(query.value(0).toString()) : std::nullopt;
        query.finish();
        if (!version)
            return report(QStringLiteral("the store's StoreMetadata table holds no schema version"));
        if (*version != schemaVersion)
            return report(
                QStringLiteral("the store has the unsupported schema version \"%1\"").arg(*version));
        // A store written before an index was added gains it now. Each is a
        // no-op when present; one that cannot be built (the file is busy or
        // read-only) only makes reads slower, so the store opens all the same.
        for (const auto& sql : storeSchema::indexStatements()) {
            if (!query.exec(sql))
                qWarning("The store's index could not be created: %s",
                    qUtf8Printable(sqlError(query.lastError())));
        }
    } else {
        if (!p->db.transaction())
            return report(sqlError(p->db.lastError()));
        for (const auto& sql : storeSchema::statements() + storeSchema::indexStatements()) {
            if (!run(sql)) {
                p->db.rollback();
                return report(p->lastError);
            }
        }
        query.prepare(QStringLiteral("INSERT INTO StoreMetadata (key, value) VALUES (?, ?)"));
        for (const auto& [key, value] : {std::pair {QStringLiteral("schemaVersion"), schemaVersion},
                 std::pair {QStringLiteral("configurationName"), configurationName}}) {
            query.bindValue(0, key);
            query.bindValue(1, value);
            if (!query.exec()) {
                p->fail(query);
                p->db.rollback();
                return report(p->lastError);
            }
        }
        if (!p->db.commit())
            return report(sqlError(p->db.lastError()));
    }
    query.finish();
    p->keepsFigures = p->createKeptFigures();
    return context;
}
