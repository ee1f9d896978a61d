// Reads a whole file into memory. Any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace plimo {

// The bytes of the file at `path`, or none when it cannot be opened or read.
std::optional<std::string> readFileContents(const std::filesystem::path& path);

}  // namespace plimo
