// The rules for identifiers and names from outside (asset file ids and uuids, account
// ids, asset and font names) that name a file or a folder. Any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace plimo {

// True when `key` may name a file in one of our folders: 1 to 128 characters of
// A-Z, a-z, 0-9, ".", "_" and "-", starting with a letter or digit. Identifiers
// from the service, teammates or the plug-in name files only after passing this,
// so none can reach outside the folder ("..", "/", "a/../b").
bool isSafeFileKey(std::string_view key);

// `name` made into one file-name component that stays inside its folder: "/", "\\",
// NUL and other control characters become "_", leading full stops and blanks go,
// and the rest is cut to at most `maxBytes` bytes (never inside a UTF-8 character).
// None when nothing is left; so never "." or "..". For names from outside (asset
// names, font names) that must become a file name; the caller joins the component
// to its folder and still checks that the result lies directly in it.
std::optional<std::string> safeFileComponent(std::string_view name, std::size_t maxBytes = 255);

}  // namespace plimo
