// Counts of stored records by type, for the diagnostic report: the database
// counts the rows, and the staged changes are laid over that number, so a
// count matches what a fetch of the same type would return.

#include "app/model/ActivitySegment.h"
#include "app/model/AppClassification.h"
#include "app/model/ConfirmedNoInputInterval.h"
#include "app/model/LocalPDFIdentity.h"
#include "app/model/LocalPDFPreferences.h"
#include "app/model/ModelContext.h"
#include "app/model/ModelContextPrivate.h"
#include "app/model/RecordCounts.h"
#include "app/model/StudySession.h"
#include "app/model/WebsiteClassification.h"

#include <QSqlQuery>
#include <QStringList>

std::optional<qint64> ModelContextPrivate::countRecords(ModelContext& context, RecordType type)
{
    ModelContextPrivate* d = context.d.get();
    auto& ts = d->state(type);
    const bool isChild = ts.info->link != nullptr;
    QString sql = QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(ts.info->table));
    // Children of a session whose deletion is staged go with it at the save;
    // those not in memory are only in the store, so the query leaves them out.
    if (isChild && !d->deletedSessionRows.isEmpty()) {
        QStringList rows;
        for (const qint64 row : std::as_const(d->deletedSessionRows))
            rows << QString::number(row);
        sql += QStringLiteral(" WHERE session NOT IN (%1)").arg(rows.join(u','));
    }
    QSqlQuery query(d->db);
    query.setForwardOnly(true);
    if (!query.exec(sql) || !query.next()) {
        d->fail(query);
        return std::nullopt;
    }
    qint64 count = query.value(0).toLongLong();
    for (const auto& m : ts.inserted) {
        if (!m->isDeleted() && m->modelContext() == &context)
            ++count;
    }
    for (const auto& m : ts.deleted) {
        if (m->persistentIdentifier() == 0)
            continue;
        // Already left out by the query with their session.
        if (isChild && d->deletedSessionRows.contains(ModelContextPrivate::linkRow(*ts.info->link(*m))))
            continue;
        --count;
    }
    return count;
}

#define QM_COUNT(T)                                                                                          \
    template<> std::optional<qint64> recordCount<T>(ModelContext & context)                                  \
    {                                                                                                        \
        return ModelContextPrivate::countRecords(context, T {}.recordType());                                \
    }

QM_COUNT(StudySession)
QM_COUNT(ActivitySegment)
QM_COUNT(ConfirmedNoInputInterval)
QM_COUNT(AppClassification)
QM_COUNT(WebsiteClassification)
QM_COUNT(LocalPDFIdentity)
QM_COUNT(LocalPDFPreferences)

#undef QM_COUNT
