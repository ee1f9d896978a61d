// The one-writer lock of a library: a second writer is refused and told who holds
// it, and a lock whose holder died is free at once.
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include "PlimoCore/Session/LibraryLock.hpp"
#include "tests/support/KillableChild.hpp"
#include "tests/support/TempDir.hpp"

namespace plimo::test {
namespace {

namespace fs = std::filesystem;
using Role = LibraryLock::Role;

// Both attempts come from this one process, so the lock must also refuse its own process. Plain
// fcntl() record locks would not, since they belong to the process as a whole.
TEST(LibraryLock, ASecondWriterIsRefusedAndToldWhoHoldsIt) {
    const TempDir folder;
    const fs::path library = folder / "Catalog";  // missing: the lock makes it
    LibraryLock::Attempt first = LibraryLock::tryAcquire(library, Role::application);
    ASSERT_NE(first.lock, nullptr);
    EXPECT_EQ(first.holder.pid, ::getpid());

    const LibraryLock::Attempt second = LibraryLock::tryAcquire(library, Role::tool);
    EXPECT_EQ(second.lock, nullptr);
    EXPECT_EQ(second.holder.pid, ::getpid());
    // The role is the one the holder gave, not the tool role this second attempt asked with.
    EXPECT_EQ(second.holder.role, Role::application);
    const std::optional<LibraryLock::Holder> holder = LibraryLock::holder(library);
    ASSERT_TRUE(holder.has_value());
    EXPECT_EQ(holder->pid, ::getpid());

    struct stat status {};
    ASSERT_EQ(::stat(library.c_str(), &status), 0);
    // The mask drops the file type bits, leaving the permissions: the folder is for its owner
    // alone, as is the lock file below.
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat((library / LibraryLock::kFileName).c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    first.lock.reset();
    EXPECT_FALSE(LibraryLock::holder(library).has_value());
    // Kept in a variable because the lock lasts as long as the attempt; the holder() call below
    // needs it still held.
    const LibraryLock::Attempt after = LibraryLock::tryAcquire(library, Role::tool);
    ASSERT_NE(after.lock, nullptr);
    EXPECT_EQ(LibraryLock::holder(library)->role, Role::tool);
}

TEST(LibraryLock, SaysWhoHoldsIt) {
    struct Case {
        LibraryLock::Holder holder;
        std::string_view message;
    };
    // The holder's role picks the wording: only for the application is there advice to sync from
    // there or quit.
    const Case cases[] = {
        {{412, Role::tool}, "The library is in use by another Plimo process (pid 412)"},
        {{77, Role::application}, "The library is open in the Plimo application (pid 77); sync from there or quit it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(LibraryLock::inUseMessage(c.holder), c.message);
    }
}

TEST(LibraryLock, AGarbledLockFileIsTakenAndRewritten) {
    const TempDir folder;
    // Text in the file does not make a holder. The lock is granted, and the text is replaced by
    // pid and role, so pid 412 would give "412 tool" and a line end.
    writeFile(folder / LibraryLock::kFileName, "not a pid at all");
    const LibraryLock::Attempt attempt = LibraryLock::tryAcquire(folder.path(), Role::tool);
    ASSERT_NE(attempt.lock, nullptr);
    EXPECT_EQ(readFile(folder / LibraryLock::kFileName), std::to_string(::getpid()) + " tool\n");
}

// Runs only in a child: takes the lock of the folder it was given, says so, and
// waits to be killed.
TEST(LibraryLockChild, HoldsTheLock) {
    // In an ordinary run there is no role, and the test must return here instead of waiting
    // forever.
    if (!KillableChild::role()) {
        return;
    }
    const LibraryLock::Attempt attempt =
        LibraryLock::tryAcquire(KillableChild::variable("PLIMO_LOCK_FOLDER"), Role::application);
    if (!attempt.lock) {
        std::_Exit(3);
    }
    // Called only once the lock is held, because the parent expects its own attempt to be refused
    // after the start.
    KillableChild::markStarted();
    // pause() returns after a handled signal, hence the loop; it also keeps the attempt, and with
    // it the lock, alive.
    for (;;) {
        ::pause();
    }
}

TEST(LibraryLockKill, ALockWhoseHolderDiedIsFreeAtOnce) {
    const TempDir folder;
    KillableChild child("library-lock");
    const pid_t holder = child.start("LibraryLockChild.HoldsTheLock", "hold", {{"PLIMO_LOCK_FOLDER", folder.path()}});
    ASSERT_GT(holder, 0);

    const LibraryLock::Attempt refused = LibraryLock::tryAcquire(folder.path(), Role::tool);
    EXPECT_EQ(refused.lock, nullptr);
    EXPECT_EQ(refused.holder.pid, holder);
    EXPECT_EQ(LibraryLock::inUseMessage(refused.holder), "The library is open in the Plimo application (pid " +
                                                             std::to_string(holder) + "); sync from there or quit it");

    ASSERT_TRUE(KillableChild::kill(holder));
    // A killed process runs no destructors, so nothing in the child gave the lock back; it has to
    // end with the process, whatever pid the file still names.
    EXPECT_NE(LibraryLock::tryAcquire(folder.path(), Role::tool).lock, nullptr);
}

}  // namespace
}  // namespace plimo::test
