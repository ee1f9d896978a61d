/*
 * Runs a test of this same program in a child process and interrupts it at chosen moments, to see
 * what its work leaves on disk. The parent passes role, container, data folder and variables
 * through the environment; the child reads them and calls markStarted(), for which start() waits
 * before it returns. From then on the parent owns the child and must reap it through kill(),
 * wait() or a stop() that finds it ended. The longer runs build on this: they stop the child, copy
 * its files, let it go on and measure the time it really ran.
 */
#include "tests/support/KillableChild.hpp"

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <numeric>
#include <thread>
#include <vector>

#include "PlimoCore/Config/Config.hpp"
#include "tests/support/SpawnSelf.hpp"

namespace plimo::test {
namespace {

namespace fs = std::filesystem;

// start() sets these for the child, and the functions that run in the child read them back.
constexpr const char* kRole = "PLIMO_KILL_ROLE";
constexpr const char* kMark = "PLIMO_KILL_MARK";
constexpr const char* kContainer = "PLIMO_KILL_CONTAINER";
constexpr const char* kData = "PLIMO_KILL_DATA";  // the parent's data folder
constexpr const char* kVariablePrefix = "PLIMO_KILL_VAR_";
constexpr std::chrono::seconds kStartPatience{300};

std::string environmentValue(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    return value != nullptr ? value : "";
}

}  // namespace

// None means that this process is not such a child. It asks getenv() itself because
// environmentValue() cannot tell an unset variable from an empty one.
std::optional<std::string> KillableChild::role() {
    const char* value = std::getenv(kRole);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

std::string KillableChild::variable(const std::string& name) { return environmentValue(kVariablePrefix + name); }

void KillableChild::enterParentContainer() {
    // The child's main() gave it a data folder of its own; the files are in the parent's.
    setenv("XDG_DATA_HOME", environmentValue(kData).c_str(), 1);
    installConfig(environmentValue(kContainer));
}

// start() looks for the file's existence, not its text. The parent's clock starts once it sees the
// file, so work done before this call falls outside the measured time.
void KillableChild::markStarted() { std::ofstream(environmentValue(kMark)) << "started"; }

void KillableChild::installConfig(const std::string& container) {
    Config::setup(
        Config(Config::Service::local(),
               Config::Host{.name = "Plimo", .bundleID = "com.plimoapp.Plimo.test", .version = "1.0", .buildNumber = 1},
               container));
}

// The process id keeps the containers of tests running at the same time apart.
KillableChild::KillableChild(const std::string& name)
    : container_("com.plimoapp.Plimo." + name + "-" + std::to_string(::getpid())) {}

// Deletes the content folder of whatever configuration is current, hence the check that
// useOwnContainer() installed one. That configuration must still be current here. The error code
// keeps a failed removal from throwing out of the destructor.
KillableChild::~KillableChild() {
    if (ownContainer_) {
        std::error_code ignored;
        fs::remove_all(Config::current()->contentDirectory(), ignored);
    }
}

void KillableChild::useOwnContainer() {
    installConfig(container_);
    ownContainer_ = true;
}

// Returns a child that has written its mark, or -1 when it could not be spawned, ended early or
// ran out of time; after -1 there is no child left to reap.
pid_t KillableChild::start(const std::string& test, const std::string& role,
                           const std::map<std::string, std::string>& variables) {
    const fs::path mark = marks_ / "child-started";
    // A mark left by an earlier run would end the wait at once.
    fs::remove(mark);
    std::vector<std::string> environment = {std::string(kRole) + "=" + role, std::string(kMark) + "=" + mark.string(),
                                            std::string(kContainer) + "=" + container_,
                                            std::string(kData) + "=" + environmentValue("XDG_DATA_HOME")};
    for (const auto& [name, value] : variables) {
        environment.push_back(kVariablePrefix + name + "=" + value);
    }
    const pid_t child = spawnSelf(environment, {"--gtest_filter=" + test});
    if (child <= 0) {
        return -1;
    }
    // A sanitizer build of this program starts slowly on a machine under heavy load:
    // the wait ends early only when the child has ended.
    const auto deadline = std::chrono::steady_clock::now() + kStartPatience;
    while (!fs::exists(mark) && std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        // WNOHANG only asks: a child that has already ended is reaped here, one still running does
        // not hold up the loop.
        if (::waitpid(child, &status, WNOHANG) == child) {
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // Looks for the file again instead of at the clock, as the mark may have come during the last
    // sleep.
    if (!fs::exists(mark)) {
        (void)kill(child);
        return -1;
    }
    return child;
}

// True when SIGKILL is what ended the child, false when it had finished by itself before. Either
// way it is reaped, so its process id must not be used afterwards.
bool KillableChild::kill(pid_t child, std::chrono::microseconds delay) {
    std::this_thread::sleep_for(delay);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// Waits until the child has really stopped, since the signal alone does not say when it takes
// effect. False normally means that the child ended first: it is then reaped, with its wait status
// in `status`, and must not be waited for again.
bool KillableChild::stop(pid_t child, int* status) {
    ::kill(child, SIGSTOP);
    int own = 0;
    int* into = status != nullptr ? status : &own;
    return ::waitpid(child, into, WUNTRACED) == child && WIFSTOPPED(*into);
}

void KillableChild::resume(pid_t child) { ::kill(child, SIGCONT); }

std::string KillableChild::describeEnd(int status) {
    if (WIFEXITED(status)) {
        return "exit status " + std::to_string(WEXITSTATUS(status));
    }
    if (WIFSIGNALED(status)) {
        return "signal " + std::to_string(WTERMSIG(status));
    }
    return "wait status " + std::to_string(status);
}

// True for any exit, even with a failing status; false when a signal ended the child.
bool KillableChild::wait(pid_t child) {
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status);
}

bool KillableChild::runStoppingAt(const std::string& test, const std::string& role,
                                  std::vector<std::chrono::microseconds> moments,
                                  const std::function<void(std::size_t)>& atStop,
                                  const std::map<std::string, std::string>& variables) {
    const pid_t child = start(test, role, variables);
    if (child <= 0) {
        return false;
    }
    // The moments are visited in time order; `atStop` still gets each one's own index.
    std::vector<std::size_t> order(moments.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Moments of 30, 10 and 20 give the order 1, 2, 0; equal moments keep their index order.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return moments[a] < moments[b]; });
    const auto begun = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration stopped{0};
    bool ended = false;
    int status = 0;  // the child's wait status once it has ended
    lastRunTime_ = std::chrono::microseconds(0);
    for (const std::size_t index : order) {
        if (!ended) {
            // Moments count the child's running time, so the time it stood still is added. If the
            // stop at 10 ms lasted 5 ms, the moment at 30 ms comes 35 ms after the beginning.
            std::this_thread::sleep_until(begun + stopped + moments[index]);
            const auto stopping = std::chrono::steady_clock::now();
            ended = !stop(child, &status);
            if (ended) {
                // The exact end is unknown, so the moment that found the child ended stands for
                // its run time. foldersLeftByKills() compares with "less than" and so does not
                // count this moment as one during the work.
                lastRunTime_ = moments[index];
            }
            atStop(index);
            if (!ended) {
                resume(child);
                stopped += std::chrono::steady_clock::now() - stopping;
            }
        } else {
            // Moments after the end still get their call, so the caller has a result for each
            // index.
            atStop(index);
        }
    }
    if (!ended) {
        ::waitpid(child, &status, 0);
        lastRunTime_ =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - begun - stopped);
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The child is stopped rather than killed, so one run yields a copy for each point, showing the
// files as a kill at that moment would leave them. The copies come back in the order of the
// points, and the list is empty when a run fails.
std::vector<fs::path> KillableChild::foldersLeftByKills(const std::string& test, const std::string& role,
                                                        std::chrono::microseconds window, int points,
                                                        const fs::path& folder,
                                                        const std::map<std::string, std::string>& variables,
                                                        std::chrono::microseconds from) {
    fs::remove_all(copies_.path());
    fs::create_directories(copies_.path());
    const fs::path start = copies_ / "start";
    fs::copy(folder, start, fs::copy_options::recursive);
    std::vector<fs::path> copies;
    for (int point = 0; point < points; ++point) {
        copies.push_back(copies_ / std::to_string(point));
    }
    // `window` comes from another run: on a loaded machine this one may be far quicker
    // or slower. When most moments missed the work, the child runs again over the same
    // start with the moments spread over its own measured time.
    constexpr int kRuns = 3;
    for (int run = 0; run < kRuns; ++run) {
        std::vector<std::chrono::microseconds> moments;
        for (int point = 0; point < points; ++point) {
            moments.push_back(randomMoment(window, from));
        }
        if (run > 0) {
            restoreFolder(start, folder);
            // Copying into a folder that already holds the files would fail.
            for (const fs::path& copy : copies) {
                fs::remove_all(copy);
            }
        }
        if (!runStoppingAt(
                test, role, moments,
                [&](std::size_t point) { fs::copy(folder, copies[point], fs::copy_options::recursive); }, variables)) {
            return {};
        }
        const auto during = std::count_if(moments.begin(), moments.end(),
                                          [&](std::chrono::microseconds moment) { return moment < lastRunTime_; });
        // Half the moments within the run are enough: 5 of 10 will do. Otherwise, if the child
        // took 20 ms of an expected 100, the next moments are drawn from 0 to 20 ms. The third
        // run's copies are kept whatever the count.
        if (2 * during >= points || lastRunTime_.count() == 0) {
            break;
        }
        window = lastRunTime_;
        from = std::chrono::microseconds(0);
    }
    return copies;
}

fs::path KillableChild::copyStore(const fs::path& store, const fs::path& copy) {
    // An old log beside the new copy could be taken for its own, so all three files go first.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        fs::remove(copy.string() + suffix);
    }
    // The next opener rebuilds the shared-memory index from the log.
    for (const char* suffix : {"", "-wal"}) {
        // The log may be absent, and then the database file is copied alone.
        if (fs::exists(store.string() + suffix)) {
            fs::copy_file(store.string() + suffix, copy.string() + suffix);
        }
    }
    return copy;
}

void KillableChild::restoreFolder(const fs::path& copy, const fs::path& folder) {
    // Removed first, so that files the last run added do not stay.
    fs::remove_all(folder);
    fs::copy(copy, folder, fs::copy_options::recursive);
}

// Counts from the child's mark to its end, whatever its exit status; zero means that it did not
// start.
std::chrono::microseconds KillableChild::timeOfWholeRun(const std::string& test, const std::string& role,
                                                        const std::map<std::string, std::string>& variables) {
    const pid_t child = start(test, role, variables);
    if (child <= 0) {
        return std::chrono::microseconds(0);
    }
    const auto begun = std::chrono::steady_clock::now();
    (void)wait(child);
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - begun);
}

std::chrono::microseconds KillableChild::randomMoment(std::chrono::microseconds window,
                                                      std::chrono::microseconds from) {
    // A window that ends before `from` would turn into a huge unsigned number, so it counts as
    // empty and the result is `from`. The 1 added below includes the end and avoids a remainder by
    // zero: 40 to 100 has span 60 and gives 40 plus 0 to 60.
    const auto span = static_cast<std::uint64_t>(std::max(window - from, std::chrono::microseconds(0)).count());
    return from + std::chrono::microseconds(random_() % (span + 1));
}

// Knows a working folder by the length of its name alone, that of a written UUID, and looks at the
// top level of `folder` without going deeper.
testing::AssertionResult KillableChild::holdsNoWorkingFolder(const fs::path& folder) {
    constexpr std::size_t kUUIDLength = 36;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.is_directory() && entry.path().filename().string().size() == kUUIDLength) {
            return testing::AssertionFailure() << "a working folder stayed: " << entry.path();
        }
    }
    return testing::AssertionSuccess();
}

}  // namespace plimo::test
