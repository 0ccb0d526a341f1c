/*
 * Builds the user's sentence for a refusal from its kind, and adds the version found only for
 * unsupportedFormat; invalidRecord shares the final return.
 */
#include "app/insights/dismissals/InsightDismissalRepositoryError.h"

QString InsightDismissalRepositoryError::description() const
{
    switch (m_kind) {
    case Kind::unsupportedFormat:
        return QStringLiteral("Insight dismissals use unsupported format version ")
            + QString::number(m_version) + QStringLiteral(". The file was left unchanged.");
    case Kind::invalidRecord:
        break;
    }
    return QStringLiteral("The insight dismissal file contained an invalid record.");
}
