/*
 * Reads a file in binary with one sized read and then a read to the end, so a file whose size is
 * unknown or has grown is still read on.
 */
#include "PlimoCore/Utilities/FileContents.hpp"

#include <fstream>
#include <iterator>
#include <system_error>

namespace plimo {

std::optional<std::string> readFileContents(const std::filesystem::path& path, std::size_t headroom) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    // One read of the size the file has now, then whatever it grew by since.
    std::string bytes;
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (!error) {
        bytes.reserve(static_cast<std::size_t>(size) + headroom);
        bytes.resize(static_cast<std::size_t>(size));
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // A file that shrank yields fewer bytes than asked for; this drops the unused zeros.
        bytes.resize(static_cast<std::size_t>(in.gcount()));
    }
    if (in.bad()) {
        return std::nullopt;
    }
    // Reading exactly the expected size does not set eof, so the rest is tried; a short read sets
    // it.
    if (!in.eof()) {
        in.clear();
        bytes.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (in.bad()) {
        return std::nullopt;
    }
    return bytes;
}

}  // namespace plimo
