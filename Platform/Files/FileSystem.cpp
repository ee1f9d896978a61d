#include "Platform/Files/FileSystem.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <gio/gio.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/Files/AtomicFileWriter.hpp"
#include "Platform/Files/FileFlushBatch.hpp"

namespace plimo {
namespace {

namespace fs = std::filesystem;

// Enough for every rule of the shared MIME database that looks at contents (the
// deepest common ones, tar and ISO images, look a few hundred bytes in).
constexpr std::size_t kSniffLength = 16 * 1024;
constexpr std::size_t kCopyBufferSize = 128 * 1024;

// Closes a descriptor when the scope ends.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    // Gives the descriptor up without closing it.
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// Reads up to `limit` bytes (everything when limit is 0) from `fd` into `bytes`
// (a byte vector or a string) from `start` on, keeping the bytes before it and
// leaving room for `headroom` more when the file's size holds; false with errno
// set on failure. Bytes already past `start` are overwritten, not cleared first,
// so a buffer reused for files of a like size is not zero-filled again. With
// `onPiece`, reads at most `pieceBytes` at a time and calls it after each read.
template <typename Bytes>
bool readAll(int fd, Bytes& bytes, std::size_t limit, std::size_t headroom = 0, std::size_t start = 0,
             std::size_t pieceBytes = 0, const std::function<void(std::size_t)>* onPiece = nullptr) {
    // The size from fstat is only a hint: the file may change while it is read,
    // and files under /proc report 0. One byte more than the hint lets the read
    // that follows the last byte see the end without growing the buffer.
    struct stat info {};
    std::size_t capacity = 64 * 1024;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        capacity = static_cast<std::size_t>(info.st_size) + 1;
    }
    if (limit != 0) {
        capacity = std::min(capacity, limit);
    }
    bytes.reserve(start + capacity + headroom);
    bytes.resize(start + capacity);
    std::size_t filled = start;
    while (true) {
        if (filled == bytes.size()) {
            if (limit != 0 && filled >= limit) {
                break;
            }
            bytes.resize(limit != 0 ? std::min(filled * 2, limit) : filled * 2);
        }
        const std::size_t room = bytes.size() - filled;
        const ssize_t count = ::read(fd, bytes.data() + filled, onPiece != nullptr ? std::min(room, pieceBytes) : room);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (count == 0) {
            break;
        }
        filled += static_cast<std::size_t>(count);
        if (onPiece != nullptr) {
            (*onPiece)(filled);
        }
    }
    bytes.resize(filled);
    return true;
}

// Writes the whole contents of `source` through `write` (a call taking each chunk
// as a span of bytes); throws on failure.
template <typename Write>
void writeContents(const fs::path& source, Write&& write) {
    const FileDescriptor input(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (input.get() < 0) {
        throwFileError(errno, "cannot open", source);
    }
    const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(kCopyBufferSize);
    while (true) {
        const ssize_t count = ::read(input.get(), buffer.get(), kCopyBufferSize);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            throwFileError(errno, "cannot read", source);
        }
        if (count == 0) {
            return;
        }
        write(std::span<const std::uint8_t>(buffer.get(), static_cast<std::size_t>(count)));
    }
}

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct GFree {
    void operator()(gchar* text) const { g_free(text); }
};
using OwnedText = std::unique_ptr<gchar, GFree>;

std::errc errorCondition(const GError* error) {
    if (error->domain != G_IO_ERROR) {
        return std::errc::io_error;
    }
    switch (error->code) {
    case G_IO_ERROR_NOT_FOUND: return std::errc::no_such_file_or_directory;
    case G_IO_ERROR_PERMISSION_DENIED: return std::errc::permission_denied;
    case G_IO_ERROR_NOT_SUPPORTED: return std::errc::not_supported;
    case G_IO_ERROR_NO_SPACE: return std::errc::no_space_on_device;
    case G_IO_ERROR_READ_ONLY: return std::errc::read_only_file_system;
    default: return std::errc::io_error;
    }
}

}  // namespace

bool writeAll(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (written == 0) {
            errno = EIO;  // no progress and no error: give up rather than spin
            return false;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return true;
}

void throwFileError(int error, const char* what, const fs::path& path) {
    throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

std::vector<std::uint8_t> readFile(const fs::path& path, std::error_code& error) {
    struct stat status {};
    return readFile(path, error, status);
}

std::vector<std::uint8_t> readFile(const fs::path& path, std::error_code& error, struct stat& status) {
    error.clear();
    std::vector<std::uint8_t> bytes;
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0 || ::fstat(file.get(), &status) != 0 || !readAll(file.get(), bytes, 0)) {
        error = std::error_code(errno, std::generic_category());
        return {};
    }
    return bytes;
}

std::optional<std::string> readFileAsString(const fs::path& path) {
    std::string bytes;
    if (!readFileInto(path, bytes, 0)) {
        return std::nullopt;
    }
    return bytes;
}

bool readFileInto(const fs::path& path, std::string& bytes, std::size_t offset, std::size_t headroom) {
    return readFileInto(path, bytes, offset, headroom, 0, {});
}

bool readFileInto(const fs::path& path, std::string& bytes, std::size_t offset, std::size_t headroom,
                  std::size_t pieceBytes, const std::function<void(std::size_t end)>& onPiece) {
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0 ||
        !readAll(file.get(), bytes, 0, headroom, offset, pieceBytes, onPiece && pieceBytes > 0 ? &onPiece : nullptr)) {
        bytes.resize(std::min(bytes.size(), offset));
        return false;
    }
    return true;
}

std::vector<std::uint8_t> readFile(const fs::path& path) {
    std::error_code error;
    std::vector<std::uint8_t> bytes = readFile(path, error);
    if (error) {
        throw fs::filesystem_error("cannot read", path, error);
    }
    return bytes;
}

void writeFileAtomically(const fs::path& path, std::span<const std::uint8_t> bytes, std::optional<fs::perms> mode,
                         FileFlushBatch* flushLater) {
    AtomicFileWriter writer(path, mode, flushLater);
    writer.write(bytes);
    writer.commit();
}

void writeFileAtomically(const fs::path& path, std::string_view bytes, std::optional<fs::perms> mode,
                         FileFlushBatch* flushLater) {
    AtomicFileWriter writer(path, mode, flushLater);
    writer.write(std::span<const char>(bytes.data(), bytes.size()));
    writer.commit();
}

void copyFileAtomically(const fs::path& source, const fs::path& target, FileFlushBatch* flushLater) {
    AtomicFileWriter writer(target, std::nullopt, flushLater);
    writeContents(source, [&writer](std::span<const std::uint8_t> bytes) { writer.write(bytes); });
    writer.commit();
}

void copyNewFile(const fs::path& source, const fs::path& target, FileFlushBatch& flushLater) {
    // Watched before the file is written, so that a failed write-back of it fails the flush.
    flushLater.watch(target.has_parent_path() ? target.parent_path() : fs::path("."));
    FileDescriptor output(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (output.get() < 0) {
        throwFileError(errno, errno == EEXIST ? "a file is already there" : "cannot create", target);
    }
    try {
        writeContents(source, [&](std::span<const std::uint8_t> bytes) {
            if (!writeAll(output.get(), bytes)) {
                throwFileError(errno, "cannot write", target);
            }
        });
        if (::close(output.release()) != 0) {
            throwFileError(errno, "cannot close", target);
        }
    } catch (...) {
        ::unlink(target.c_str());
        throw;
    }
    flushLater.add(target);
}

void copyFileWithoutReplacing(const fs::path& source, const fs::path& target) {
    AtomicFileWriter writer(target);
    writeContents(source, [&writer](std::span<const std::uint8_t> bytes) { writer.write(bytes); });
    writer.commitWithoutReplacing();
}

void createPrivateDirectories(const fs::path& folder, std::error_code& error) {
    error.clear();
    if (folder.empty() || fs::is_directory(folder, error)) {
        error.clear();
        return;
    }
    if (folder.has_parent_path() && folder.parent_path() != folder) {
        createPrivateDirectories(folder.parent_path(), error);
        if (error) {
            return;
        }
    }
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        error = std::error_code(errno, std::generic_category());
    }
}

void moveFile(const fs::path& source, const fs::path& target) {
    if (::rename(source.c_str(), target.c_str()) == 0) {
        return;
    }
    if (errno != EXDEV) {
        throwFileError(errno, "cannot move", source);
    }
    copyFileAtomically(source, target);
    // The file is safe at its new place; a source that cannot be removed only
    // takes space, so the move stands.
    ::unlink(source.c_str());
}

void flushToDisk(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throwFileError(errno, "cannot open to flush", path);
    }
    const int result = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    if (result != 0) {
        throwFileError(error, "cannot flush", path);
    }
}

void setAccessTime(const fs::path& path, std::chrono::system_clock::time_point when) {
    const auto sinceEpoch = when.time_since_epoch();
    const auto seconds = std::chrono::floor<std::chrono::seconds>(sinceEpoch);
    const std::array<struct timespec, 2> times = {{
        {static_cast<time_t>(seconds.count()),
         static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch - seconds).count())},
        {0, UTIME_OMIT},
    }};
    if (::utimensat(AT_FDCWD, path.c_str(), times.data(), 0) != 0) {
        throwFileError(errno, "cannot set the access time", path);
    }
}

void moveToTrash(const fs::path& path) {
    const std::unique_ptr<GFile, GObjectUnref> file(g_file_new_for_path(path.c_str()));
    GError* error = nullptr;
    if (g_file_trash(file.get(), nullptr, &error)) {
        return;
    }
    const std::errc condition = errorCondition(error);
    const std::string message = std::string("cannot move to the Trash: ") + error->message;
    g_error_free(error);
    throw fs::filesystem_error(message, path, std::make_error_code(condition));
}

void moveToTrash(const fs::path& path, const std::string& name) {
    const fs::path wanted(name);
    if (name.empty() || name == "." || name == ".." || wanted != wanted.filename() || name == path.filename()) {
        moveToTrash(path);
        return;
    }
    // The Trash keeps an entry's own name: it is renamed in a folder of its own,
    // where no other entry can hold the name, and trashed from there.
    std::string folderTemplate = (path.parent_path() / ".trash-XXXXXX").string();
    if (mkdtemp(folderTemplate.data()) == nullptr) {
        throw fs::filesystem_error("cannot make a folder to rename for the Trash", path,
                                   std::error_code(errno, std::generic_category()));
    }
    const fs::path folder(folderTemplate);
    const fs::path named = folder / wanted;
    std::error_code ignored;  // the folder is empty, or holds what failed to move back
    std::error_code error;
    fs::rename(path, named, error);
    if (error) {
        fs::remove(folder, ignored);
        throw fs::filesystem_error("cannot rename for the Trash", path, named, error);
    }
    try {
        moveToTrash(named);
    } catch (const fs::filesystem_error&) {
        fs::rename(named, path, ignored);
        fs::remove(folder, ignored);
        throw;
    }
    fs::remove(folder, ignored);
}

ContentTypeGuess guessContentType(std::span<const std::uint8_t> head, std::string_view nameHint) {
    const std::string name(nameHint);
    const gchar* const nameOrNull = name.empty() ? nullptr : name.c_str();
    const guchar* const headOrNull = head.empty() ? nullptr : head.data();

    // GIO lets a single matching file-name pattern win over the contents, so PNG
    // bytes named "notes.txt" would be text. The contents are asked alone first;
    // the name only refines a type the contents settled (a ".docx" is a zip) or
    // decides when they did not.
    gboolean uncertain = TRUE;
    OwnedText contentType(headOrNull != nullptr ? g_content_type_guess(nullptr, headOrNull, head.size(), &uncertain)
                                                : nullptr);
    bool isUncertain = uncertain != FALSE || contentType.get() == nullptr;
    if (!isUncertain && nameOrNull != nullptr) {
        OwnedText byName(g_content_type_guess(nameOrNull, nullptr, 0, nullptr));
        if (!g_content_type_is_unknown(byName.get()) && g_content_type_is_a(byName.get(), contentType.get())) {
            contentType = std::move(byName);
        }
    } else if (isUncertain) {
        contentType.reset(g_content_type_guess(nameOrNull, headOrNull, head.size(), nullptr));
    }
    // On Linux a content type is a media type already; the conversion only
    // guards against a platform where it is not.
    const OwnedText mimeType(g_content_type_get_mime_type(contentType.get()));
    return {mimeType ? mimeType.get() : "application/octet-stream", isUncertain};
}

ContentTypeGuess guessContentType(const fs::path& path) {
    std::vector<std::uint8_t> head;
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0 || !readAll(file.get(), head, kSniffLength)) {
        ContentTypeGuess guess = guessContentType({}, path.filename().string());
        guess.isUncertain = true;
        return guess;
    }
    return guessContentType(head, path.filename().string());
}

void exchangePaths(const std::filesystem::path& a, const std::filesystem::path& b) {
    if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) != 0) {
        throw std::filesystem::filesystem_error("Cannot exchange", a, b,
                                                std::error_code(errno, std::generic_category()));
    }
}

bool processHasEnded(std::string_view processID) {
    pid_t writer = 0;
    const char* const last = processID.data() + processID.size();
    const auto [parsed, error] = std::from_chars(processID.data(), last, writer);
    if (processID.empty() || error != std::errc() || parsed != last || writer <= 0) {
        return false;
    }
    return ::kill(writer, 0) != 0 && errno == ESRCH;
}

bool isDiskFullError(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

bool isDiskFullError(const std::error_code& error) {
    const std::error_condition condition = error.default_error_condition();
    return condition.category() == std::generic_category() && isDiskFullError(condition.value());
}

}  // namespace plimo
