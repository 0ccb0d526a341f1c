#pragma once

#include "app/insights/dismissals/InsightDismissalRecord.h"
#include "app/insights/dismissals/InsightDismissalRepositoryError.h"
#include "common/Result.h"

#include <QString>
#include <optional>
#include <vector>

// Why loading or saving dismissals failed: the file format's own refusal, or
// a failure of the system beneath it (a folder, a move, a write) with its
// description. The store tells the two apart: only the first makes it read-only.
class InsightDismissalPersistenceError
{
public:
    InsightDismissalPersistenceError(InsightDismissalRepositoryError error)
        : m_repositoryError(error)
    { }
    static InsightDismissalPersistenceError system(QString description)
    {
        return InsightDismissalPersistenceError(std::move(description));
    }

    const std::optional<InsightDismissalRepositoryError>& repositoryError() const
    {
        return m_repositoryError;
    }
    QString description() const
    {
        return m_repositoryError ? m_repositoryError->description() : m_systemDescription;
    }

    friend bool operator==(const InsightDismissalPersistenceError&, const InsightDismissalPersistenceError&)
        = default;

private:
    explicit InsightDismissalPersistenceError(QString systemDescription)
        : m_systemDescription(std::move(systemDescription))
    { }

    std::optional<InsightDismissalRepositoryError> m_repositoryError;
    QString m_systemDescription;
};

// Where the dismissal store keeps its records. Synchronous, on the caller's
// thread; implementations never throw.
class InsightDismissalPersisting
{
public:
    using LoadResult = Result<std::vector<InsightDismissalRecord>, InsightDismissalPersistenceError>;
    using SaveResult = Result<void, InsightDismissalPersistenceError>;

    virtual ~InsightDismissalPersisting() = default;

    virtual LoadResult load() = 0;
    // Replaces everything stored with `records`.
    virtual SaveResult save(const std::vector<InsightDismissalRecord>& records) = 0;
};
