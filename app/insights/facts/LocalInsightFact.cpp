/*
 * Turns a fact's calculation versions into one label; the empty and mixed cases return first, so
 * front() reads the sole version.
 */
#include "app/insights/facts/LocalInsightFact.h"

QString LocalInsightFact::calculationVersionLabel() const
{
    const auto versions = calculationVersions.versions();
    if (versions.empty())
        return QStringLiteral("Calculation method unavailable");
    if (versions.size() > 1)
        return QStringLiteral("Mixed calculation versions");
    return QStringLiteral("Calculation v") + QString::number(versions.front().rawValue());
}
