/*
 * Turns a progress record into the line of text and the bar length shown for it. Both functions
 * depend only on the record passed in, so they can be called in any order and as often as needed.
 * The phase alone decides whether the line carries a count, a percentage or just the step's name.
 */
#include "app/data/view/DataProgressText.h"

#include <algorithm>

QString dataProgressText(const DataOperationProgress& progress)
{
    const auto counted = [&](const QString& what) {
        return what + QStringLiteral(": ") + QString::number(progress.completed) + QStringLiteral(" of ")
            + QString::number(progress.total);
    };
    const auto percent = [&](const QString& what) {
        // Multiplying before dividing keeps the integer result useful: 3 of 8 gives 300 / 8 = 37,
        // where 3 / 8 would already be 0. A total of zero yields 0% instead of a division by zero.
        const std::int64_t p = progress.total > 0 ? progress.completed * 100 / progress.total : 0;
        return what + QStringLiteral(": ") + QString::number(p) + u'%';
    };
    switch (progress.phase) {
    case DataOperationPhase::exportingSessions:
        return counted(QStringLiteral("Exporting sessions"));
    case DataOperationPhase::writingSafetyBackup:
        return QStringLiteral("Writing a verified safety backup\u2026");
    case DataOperationPhase::removingCurrentData:
        return QStringLiteral("Removing current data\u2026");
    case DataOperationPhase::addingSessions:
        return counted(QStringLiteral("Adding sessions"));
    case DataOperationPhase::addingRules:
        return QStringLiteral("Adding classification rules\u2026");
    case DataOperationPhase::saving:
        return QStringLiteral("Saving\u2026");
    case DataOperationPhase::reloading:
        return QStringLiteral("Recalculating totals\u2026");
    case DataOperationPhase::collectingHistory:
        return counted(QStringLiteral("Reading sessions"));
    case DataOperationPhase::encodingBackup:
        return counted(QStringLiteral("Writing the backup"));
    case DataOperationPhase::decodingBackup:
        return percent(QStringLiteral("Checking the backup"));
    case DataOperationPhase::validatingBackup:
        return counted(QStringLiteral("Checking sessions"));
    case DataOperationPhase::writingBackupFile:
        return QStringLiteral("Saving the file\u2026");
    case DataOperationPhase::readingBackupFile:
        return QStringLiteral("Reading the file\u2026");
    }
    return QString();
}

double dataProgressFraction(const DataOperationProgress& progress)
{
    if (progress.total <= 0)
        return 0.0;
    // The casts avoid integer division, so 1 of 4 is 0.25 and not 0. The clamp matters to a caller
    // that draws the rest as one minus this value, which would otherwise turn negative when
    // completed exceeds total.
    return std::clamp(double(progress.completed) / double(progress.total), 0.0, 1.0);
}
