#include "Platform/Archive/ZipSplicer.hpp"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <system_error>
#include <unordered_map>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/Archive/ZipArchiveError.hpp"
#include "Platform/Archive/ZipReader.hpp"
#include "Platform/Files/FileSystem.hpp"

namespace plimo {
namespace {

constexpr std::uint32_t kSpliceLocalSignature = 0x04034b50;
constexpr std::uint32_t kSpliceCentralSignature = 0x02014b50;
constexpr std::uint32_t kSpliceEndSignature = 0x06054b50;
constexpr std::uint32_t kSpliceDescriptorSignature = 0x08074b50;
constexpr std::size_t kSpliceLocalBytes = 30;
constexpr std::size_t kSpliceCentralBytes = 46;
constexpr std::size_t kSpliceEndBytes = 22;
constexpr std::size_t kSpliceLongestComment = 0xffff;
// Where a central record keeps its local header's offset.
constexpr std::size_t kSpliceCentralOffsetField = 42;
// Past these, sizes, offsets and counts move to Zip64 records.
constexpr std::uint64_t kSpliceLargest32 = 0xfffffffe;
constexpr std::size_t kSpliceMostEntries = 0xfffe;
// 10,000 entries with the longest names and some extra fields fit well within.
constexpr std::uint64_t kSpliceLargestDirectory = 16ULL << 20;
// An entry's data is followed by a descriptor of its checksum and sizes.
constexpr std::uint16_t kSpliceDescriptorFlag = 0x0008;

std::uint16_t spliceU16(const std::uint8_t* at) {
    return static_cast<std::uint16_t>(at[0] | (static_cast<unsigned>(at[1]) << 8));
}

std::uint32_t spliceU32(const std::uint8_t* at) {
    return static_cast<std::uint32_t>(spliceU16(at)) | (static_cast<std::uint32_t>(spliceU16(at + 2)) << 16);
}

void splicePutU16(std::uint8_t* at, std::uint64_t value) {
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

void splicePutU32(std::uint8_t* at, std::uint64_t value) {
    splicePutU16(at, value);
    splicePutU16(at + 2, value >> 16);
}

// Fills `out` from `offset` of an archive; false when it holds fewer bytes.
using SpliceReadAt = std::function<bool(std::uint64_t offset, std::span<std::uint8_t> out)>;

// One entry of an archive: the bytes of its local header, data and descriptor, and
// its central record.
struct SplicedEntry {
    std::string name;
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::vector<std::uint8_t> central;
};

// The central record of each entry of a plain archive of `size` bytes, and where
// the entry lies; nothing when the archive is not plain.
std::optional<std::vector<SplicedEntry>> locateSplicedEntries(const SpliceReadAt& readAt, std::uint64_t size) {
    if (size < kSpliceEndBytes) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> tail(
        static_cast<std::size_t>(std::min<std::uint64_t>(size, kSpliceEndBytes + kSpliceLongestComment)));
    const std::uint64_t tailStart = size - tail.size();
    if (!readAt(tailStart, tail)) {
        return std::nullopt;
    }
    // The last end record whose comment reaches exactly to the end of the file.
    std::optional<std::size_t> end;
    for (std::size_t at = tail.size() - kSpliceEndBytes + 1; at-- > 0;) {
        if (spliceU32(&tail[at]) == kSpliceEndSignature &&
            at + kSpliceEndBytes + spliceU16(&tail[at + 20]) == tail.size()) {
            end = at;
            break;
        }
    }
    if (!end) {
        return std::nullopt;
    }
    const std::uint8_t* record = &tail[*end];
    const std::size_t count = spliceU16(record + 10);
    const std::uint64_t directorySize = spliceU32(record + 12);
    const std::uint64_t directoryStart = spliceU32(record + 16);
    // Another disk, Zip64 records (which would lie between the directory and this
    // record), or bytes before the first entry all leave the offsets out of step.
    if (spliceU16(record + 4) != 0 || spliceU16(record + 6) != 0 || spliceU16(record + 8) != count ||
        count > kSpliceMostEntries || directoryStart + directorySize != tailStart + *end ||
        directorySize > kSpliceLargestDirectory) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> directory(static_cast<std::size_t>(directorySize));
    if (!readAt(directoryStart, directory)) {
        return std::nullopt;
    }
    std::vector<SplicedEntry> entries;
    std::size_t at = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (directory.size() - at < kSpliceCentralBytes || spliceU32(&directory[at]) != kSpliceCentralSignature) {
            return std::nullopt;
        }
        const std::uint8_t* central = &directory[at];
        const std::size_t nameBytes = spliceU16(central + 28);
        const std::size_t recordBytes =
            kSpliceCentralBytes + nameBytes + spliceU16(central + 30) + spliceU16(central + 32);
        const std::uint64_t storedBytes = spliceU32(central + 20);
        const std::uint64_t localStart = spliceU32(central + kSpliceCentralOffsetField);
        if (directory.size() - at < recordBytes || storedBytes > kSpliceLargest32 ||
            spliceU32(central + 24) > kSpliceLargest32 || localStart > kSpliceLargest32 ||
            spliceU16(central + 34) != 0) {
            return std::nullopt;
        }
        SplicedEntry entry;
        entry.name.assign(reinterpret_cast<const char*>(central + kSpliceCentralBytes), nameBytes);
        entry.central.assign(central, central + recordBytes);
        entry.start = localStart;

        // The local header must be this entry's, under the same name.
        std::vector<std::uint8_t> local(kSpliceLocalBytes + nameBytes);
        if (localStart + local.size() > directoryStart || !readAt(localStart, local) ||
            spliceU32(local.data()) != kSpliceLocalSignature || spliceU16(&local[26]) != nameBytes ||
            !std::equal(local.begin() + kSpliceLocalBytes, local.end(), entry.name.begin())) {
            return std::nullopt;
        }
        entry.end = localStart + local.size() + spliceU16(&local[28]) + storedBytes;
        if ((spliceU16(central + 8) & kSpliceDescriptorFlag) != 0) {
            // With or without its signature; the checksum tells which.
            std::uint8_t descriptor[16] = {};
            const std::uint32_t crc = spliceU32(central + 16);
            if (entry.end + 12 > directoryStart ||
                !readAt(entry.end, std::span(descriptor, std::min<std::uint64_t>(16, directoryStart - entry.end)))) {
                return std::nullopt;
            }
            if (entry.end + 16 <= directoryStart && spliceU32(descriptor) == kSpliceDescriptorSignature &&
                spliceU32(descriptor + 4) == crc) {
                entry.end += 16;
            } else if (spliceU32(descriptor) == crc) {
                entry.end += 12;
            } else {
                return std::nullopt;
            }
        }
        if (entry.end > directoryStart) {
            return std::nullopt;
        }
        entries.push_back(std::move(entry));
        at += recordBytes;
    }
    if (at != directory.size()) {
        return std::nullopt;
    }
    return entries;
}

[[noreturn]] void failSplicedWrite(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
}

void writeSplicedBytes(int target, std::span<const std::uint8_t> bytes) {
    if (!writeAll(target, bytes)) {
        failSplicedWrite("cannot write the archive");
    }
}

// Copies `length` bytes from `offset` of `source` to the end of `target`, inside the
// kernel where it can (it cannot across some file systems), through a buffer otherwise.
void copySplicedRange(int source, std::uint64_t offset, std::uint64_t length, int target) {
    auto from = static_cast<off_t>(offset);
    while (length > 0) {
        const ssize_t copied = ::copy_file_range(source, &from, target, nullptr, length, 0);
        if (copied > 0) {
            length -= static_cast<std::uint64_t>(copied);
            continue;
        }
        if (copied == 0) {
            throw ZipRefusal("", "the archive shrank while it was copied");
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
            failSplicedWrite("cannot copy into the archive");
        }
        break;
    }
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(std::min<std::uint64_t>(length, 1 << 20)));
    while (length > 0) {
        const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(length, buffer.size()));
        const ssize_t read = ::pread(source, buffer.data(), piece, from);
        if (read < 0 && errno == EINTR) {
            continue;
        }
        if (read < 0) {
            failSplicedWrite("cannot read the archive");
        }
        if (read == 0) {
            throw ZipRefusal("", "the archive shrank while it was copied");
        }
        writeSplicedBytes(target, std::span(buffer.data(), static_cast<std::size_t>(read)));
        from += read;
        length -= static_cast<std::uint64_t>(read);
    }
}

}  // namespace

struct ZipSplicer::Impl {
    // A run of the new archive: bytes of the source, or of an entry made here.
    struct Piece {
        std::uint64_t sourceStart = 0;
        std::uint64_t length = 0;
        std::vector<std::uint8_t> made;  // empty for a run of the source
    };

    int source = -1;
    std::vector<SplicedEntry> entries;
    std::unordered_map<std::string, std::size_t> byName;

    std::vector<Piece> pieces;
    std::vector<std::uint8_t> directory;  // the new central records, offsets set
    std::uint64_t archiveBytes = 0;       // of the pieces so far
    std::size_t count = 0;

    ~Impl() {
        if (source >= 0) {
            ::close(source);
        }
    }

    // Appends the central record of an entry whose local header starts the next piece.
    void appendCentral(const std::vector<std::uint8_t>& central) {
        const std::size_t at = directory.size();
        directory.insert(directory.end(), central.begin(), central.end());
        // Past 32 bits the offset is kept short; writeTo() refuses such an archive.
        splicePutU32(&directory[at + kSpliceCentralOffsetField], std::min(archiveBytes, kSpliceLargest32 + 1));
        ++count;
    }
};

ZipSplicer::ZipSplicer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

ZipSplicer::~ZipSplicer() = default;

std::unique_ptr<ZipSplicer> ZipSplicer::open(const std::filesystem::path& source) {
    auto impl = std::make_unique<Impl>();
    impl->source = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat status {};
    if (impl->source < 0 || ::fstat(impl->source, &status) != 0 || !S_ISREG(status.st_mode)) {
        return nullptr;
    }
    const int fd = impl->source;
    const SpliceReadAt readAt = [fd](std::uint64_t offset, std::span<std::uint8_t> out) {
        while (!out.empty()) {
            const ssize_t read = ::pread(fd, out.data(), out.size(), static_cast<off_t>(offset));
            if (read < 0 && errno == EINTR) {
                continue;
            }
            if (read <= 0) {
                return false;
            }
            out = out.subspan(static_cast<std::size_t>(read));
            offset += static_cast<std::uint64_t>(read);
        }
        return true;
    };
    auto entries = locateSplicedEntries(readAt, static_cast<std::uint64_t>(status.st_size));
    if (!entries) {
        return nullptr;
    }
    impl->entries = std::move(*entries);
    for (std::size_t i = 0; i < impl->entries.size(); ++i) {
        if (!impl->byName.emplace(impl->entries[i].name, i).second) {
            return nullptr;
        }
    }
    return std::unique_ptr<ZipSplicer>(new ZipSplicer(std::move(impl)));
}

void ZipSplicer::keep(std::string_view name) {
    const auto found = impl_->byName.find(std::string(name));
    if (found == impl_->byName.end()) {
        throw ZipRefusal(std::string(name), "no such entry");
    }
    const SplicedEntry& entry = impl_->entries[found->second];
    impl_->appendCentral(entry.central);
    std::vector<Impl::Piece>& pieces = impl_->pieces;
    const std::uint64_t length = entry.end - entry.start;
    // Entries that lay side by side in the source go over in one copy.
    if (!pieces.empty() && pieces.back().made.empty() &&
        pieces.back().sourceStart + pieces.back().length == entry.start) {
        pieces.back().length += length;
    } else {
        pieces.push_back({entry.start, length, {}});
    }
    impl_->archiveBytes += length;
}

void ZipSplicer::add(std::string_view name, std::span<const std::uint8_t> bytes, int level) {
    // A one-entry archive made in memory lends its local header, data and central record.
    ZipWriter writer;
    writer.addEntry(name, bytes, level);
    std::vector<std::uint8_t> archive = writer.finish();
    const SpliceReadAt readAt = [&archive](std::uint64_t offset, std::span<std::uint8_t> out) {
        if (offset > archive.size() || out.size() > archive.size() - offset) {
            return false;
        }
        std::copy_n(archive.begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
        return true;
    };
    const auto entries = locateSplicedEntries(readAt, archive.size());
    if (!entries || entries->size() != 1 || entries->front().start != 0) {
        throw ZipArchiveErrorException(ZipArchiveError::createFailed);
    }
    const SplicedEntry& entry = entries->front();
    impl_->appendCentral(entry.central);
    archive.resize(static_cast<std::size_t>(entry.end));
    impl_->archiveBytes += archive.size();
    impl_->pieces.push_back({0, archive.size(), std::move(archive)});
}

void ZipSplicer::writeTo(const std::filesystem::path& target) {
    if (impl_->archiveBytes + impl_->directory.size() > kSpliceLargest32 || impl_->count > kSpliceMostEntries) {
        throw ZipArchiveErrorException(ZipArchiveError::createFailed);
    }
    const int fd = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        failSplicedWrite("cannot open " + target.string());
    }
    try {
        for (const Impl::Piece& piece : impl_->pieces) {
            if (piece.made.empty()) {
                copySplicedRange(impl_->source, piece.sourceStart, piece.length, fd);
            } else {
                writeSplicedBytes(fd, piece.made);
            }
        }
        std::vector<std::uint8_t> end(kSpliceEndBytes, 0);
        splicePutU32(&end[0], kSpliceEndSignature);
        splicePutU16(&end[8], impl_->count);
        splicePutU16(&end[10], impl_->count);
        splicePutU32(&end[12], impl_->directory.size());
        splicePutU32(&end[16], impl_->archiveBytes);
        writeSplicedBytes(fd, impl_->directory);
        writeSplicedBytes(fd, end);
    } catch (...) {
        ::close(fd);
        throw;
    }
    if (::close(fd) != 0) {
        failSplicedWrite("cannot write the archive");
    }
}

}  // namespace plimo
