#pragma once

#include "app/insights/dismissals/InsightDismissalRecord.h"
#include "app/insights/facts/InsightDismissalKey.h"

#include <QObject>
#include <QString>
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

class InsightDismissalPersisting;
struct LocalInsightFact;

// The dismissed local insights while the Insights page is open: the records
// of the dismissal file, the set of keys that insight generation hides, and
// the one change, a new dismissal, written at once. Main thread.
//
// Published, each with a change signal emitted only on a real change:
// `records`, `lastError` (absent, or the sentence of the last load or save
// failure) and `isReadOnly` (the file has a format version this app does not
// write; nothing is ever saved then).
//
// After creation the store is in one of three states: loaded (the file's
// records, possibly none; no error; writable), refused file (the file's own
// refusal: no records, its sentence, read-only) or failed (any other load
// failure: no records, "Insight dismissals could not be loaded: " and the
// reason, writable; the first successful save replaces the file).
class InsightDismissalStore : public QObject
{
    Q_OBJECT

public:
    static constexpr std::size_t maximumRecordCount = 1000;

    // Loads once through `repository`; never fails.
    explicit InsightDismissalStore(
        std::shared_ptr<InsightDismissalPersisting> repository, QObject* parent = nullptr);
    ~InsightDismissalStore() override;

    const std::vector<InsightDismissalRecord>& records() const { return m_records; }
    const std::optional<QString>& lastError() const { return m_lastError; }
    bool isReadOnly() const { return m_isReadOnly; }

    // The keys of all records.
    InsightDismissalKeySet dismissedKeys() const;

    // Records that `fact` was dismissed at `date` and saves the whole list:
    // a record of the same fact and revision is replaced, one of another
    // revision stays; beyond maximumRecordCount the oldest dismissals go.
    // True when saved. A failed save leaves `records` as it was and sets
    // `lastError` to "Insight dismissal could not be saved: " and the reason;
    // read-only refuses without a message and without touching the repository.
    bool dismiss(const LocalInsightFact& fact, Date date);

    // Whether `record` is the dismissal of `fact` under its current evidence.
    static bool matches(const InsightDismissalRecord& record, const LocalInsightFact& fact);

signals:
    void recordsChanged();
    void lastErrorChanged();
    void isReadOnlyChanged();

private:
    void load();
    void setRecords(std::vector<InsightDismissalRecord> records);
    void setLastError(std::optional<QString> text);
    void setReadOnly(bool readOnly);

    std::shared_ptr<InsightDismissalPersisting> m_repository;
    std::vector<InsightDismissalRecord> m_records;
    std::optional<QString> m_lastError;
    bool m_isReadOnly = false;
};
