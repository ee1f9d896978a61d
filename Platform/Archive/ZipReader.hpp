// Reads an archive of outside origin entry by entry, with limits the caller sets
// for each call: the entry list is checked before any entry is read, and every
// entry's bytes are counted while they inflate, so an archive that lies about its
// sizes is stopped as soon as it passes a limit. Entries can also be copied into a
// ZipWriter as they are stored, without inflating them.
//
// One reader belongs to one thread at a time; it holds the archive open until it
// is destroyed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace plimo {

class ZipWriter;

// Why an archive or one of its entries was refused: the entry's name ("" for the
// archive as a whole) and the reason in words.
class ZipRefusal : public std::runtime_error {
public:
    ZipRefusal(std::string entry, const std::string& reason)
        : std::runtime_error(entry.empty() ? reason : entry + ": " + reason),
          entry_(std::move(entry)),
          reason_(reason) {}
    const std::string& entry() const { return entry_; }
    const std::string& reason() const { return reason_; }

private:
    std::string entry_;
    std::string reason_;
};

struct ZipLimits {
    std::size_t maxEntries = 10'000;
    std::size_t maxNameBytes = 255;
    std::uint64_t maxTotalBytes = 1ULL << 30;  // all entries, inflated
    // Past `ratioFloorBytes` of one entry, more than `maxRatio` inflated bytes per
    // stored byte is refused.
    std::uint64_t ratioFloorBytes = 1ULL << 20;
    std::uint64_t maxRatio = 100;
};

struct ZipEntryInfo {
    std::string name;
    std::uint64_t storedBytes = 0;    // as the archive declares them
    std::uint64_t inflatedBytes = 0;  // as the archive declares them
    std::uint32_t crc = 0;
    int method = 0;
};

class ZipReader {
public:
    // Opens the archive at `archive`, whose extension (without the dot, exactly so)
    // must be one of `extensions`. Throws ZipRefusal when it is missing, has
    // another extension or is no zip archive.
    ZipReader(const std::filesystem::path& archive, const std::vector<std::string>& extensions, ZipLimits limits = {});
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    // The entries in stored order. Throws ZipRefusal for more than the limit of
    // entries, a name that is empty, absolute, longer than the limit, not UTF-8,
    // holds "..", a backslash or NUL, a name given twice, or declared sizes past
    // the total limit.
    const std::vector<ZipEntryInfo>& entries();

    // The inflated bytes of `name`. Throws ZipRefusal for a missing entry, one
    // that inflates past `maxBytes` or past the ratio limit, or past the total
    // limit counted over every read of this reader, or fails its checksum.
    std::vector<std::uint8_t> read(std::string_view name, std::uint64_t maxBytes);
    // The same into `bytes`, replacing what it held; reading many entries into one
    // buffer spares an allocation (and its fresh pages) for each.
    void read(std::string_view name, std::uint64_t maxBytes, std::vector<std::uint8_t>& bytes);

    // Adds `name` to `writer` as stored here (same method, checksum and sizes).
    // Throws ZipRefusal when it cannot be read, ZipArchiveErrorException when the
    // writer refuses.
    void copyRaw(std::string_view name, ZipWriter& writer);

private:
    struct Impl;  // the minizip handle and the counters
    std::unique_ptr<Impl> impl_;
};

}  // namespace plimo
