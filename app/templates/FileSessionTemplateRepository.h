#pragma once

#include "app/templates/SessionTemplatePersisting.h"
#include "common/time/WallClockProviding.h"

#include <QString>
#include <memory>

// The template document in "session-templates-v1.json" under a root folder.
// Every load and save works on the file afresh; nothing is cached.
class FileSessionTemplateRepository final : public SessionTemplatePersisting
{
public:
    static constexpr qint64 maximumFileSize = 524288; // 512 KiB, for reading and writing
    static constexpr const char* fileName = "session-templates-v1.json";
    static constexpr const char* temporaryPrefix = ".session-templates-v1.";
    static constexpr const char* temporarySuffix = ".tmp";
    static constexpr const char* quarantinePrefix = "session-templates-v1.corrupt-";
    static constexpr const char* quarantineSuffix = ".json";
    static constexpr unsigned folderPermissions = 0700;
    static constexpr unsigned filePermissions = 0600;

    enum class QuarantineOutcome {
        nothingThere,
        moved,
        // Could not be moved; the file stays in place, untouched.
        kept,
    };

    // `clock` dates quarantine names and must outlive the repository.
    FileSessionTemplateRepository(QString rootURL, const WallClockProviding& clock);

    // "Vantorelle/Templates" under the XDG data folder. Creates nothing.
    static std::shared_ptr<FileSessionTemplateRepository> makeDefault(const WallClockProviding& clock);

    // The folder of the file and the file itself, as absolute local paths.
    const QString& rootURL() const { return m_rootURL; }
    QString fileURL() const;

    SessionTemplateRepositoryLoadResult load() override;
    std::optional<SessionTemplateRepositoryError> save(const SessionTemplateDocument& document) override;

    // Creates the root folder and missing parents and sets the root to 0700.
    // Refuses a root that is a symbolic link or not a folder.
    bool ensureDirectory() const;

    // Moves whatever sits at the file's path aside under a fresh quarantine
    // name in the same folder. Never deletes anything and never follows a link.
    QuarantineOutcome quarantine() const;

private:
    QString m_rootURL;
    const WallClockProviding& m_clock;
};
