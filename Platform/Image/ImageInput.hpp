// Where encoded image data comes from: a file, or bytes in memory that the caller
// keeps alive for the duration of the call that reads them. Files are read by the
// decoders directly, so a thumbnail of a large file never holds the whole file in
// memory. A value; any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <variant>

namespace plimo {

struct ImageInput {
    static ImageInput file(std::filesystem::path path) { return ImageInput{std::move(path)}; }
    static ImageInput bytes(std::span<const std::uint8_t> bytes) { return ImageInput{bytes}; }

    std::variant<std::filesystem::path, std::span<const std::uint8_t>> source;
};

}  // namespace plimo
