#include "Platform/Files/AtomicFileWriter.hpp"

#include <cerrno>
#include <random>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/Diagnostics/Fatal.hpp"
#include "Platform/Files/FileFlushBatch.hpp"
#include "Platform/Files/FileSystem.hpp"

namespace plimo {
namespace {

namespace fs = std::filesystem;

// A kernel's limit on one name is 255 bytes; the temporary name adds a dot and a
// random suffix to (a prefix of) the target's name, which only helps someone who
// finds a file left by a crash.
constexpr std::size_t kNamePrefixLimit = 64;

// Creates a new file under a random name made from `prefix`, as mkstemp does, but
// with `mode` (0666 unless the caller asks for less) so that the kernel applies the
// process's umask as it does for any new file (mkstemp would make it private).
int createUniqueFile(const std::string& prefix, std::string& path, mode_t mode) {
    static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937_64 random(std::random_device{}());
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = prefix;
        std::uint64_t bits = random();
        for (int i = 0; i < 10; ++i, bits /= 62) {
            path += kAlphabet[bits % 62];
        }
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

AtomicFileWriter::AtomicFileWriter(fs::path target, std::optional<fs::perms> mode, FileFlushBatch* flushLater)
    : target_(std::move(target)), mode_(mode), flushLater_(flushLater) {
    const fs::path folder = target_.has_parent_path() ? target_.parent_path() : fs::path(".");
    if (flushLater_ != nullptr) {
        flushLater_->watch(folder);
    }
    std::string prefix = (folder / ".").string();
    prefix.append(target_.filename().string(), 0, kNamePrefixLimit);
    prefix.push_back('.');
    std::string path;
    fd_ = createUniqueFile(prefix, path, mode_ ? static_cast<mode_t>(*mode_) & 0777 : 0666);
    if (fd_ < 0) {
        throwFileError(errno, "cannot create a temporary file", target_);
    }
    temporary_ = path;
    // The umask may have taken bits the mode asks for; never more than it asks.
    if (mode_ && ::fchmod(fd_, static_cast<mode_t>(*mode_) & 07777) != 0) {
        fail(errno, "cannot set permissions");
    }
}

AtomicFileWriter::~AtomicFileWriter() { discard(); }

void AtomicFileWriter::write(std::span<const char> bytes) {
    write(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

void AtomicFileWriter::write(std::span<const std::uint8_t> bytes) {
    if (fd_ < 0) {
        fatal("AtomicFileWriter written after commit or discard");
    }
    if (!writeAll(fd_, bytes)) {
        fail(errno, "cannot write");
    }
}

void AtomicFileWriter::commit() {
    if (fd_ < 0) {
        fatal("AtomicFileWriter committed after commit or discard");
    }
    struct stat existing {};
    if (!mode_ && ::lstat(target_.c_str(), &existing) == 0 && S_ISREG(existing.st_mode) &&
        ::fchmod(fd_, existing.st_mode & 07777) != 0) {
        fail(errno, "cannot set permissions");
    }
    finishWriting();
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary_.c_str());
        throwFileError(error, "cannot replace", target_);
    }
    makeDurable();
}

void AtomicFileWriter::commitWithoutReplacing() {
    if (fd_ < 0) {
        fatal("AtomicFileWriter committed after commit or discard");
    }
    finishWriting();
    int error = 0;
    if (::renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE) != 0) {
        error = errno;
        // File systems without the flag: a hard link also refuses an existing
        // target, and the temporary name is dropped afterwards either way.
        if (error == EINVAL || error == ENOSYS) {
            error = ::link(temporary_.c_str(), target_.c_str()) == 0 ? 0 : errno;
        }
        ::unlink(temporary_.c_str());
    }
    if (error != 0) {
        throwFileError(error, error == EEXIST ? "a file is already there" : "cannot move into place", target_);
    }
    makeDurable();
}

void AtomicFileWriter::finishWriting() {
    // Without the flush a crash right after the rename could leave an empty file
    // where the old one was; a deferring writer's batch flushes before anything
    // names the file.
    if (flushLater_ == nullptr && ::fsync(fd_) != 0) {
        fail(errno, "cannot flush");
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary_.c_str());
        throwFileError(error, "cannot close", target_);
    }
}

void AtomicFileWriter::makeDurable() const {
    if (flushLater_ != nullptr) {
        flushLater_->add(target_);
    } else {
        syncFolder();
    }
}

void AtomicFileWriter::syncFolder() const {
    // Makes the rename itself durable. The new contents are already whole on disk,
    // so a failure here loses nothing and is not worth failing the write for.
    const fs::path folder = target_.has_parent_path() ? target_.parent_path() : fs::path(".");
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
}

void AtomicFileWriter::discard() noexcept {
    if (fd_ < 0) {
        return;
    }
    ::close(fd_);
    fd_ = -1;
    ::unlink(temporary_.c_str());
}

void AtomicFileWriter::fail(int error, const char* what) {
    discard();
    throwFileError(error, what, target_);
}

}  // namespace plimo
