/*
 * Runs this program's own binary again with a changed environment and either kills that child
 * midway or waits for its verdict. spawnSelf() puts its process id into the child's environment,
 * and endWithSpawningParent() reads it there to tie the child's life to the parent's.
 * killWhenReady() takes a child that spawnSelf() returned, while passesInChild() starts its own
 * and judges it by exit status and gtest's JSON report together.
 */
#include "tests/support/SpawnSelf.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace plimo::test {
namespace {

// The process id of the parent that started this child.
constexpr const char* kParentVariable = "PLIMO_SPAWNED_BY";

}  // namespace

pid_t spawnSelf(const std::vector<std::string>& variables, const std::vector<std::string>& arguments) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view current(*entry);
        const bool replaced = std::any_of(variables.begin(), variables.end(), [&](const std::string& variable) {
            // The name keeps its '=', so "A=1" replaces "A=0" but leaves "AB=2" alone; an entry in
            // `variables` therefore needs an '='.
            const std::string name = variable.substr(0, variable.find('=') + 1);
            return current.starts_with(name);
        });
        // An inherited parent id is dropped too: a child that spawns in turn must pass on its own
        // id, not its parent's.
        if (!replaced && !current.starts_with(std::string(kParentVariable) + "=")) {
            environment.emplace_back(current);
        }
    }
    environment.insert(environment.end(), variables.begin(), variables.end());
    environment.push_back(std::string(kParentVariable) + "=" + std::to_string(::getpid()));
    std::vector<char*> envp;
    // posix_spawn takes arrays of char pointers that end in null. These point into the strings of
    // `environment`, which must not change from here until the spawn.
    for (auto& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    // On Linux this link names the running binary, whatever the working directory or the name it
    // was started by.
    std::string program = "/proc/self/exe";
    std::vector<std::string> words = arguments;
    std::vector<char*> argv{program.data()};
    for (auto& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int result = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns an error number and not -1, so a failure is mapped here.
    return result == 0 ? child : -1;
}

void endWithSpawningParent() {
    const char* parent = std::getenv(kParentVariable);
    if (parent == nullptr) {
        return;
    }
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have ended before the request above, leaving this child to another.
    if (std::to_string(::getppid()) != parent) {
        std::_Exit(1);
    }
}

bool killWhenReady(pid_t child, const std::function<bool()>& ready, std::chrono::seconds timeout,
                   std::chrono::microseconds delay) {
    // The deadline only bounds the wait: when it passes before `ready` holds, the child is killed
    // all the same.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!ready() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::this_thread::sleep_for(delay);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFSIGNALED(status);
}

::testing::AssertionResult passesInChild(const std::string& name, const std::vector<std::string>& variables) {
    static int children = 0;
    // The process id and a running count keep reports apart between parallel test programs and
    // between calls in one program.
    const std::filesystem::path report =
        std::filesystem::temp_directory_path() /
        ("plimo-child-" + std::to_string(::getpid()) + "-" + std::to_string(++children) + ".json");
    const pid_t child = spawnSelf(variables, {"--gtest_filter=" + name, "--gtest_output=json:" + report.string()});
    if (child < 0) {
        return ::testing::AssertionFailure() << name << ": the child could not be started";
    }
    int status = 0;
    // A signal handled in this process can interrupt the wait, which is then taken up again.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    std::ifstream file(report);
    // Parsing without exceptions turns a missing or broken report into a value that is no object,
    // so `ran` stays 0.
    const nlohmann::json read = nlohmann::json::parse(file, nullptr, false);
    file.close();
    std::error_code ignored;
    std::filesystem::remove(report, ignored);
    int ran = 0;
    std::string failures;
    if (read.is_object() && read.contains("testsuites") && read["testsuites"].is_array()) {
        for (const nlohmann::json& suite : read["testsuites"]) {
            for (const nlohmann::json& test : suite.value("testsuite", nlohmann::json::array())) {
                ++ran;
                for (const nlohmann::json& failure : test.value("failures", nlohmann::json::array())) {
                    failures += "\n" + failure.value("failure", std::string());
                }
            }
        }
    }
    // A filter that matches no test can still exit with 0, hence the demand for exactly one test
    // in the report.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && ran == 1 && failures.empty()) {
        return ::testing::AssertionSuccess();
    }
    ::testing::AssertionResult result = ::testing::AssertionFailure();
    result << name << " in a child with";
    for (const std::string& variable : variables) {
        result << " " << variable;
    }
    // A child that crashed before writing its report reads, for example, ": 0 tests ran: ended by
    // signal 11".
    if (ran != 1) {
        result << ": " << ran << " tests ran";
    }
    if (!WIFEXITED(status)) {
        result << ": ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    }
    return result << failures;
}

}  // namespace plimo::test
