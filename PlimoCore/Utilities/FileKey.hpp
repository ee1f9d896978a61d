// The one rule for identifiers from outside (asset file ids and uuids, account ids)
// that name a file or a folder. Any thread.
#pragma once

#include <string_view>

namespace plimo {

// True when `key` may name a file in one of our folders: 1 to 128 characters of
// A-Z, a-z, 0-9, ".", "_" and "-", starting with a letter or digit. Identifiers
// from the service, teammates or the plug-in name files only after passing this,
// so none can reach outside the folder ("..", "/", "a/../b").
bool isSafeFileKey(std::string_view key);

}  // namespace plimo
