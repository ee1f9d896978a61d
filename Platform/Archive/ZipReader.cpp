/*
 * Lists an archive's entries through minizip, then inflates one entry at a time or passes its
 * stored bytes to a writer. The first call of entries() walks the whole list, judges names and
 * declared sizes, and records where each header lies; read() and copyRaw() run it first and then
 * have locate() move the handle to the wanted entry. All calls share one minizip handle, which has
 * a single current entry, so an entry is opened, drained and closed before the next one is sought.
 * What this code refuses leaves it as a ZipRefusal.
 */
#include "Platform/Archive/ZipReader.hpp"

#include <algorithm>
#include <set>

#include <minizip/unzip.h>

#include "Platform/Archive/ZipWriter.hpp"

namespace plimo {
namespace {

// Bytes asked of minizip per call, and so also the most that read() inflates past a limit before
// it notices.
constexpr std::size_t kZipReaderPiece = 64 * 1024;

// Takes the sequence length from the lead byte, then wants 10xxxxxx in each byte that follows. For
// C3 A9 the lead gives 2, and A9 & C0 is 80, so both bytes pass and the scan moves on by 2.
bool isUTF8Text(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 1;
        if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
        } else if (lead >= 0xE0) {
            // Leads from 0xF5 up land here too, as the first test took only 0xF0 to 0xF4; they get
            // 0, meaning no valid length.
            length = lead <= 0xEF ? 3 : 0;
        } else if (lead >= 0xC2) {
            // 0xC0 and 0xC1 fall through to the next branch and are refused: they could only begin
            // overlong forms of ASCII characters.
            length = 2;
        } else if (lead >= 0x80) {
            length = 0;
        }
        // Must precede the loop below, which reads up to text[i + length - 1]. A lone E2 as the
        // last byte asks for 3 bytes and is refused here.
        if (length == 0 || i + length > text.size()) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
                return false;
            }
        }
        i += length;
    }
    return true;
}

// Why a stored name cannot name a file inside a folder, or "" when it can.
std::string zipNameFault(std::string_view name, std::size_t maxBytes) {
    // Has to come first, since front() below needs a name that is not empty.
    if (name.empty()) {
        return "empty entry name";
    }
    if (name.size() > maxBytes) {
        return "entry name longer than " + std::to_string(maxBytes) + " bytes";
    }
    if (name.front() == '/') {
        return "absolute entry name";
    }
    if (name.find('\\') != std::string_view::npos || name.find('\0') != std::string_view::npos) {
        return "backslash or NUL in entry name";
    }
    // Only a whole ".." component counts: "a/../b" is refused, "a..b" passes.
    if (name == ".." || name.starts_with("../") || name.ends_with("/..") ||
        name.find("/../") != std::string_view::npos) {
        return "\"..\" in entry name";
    }
    if (!isUTF8Text(name)) {
        return "entry name is not UTF-8";
    }
    return "";
}

}  // namespace

struct ZipReader::Impl {
    unzFile handle = nullptr;
    ZipLimits limits;
    std::vector<ZipEntryInfo> entries;
    // Where each entry's header lies, in the order of `entries`: going straight
    // there keeps reading every entry of a large archive linear.
    std::vector<unz64_file_pos> positions;
    bool listed = false;
    // Summed over all read() calls and never reset, so reading the same entry twice counts twice.
    std::uint64_t inflatedSoFar = 0;

    // Makes `name` the handle's current entry, ready to be opened. entries() must have run before,
    // or the search finds nothing. The reference points into `entries` and stays good because a
    // finished list is not changed again.
    const ZipEntryInfo& locate(std::string_view name) {
        const auto found =
            std::find_if(entries.begin(), entries.end(), [&](const ZipEntryInfo& entry) { return entry.name == name; });
        const std::string text(name);
        if (found == entries.end()) {
            throw ZipRefusal(text, "no such entry");
        }
        unz64_file_pos position = positions[static_cast<std::size_t>(found - entries.begin())];
        if (unzGoToFilePos64(handle, &position) != UNZ_OK) {
            throw ZipRefusal(text, "unreadable entry");
        }
        return *found;
    }
};

ZipReader::ZipReader(const std::filesystem::path& archive, const std::vector<std::string>& extensions, ZipLimits limits)
    : impl_(std::make_unique<Impl>()) {
    impl_->limits = limits;
    // "a.cbz" gives "cbz". The has_extension() test matters because substr(1) throws on an empty
    // string.
    const std::string extension = archive.has_extension() ? archive.extension().string().substr(1) : "";
    if (std::find(extensions.begin(), extensions.end(), extension) == extensions.end()) {
        throw ZipRefusal("", "not a file of an accepted kind (extension \"" + extension + "\")");
    }
    std::error_code error;
    if (!std::filesystem::is_regular_file(archive, error)) {
        throw ZipRefusal("", "no such file");
    }
    // Opened last: a constructor that throws does not run the destructor, so a check added after
    // this one would have to close the handle itself.
    impl_->handle = unzOpen64(archive.c_str());
    if (impl_->handle == nullptr) {
        throw ZipRefusal("", "not a zip archive");
    }
}

ZipReader::~ZipReader() {
    if (impl_->handle != nullptr) {
        unzClose(impl_->handle);
    }
}

const std::vector<ZipEntryInfo>& ZipReader::entries() {
    if (impl_->listed) {
        return impl_->entries;
    }
    const ZipLimits& limits = impl_->limits;
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(impl_->handle, &global) != UNZ_OK) {
        throw ZipRefusal("", "unreadable entry list");
    }
    // Tested on the count the archive declares, before the walk spends memory on names and
    // positions.
    if (global.number_entry > limits.maxEntries) {
        throw ZipRefusal("", "more than " + std::to_string(limits.maxEntries) + " entries");
    }
    std::set<std::string> seen;
    std::uint64_t declared = 0;
    for (int status = unzGoToFirstFile(impl_->handle); status != UNZ_END_OF_LIST_OF_FILE;
         status = unzGoToNextFile(impl_->handle)) {
        if (status != UNZ_OK) {
            throw ZipRefusal("", "unreadable entry list");
        }
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(impl_->handle, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
            throw ZipRefusal("", "unreadable entry list");
        }
        // The name is read whole, NULs included, to judge it as stored.
        std::string name(info.size_filename, '\0');
        if (!name.empty() && unzGetCurrentFileInfo64(impl_->handle, &info, name.data(), static_cast<uLong>(name.size()),
                                                     nullptr, 0, nullptr, 0) != UNZ_OK) {
            throw ZipRefusal("", "unreadable entry list");
        }
        if (const std::string fault = zipNameFault(name, limits.maxNameBytes); !fault.empty()) {
            throw ZipRefusal(name, fault);
        }
        if (!seen.insert(name).second) {
            throw ZipRefusal(name, "entry given twice");
        }
        declared += info.uncompressed_size;
        // Both tests are needed because the sum can wrap: with 100 declared so far, an entry
        // declaring 2^64 - 50 brings it to 50, and only the first test catches that.
        if (info.uncompressed_size > limits.maxTotalBytes || declared > limits.maxTotalBytes) {
            throw ZipRefusal(name, "declared sizes past " + std::to_string(limits.maxTotalBytes) + " bytes");
        }
        unz64_file_pos position{};
        if (unzGetFilePos64(impl_->handle, &position) != UNZ_OK) {
            throw ZipRefusal(name, "unreadable entry");
        }
        // Pushed together with the entry below; locate() uses an entry's index to find its
        // position.
        impl_->positions.push_back(position);
        impl_->entries.push_back({name, info.compressed_size, info.uncompressed_size,
                                  static_cast<std::uint32_t>(info.crc), static_cast<int>(info.compression_method)});
    }
    impl_->listed = true;
    return impl_->entries;
}

std::vector<std::uint8_t> ZipReader::read(std::string_view name, std::uint64_t maxBytes) {
    std::vector<std::uint8_t> bytes;
    read(name, maxBytes, bytes);
    return bytes;
}

void ZipReader::read(std::string_view name, std::uint64_t maxBytes, std::vector<std::uint8_t>& bytes) {
    // Keeps the capacity for reuse, and leaves the caller an empty buffer if the entry is refused
    // before any data is read.
    bytes.clear();
    entries();
    const ZipEntryInfo& entry = impl_->locate(name);
    const ZipLimits& limits = impl_->limits;
    if (entry.inflatedBytes > maxBytes) {
        throw ZipRefusal(entry.name, "larger than " + std::to_string(maxBytes) + " bytes");
    }
    if (unzOpenCurrentFile(impl_->handle) != UNZ_OK) {
        throw ZipRefusal(entry.name, "cannot be opened");
    }
    // The declared size is only a hint (it is checked while inflating), but right, it
    // spares the copies of a growing buffer.
    bytes.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(entry.inflatedBytes, maxBytes)));
    std::vector<std::uint8_t> piece(kZipReaderPiece);
    std::string fault;
    for (;;) {
        const int count = unzReadCurrentFile(impl_->handle, piece.data(), static_cast<unsigned>(piece.size()));
        if (count < 0) {
            fault = count == UNZ_CRCERROR ? "checksum mismatch" : "damaged data";
            break;
        }
        if (count == 0) {
            break;
        }
        // The size including this piece, tested before the piece is appended, so `bytes` never
        // grows past a limit.
        const auto produced = bytes.size() + static_cast<std::size_t>(count);
        impl_->inflatedSoFar += static_cast<std::uint64_t>(count);
        if (produced > maxBytes) {
            fault = "inflates past " + std::to_string(maxBytes) + " bytes";
            break;
        }
        // With the default limits, 20,000 stored bytes may inflate to 2,000,000: 30 full pieces
        // (1,966,080) pass, the 31st (2,031,616) is refused. An entry of 5,000 stored bytes may
        // still reach the floor of 1,048,576, though 100:1 would allow it only 500,000. The max()
        // counts a declared stored size of 0 as 1.
        if (produced > limits.ratioFloorBytes &&
            produced > limits.maxRatio * std::max<std::uint64_t>(1, entry.storedBytes)) {
            fault = "inflates more than " + std::to_string(limits.maxRatio) + ":1";
            break;
        }
        if (impl_->inflatedSoFar > limits.maxTotalBytes) {
            fault = "archive inflates past " + std::to_string(limits.maxTotalBytes) + " bytes";
            break;
        }
        bytes.insert(bytes.end(), piece.begin(), piece.begin() + count);
    }
    // Reached after a fault too, which is why the loop breaks instead of throwing: the handle is
    // then free for the next entry. minizip compares the checksum here, once the entry has been
    // read to its end.
    const int closed = unzCloseCurrentFile(impl_->handle);
    if (fault.empty() && closed == UNZ_CRCERROR) {
        fault = "checksum mismatch";
    }
    if (!fault.empty()) {
        bytes.clear();
        throw ZipRefusal(entry.name, fault);
    }
}

// Nothing is inflated, so the ratio and total limits of read() play no part, and the checksum
// handed on is the one from the entry list, not one computed here.
void ZipReader::copyRaw(std::string_view name, ZipWriter& writer) {
    entries();
    const ZipEntryInfo& entry = impl_->locate(name);
    int method = 0;
    int level = 0;
    if (unzOpenCurrentFile2(impl_->handle, &method, &level, 1 /* raw */) != UNZ_OK) {
        throw ZipRefusal(entry.name, "cannot be opened");
    }
    // A size of 0xffffffff or more does not fit the 32-bit fields, where that value itself marks a
    // Zip64 size. The writer learns of it before the first data byte.
    writer.openRawEntry(entry.name, method, entry.storedBytes >= 0xffffffffULL || entry.inflatedBytes >= 0xffffffffULL);
    std::vector<std::uint8_t> piece(kZipReaderPiece);
    std::uint64_t copied = 0;
    for (;;) {
        const int count = unzReadCurrentFile(impl_->handle, piece.data(), static_cast<unsigned>(piece.size()));
        if (count < 0) {
            unzCloseCurrentFile(impl_->handle);
            throw ZipRefusal(entry.name, "damaged data");
        }
        if (count == 0) {
            break;
        }
        copied += static_cast<std::uint64_t>(count);
        writer.writeRaw(std::span<const std::uint8_t>(piece.data(), static_cast<std::size_t>(count)));
    }
    unzCloseCurrentFile(impl_->handle);
    // Compared before closeRawEntry(), so that the writer does not finish an entry whose data is
    // shorter or longer than the list declares.
    if (copied != entry.storedBytes) {
        throw ZipRefusal(entry.name, "stored size differs from the entry list");
    }
    writer.closeRawEntry(entry.inflatedBytes, entry.crc);
}

}  // namespace plimo
