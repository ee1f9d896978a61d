// Reading the files an import is handed, bounded and without surprises: only
// regular files are read (a pipe or device never blocks the import), never more
// than a limit, and through one descriptor, so what was checked is what is read.
//
// Failures throw std::system_error with an InternalError: invalidFile when a file
// cannot be opened, is no regular file or cannot be read; fileTooBig when it holds
// more than the limit. Stateless; any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace plimo {

// What stat() says of a path, links followed.
struct ImportFileStatus {
    bool exists = false;
    bool regular = false;
    std::uint64_t size = 0;
};
ImportFileStatus importFileStatus(const std::filesystem::path& path);

// An open file descriptor, closed with the object.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor();
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;

    int get() const { return fd_; }
    bool isOpen() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// The whole regular file at `path` (links followed), at most `limit` bytes.
std::vector<std::uint8_t> readImportFile(const std::filesystem::path& path, std::uint64_t limit);
// The SHA-1 digest of the regular file at `path` as lower-case hexadecimal, read in
// pieces, at most `limit` bytes.
std::string digestImportFile(const std::filesystem::path& path, std::uint64_t limit);
// The rest of the open file `fd`, at most `limit` bytes.
std::vector<std::uint8_t> readDescriptor(int fd, std::uint64_t limit);

}  // namespace plimo
