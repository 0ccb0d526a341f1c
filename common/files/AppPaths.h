#pragma once

#include <QString>
#include <optional>

// The folders the app uses, resolved the XDG way. The home folder is the real
// user's (from the password database), not whatever $HOME says.
namespace paths {

// The user's home folder from getpwuid(getuid()); falls back to $HOME only
// when the password database has no entry.
QString realHomeDirectory();

// $XDG_DATA_HOME when set to an absolute path, else ~/.local/share.
QString dataHome();

// $XDG_CONFIG_HOME when set to an absolute path, else ~/.config.
QString configHome();

// $XDG_RUNTIME_DIR when set to an absolute path, else the private temporary folder.
QString runtimeDirectory();

// A folder under data home, e.g. dataPath("Vantorelle/Recovery").
QString dataPath(const QString& relative);

// A folder under config home, e.g. configPath("Quellmarch").
QString configPath(const QString& relative);

// A private per-user folder under the system's temporary folder, created with
// mode 0700 when missing. Refused (nullopt) when it exists but is a link, not
// a folder, or is owned by someone else.
std::optional<QString> privateTemporaryDirectory();

// Creates `path` and its missing parents with mode 0700. Refuses a final
// component that is a symbolic link. Tightens the mode of an existing folder
// owned by us. Returns false on any failure.
bool ensurePrivateDirectory(const QString& path);

} // namespace paths
