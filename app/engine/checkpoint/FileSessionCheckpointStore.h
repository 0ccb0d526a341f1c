#pragma once

#include "app/engine/checkpoint/SessionCheckpointStoring.h"

#include <QString>

class WallClockProviding;

// The checkpoint as the file "active-session-v1.json" in one folder
// ("Vantorelle/Recovery" under the XDG data folder for the app).
//
// Reading is bounded: a link, a folder or a device at the path is never
// opened or followed, and at most one byte past the 32768-byte cap is read.
// A file that cannot be used is moved aside as
// "active-session-v1.corrupt-<seconds since 1970>.json"; the move never
// replaces an earlier quarantined file and never changes the permissions of
// what a link points to. When it cannot be moved it is deleted.
//
// Writing validates first, then replaces the file in one step with a file
// that is 0600 from its creation, in a folder kept at 0700.
class FileSessionCheckpointStore final : public SessionCheckpointStoring
{
public:
    static inline const QString fileName = QStringLiteral("active-session-v1.json");
    static inline const QString quarantinePrefix = QStringLiteral("active-session-v1.corrupt-");
    static inline const QString quarantineSuffix = QStringLiteral(".json");
    // Larger files are refused; exactly this many bytes are accepted.
    static constexpr qint64 sizeCap = 32768;

    // `clock` names quarantined files and must outlive the store.
    FileSessionCheckpointStore(const QString& rootPath, const WallClockProviding& clock);

    // The store the app uses: "<XDG data home>/Vantorelle/Recovery" (the
    // folder is created by the first write, not here).
    static QString defaultRootPath();

    const QString& rootPath() const { return m_root; }
    QString filePath() const;

    SessionCheckpointLoadResult load() override;
    std::optional<SessionCheckpointStoreFailure> save(const ActiveSessionCheckpoint& checkpoint) override;
    std::optional<SessionCheckpointStoreFailure> remove() override;

private:
    // Creates the folder and its missing parents and makes it 0700; the
    // errno of a failure, else 0.
    int ensureDirectory() const;
    // Moves whatever is at the checkpoint's path aside, or deletes it.
    void quarantine() const;

    QString m_root;
    const WallClockProviding& m_clock;
};
