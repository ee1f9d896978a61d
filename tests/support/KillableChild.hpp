// Children for tests that kill a process in the middle of its work: this test
// program started again with variables that send it into one test that only a
// child runs, and that tell it where to say that its work has begun. The parent
// starts a child, waits for that mark, and kills it at a moment of its choosing.
//
// A child may take the parent's data folder and a catalog container of the
// parent's own (useOwnContainer()), so that its Config finds the parent's files.
//
// Used from the test's thread only.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/types.h>

#include "tests/support/TempDir.hpp"

namespace plimo::test {

class KillableChild {
public:
    // --- In the child.

    // The role the parent gave the child; none in the parent (a child test then does nothing).
    static std::optional<std::string> role();
    // A variable the parent passed (see start()); "" when none.
    static std::string variable(const std::string& name);
    // Takes the parent's data folder and installs the Config of its own container.
    static void enterParentContainer();
    // Says that the work has begun.
    static void markStarted();

    // The Config of a kill test's container: the local service, bundle
    // "com.plimoapp.Plimo.test", build 1.
    static void installConfig(const std::string& container);

    // --- In the parent.

    // `name` tells this test's container apart from every other process's.
    explicit KillableChild(const std::string& name);
    // Removes the own container's content folder when useOwnContainer() installed it.
    ~KillableChild();
    KillableChild(const KillableChild&) = delete;
    KillableChild& operator=(const KillableChild&) = delete;

    // Installs the Config of the own container in this process.
    void useOwnContainer();

    // Starts a child running the test `test` ("Suite.Name") as `role`, with
    // `variables` readable through variable(), and returns once it has marked its
    // start; -1 when it could not start, ended first, or never marked within five
    // minutes (it is then killed).
    pid_t start(const std::string& test, const std::string& role,
                const std::map<std::string, std::string>& variables = {});
    // Kills `child` with SIGKILL after `delay` and reaps it; true when the kill ended
    // it, false when it had ended by itself.
    static bool kill(pid_t child, std::chrono::microseconds delay = std::chrono::microseconds(0));
    // Stops `child` (SIGSTOP) and waits until it has stopped; true when it did, false
    // when it had ended (it is then reaped, its wait status in `status`). resume()
    // lets it go on.
    static bool stop(pid_t child, int* status = nullptr);
    static void resume(pid_t child);
    // How a child whose wait status is `status` ended: "exit status N" or "signal N".
    static std::string describeEnd(int status);
    // Waits for `child` to end; true when it exited normally.
    static bool wait(pid_t child);
    // Starts a child as start() does and lets it run to its end, stopping it (SIGSTOP)
    // at each of `moments` of its running time since its mark (the stops left out) to
    // call `atStop` with the moment's index. Stopped, the child's files are what a kill
    // at that moment would leave on disk, so one child gives every kill point without a
    // process start each; moments after its end see what its end left. False when the
    // child could not start or did not end normally.
    // `variables` as for start().
    bool runStoppingAt(const std::string& test, const std::string& role, std::vector<std::chrono::microseconds> moments,
                       const std::function<void(std::size_t)>& atStop,
                       const std::map<std::string, std::string>& variables = {});
    // What kills of a child at `points` moments picked evenly over [`from`, `window`]
    // would leave of `folder`: one child runs (runStoppingAt()) and `folder` is copied
    // at each stop. When fewer than half the moments fell within the child's work (a
    // machine under other load), it runs again from the same `folder` with the moments
    // picked over its whole measured running time, up to three runs. The copies, in the
    // order of the moments, live as long as this object; none when the child failed.
    // `variables` as for start().
    std::vector<std::filesystem::path> foldersLeftByKills(const std::string& test, const std::string& role,
                                                          std::chrono::microseconds window, int points,
                                                          const std::filesystem::path& folder,
                                                          const std::map<std::string, std::string>& variables = {},
                                                          std::chrono::microseconds from = {});
    // What a kill now would leave of the SQLite store at `store` (its child stopped): a
    // copy of the database and its write-ahead log at `copy`, which is returned.
    static std::filesystem::path copyStore(const std::filesystem::path& store, const std::filesystem::path& copy);
    // Puts `copy` (from foldersLeftByKills()) in the place of `folder`.
    static void restoreFolder(const std::filesystem::path& copy, const std::filesystem::path& folder);
    // How long a child's work takes when nothing stops it, from its mark to its end
    // (`variables` as for start()).
    std::chrono::microseconds timeOfWholeRun(const std::string& test, const std::string& role,
                                             const std::map<std::string, std::string>& variables = {});
    // A moment picked evenly in [from, window].
    std::chrono::microseconds randomMoment(std::chrono::microseconds window, std::chrono::microseconds from = {});

    // Fails when `folder` still holds a working folder (named by a UUID) of a run
    // that the next run should have finished or cleared.
    static testing::AssertionResult holdsNoWorkingFolder(const std::filesystem::path& folder);

private:
    const std::string container_;
    bool ownContainer_ = false;
    TempDir marks_;
    TempDir copies_;
    std::minstd_rand random_{20261214};
    // The running time of the last child of runStoppingAt(), the stops left out: when
    // it ended before a moment, that moment.
    std::chrono::microseconds lastRunTime_{0};
};

// Kills `child` when a failed check leaves a test early, stopped or not; a test that
// ends the child itself sets it to -1 first.
struct ChildReaper {
    pid_t child = -1;
    ~ChildReaper() {
        if (child > 0) {
            KillableChild::kill(child);
        }
    }
};

}  // namespace plimo::test
