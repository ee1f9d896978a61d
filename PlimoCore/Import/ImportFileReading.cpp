/*
 * Opens, checks and reads files through POSIX calls, with a caller's limit on the bytes. The
 * path-based readers first get a descriptor that is known to be a regular file, then pull bytes
 * from it through one helper that hides interrupted calls. Both loops compare what was really read
 * with the limit and do not rely on the reported size, so a file that grows while it is read is
 * still stopped. The descriptor's owner closes it on every way out, exceptions included.
 */
#include "PlimoCore/Import/ImportFileReading.hpp"

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/Crypto/Digest.hpp"

#include "PlimoCore/Errors/InternalError.hpp"

namespace plimo {
namespace {

constexpr std::size_t kChunk = 1 << 20;

// Opens a regular file for reading. O_NONBLOCK keeps the open of a pipe from
// waiting for a writer; such a file is refused right after.
FileDescriptor openRegular(const std::filesystem::path& path) {
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat status {};
    // fstat() asks about the descriptor just opened, not the path, so replacing the file at the
    // path afterwards cannot change what is read. On refusal the descriptor is closed as `file`
    // goes out of scope.
    if (!file.isOpen() || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        throwInternalError(InternalError::invalidFile);
    }
    return file;
}

// Reads up to `size` bytes into `buffer`; 0 at the end. Throws invalidFile.
std::size_t readSome(int fd, std::uint8_t* buffer, std::size_t size) {
    for (;;) {
        const ssize_t got = ::read(fd, buffer, size);
        if (got >= 0) {
            return static_cast<std::size_t>(got);
        }
        // A signal may interrupt the read before any byte arrives; that is no failure, and the
        // read is tried again.
        if (errno != EINTR) {
            throwInternalError(InternalError::invalidFile);
        }
    }
}

}  // namespace

FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        // Leaving -1 behind keeps the moved-from object from closing the descriptor a second time.
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

ImportFileStatus importFileStatus(const std::filesystem::path& path) {
    struct stat status {};
    // Every failure of stat() looks the same to the caller: a path that may not be examined is
    // reported as not existing, just like a missing one.
    if (::stat(path.c_str(), &status) != 0) {
        return {};
    }
    return {true, S_ISREG(status.st_mode), static_cast<std::uint64_t>(status.st_size)};
}

std::vector<std::uint8_t> readDescriptor(int fd, std::uint64_t limit) {
    std::vector<std::uint8_t> bytes;
    struct stat status {};
    // The reported size only saves reallocations. If it is unknown or wrong, the loop below still
    // reads correctly.
    if (::fstat(fd, &status) == 0 && status.st_size > 0) {
        bytes.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(status.st_size, limit + 1)));
    }
    for (;;) {
        const std::size_t at = bytes.size();
        // One byte past the limit is enough to know the file is too big.
        const std::size_t room = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, limit + 1 - at));
        // The buffer grows by the room offered and is cut back to what arrived. The size never
        // passes the limit without a throw, so the room is at least one byte and a read of 0 can
        // only mean the end. With a limit of 10, a 12-byte file yields up to 11 bytes and is then
        // refused.
        bytes.resize(at + room);
        const std::size_t got = readSome(fd, bytes.data() + at, room);
        bytes.resize(at + got);
        if (got == 0) {
            return bytes;
        }
        if (bytes.size() > limit) {
            throwInternalError(InternalError::fileTooBig);
        }
    }
}

std::vector<std::uint8_t> readImportFile(const std::filesystem::path& path, std::uint64_t limit) {
    const FileDescriptor file = openRegular(path);
    return readDescriptor(file.get(), limit);
}

std::string digestImportFile(const std::filesystem::path& path, std::uint64_t limit) {
    const FileDescriptor file = openRegular(path);
    Digest digest(Digest::Algorithm::sha1);
    // One buffer is reused for all pieces, so memory stays at one chunk whatever the file's size.
    std::vector<std::uint8_t> buffer(kChunk);
    std::uint64_t total = 0;
    for (;;) {
        const std::size_t got = readSome(file.get(), buffer.data(), buffer.size());
        if (got == 0) {
            return hexString(digest.finish());
        }
        total += got;
        if (total > limit) {
            throwInternalError(InternalError::fileTooBig);
        }
        digest.update(std::string_view(reinterpret_cast<const char*>(buffer.data()), got));
    }
}

}  // namespace plimo
