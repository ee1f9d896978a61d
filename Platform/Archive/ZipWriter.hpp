// Writes a zip archive, entry by entry, with minizip: in memory (the archive of a
// Sketch asset and other small archives the framework makes) or straight into a
// file (archives of whole stores, streamed so no copy of a file is held in memory).
// Entries carry one fixed time (1980-01-01 00:00), so the same entries always give
// the same bytes.
//
// One writer belongs to one thread at a time.
#pragma once

#include <cstdint>
#include <filesystem>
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

    // An archive in memory, handed over by finish().
    ZipWriter();
    // An archive written into `file`, created or emptied. Throws
    // ZipArchiveErrorException(createFailed) when it cannot be opened.
    explicit ZipWriter(const std::filesystem::path& file);
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // Adds an entry stored under `name` (UTF-8, "/" between folders) holding
    // `bytes`, deflated at `level` (0 to 9, or kDefaultLevel), without a password.
    // Throws ZipArchiveErrorException(createFailed) when minizip refuses, for an
    // empty name, or after finish().
    void addEntry(std::string_view name, std::span<const std::uint8_t> bytes, int level = kDefaultLevel);

    // Adds an entry stored under `name` holding the bytes of the file at `source`,
    // read piece by piece (Zip64 when it is 4 GiB or more). Throws as addEntry(),
    // and ZipArchiveErrorException(createFailed) when `source` cannot be read.
    void addFile(std::string_view name, const std::filesystem::path& source, int level = kDefaultLevel);

    // Adds an entry whose bytes come already compressed by `method` (as another
    // archive stores them): open it, write its stored bytes in pieces, close it
    // with the inflated size and checksum the other archive declares. Throws as
    // addEntry().
    void openRawEntry(std::string_view name, int method, bool zip64);
    void writeRaw(std::span<const std::uint8_t> stored);
    void closeRawEntry(std::uint64_t inflatedBytes, std::uint32_t crc);

    // Ends the archive and hands over its bytes (none for an archive written into a
    // file, which is complete once this returns); the writer takes no more entries.
    // Throws ZipArchiveErrorException(createFailed) when minizip cannot close it.
    std::vector<std::uint8_t> finish();

private:
    struct Impl;  // the minizip handle and the memory it writes to
    std::unique_ptr<Impl> impl_;
};

}  // namespace plimo
