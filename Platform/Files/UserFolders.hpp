// The user's own folders: the home folder and the base folders for settings, data
// and caches under it. Settings with service keys, the log and the catalog live
// below them, so there is no fallback: a home that is unset or relative is refused
// (the programs report it and end) instead of putting those files in a folder that
// other users share.
// Any thread; the environment is read on each call.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string_view>

namespace plimo {

// A configuration error of the user's session, not a fault of the program: the
// programs print its message and exit with status 1.
class NoHomeFolder : public std::runtime_error {
public:
    NoHomeFolder();
};

// $HOME. Throws NoHomeFolder when HOME is unset, empty or not an absolute path.
std::filesystem::path userHomeDirectory();

// $`variable` when it holds an absolute path, else `underHome` below the home
// folder (which must be usable, as above, else NoHomeFolder): userBaseDirectory("XDG_DATA_HOME",
// ".local/share").
std::filesystem::path userBaseDirectory(const char* variable, std::string_view underHome);

// The user's desktop folder: XDG_DESKTOP_DIR of "user-dirs.dirs" in the settings
// base folder ($XDG_CONFIG_HOME, else ~/.config) when it names an existing folder
// ("$HOME/..." or an absolute path), else ~/Desktop when that exists, else the
// home folder itself.
std::filesystem::path userDesktopDirectory();

}  // namespace plimo
