// The user's own folders: the home folder and the base folders for settings, data
// and caches under it. Settings with service keys, the log and the catalog live
// below them, so there is no fallback: a home that is unset or relative stops the
// program instead of putting those files in a folder that other users share.
// Any thread; the environment is read on each call.
#pragma once

#include <filesystem>
#include <string_view>

namespace plimo {

// $HOME. Stops the program with a message saying so when HOME is unset, empty or
// not an absolute path.
std::filesystem::path userHomeDirectory();

// $`variable` when it holds an absolute path, else `underHome` below the home
// folder (which must be usable, as above): userBaseDirectory("XDG_DATA_HOME",
// ".local/share").
std::filesystem::path userBaseDirectory(const char* variable, std::string_view underHome);

// The user's desktop folder: XDG_DESKTOP_DIR of "user-dirs.dirs" in the settings
// base folder ($XDG_CONFIG_HOME, else ~/.config) when it names an existing folder
// ("$HOME/..." or an absolute path), else ~/Desktop when that exists, else the
// home folder itself.
std::filesystem::path userDesktopDirectory();

}  // namespace plimo
