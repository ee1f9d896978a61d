// Texts of URLs as pasteboards and drags carry them: "file://" URLs of local
// paths, and the test whether a text reads as a URL reference at all. Pure
// functions; any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace plimo {

// "file://" and `path` with every byte but letters, digits, "-", ".", "_", "~" and
// "/" percent-encoded. Requires: `path` is absolute.
std::string fileURLString(const std::filesystem::path& path);

// The absolute path of a "file://" URL with an empty or "localhost" host, decoded,
// without query or fragment; none for any other text, a path that is not absolute
// or one holding a NUL byte.
std::optional<std::filesystem::path> filePathFromURL(std::string_view text);

// Whether `text` is a URL reference, absolute or relative: not empty, only the
// characters a URL may hold (ASCII letters, digits and "-._~:/?#[]@!$&'()*+,;="),
// and "%" only before two hexadecimal digits. A single word passes; text with
// spaces, angle brackets, quotes or characters beyond ASCII does not.
bool isURLText(std::string_view text);

}  // namespace plimo
