// Zip archives that tests write for themselves, such as the stored archive of a
// Sketch asset.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace plimo::test {

// A zip archive at `path` holding `entries` (name and contents), stored uncompressed.
// The test program links minizip.
void writeZip(const std::filesystem::path& path,
              const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& entries);

}  // namespace plimo::test
