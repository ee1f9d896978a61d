// The one-writer lock of a library: an advisory lock (flock) on the file
// "library.lock" in the content directory, beside the stores. Whoever changes the
// library holds it: the `plimo` commands that write (sync, login, logout,
// start-over) for their run, and the application for as long as its session is
// open. Readers (`plimo status`, `plimo info`) take no lock.
//
// The application takes it with tryAcquire(directory, Role::application) before it
// opens a session; while holder() names another process it shows
// "Waiting for another Plimo process (pid N)" and tries again off the GUI thread,
// and it keeps the lock object until the session closes.
//
// The holder writes its pid and role into the file once it holds the lock, so a
// process that is refused can say who holds it (on a full disk the lock is held
// without the line). The system releases the lock when
// the holder's descriptor closes, also when the process dies: a lock left by a
// process that is gone is free at once. The descriptor is not inherited across
// exec. Any thread; one object is one hold and is not shared between threads.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace plimo {

class LibraryLock {
public:
    // Who holds the lock.
    enum class Role { application, tool };
    struct Holder {
        long pid = 0;  // 0 when the holder has not written it yet
        Role role = Role::tool;
    };

    // The outcome of one attempt: the lock, or who holds it (holder.pid is 0 when
    // the holder had not yet written its pid).
    struct Attempt {
        std::unique_ptr<LibraryLock> lock;
        Holder holder;
    };

    // The name of the lock file in a content directory.
    static constexpr const char* kFileName = "library.lock";

    // Tries once, without waiting, to take the lock of the library in `directory`
    // (made, mode 0700, when missing) for `role`. Throws std::system_error when the
    // lock file cannot be opened or locked for any reason other than another holder.
    static Attempt tryAcquire(const std::filesystem::path& directory, Role role);

    // Who holds the lock of the library in `directory`; none when it is free (this
    // takes and drops it for a moment when it is free) or the directory has no lock
    // file. Any failure to look counts as free.
    static std::optional<Holder> holder(const std::filesystem::path& directory);

    // What a writer refused by `holder` tells its user:
    // "The library is in use by another Plimo process (pid N)", or, when the holder
    // is the application, "The library is open in the Plimo application (pid N);
    // sync from there or quit it".
    static std::string inUseMessage(const Holder& holder);

    // Releases the lock (closing the descriptor).
    ~LibraryLock();
    LibraryLock(const LibraryLock&) = delete;
    LibraryLock& operator=(const LibraryLock&) = delete;

    // The locked file.
    const std::filesystem::path& path() const { return path_; }

private:
    LibraryLock(std::filesystem::path path, int descriptor);

    const std::filesystem::path path_;
    const int descriptor_;
};

}  // namespace plimo
