#pragma once

#include <QHashFunctions>
#include <QSet>
#include <QString>

// What a dismissal is recorded under: the fact's identifier and the evidence
// revision that was dismissed. A fact whose evidence changes gets a new
// revision, so an old dismissal stops hiding it.
struct InsightDismissalKey
{
    QString insightID;
    QString evidenceRevision;

    friend bool operator==(const InsightDismissalKey&, const InsightDismissalKey&) = default;
};

// Over the identifier, then the revision.
inline size_t qHash(const InsightDismissalKey& key, size_t seed = 0) noexcept
{
    return qHashMulti(seed, key.insightID, key.evidenceRevision);
}

using InsightDismissalKeySet = QSet<InsightDismissalKey>;
