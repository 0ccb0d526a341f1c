#pragma once

#include "app/accounting/ProgramNaming.h"
#include "app/data/BackupFailure.h"
#include "app/data/BackupRestoreResult.h"
#include "app/data/BackupValidationLimits.h"
#include "app/data/BackupValidationReport.h"
#include "app/data/DataOperationProgress.h"
#include "app/data/QuellmarchBackupDocument.h"
#include "app/records/PersistenceSaveOperation.h"
#include "common/Result.h"

#include <QByteArray>
#include <QLatin1StringView>
#include <QString>
#include <QUuid>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <utility>

class ModelContext;
class PreferencesStore;
class SessionManager;
class StudySession;

// Backup files of the whole history: their creation with verification, the
// careful reading and validation of a chosen file, the safety backup before
// a replacement, and restoring by replacement or by merge. Stateless; every
// operation runs on the main thread beside the session manager, and none
// throws.
namespace QuellmarchBackupService {

// Backup files are "*.quellmarchbackup", of this MIME type.
inline constexpr QLatin1StringView fileExtension {"quellmarchbackup"};
inline constexpr QLatin1StringView backupContentType {"application/x-quellmarch-backup"};
inline constexpr QLatin1StringView backupFilePattern {"*.quellmarchbackup"};
// Deeper nesting than any valid document needs is refused before decoding.
inline constexpr int maximumNestingDepth = 32;

// "<short version> (<build>)" from the Info dictionary, each "Development"
// when missing.
QString appVersionString();
QString appVersionString(const nlohmann::json& infoDictionary);

// "<XDG data home>/Quellmarch/Backups", created when missing and set to
// 0700 on every call; a folder that is a symbolic link is refused.
Result<QString, BackupFailure> backupDirectory();

// The document of everything stored; refused while a session is active.
// `progress` hears the sessions read (collectingHistory).
Result<QuellmarchBackupDocument, BackupFailure> makeDocument(
    SessionManager& manager, Date createdAt, const DataProgressReporting& progress = {});
BackupSession makeBackupSession(const StudySession& session);

// The file's bytes, pretty printed with sorted keys; fails on a number or a
// date the file cannot carry. encodeVerified() also validates the bytes as a
// restore would, and refuses bytes longer than the read cap. `progress`
// hears the sessions written (encodingBackup), then the check of the bytes
// (decodingBackup, validatingBackup).
Result<QByteArray, BackupFailure> encode(
    const QuellmarchBackupDocument& document, const DataProgressReporting& progress = {});
Result<QByteArray, BackupFailure> encodeVerified(
    const QuellmarchBackupDocument& document, const DataProgressReporting& progress = {});

// The document in the bytes, checked only for its keys and types;
// `progress` hears the bytes read (decodingBackup).
Result<QuellmarchBackupDocument, BackupFailure> decode(
    const QByteArray& bytes, const DataProgressReporting& progress = {});
// The document checked against every rule and limit; stops at the first
// failure. `progress` hears the sessions checked (validatingBackup).
Result<BackupValidationReport, BackupFailure> validate(QuellmarchBackupDocument document,
    const BackupValidationLimits& limits, const DataProgressReporting& progress = {});
Result<BackupValidationReport, BackupFailure> decodeAndValidate(const QByteArray& bytes,
    const BackupValidationLimits& limits, const DataProgressReporting& progress = {});
// Only the version and the count limits, which validation checks first.
Result<void, BackupFailure> checkCounts(
    const QuellmarchBackupDocument& document, const BackupValidationLimits& limits);

// Reads the file at `path` (a regular file named *.quellmarchbackup of at
// most `maximumBytes` bytes, no link followed) and validates it. The file is
// never changed. `progress` hears the file read (readingBackupFile), then
// its check (decodingBackup, validatingBackup).
Result<BackupValidationReport, BackupFailure> readBackup(const QString& path,
    std::int64_t maximumBytes = backupReadCap, const DataProgressReporting& progress = {});

bool isValidDate(Date date, const BackupValidationLimits& limits);
bool isWithinByteLimit(const std::optional<QString>& text, std::int64_t bytes);

// "Pre-Restore-yyyy-MM-dd-HHmmss-<uuid>.quellmarchbackup" in UTC.
QString preRestoreBackupFileName(Date time, const QUuid& id);
// Writes the document as a new safety backup into `folder` (the backup
// folder when absent), 0600 in a 0700 folder, and reads it back; its path.
Result<QString, BackupFailure> writePreRestoreBackup(
    const QuellmarchBackupDocument& document, const std::optional<QString>& folder, Date time);

using PreRestoreBackupWriter = std::function<Result<QString, BackupFailure>(const QuellmarchBackupDocument&)>;

// Makes the store hold exactly the document's history after a verified
// safety backup of the current one (snapshot taken at `now`); one save.
// `progress` hears each step and, while sessions are added, their count.
Result<BackupRestoreResult, BackupFailure> restoreReplacing(const QuellmarchBackupDocument& document,
    SessionManager& manager, Date now, const PersistenceSaveOperation& saveOperation,
    const PreRestoreBackupWriter& preRestoreBackupWriter, const DataProgressReporting& progress = {});
// Adds what the store does not hold yet; one save.
Result<BackupRestoreResult, BackupFailure> restoreMerging(const QuellmarchBackupDocument& document,
    SessionManager& manager, const PersistenceSaveOperation& saveOperation = saveModelContext,
    const DataProgressReporting& progress = {});

// The shared steps of both restores.
Result<void, BackupFailure> insertSession(const BackupSession& session, ModelContext& context);
void applyPreferences(const BackupPreferences& preferences, PreferencesStore& store);
Result<void, BackupFailure> deleteAllData(ModelContext& context);
Result<void, BackupFailure> checkIdentifierCollisions(
    const std::vector<const BackupSession*>& sessions, ModelContext& context);
// Rules added and rule conflicts. An application rule is stored already when
// a stored rule names the same program under any of its identifiers.
Result<std::pair<std::int64_t, std::int64_t>, BackupFailure> mergeRules(
    const QuellmarchBackupDocument& document, ModelContext& context, const ProgramNaming& naming = {});

} // namespace QuellmarchBackupService
