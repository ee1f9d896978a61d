#include "tests/support/KillableChild.hpp"

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

#include "PlimoCore/Config/Config.hpp"
#include "tests/support/SpawnSelf.hpp"

namespace plimo::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kRole = "PLIMO_KILL_ROLE";
constexpr const char* kMark = "PLIMO_KILL_MARK";
constexpr const char* kContainer = "PLIMO_KILL_CONTAINER";
constexpr const char* kData = "PLIMO_KILL_DATA";  // the parent's data folder
constexpr const char* kVariablePrefix = "PLIMO_KILL_VAR_";

std::string environmentValue(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    return value != nullptr ? value : "";
}

}  // namespace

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

void KillableChild::markStarted() { std::ofstream(environmentValue(kMark)) << "started"; }

void KillableChild::installConfig(const std::string& container) {
    Config::setup(
        Config(Config::Service::local(),
               Config::Host{.name = "Plimo", .bundleID = "com.plimoapp.Plimo.test", .version = "1.0", .buildNumber = 1},
               container));
}

KillableChild::KillableChild(const std::string& name)
    : container_("com.plimoapp.Plimo." + name + "-" + std::to_string(::getpid())) {}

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

pid_t KillableChild::start(const std::string& test, const std::string& role,
                           const std::map<std::string, std::string>& variables) {
    const fs::path mark = marks_ / "child-started";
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
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!fs::exists(mark) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (!fs::exists(mark)) {
        (void)kill(child);
        return -1;
    }
    return child;
}

bool KillableChild::kill(pid_t child, std::chrono::microseconds delay) {
    std::this_thread::sleep_for(delay);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

bool KillableChild::wait(pid_t child) {
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status);
}

std::chrono::microseconds KillableChild::timeOfWholeRun(const std::string& test, const std::string& role) {
    const pid_t child = start(test, role);
    if (child <= 0) {
        return std::chrono::microseconds(0);
    }
    const auto begun = std::chrono::steady_clock::now();
    (void)wait(child);
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - begun);
}

std::chrono::microseconds KillableChild::randomMoment(std::chrono::microseconds window) {
    return std::chrono::microseconds(random_() % (static_cast<std::uint64_t>(window.count()) + 1));
}

}  // namespace plimo::test
