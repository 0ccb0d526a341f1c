/*
 * Words a backup failure by switching on its stored case and inserting the number or text where
 * that case carries one.
 */
#include "app/data/QuellmarchBackupError.h"

QString QuellmarchBackupError::errorDescription() const
{
    switch (m_case) {
    case Case::unsupportedVersion:
        return QStringLiteral("Backup version ") + QString::number(m_number)
            + QStringLiteral(" is not supported by this version of Vantorelle.");
    case Case::invalidRecord:
        // The full stop is added here, so a detail that brings its own would end in two.
        return QStringLiteral("The backup contains an invalid record: ") + m_text + QStringLiteral(".");
    case Case::duplicateIdentifier:
        return QStringLiteral("The backup contains a duplicate identifier: ") + m_text + QStringLiteral(".");
    case Case::fileTooLarge:
        return QStringLiteral("The selected backup exceeds the ") + QString::number(m_number)
            + QStringLiteral(" MB safety limit.");
    case Case::invalidFileType:
        return QStringLiteral("Choose a .quellmarchbackup file.");
    case Case::unsafeFile:
        return QStringLiteral("The selected backup must be a regular file, not a folder or symbolic link.");
    case Case::emptyFile:
        return QStringLiteral("The selected backup file is empty.");
    case Case::activeSession:
        return QStringLiteral("Finish the active session before creating or restoring a backup.");
    case Case::preRestoreBackupFailed:
        return QStringLiteral("Vantorelle could not create and verify the required pre-restore backup.");
    }
    // Every enumerator returns above. Leaving out a default label lets compilers warn when a new
    // case has no sentence; such a case would end here with an empty string.
    return QString();
}
