#pragma once

#include "app/insights/dismissals/InsightDismissalPersisting.h"

#include <QString>
#include <cstddef>
#include <optional>
#include <vector>

class WallClockProviding;

// The dismissals in "insight-dismissals-v1.json": pretty-printed UTF-8 JSON
// with sorted keys, dates as ISO-8601 texts in UTC with whole seconds, oldest
// record first. Every operation works on the file afresh; nothing is cached.
//
// Reading goes through the careful reader: no link is followed, only a
// regular file of at most maximumFileSize bytes is read, so a FIFO or device
// at the path can never block and a huge file never fills the memory. The
// format version is looked at first: another version fails with
// unsupportedFormat and the file is left exactly as it is. Anything else
// that cannot be used (unreadable, not a regular file, too large, not JSON,
// a missing or mistyped member, an invalid record) is moved aside under a
// quarantine name and reading starts empty; only a failed move is an error.
class FileInsightDismissalRepository final : public InsightDismissalPersisting
{
public:
    static constexpr int currentFormatVersion = 1;
    static constexpr std::size_t maximumRecordCount = 1000;
    // 1,000 records take about 150 KB; anything near this is not ours.
    static constexpr qint64 maximumFileSize = 4 * 1024 * 1024;
    static constexpr qsizetype maximumInsightIDLength = 80;
    static constexpr qsizetype evidenceRevisionLength = 64;
    static constexpr const char* fileName = "insight-dismissals-v1.json";
    static constexpr const char* folderName = "Vantorelle/Insights";
    static constexpr unsigned folderPermissions = 0700;
    static constexpr unsigned filePermissions = 0600;

    // The file at `fileURL`, or at defaultFileURL() when none is given.
    // Quarantine names take their time from `clock`, which must outlive the
    // repository.
    explicit FileInsightDismissalRepository(
        const WallClockProviding& clock, std::optional<QString> fileURL = std::nullopt);

    // "Vantorelle/Insights/insight-dismissals-v1.json" under the XDG data folder.
    static QString defaultFileURL();

    const QString& fileURL() const { return m_fileURL; }

    LoadResult load() override;
    // Checks every record first (the first invalid one fails with
    // invalidRecord and nothing is written), creates the folder and its
    // missing parents with mode 0700, and replaces the file in one step with
    // the normalised records; the file has mode 0600 from its creation.
    SaveResult save(const std::vector<InsightDismissalRecord>& records) override;

    // One record per key (a later dismissal replaces an earlier one; on equal
    // dates the first stays), oldest first, at most the newest
    // maximumRecordCount.
    static std::vector<InsightDismissalRecord> normalizedRecords(std::vector<InsightDismissalRecord> records);

    // A record this file may hold: an identifier of 1 to 80 user-perceived
    // characters made of letters, marks and digits of any script and "-",
    // "_", "."; a revision of exactly 64 hexadecimal digits (either case); a
    // dismissal time the file's date text can hold (finite, years 1 to 9999).
    static bool isValidRecord(const InsightDismissalRecord& record);

    // "insight-dismissals-v1.corrupt-2024-05-06T12-34-56Z-<UUID>.json": the
    // file's name without its extension, the time in UTC with ":" written as
    // "-", and a fresh upper-case UUID.
    QString quarantineName(Date now) const;

    // Moves whatever sits at the file's path (a file, a link, a folder, a
    // FIFO: the entry itself, never what a link points to) aside under a
    // fresh quarantine name in the same folder. Never replaces an existing
    // entry. Nothing there is no failure.
    SaveResult quarantineCorruptFile();

private:
    QString folder() const;

    const WallClockProviding& m_clock;
    QString m_fileURL;
};
