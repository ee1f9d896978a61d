// Where the bytes of one file cut of an asset come from when a copy is written: a
// file to copy, one entry of the asset's stored Sketch archive, or bytes made in
// memory (none when the cut cannot be made). A value; any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace plimo {

struct CutSource {
    struct File {
        std::filesystem::path url;
    };
    struct BundleEntry {
        std::string entry;
        std::filesystem::path archive;
    };
    struct Data {
        std::optional<std::vector<std::uint8_t>> bytes;
    };

    std::variant<File, BundleEntry, Data> source;
};

}  // namespace plimo
