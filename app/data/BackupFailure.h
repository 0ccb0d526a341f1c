#pragma once

#include "app/data/QuellmarchBackupError.h"

#include <QString>
#include <optional>

// Why a backup operation failed: one of the service's own errors, or a
// failure of the file system, the store, the encoder or the decoder, each
// with a sentence that can be shown as it is.
struct BackupFailure
{
    enum class Kind { backup, file, store, encoding, decoding };

    Kind kind = Kind::backup;
    // Set exactly when kind is backup.
    std::optional<QuellmarchBackupError> backupError;
    // The errno value of a file failure, else 0.
    int errorNumber = 0;
    // For the other kinds, the sentence.
    QString message;

    BackupFailure(const QuellmarchBackupError& error) // NOLINT: a backup error is a failure
        : kind(Kind::backup)
        , backupError(error)
    { }
    BackupFailure(Kind k, QString text, int errnoValue = 0)
        : kind(k)
        , errorNumber(errnoValue)
        , message(std::move(text))
    { }

    bool is(QuellmarchBackupError::Case c) const { return backupError && backupError->errorCase() == c; }

    // The sentence users see.
    QString description() const { return backupError ? backupError->errorDescription() : message; }
};
