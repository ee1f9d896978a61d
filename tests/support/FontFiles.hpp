// Font files for tests and benchmarks, made from the fonts of fonts-dejavu-core:
// copies under a family and PostScript name of their own, collections, and a
// fontconfig configuration that lists only the folders given. Header-only, so the
// benchmarks use it without the test support library.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace plimo::test {

// Where fonts-dejavu-core installs its fonts.
inline const std::filesystem::path kDejaVuFolder = "/usr/share/fonts/truetype/dejavu";

// The bytes of the file at `path`; none when it cannot be read.
inline std::optional<std::string> fontBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// `font` with every occurrence of `from` replaced by `to`, both as single bytes
// and as UTF-16BE, the two encodings of a font's name table. Only names of the
// same length can be swapped in place, so `to` must be as long as `from`.
inline std::string renamedInFont(std::string font, std::string_view from, std::string_view to) {
    if (from.size() != to.size()) {
        return font;
    }
    const auto replaceAll = [&font](const std::string& a, const std::string& b) {
        for (std::size_t at = font.find(a); at != std::string::npos; at = font.find(a, at + b.size())) {
            font.replace(at, a.size(), b);
        }
    };
    const auto utf16 = [](std::string_view text) {
        std::string wide;
        for (const char c : text) {
            wide += '\0';
            wide += c;
        }
        return wide;
    };
    replaceAll(std::string(from), std::string(to));
    replaceAll(utf16(from), utf16(to));
    return font;
}

// A TrueType collection holding `faces` faces that all share the tables of the
// single-face font `font`: the collection header, one table directory per face,
// then the tables, moved along.
inline std::string collectionOf(const std::string& font, int faces) {
    const auto read16 = [&](std::size_t at) {
        return static_cast<std::uint32_t>((static_cast<unsigned char>(font[at]) << 8) |
                                          static_cast<unsigned char>(font[at + 1]));
    };
    const auto read32 = [&](std::size_t at) { return (read16(at) << 16) | read16(at + 2); };
    const auto put32 = [](std::string& out, std::uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            out += static_cast<char>((value >> shift) & 0xFF);
        }
    };
    const std::uint32_t tables = read16(4);
    const std::uint32_t directorySize = 12 + 16 * tables;
    const std::uint32_t headerSize = 12 + 4 * static_cast<std::uint32_t>(faces);
    // Tables that followed one directory now follow `faces` of them and the header.
    const std::uint32_t shift = headerSize + (static_cast<std::uint32_t>(faces) - 1) * directorySize;

    std::string out = "ttcf";
    put32(out, 0x00010000);
    put32(out, static_cast<std::uint32_t>(faces));
    for (int i = 0; i < faces; ++i) {
        put32(out, headerSize + static_cast<std::uint32_t>(i) * directorySize);
    }
    for (int i = 0; i < faces; ++i) {
        out.append(font, 0, 12);
        for (std::uint32_t t = 0; t < tables; ++t) {
            const std::size_t record = 12 + 16 * t;
            out.append(font, record, 8);  // tag and checksum
            put32(out, read32(record + 8) + shift);
            out.append(font, record + 12, 4);  // length
        }
    }
    out.append(font, directorySize, std::string::npos);
    return out;
}

// A fontconfig configuration that lists `folders` and, as Debian's own does, the
// user's "$XDG_DATA_HOME/fonts" (as the variable is now), with its cache in
// "$XDG_CACHE_HOME/fontconfig". The folders are written out because fontconfig's
// "xdg" prefix also brings in every folder of XDG_DATA_DIRS, the system's fonts.
inline std::string fontConfiguration(const std::vector<std::filesystem::path>& folders) {
    const auto environmentFolder = [](const char* variable, const char* fallback) {
        const char* value = std::getenv(variable);
        return value != nullptr && *value != '\0' ? std::filesystem::path(value)
                                                  : std::filesystem::path(std::getenv("HOME")) / fallback;
    };
    std::ostringstream text;
    text << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM "
            "\"urn:fontconfig:fonts.dtd\">\n<fontconfig>\n";
    for (const std::filesystem::path& folder : folders) {
        text << "  <dir>" << folder.string() << "</dir>\n";
    }
    text << "  <dir>" << (environmentFolder("XDG_DATA_HOME", ".local/share") / "fonts").string() << "</dir>\n";
    text << "  <cachedir>" << (environmentFolder("XDG_CACHE_HOME", ".cache") / "fontconfig").string()
         << "</cachedir>\n</fontconfig>\n";
    return text.str();
}

}  // namespace plimo::test
