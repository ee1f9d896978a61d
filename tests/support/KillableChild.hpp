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
#include <map>
#include <optional>
#include <random>
#include <string>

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
    // start; -1 when it could not start or never marked within 60 seconds (it is
    // then killed).
    pid_t start(const std::string& test, const std::string& role,
                const std::map<std::string, std::string>& variables = {});
    // Kills `child` with SIGKILL after `delay` and reaps it; true when the kill ended
    // it, false when it had ended by itself.
    static bool kill(pid_t child, std::chrono::microseconds delay = std::chrono::microseconds(0));
    // Waits for `child` to end; true when it exited normally.
    static bool wait(pid_t child);
    // How long a child's work takes when nothing stops it, from its mark to its end.
    std::chrono::microseconds timeOfWholeRun(const std::string& test, const std::string& role);
    // A moment picked evenly in [0, window].
    std::chrono::microseconds randomMoment(std::chrono::microseconds window);

private:
    const std::string container_;
    bool ownContainer_ = false;
    TempDir marks_;
    std::minstd_rand random_{20261214};
};

}  // namespace plimo::test
