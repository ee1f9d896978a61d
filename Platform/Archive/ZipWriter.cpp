/*
 * Builds a zip archive through minizip, either in a growing byte vector or straight in a file. For
 * memory, minizip gets a table of callbacks that work on one MemoryFile, passed to them as the
 * stream; for a file it does its own I/O and the MemoryFile stays empty. An entry is opened,
 * written and closed, in that order. Failures leave through fail(). finish() closes the archive
 * and clears the handle, which later opens check.
 */
#include "Platform/Archive/ZipWriter.hpp"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <limits>

#include <zip.h>

#include "Platform/Archive/ZipArchiveError.hpp"

namespace plimo {
namespace {

// The archive's bytes and the position minizip writes at; it seeks back to patch
// the local headers.
struct MemoryFile {
    std::vector<std::uint8_t> bytes;
    std::size_t position = 0;
    bool failed = false;
};

voidpf openMemory(voidpf opaque, const void*, int) { return opaque; }

uLong readMemory(voidpf, voidpf stream, void* buffer, uLong size) {
    auto* file = static_cast<MemoryFile*>(stream);
    const std::size_t available = file->position < file->bytes.size() ? file->bytes.size() - file->position : 0;
    const std::size_t count = std::min<std::size_t>(size, available);
    std::memcpy(buffer, file->bytes.data() + file->position, count);
    file->position += count;
    return static_cast<uLong>(count);
}

uLong writeMemory(voidpf, voidpf stream, const void* buffer, uLong size) {
    auto* file = static_cast<MemoryFile*>(stream);
    try {
        // Only a write past the end grows the vector. A patch of 12 bytes at position 14 of 100
        // ends at 26 and overwrites in place.
        if (file->position + size > file->bytes.size()) {
            file->bytes.resize(file->position + size);
        }
    } catch (const std::bad_alloc&) {
        // An exception must not pass through minizip's C code, so the failure becomes a short
        // count and a flag that is never cleared; later closes then throw.
        file->failed = true;
        return 0;
    }
    std::memcpy(file->bytes.data() + file->position, buffer, size);
    file->position += size;
    return size;
}

ZPOS64_T tellMemory(voidpf, voidpf stream) { return static_cast<MemoryFile*>(stream)->position; }

long seekMemory(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto* file = static_cast<MemoryFile*>(stream);
    std::uint64_t base = 0;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
    case ZLIB_FILEFUNC_SEEK_CUR: base = file->position; break;
    case ZLIB_FILEFUNC_SEEK_END: base = file->bytes.size(); break;
    default: return -1;
    }
    // Subtracting first keeps the check itself from wrapping. With a 64-bit size_t and base 10, an
    // offset of -4 arrives as 2^64 - 4, exceeds 2^64 - 11 and is refused.
    if (offset > std::numeric_limits<std::size_t>::max() - base) {
        return -1;
    }
    file->position = static_cast<std::size_t>(base + offset);
    return 0;
}

// The bytes belong to Impl and must outlive the close, since finish() takes them afterwards.
int closeMemory(voidpf, voidpf) { return 0; }

int errorMemory(voidpf, voidpf stream) { return static_cast<MemoryFile*>(stream)->failed ? 1 : 0; }

[[noreturn]] void fail() { throw ZipArchiveErrorException(ZipArchiveError::createFailed); }

// The entry time every archive uses.
zip_fileinfo fixedEntryInfo() {
    // dosDate stays zero, so minizip uses tmz_date, whose months count from 0: the zeroed month is
    // January.
    zip_fileinfo info{};
    info.tmz_date.tm_mday = 1;
    info.tmz_date.tm_year = 1980;
    return info;
}

}  // namespace

struct ZipWriter::Impl {
    MemoryFile file;
    zipFile handle = nullptr;

    void openEntry(std::string_view name, int level, bool zip64) {
        if (handle == nullptr || name.empty()) {
            fail();
        }
        const zip_fileinfo info = fixedEntryInfo();
        const std::string entry(name);
        if (zipOpenNewFileInZip64(handle, entry.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, level,
                                  zip64 ? 1 : 0) != ZIP_OK) {
            fail();
        }
    }
    // Closes the open entry; `written` is what the writes of its bytes gave.
    void closeEntry(int written) {
        // The close comes first so that the entry is ended even after a failed write.
        if (zipCloseFileInZip(handle) != ZIP_OK || written != ZIP_OK || file.failed) {
            fail();
        }
    }
};

ZipWriter::ZipWriter() : impl_(std::make_unique<Impl>()) {
    zlib_filefunc64_def functions{};
    functions.zopen64_file = [](voidpf opaque, const void* name, int mode) { return openMemory(opaque, name, mode); };
    functions.zread_file = readMemory;
    functions.zwrite_file = writeMemory;
    functions.ztell64_file = tellMemory;
    functions.zseek64_file = seekMemory;
    functions.zclose_file = closeMemory;
    functions.zerror_file = errorMemory;
    functions.opaque = &impl_->file;
    impl_->handle = zipOpen2_64("memory", APPEND_STATUS_CREATE, nullptr, &functions);
}

ZipWriter::~ZipWriter() {
    // A writer dropped without finish() still has to release the handle, while impl_ and the
    // MemoryFile behind the callbacks exist.
    if (impl_->handle != nullptr) {
        zipClose(impl_->handle, nullptr);
    }
}

ZipWriter::ZipWriter(const std::filesystem::path& file) : impl_(std::make_unique<Impl>()) {
    impl_->handle = zipOpen64(file.c_str(), APPEND_STATUS_CREATE);
    if (impl_->handle == nullptr) {
        fail();
    }
}

void ZipWriter::addEntry(std::string_view name, std::span<const std::uint8_t> bytes, int level) {
    if (bytes.size() > std::numeric_limits<unsigned>::max()) {
        fail();
    }
    impl_->openEntry(name, level, false);
    const int written =
        bytes.empty() ? ZIP_OK : zipWriteInFileInZip(impl_->handle, bytes.data(), static_cast<unsigned>(bytes.size()));
    impl_->closeEntry(written);
}

void ZipWriter::addFile(std::string_view name, const std::filesystem::path& source, int level) {
    std::ifstream in(source, std::ios::binary);
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(source, error);
    if (!in || error) {
        fail();
    }
    // The local header is written at the open, so the size must be known beforehand. 4294967295
    // already selects Zip64, because that value in a 32-bit size field marks a Zip64 size.
    impl_->openEntry(name, level, size >= 0xffffffffU);
    constexpr std::size_t kPiece = std::size_t{1} << 20;
    std::vector<char> piece(kPiece);
    int written = ZIP_OK;
    // The last read usually comes up short and sets failbit, yet its bytes count: a file of 1.5
    // MiB gives 1 MiB, then 0.5 MiB, and then the loop ends.
    while (written == ZIP_OK && in) {
        in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
        const auto count = static_cast<unsigned>(in.gcount());
        if (count > 0) {
            written = zipWriteInFileInZip(impl_->handle, piece.data(), count);
        }
    }
    // End of file is the normal way out; only badbit means a read error, passed on so that
    // closeEntry() ends the entry before throwing.
    if (in.bad()) {
        written = ZIP_ERRNO;
    }
    impl_->closeEntry(written);
}

void ZipWriter::openRawEntry(std::string_view name, int method, bool zip64) {
    if (impl_->handle == nullptr || name.empty()) {
        fail();
    }
    const zip_fileinfo info = fixedEntryInfo();
    const std::string entry(name);
    if (zipOpenNewFileInZip2_64(impl_->handle, entry.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method,
                                Z_DEFAULT_COMPRESSION, 1 /* raw */, zip64 ? 1 : 0) != ZIP_OK) {
        fail();
    }
}

void ZipWriter::writeRaw(std::span<const std::uint8_t> stored) {
    if (stored.size() > std::numeric_limits<unsigned>::max()) {
        fail();
    }
    if (!stored.empty() &&
        zipWriteInFileInZip(impl_->handle, stored.data(), static_cast<unsigned>(stored.size())) != ZIP_OK) {
        fail();
    }
}

// minizip has seen just the compressed bytes, so it cannot work out these two values; wrong ones
// give an entry that fails its check when extracted.
void ZipWriter::closeRawEntry(std::uint64_t inflatedBytes, std::uint32_t crc) {
    if (zipCloseFileInZipRaw64(impl_->handle, inflatedBytes, crc) != ZIP_OK || impl_->file.failed) {
        fail();
    }
}

std::vector<std::uint8_t> ZipWriter::finish() {
    if (impl_->handle == nullptr) {
        fail();
    }
    const int closed = zipClose(impl_->handle, nullptr);
    // Cleared before the result is checked, so that the destructor does not close the handle again
    // when this throws.
    impl_->handle = nullptr;
    if (closed != ZIP_OK || impl_->file.failed) {
        fail();
    }
    return std::move(impl_->file.bytes);
}

}  // namespace plimo
