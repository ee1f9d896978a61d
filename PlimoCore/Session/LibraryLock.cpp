#include "PlimoCore/Session/LibraryLock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <string_view>
#include <system_error>
#include <thread>

#include "Platform/Files/FileSystem.hpp"

namespace plimo {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kApplication = "application";
constexpr std::string_view kTool = "tool";

[[noreturn]] void throwLockError(int error, const std::string& what, const fs::path& path) {
    throw std::system_error(error, std::generic_category(), what + " " + path.string());
}

// The holder's line "PID ROLE\n"; none while it is not whole (a holder that has
// just taken the lock may not have written it yet).
std::optional<LibraryLock::Holder> parseHolder(std::string_view text) {
    if (!text.ends_with('\n')) {
        return std::nullopt;
    }
    text.remove_suffix(1);
    const std::size_t space = text.find(' ');
    if (space == std::string_view::npos) {
        return std::nullopt;
    }
    LibraryLock::Holder holder;
    const auto [end, error] = std::from_chars(text.data(), text.data() + space, holder.pid);
    if (error != std::errc() || end != text.data() + space || holder.pid <= 0) {
        return std::nullopt;
    }
    const std::string_view role = text.substr(space + 1);
    if (role == kApplication) {
        holder.role = LibraryLock::Role::application;
    } else if (role == kTool) {
        holder.role = LibraryLock::Role::tool;
    } else {
        return std::nullopt;
    }
    return holder;
}

// Reads the holder's line through `descriptor`, giving the holder a moment to
// write it when it has only just taken the lock.
LibraryLock::Holder readHolder(int descriptor) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        char buffer[64];
        const ssize_t read = ::pread(descriptor, buffer, sizeof buffer, 0);
        if (read > 0) {
            if (const std::optional<LibraryLock::Holder> holder =
                    parseHolder(std::string_view(buffer, static_cast<std::size_t>(read)))) {
                return *holder;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return {};
}

void makeFolder(const fs::path& directory) {
    std::error_code error;
    if (fs::is_directory(directory, error)) {
        return;
    }
    fs::create_directories(directory.parent_path(), error);
    if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) {
        throwLockError(errno, "Cannot create the folder", directory);
    }
}

}  // namespace

LibraryLock::LibraryLock(fs::path path, int descriptor) : path_(std::move(path)), descriptor_(descriptor) {}

LibraryLock::~LibraryLock() {
    // Empty the file first, so no one reads a pid that no longer holds the lock.
    if (::ftruncate(descriptor_, 0) != 0) {
        // Harmless: the next holder rewrites the line, and a reader reads it only while refused.
    }
    ::close(descriptor_);
}

LibraryLock::Attempt LibraryLock::tryAcquire(const fs::path& directory, Role role) {
    makeFolder(directory);
    const fs::path path = directory / kFileName;
    // No O_TRUNC: the file must keep the holder's line until the lock is ours.
    const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0) {
        throwLockError(errno, "Cannot open the lock file", path);
    }
    int locked = 0;
    do {
        locked = ::flock(descriptor, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        const int error = errno;
        if (error != EWOULDBLOCK) {
            ::close(descriptor);
            throwLockError(error, "Cannot lock", path);
        }
        Attempt refused{nullptr, readHolder(descriptor)};
        ::close(descriptor);
        return refused;
    }
    std::unique_ptr<LibraryLock> lock(new LibraryLock(path, descriptor));
    const std::string line = std::to_string(static_cast<long>(::getpid())) + " " +
                             std::string(role == Role::application ? kApplication : kTool) + "\n";
    if (::ftruncate(descriptor, 0) != 0 ||
        ::pwrite(descriptor, line.data(), line.size(), 0) != static_cast<ssize_t>(line.size())) {
        const int error = errno;
        // The line only tells others who holds the lock: on a full disk it is held
        // without it (they say "pid unknown"), and what needs room says so itself.
        if (!isDiskFullError(error)) {
            throwLockError(error, "Cannot write the lock file", path);  // the lock object releases it
        }
    }
    return {std::move(lock), {static_cast<long>(::getpid()), role}};
}

std::optional<LibraryLock::Holder> LibraryLock::holder(const fs::path& directory) {
    const fs::path path = directory / kFileName;
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (descriptor < 0) {
        return std::nullopt;
    }
    std::optional<Holder> found;
    if (::flock(descriptor, LOCK_SH | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            found = readHolder(descriptor);
        }
    }
    ::close(descriptor);  // also drops the shared lock taken for the look
    return found;
}

std::string LibraryLock::inUseMessage(const Holder& holder) {
    const std::string pid = holder.pid > 0 ? "pid " + std::to_string(holder.pid) : "pid unknown";
    if (holder.role == Role::application) {
        return "The library is open in the Plimo application (" + pid + "); sync from there or quit it";
    }
    return "The library is in use by another Plimo process (" + pid + ")";
}

}  // namespace plimo
