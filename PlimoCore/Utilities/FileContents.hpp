// Reads a whole file into memory. Any thread.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace plimo {

// The bytes of the file at `path`, or none when it cannot be opened or read. The
// string has room for `headroom` more bytes, so a caller that wraps a large file in
// a little more text (a form part) does so without moving it to new memory.
std::optional<std::string> readFileContents(const std::filesystem::path& path, std::size_t headroom = 0);

}  // namespace plimo
