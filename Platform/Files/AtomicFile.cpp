/*
 * Fills a temporary sibling and renames it over the target. A guard object owns the descriptor and
 * the temporary name, so a throw at a later step closes and unlinks them while the old file still
 * stands. Permissions, bytes, flush and close all come before the rename, and the guard is
 * released only after it.
 */
#include "Platform/Files/AtomicFile.hpp"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace plimo {
namespace {

[[noreturn]] void throwErrno(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
}

// Closes the descriptor and removes the temporary file unless it was committed.
class TemporaryFile {
public:
    TemporaryFile(int descriptor, std::string path) : descriptor_(descriptor), path_(std::move(path)) {}
    ~TemporaryFile() {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
        }
        if (!committed_) {
            ::unlink(path_.c_str());
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int descriptor() const { return descriptor_; }
    const std::string& path() const { return path_; }
    // Gives up the descriptor before trying close(), so the destructor cannot close the same
    // number again when this throws.
    void closeNow() {
        const int descriptor = std::exchange(descriptor_, -1);
        if (::close(descriptor) != 0) {
            throwErrno("close " + path_);
        }
    }
    void commit() { committed_ = true; }

private:
    int descriptor_;
    std::string path_;
    bool committed_ = false;
};

}  // namespace

void writeFileAtomically(const std::filesystem::path& path, std::string_view contents, mode_t mode) {
    const std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
    std::filesystem::create_directories(folder);  // throws filesystem_error, a system_error

    // mkstemp() rewrites the six X's in place, so this string then holds the real name; for
    // data/a.txt it starts as data/.a.txt.tmp-XXXXXX.
    std::string pattern = (folder / ("." + path.filename().string() + ".tmp-XXXXXX")).string();
    const int descriptor = ::mkstemp(pattern.data());
    if (descriptor < 0) {
        throwErrno("create a temporary file beside " + path.string());
    }
    TemporaryFile temporary(descriptor, pattern);

    const mode_t mask = ::umask(0);
    ::umask(mask);
    // mkstemp() creates the file with mode 0600, so the umask is applied by hand: 0666 under a
    // mask of 027 gives 0640.
    if (::fchmod(descriptor, mode & ~mask) != 0) {
        throwErrno("chmod " + temporary.path());
    }
    std::size_t written = 0;
    // write() may take fewer bytes than offered: if 4 of 10 go through, the next call offers the 6
    // from offset 4.
    while (written < contents.size()) {
        const ssize_t count = ::write(descriptor, contents.data() + written, contents.size() - written);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            throwErrno("write " + temporary.path());
        }
        written += static_cast<std::size_t>(count);
    }
    // Flushed before the rename, or a crash could leave the new name on incomplete data.
    if (::fsync(descriptor) != 0) {
        throwErrno("fsync " + temporary.path());
    }
    temporary.closeNow();
    if (::rename(temporary.path().c_str(), path.c_str()) != 0) {
        throwErrno("rename " + temporary.path() + " to " + path.string());
    }
    temporary.commit();

    // Make the rename itself durable; a failure here loses nothing already written.
    const int folderDescriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderDescriptor >= 0) {
        ::fsync(folderDescriptor);
        ::close(folderDescriptor);
    }
}

}  // namespace plimo
