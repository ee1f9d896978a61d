/*
 * Walks a folder tree once, parents first, and sends each entry to one of two checks: folders are
 * judged by what they hold, everything else by its last access time. touchAccessTime is the
 * counterpart for users of a file: it renews the time that the next walk compares with the
 * lifetime.
 */
#include "PlimoCore/ImageStore/TemporaryFiles.hpp"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>

namespace plimo {
namespace {

namespace fs = std::filesystem;

// Empty, or nothing but the file a Mac leaves behind.
bool isDisposableFolder(const fs::path& folder, std::error_code& error) {
    // A folder that cannot be opened counts as not disposable, and the error goes back for
    // checkFolder to report.
    fs::directory_iterator entries(folder, error);
    if (error) {
        return false;
    }
    std::size_t count = 0;
    bool onlyDSStore = true;
    for (const fs::directory_entry& entry : entries) {
        ++count;
        onlyDSStore = onlyDSStore && entry.path().filename() == ".DS_Store";
    }
    return count == 0 || (count == 1 && onlyDSStore);
}

void checkFolder(const fs::path& folder, fs::recursive_directory_iterator& walk) {
    std::error_code error;
    if (isDisposableFolder(folder, error)) {
        // The walk has not opened this folder yet. Recursion is switched off even if the removal
        // fails; whatever is left waits for a later pass.
        fs::remove_all(folder, error);
        // Nothing left to walk into.
        walk.disable_recursion_pending();
    }
    if (error) {
        std::cout << "Error checking/removing empty directory: " << error.message() << std::endl;
    }
}

void checkEntry(const fs::path& entry, std::chrono::system_clock::time_point now) {
    struct stat info {};
    std::error_code error;
    // lstat reads a link's own times, so a recently read target does not keep an old link.
    if (::lstat(entry.c_str(), &info) != 0) {
        error = std::error_code(errno, std::generic_category());
    } else {
        const auto accessed =
            std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
                std::chrono::seconds(info.st_atim.tv_sec) + std::chrono::nanoseconds(info.st_atim.tv_nsec)));
        // The limit itself is stale: an age of 86,399 seconds keeps the file, 86,400 removes it.
        // An access time later than `now` gives a negative age and keeps it too.
        if (now - accessed < kTemporaryFileLifetime) {
            return;
        }
        fs::remove(entry, error);
    }
    if (error) {
        // Reached when lstat failed or when the first removal did. The message below reports that
        // first error, not the outcome of the retry.
        std::error_code ignored;  // one more try, whose outcome does not matter
        fs::remove(entry, ignored);
        std::cout << "Error getting resource value: " << error.message() << std::endl;
    }
}

}  // namespace

void removeStaleTemporaryFiles(const fs::path& folder, std::chrono::system_clock::time_point now) {
    std::error_code error;
    fs::recursive_directory_iterator walk(folder, fs::directory_options::none, error);
    if (error) {
        return;
    }
    for (; walk != fs::recursive_directory_iterator(); walk.increment(error)) {
        if (error) {
            return;
        }
        const fs::path entry = walk->path();
        // An entry whose status cannot be read counts as no folder and goes to checkEntry.
        std::error_code statusError;
        // A link to a folder is no folder here: it is never walked into.
        if (fs::is_directory(fs::symlink_status(entry, statusError))) {
            checkFolder(entry, walk);
        } else {
            checkEntry(entry, now);
        }
    }
}

bool touchAccessTime(const fs::path& path) {
    // The first slot is the access time, set from the system clock; the second, the modification
    // time, stays as it was.
    const struct timespec times[2] = {{0, UTIME_NOW}, {0, UTIME_OMIT}};
    return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

}  // namespace plimo
