#pragma once

#include <optional>

// The checkpoint store's own reasons to refuse a file or a write.
enum class SessionCheckpointStoreError {
    // The file, the bytes read or the encoded checkpoint exceed the size cap.
    oversized,
    // Not a regular file (a folder, a link, a device), or the checkpoint
    // fails validation.
    invalidFile
};

// Why a save or a removal failed: the store's own reason, or the errno of
// the file-system step that failed. Callers show their own sentence, never these.
struct SessionCheckpointStoreFailure
{
    std::optional<SessionCheckpointStoreError> reason;
    int systemError = 0;

    friend bool operator==(const SessionCheckpointStoreFailure&, const SessionCheckpointStoreFailure&)
        = default;
};
