#include "PlimoCore/Logging/FileDestination.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <span>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/Files/AtomicFileWriter.hpp"
#include "Platform/Files/FileSystem.hpp"

#include "PlimoCore/Logging/LogRecord.hpp"

namespace plimo {
namespace {

// Closes a descriptor when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return fd_; }

private:
    int fd_;
};

bool readAllAt(int fd, char* buffer, std::size_t count, off_t offset) {
    while (count > 0) {
        const ssize_t read = ::pread(fd, buffer, count, offset);
        if (read < 0 && errno == EINTR) {
            continue;
        }
        if (read <= 0) {
            if (read == 0) {
                errno = EIO;  // the file shrank under us
            }
            return false;
        }
        buffer += read;
        count -= static_cast<std::size_t>(read);
        offset += read;
    }
    return true;
}

void reportWriteFailure(const std::filesystem::path& path, int error) {
    std::string report = "could not write to file file://" + path.string() + ". " + std::strerror(error) + "\n";
    std::fwrite(report.data(), 1, report.size(), stdout);
    std::fflush(stdout);
}

// Replaces the file at `path` (open as `fd`, `size` bytes long) by the marker, its
// last bytes and `line`, in one step. On failure the old file stays as it was, and
// errno says why. Never throws: logging must not fail its caller.
bool rewriteTail(int fd, std::int64_t size, std::string_view line, const std::filesystem::path& path) {
    const std::size_t kept = size < static_cast<std::int64_t>(FileDestination::kKeptTailLength)
                                 ? static_cast<std::size_t>(size)
                                 : FileDestination::kKeptTailLength;
    std::string contents(FileDestination::kTruncationMarker);
    contents.resize(contents.size() + kept);
    if (!readAllAt(fd, contents.data() + FileDestination::kTruncationMarker.size(), kept,
                   static_cast<off_t>(size - static_cast<std::int64_t>(kept)))) {
        return false;
    }
    contents.append(line);

    try {
        AtomicFileWriter writer(path);
        writer.write(std::span<const char>(contents));
        writer.commit();
        return true;
    } catch (const std::filesystem::filesystem_error& failure) {
        errno = failure.code().value() != 0 ? failure.code().value() : EIO;
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
    }
    return false;
}

}  // namespace

FileDestination::FileDestination(std::filesystem::path logFileURL, std::string identifier)
    : BaseDestination(std::move(identifier)), logFileURL_(std::move(logFileURL)) {
    setMaxMessageLength(kDefaultMaxMessageLength);
}

void FileDestination::write(const LogRecord& record) { saveToFile(formattedMessage(record), logFileURL_); }

bool FileDestination::saveToFile(std::string_view text, const std::filesystem::path& path) {
    std::string line(text);
    line += '\n';
    Descriptor file(::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    struct stat status {};
    if (file.get() < 0 || ::fstat(file.get(), &status) != 0) {
        reportLost(path, errno);
        return false;
    }
    const bool written = status.st_size < maxFileLength() ? writeAll(file.get(), line)
                                                          : rewriteTail(file.get(), status.st_size, line, path);
    if (!written) {
        reportLost(path, errno);
        return false;
    }
    lostReason_ = 0;
    return true;
}

void FileDestination::reportLost(const std::filesystem::path& path, int error) {
    if (error == 0) {
        error = EIO;  // a reason of its own: 0 stands for a line written
    }
    if (std::exchange(lostReason_, error) != error) {
        reportWriteFailure(path, error);
    }
}

}  // namespace plimo
