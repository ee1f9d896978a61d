#include "Platform/Archive/Zip.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <system_error>

#include <minizip/unzip.h>

#include "Platform/Files/AtomicFileWriter.hpp"

namespace plimo {
namespace {

namespace fs = std::filesystem;

constexpr unsigned kReadBufferSize = 4096;

[[noreturn]] void fail(ZipArchiveError error) { throw ZipArchiveErrorException(error); }

bool isPlainAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte != 0 && byte < 0x80;
    });
}

struct ArchiveCloser {
    void operator()(void* handle) const { unzClose(handle); }  // closes an open entry too
};

// One entry of an archive, opened for reading. The archive handle, and with it
// the entry, is closed when the object goes, on every path out of a call.
class OpenEntry {
public:
    // Opens the archive and the entry stored exactly under `entry`.
    // Throws notFound or extractFailed as Zip's operations describe, extractFailed
    // too when the entry declares more than `maxBytes`.
    OpenEntry(std::string_view entry, const fs::path& archive, const std::optional<std::string>& password,
              std::uint64_t maxBytes)
        : maxBytes_(maxBytes) {
        std::error_code error;
        if (!Zip::isAcceptedArchive(archive) || !fs::exists(archive, error)) {
            fail(ZipArchiveError::notFound);
        }
        handle_.reset(unzOpen64(archive.c_str()));
        if (!handle_) {
            fail(ZipArchiveError::extractFailed);
        }
        const std::string name(entry);
        // A NUL inside the name would cut the C string that minizip compares.
        if (name.empty() || name.find('\0') != std::string::npos ||
            unzLocateFile(handle_.get(), name.c_str(), 1 /* case-sensitive */) != UNZ_OK) {
            fail(ZipArchiveError::extractFailed);
        }
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(handle_.get(), &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
            fail(ZipArchiveError::extractFailed);
        }
        if (info.uncompressed_size > maxBytes_) {
            fail(ZipArchiveError::extractFailed);
        }
        // Only an encrypted entry is opened with the password: a minizip built
        // without decryption (Debian's) refuses every password, and an entry that
        // needs none must open all the same.
        const bool isEncrypted = (info.flag & 1) != 0;
        const int opened = isEncrypted && password && isPlainAscii(*password)
                               ? unzOpenCurrentFilePassword(handle_.get(), password->c_str())
                               : unzOpenCurrentFile(handle_.get());
        if (opened != UNZ_OK) {
            fail(ZipArchiveError::extractFailed);
        }
        std::string stored(info.size_filename + 1, '\0');
        if (unzGetCurrentFileInfo64(handle_.get(), &info, stored.data(), static_cast<uLong>(stored.size()), nullptr, 0,
                                    nullptr, 0) != UNZ_OK) {
            fail(ZipArchiveError::extractFailed);
        }
        stored.resize(std::char_traits<char>::length(stored.c_str()));
        if (stored.empty()) {
            fail(ZipArchiveError::extractFailed);
        }
        storedName_ = std::move(stored);
    }

    const std::string& storedName() const { return storedName_; }

    // Up to kReadBufferSize bytes into `buffer`: their count, 0 at the end of the
    // entry, negative on a read error (a corrupt stream, a wrong password) or once
    // the entry has yielded more than its cap, whatever size it declared.
    int read(std::array<std::uint8_t, kReadBufferSize>& buffer) {
        const int count = unzReadCurrentFile(handle_.get(), buffer.data(), kReadBufferSize);
        if (count > 0) {
            bytesRead_ += static_cast<std::uint64_t>(count);
            if (bytesRead_ > maxBytes_) {
                return -1;
            }
        }
        return count;
    }

    // Closes the entry; fails when its checksum does not hold.
    void closeEntryChecked() {
        if (unzCloseCurrentFile(handle_.get()) != UNZ_OK) {
            fail(ZipArchiveError::extractFailed);
        }
    }

private:
    // A member, so that it is closed also when the constructor throws.
    std::unique_ptr<void, ArchiveCloser> handle_;
    std::string storedName_;
    std::uint64_t maxBytes_;
    std::uint64_t bytesRead_ = 0;
};

// The stored path as a relative path below the destination: backslashes become
// slashes, empty components drop out. Empty when the path is absolute, has a "."
// or ".." component or names nothing; such a path could reach outside.
fs::path relativeTargetPath(const std::string& stored) {
    std::string text = stored;
    std::replace(text.begin(), text.end(), '\\', '/');
    if (text.front() == '/') {
        return {};
    }
    fs::path relative;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('/', start), text.size());
        const std::string_view component(text.data() + start, end - start);
        if (component == "." || component == "..") {
            return {};
        }
        if (!component.empty()) {
            relative /= component;
        }
        start = end + 1;
    }
    return relative;
}

}  // namespace

bool Zip::isAcceptedArchive(const fs::path& archive) {
    const fs::path extension = archive.extension();
    return extension == ".zip" || extension == ".cbz";
}

std::vector<std::uint8_t> Zip::extractZipEntryToData(std::string_view entry, const fs::path& archive,
                                                     const std::optional<std::string>& password,
                                                     std::uint64_t maxBytes) {
    OpenEntry open(entry, archive, password, maxBytes);
    std::vector<std::uint8_t> bytes;
    std::array<std::uint8_t, kReadBufferSize> buffer{};
    while (true) {
        const int count = open.read(buffer);
        if (count < 0) {
            fail(ZipArchiveError::extractFailed);
        }
        if (count == 0) {
            break;
        }
        bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + count);
    }
    open.closeEntryChecked();
    if (bytes.empty()) {
        fail(ZipArchiveError::extractFailed);
    }
    return bytes;
}

void Zip::extractZipEntryToFile(std::string_view entry, const fs::path& archive, const fs::path& destination,
                                bool overwrite, const std::optional<std::string>& password, std::uint64_t maxBytes) {
    OpenEntry open(entry, archive, password, maxBytes);
    const std::string& stored = open.storedName();
    const bool isDirectoryEntry = stored.back() == '/' || stored.back() == '\\';
    const fs::path relative = relativeTargetPath(stored);
    if (relative.empty()) {
        fail(ZipArchiveError::extractFailed);
    }
    const fs::path target = destination / relative;

    // A folder that cannot be made is not an error yet: writing the target decides.
    std::error_code ignored;
    fs::create_directories(isDirectoryEntry ? target : target.parent_path(), ignored);
    if (isDirectoryEntry) {
        if (!fs::is_directory(target, ignored)) {
            fail(ZipArchiveError::extractFailed);
        }
        return;
    }

    std::error_code statusError;
    if (fs::exists(fs::symlink_status(target, statusError)) && !overwrite) {
        return;
    }
    try {
        AtomicFileWriter writer(target);
        std::array<std::uint8_t, kReadBufferSize> buffer{};
        while (true) {
            const int count = open.read(buffer);
            if (count < 0) {
                fail(ZipArchiveError::extractFailed);  // the writer removes its file
            }
            if (count == 0) {
                break;
            }
            writer.write(std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(count)));
        }
        open.closeEntryChecked();
        writer.commit();
    } catch (const fs::filesystem_error&) {
        fail(ZipArchiveError::extractFailed);
    }
}

}  // namespace plimo
