/*
 * Keeps the plug-in's private folders and reads files that another process names by path.
 * batchRoot() picks the place; makeBatchFolder() makes a folder there, makeFreshFolder() empties
 * or makes one, and removeStaleBatches() clears old ones later. Both makers end in
 * ensurePrivateFolder(), which throws, while the readers and the clean-up report nothing beyond an
 * empty result. readPlimoCacheFile() judges the path by its words and then hands it to
 * readOwnedRegularFile(), which judges the opened file.
 */
#include "SKPlimoPlugin/Sync/LocalFiles.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "SKPlimoPlugin/Sync/SyncID.hpp"

namespace skp {
namespace {

// Creates `folder` (0700) unless it exists, then checks it is the user's own
// folder, not a link, and closes it to others.
void ensurePrivateFolder(const std::filesystem::path& folder) {
    // Creating first and accepting EEXIST leaves no gap between a look and the creation; what
    // already stands there is judged below.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        throw std::runtime_error("cannot create " + folder.string() + ": " + std::strerror(errno));
    }
    struct stat info {};
    // lstat() describes a link itself, not its target, so a link to a folder fails S_ISDIR.
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) {
        throw std::runtime_error("refusing " + folder.string() + ": not a folder of this user");
    }
    // An existing folder may have a wider mode: 0755 & 077 is 055, so it is set to 0700.
    if ((info.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) {
        throw std::runtime_error("cannot close " + folder.string() + " to other users");
    }
}

}  // namespace

// Values that are not absolute are passed over, since they would depend on the working directory.
// Making and clearing batches both ask here, so they agree on the root as long as the environment
// stays the same.
std::filesystem::path batchRoot() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && runtime[0] == '/') {
        return std::filesystem::path(runtime) / "SKPlimoPlugin";
    }
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache != nullptr && cache[0] == '/') {
        return std::filesystem::path(cache) / "SKPlimoPlugin";
    }
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home != nullptr ? home : "/tmp") / ".cache" / "SKPlimoPlugin";
}

std::filesystem::path makeBatchFolder() {
    const std::filesystem::path root = batchRoot();
    std::error_code ignored;
    // A failure here needs no report of its own: without the parent, the mkdir() in
    // ensurePrivateFolder() fails and throws.
    std::filesystem::create_directories(root.parent_path(), ignored);
    ensurePrivateFolder(root);
    const std::filesystem::path folder = root / makeSyncID();
    // Unlike the root, an existing folder is an error here, so a batch never starts with another's
    // files.
    if (::mkdir(folder.c_str(), 0700) != 0) {
        throw std::runtime_error("cannot create " + folder.string() + ": " + std::strerror(errno));
    }
    ensurePrivateFolder(folder);
    return folder;
}

void makeFreshFolder(const std::filesystem::path& folder) {
    std::error_code failure;
    // remove_all() does not follow links, and a folder that does not exist is no failure.
    std::filesystem::remove_all(folder, failure);
    if (failure) {
        throw std::runtime_error("cannot clear " + folder.string() + ": " + failure.message());
    }
    if (::mkdir(folder.c_str(), 0700) != 0) {
        throw std::runtime_error("cannot create " + folder.string() + ": " + std::strerror(errno));
    }
    ensurePrivateFolder(folder);
}

void removeStaleBatches(std::chrono::seconds age) {
    const std::filesystem::path root = batchRoot();
    struct stat rootInfo {};
    if (::lstat(root.c_str(), &rootInfo) != 0 || !S_ISDIR(rootInfo.st_mode) || rootInfo.st_uid != ::getuid()) {
        return;
    }
    const auto now = std::filesystem::file_time_type::clock::now();
    std::error_code failure;
    for (const auto& entry : std::filesystem::directory_iterator(root, failure)) {
        struct stat info {};
        const std::string name = entry.path().filename().string();
        // Only names in sync id form, as makeBatchFolder() gives them, are considered; anything
        // else in the root stays.
        if (!isCanonicalSyncID(name) || ::lstat(entry.path().c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
            info.st_uid != ::getuid()) {
            continue;
        }
        std::error_code timeFailure;
        const auto written = std::filesystem::last_write_time(entry.path(), timeFailure);
        // The time is the folder's own, which moves when an entry directly in it is added, removed
        // or renamed. With an age of 3600 s, one changed exactly 3600 s ago still stays.
        if (!timeFailure && now - written > age) {
            std::error_code ignored;
            std::filesystem::remove_all(entry.path(), ignored);
        }
    }
}

std::optional<std::string> readOwnedRegularFile(const std::filesystem::path& path, std::uint64_t maxBytes) {
    // O_NONBLOCK keeps the open from waiting on a pipe without a writer. O_NOFOLLOW refuses a link
    // only as the last part of the path.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat info {};
    // Asking the descriptor, not the path, ensures that the file checked is the file read, even if
    // the path is replaced meanwhile.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::getuid() ||
        static_cast<std::uint64_t>(info.st_size) > maxBytes) {
        ::close(fd);
        return std::nullopt;
    }
    std::string bytes;
    bytes.resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    // read() may give fewer bytes than asked for, so it is repeated. A file that shrank ends the
    // loop early and gives none; an empty file gives an empty string.
    while (done < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    ::close(fd);
    if (done != bytes.size()) {
        return std::nullopt;
    }
    return bytes;
}

std::optional<std::string> readPlimoCacheFile(const std::filesystem::path& path, std::uint64_t maxBytes) {
    std::filesystem::path dataRoot;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && data[0] == '/') {
        dataRoot = data;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        dataRoot = std::filesystem::path(home) / ".local" / "share";
    } else {
        return std::nullopt;
    }
    // Judged by its words: the path comes from another process, and ".." could walk out.
    if (!path.is_absolute() || path != path.lexically_normal()) {
        return std::nullopt;
    }
    // For a data root "/d", "/d/x/caches/a.png" gives "x/caches/a.png", while "/e/a.png" gives
    // "../e/a.png" and is refused.
    const std::filesystem::path inside = path.lexically_relative(dataRoot.lexically_normal());
    if (inside.empty() || *inside.begin() == "..") {
        return std::nullopt;
    }
    bool inCaches = false;
    // The last part is left out, so a file that is itself called "caches" does not count as lying
    // in such a folder.
    for (auto part = inside.begin(); part != inside.end() && std::next(part) != inside.end(); ++part) {
        inCaches = inCaches || *part == "caches";
    }
    if (!inCaches) {
        return std::nullopt;
    }
    return readOwnedRegularFile(path, maxBytes);
}

}  // namespace skp
