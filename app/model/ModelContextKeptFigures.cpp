// Figures kept beside the stored sessions: read and written only for
// sessions whose records are what the store holds; the store's triggers
// drop them with every write to a session or its children.

#include "app/model/ModelContextPrivate.h"
#include "app/model/StudySession.h"

#include <QSqlQuery>

// Works out which sessions have staged changes, then uses that set to decide whose kept figures
// may be read or written. The set gathers row keys from staged sessions and deletions, touched
// parents and the owners of staged children; an empty optional means a lookup failed, and then no
// figure is read or written. The reader and the writer each compute the set afresh and pass every
// session through isSavedAsItIs. For the reader a store failure only means that no figures come
// back, whereas the writer rolls back and returns false.
std::optional<QSet<qint64>> ModelContextPrivate::sessionRowsWithStagedChanges()
{
    QSet<qint64> rows = deletedSessionRows;
    // Edited and deleted children that are stored: the owner their stored
    // row names (a child may have moved to another session).
    std::array<std::vector<qint64>, recordTypeCount> storedChildren;
    for (auto& ts : types) {
        for (const auto* list : {&ts.inserted, &ts.updated, &ts.deleted}) {
            for (const auto& record : *list) {
                if (ts.info->type == RecordType::studySession) {
                    rows.insert(record->persistentIdentifier());
                    continue;
                }
                // Types without a link belong to no session, so their staged edits cannot make any
                // figures stale.
                if (!ts.info->link)
                    continue;
                if (auto* link = ts.info->link(*record))
                    rows.insert(linkRow(*link));
                // A key of 0 marks a child with no stored row, so there is no stored owner to look
                // up.
                if (record->persistentIdentifier() != 0)
                    storedChildren[std::size_t(ts.info->type)].push_back(record->persistentIdentifier());
            }
        }
    }
    for (const auto& weak : touchedParents) {
        if (const auto parent = weak.lock())
            rows.insert(parent->persistentIdentifier());
    }
    for (const auto& staged : stagedChildValues)
        rows.insert(staged.owner->persistentIdentifier());
    for (std::size_t t = 0; t < storedChildren.size(); ++t) {
        if (storedChildren[t].empty())
            continue;
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!query.prepare(QStringLiteral("SELECT session FROM %1 WHERE persistentID = ?")
                               .arg(QLatin1String(typeInfos()[t].table)))) {
            fail(query);
            return std::nullopt;
        }
        for (const qint64 row : storedChildren[t]) {
            query.bindValue(0, qlonglong(row));
            if (!query.exec()) {
                fail(query);
                return std::nullopt;
            }
            if (query.next() && !query.isNull(0))
                rows.insert(query.value(0).toLongLong());
            // Ends this result so that the same prepared statement can be bound to the next child.
            query.finish();
        }
    }
    // Records not yet stored contribute 0, which names no stored session.
    rows.remove(0);
    return rows;
}

namespace {

// The session is the context's record of a stored row, with nothing staged.
bool isSavedAsItIs(const StudySession& session, ModelContext* context, const QSet<qint64>& staged)
{
    return session.modelContext() == context && session.persistentIdentifier() != 0 && !session.hasChanges()
        && !staged.contains(session.persistentIdentifier());
}

} // namespace

std::vector<std::optional<QByteArray>> ModelContext::keptSessionFigures(
    const std::vector<const StudySession*>& sessions, const QString& revision)
{
    std::vector<std::optional<QByteArray>> out(sessions.size());
    if (!d->keepsFigures || sessions.empty())
        return out;
    const auto staged = d->sessionRowsWithStagedChanges();
    if (!staged)
        return out;
    // A few sessions are looked up one by one; for many, one read of the
    // whole table is cheaper.
    constexpr std::size_t lookupsAtMost = 64;
    // 64 sessions are looked up by key, 65 lead to a single read of all rows of the revision.
    const bool oneByOne = sessions.size() <= lookupsAtMost;
    QSqlQuery query(d->db);
    query.setForwardOnly(true);
    if (!query.prepare(oneByOne
                ? QStringLiteral(
                    "SELECT session, figures FROM SessionFigures WHERE revision = ? AND session = ?")
                : QStringLiteral("SELECT session, figures FROM SessionFigures WHERE revision = ?"))) {
        d->fail(query);
        return out;
    }
    // Keyed by row because results do not come in the order of the request; the last loop puts
    // them in place.
    QHash<qint64, QByteArray> kept;
    const auto read = [&](std::optional<qint64> row) {
        // The revision is the first placeholder in both statements, so only the second binding
        // depends on the form chosen.
        query.bindValue(0, revision);
        if (row)
            query.bindValue(1, qlonglong(*row));
        if (!query.exec())
            return d->fail(query);
        while (query.next())
            kept.insert(query.value(0).toLongLong(), query.value(1).toByteArray());
        query.finish();
        return true;
    };
    if (oneByOne) {
        for (const StudySession* session : sessions) {
            // Sessions that fail the test cost no query. Nothing has been put into the result yet,
            // so a failure here returns only empty slots, never a partial answer.
            if (session && isSavedAsItIs(*session, this, *staged) && !read(session->persistentIdentifier()))
                return out;
        }
    } else if (!read(std::nullopt)) {
        return out;
    }
    for (std::size_t i = 0; i < sessions.size(); ++i) {
        const StudySession* session = sessions[i];
        // Checked again because the whole-table read also brings in rows of sessions that have
        // staged changes.
        if (!session || !isSavedAsItIs(*session, this, *staged))
            continue;
        if (const auto it = kept.constFind(session->persistentIdentifier()); it != kept.constEnd())
            out[i] = *it;
    }
    return out;
}

// Writes all eligible figures in one transaction, so a failure keeps none of them. Null or changed
// sessions are skipped without counting as a failure.
bool ModelContext::keepSessionFigures(
    const std::vector<std::pair<const StudySession*, QByteArray>>& figures, const QString& revision)
{
    if (!d->keepsFigures || figures.empty())
        return true;
    const auto staged = d->sessionRowsWithStagedChanges();
    if (!staged)
        return false;
    if (!d->db.transaction())
        return d->fail(d->db);
    QSqlQuery query(d->db);
    // The session is the table's primary key, so REPLACE overwrites figures kept under an earlier
    // revision instead of adding a second row.
    if (!query.prepare(QStringLiteral(
            "INSERT OR REPLACE INTO SessionFigures (session, revision, figures) VALUES (?, ?, ?)"))) {
        d->fail(query);
        d->db.rollback();
        return false;
    }
    for (const auto& [session, values] : figures) {
        if (!session || !isSavedAsItIs(*session, this, *staged))
            continue;
        query.bindValue(0, qlonglong(session->persistentIdentifier()));
        query.bindValue(1, revision);
        query.bindValue(2, values);
        if (!query.exec()) {
            d->fail(query);
            query.finish();
            d->db.rollback();
            return false;
        }
    }
    // SQLite refuses to commit while a write statement is still pending, so the statement is reset
    // first.
    query.finish();
    if (!d->db.commit()) {
        d->fail(d->db);
        d->db.rollback();
        return false;
    }
    return true;
}
