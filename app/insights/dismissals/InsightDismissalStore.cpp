/*
 * Keeps the dismissals in memory and writes each new one through the repository at once. The
 * constructor loads once, and that load fills the records, makes the store read-only or sets an
 * error. From then on dismiss builds a complete new list, saves it, and only then publishes it.
 * The three setters compare before they assign, so a signal always means a changed value.
 */
#include "app/insights/dismissals/InsightDismissalStore.h"

#include "app/insights/dismissals/InsightDismissalPersisting.h"
#include "app/insights/facts/LocalInsightFact.h"

#include <algorithm>

InsightDismissalStore::InsightDismissalStore(
    std::shared_ptr<InsightDismissalPersisting> repository, QObject* parent)
    : QObject(parent)
    , m_repository(std::move(repository))
{
    // Signals sent during this load precede any connection to the new object, so its creator must
    // read the initial state through the getters.
    load();
}

InsightDismissalStore::~InsightDismissalStore() = default;

void InsightDismissalStore::load()
{
    InsightDismissalPersisting::LoadResult loaded = m_repository->load();
    if (loaded) {
        // The repository already keeps one record per key, oldest first.
        setRecords(std::move(loaded).value());
        return;
    }
    const InsightDismissalPersistenceError& error = loaded.error();
    if (error.repositoryError()) {
        // The file's own refusal (in practice another format version): never
        // write over it.
        setReadOnly(true);
        setLastError(error.description());
    } else {
        setLastError(QStringLiteral("Insight dismissals could not be loaded: ") + error.description());
    }
}

InsightDismissalKeySet InsightDismissalStore::dismissedKeys() const
{
    InsightDismissalKeySet keys;
    keys.reserve(static_cast<qsizetype>(m_records.size()));
    for (const InsightDismissalRecord& record : m_records)
        keys.insert(record.key);
    return keys;
}

bool InsightDismissalStore::dismiss(const LocalInsightFact& fact, Date date)
{
    if (m_isReadOnly)
        return false;

    // The new list is built aside and published only once it is saved, so a
    // failed write leaves the records exactly as they were.
    std::vector<InsightDismissalRecord> updated;
    updated.reserve(m_records.size() + 1);
    // The earlier record of the same key is dropped even if its date is later than `date`: the
    // latest call wins, not the latest date.
    std::copy_if(m_records.begin(), m_records.end(), std::back_inserter(updated),
        [&](const InsightDismissalRecord& record) { return !matches(record, fact); });
    updated.push_back(InsightDismissalRecord {InsightDismissalKey {fact.id, fact.evidenceRevision}, date});
    // With 1,000 records kept and one added, 1,001 are sorted and the first is erased. The sort is
    // stable, so among equal dates the record added last outlives the others.
    if (updated.size() > maximumRecordCount) {
        std::stable_sort(updated.begin(), updated.end(),
            [](const InsightDismissalRecord& a, const InsightDismissalRecord& b) {
                return isEarlierNaNLast(a.dismissedAt, b.dismissedAt);
            });
        updated.erase(updated.begin(), updated.end() - static_cast<std::ptrdiff_t>(maximumRecordCount));
    }

    const InsightDismissalPersisting::SaveResult saved = m_repository->save(updated);
    if (!saved) {
        setLastError(QStringLiteral("Insight dismissal could not be saved: ") + saved.error().description());
        return false;
    }
    setRecords(std::move(updated));
    // A successful save also clears the message of a failed load, because the file now holds this
    // list.
    setLastError(std::nullopt);
    return true;
}

bool InsightDismissalStore::matches(const InsightDismissalRecord& record, const LocalInsightFact& fact)
{
    return record.key.insightID == fact.id && record.key.evidenceRevision == fact.evidenceRevision;
}

void InsightDismissalStore::setRecords(std::vector<InsightDismissalRecord> records)
{
    // An empty file emits nothing on load, since m_records starts empty too.
    if (records == m_records)
        return;
    m_records = std::move(records);
    emit recordsChanged();
}

void InsightDismissalStore::setLastError(std::optional<QString> text)
{
    if (text == m_lastError)
        return;
    m_lastError = std::move(text);
    emit lastErrorChanged();
}

void InsightDismissalStore::setReadOnly(bool readOnly)
{
    if (readOnly == m_isReadOnly)
        return;
    m_isReadOnly = readOnly;
    emit isReadOnlyChanged();
}
