// Small PNG files of noise, each with a digest of its own, for benchmarks that
// import files. Header-only, for bench/ programs.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/Image/Image.hpp"
#include "Platform/Image/ImageEncoder.hpp"

namespace plimo::bench {

// A 32 x 32 PNG of noise seeded by `seed`.
inline std::vector<std::uint8_t> noisePNG(int seed) {
    std::vector<std::uint8_t> pixels(32 * 32 * 4);
    std::uint32_t state = static_cast<std::uint32_t>(seed) * 2654435761U + 1;
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        state = state * 1664525U + 1013904223U;
        pixels[i] = static_cast<std::uint8_t>(state >> 24);
        pixels[i + 1] = static_cast<std::uint8_t>(state >> 16);
        pixels[i + 2] = static_cast<std::uint8_t>(state >> 8);
        pixels[i + 3] = 0xff;  // opaque, so the premultiplied values are the colours
    }
    return *encodeImage(Image(32, 32, std::move(pixels)), ImageFileType::png);
}

// Writes noisePNG(seed) at `path`.
inline void writeNoisePNG(const std::filesystem::path& path, int seed) {
    const std::vector<std::uint8_t> bytes = noisePNG(seed);
    FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

// `count` noise PNGs "logo-<n>.png" in `folder`, as sources for imports.
inline std::vector<std::filesystem::path> writeNoiseSources(const std::filesystem::path& folder, int count) {
    std::filesystem::create_directories(folder);
    std::vector<std::filesystem::path> files;
    for (int i = 0; i < count; ++i) {
        files.push_back(folder / ("logo-" + std::to_string(i) + ".png"));
        writeNoisePNG(files.back(), i);
    }
    return files;
}

}  // namespace plimo::bench
