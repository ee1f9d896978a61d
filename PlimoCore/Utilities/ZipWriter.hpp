// Writes a zip archive in memory, entry by entry, with minizip: the archive of a
// Sketch asset and other archives the framework makes. Entries carry one fixed time
// (1980-01-01 00:00), so the same entries always give the same bytes.
//
// One writer belongs to one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace plimo {

class ZipWriter {
public:
    // zlib's default compression level.
    static constexpr int kDefaultLevel = -1;

    ZipWriter();
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // Adds an entry stored under `name` (UTF-8, "/" between folders) holding
    // `bytes`, deflated at `level` (0 to 9, or kDefaultLevel), without a password.
    // Throws ZipArchiveErrorException(createFailed) when minizip refuses, for an
    // empty name, or after finish().
    void addEntry(std::string_view name, std::span<const std::uint8_t> bytes, int level = kDefaultLevel);

    // Ends the archive and hands over its bytes; the writer takes no more entries.
    // Throws ZipArchiveErrorException(createFailed) when minizip cannot close it.
    std::vector<std::uint8_t> finish();

private:
    struct Impl;  // the minizip handle and the memory it writes to
    std::unique_ptr<Impl> impl_;
};

}  // namespace plimo
