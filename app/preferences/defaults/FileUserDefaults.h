#pragma once

#include "app/preferences/defaults/UserDefaults.h"

#include <memory>

// User defaults kept in one JSON file, by default
// $XDG_CONFIG_HOME/Quellmarch/user-defaults-v1.json:
//   {"formatVersion": 1, "values": {"general.startHidden": true, ...}}
// The file is read once at construction; every change rewrites it atomically
// (a 0600 temporary file in the same folder, then a rename), in a 0700 folder.
//
// A file that cannot be decoded is moved aside as
// "user-defaults-v1.corrupt-<milliseconds>.json" and the store starts empty.
// A file of another format version, or a path that is not a regular file,
// is left untouched: the store then starts empty and keeps changes in memory
// only.
class FileUserDefaults final : public UserDefaults
{
public:
    enum class LoadState {
        missing, // no file yet; the first write creates it
        loaded,
        movedAside, // undecodable, moved aside; starts empty
        unsupportedVersion, // read-only
        refused, // a link, a folder, too large or unreadable; read-only
    };

    static constexpr int currentFormatVersion = 1;
    static constexpr const char* fileName = "user-defaults-v1.json";
    static constexpr const char* corruptPrefix = "user-defaults-v1.corrupt-";
    static constexpr qint64 maximumFileSize = 1024 * 1024;
    static constexpr int filePermissions = 0600;

    // Reads `folder`/user-defaults-v1.json at once.
    explicit FileUserDefaults(const QString& folder);
    ~FileUserDefaults() override;

    // The app's standard defaults, under the XDG config folder.
    static std::unique_ptr<FileUserDefaults> makeStandard();
    static QString standardFolder();

    QString filePath() const;
    LoadState loadState() const;
    // True when changes stay in memory and never reach the file.
    bool isReadOnly() const;

    std::optional<nlohmann::json> value(const QString& key) const override;
    void setValue(const QString& key, const nlohmann::json& value) override;
    void removeValue(const QString& key) override;
    QStringList keys() const override;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
