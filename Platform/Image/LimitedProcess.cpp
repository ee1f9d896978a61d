#include "Platform/Image/LimitedProcess.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace plimo {
namespace {

void setLimit(int resource, rlim_t value) {
    const rlimit limit{value, value};
    setrlimit(resource, &limit);
}

// Runs in the child between fork and exec: only async-signal-safe calls.
[[noreturn]] void execLimited(const char* program, char* const* argv, const char* directory,
                              const ProcessLimits& limits) {
    setpgid(0, 0);
    if (limits.addressSpaceBytes > 0) {
        setLimit(RLIMIT_AS, static_cast<rlim_t>(limits.addressSpaceBytes));
    }
    if (limits.cpuTime.count() > 0) {
        // The soft limit sends SIGXCPU, which ends the program; the hard limit one
        // second later kills a program that catches it.
        const rlimit cpu{static_cast<rlim_t>(limits.cpuTime.count()), static_cast<rlim_t>(limits.cpuTime.count() + 1)};
        setrlimit(RLIMIT_CPU, &cpu);
    }
    if (limits.fileSizeBytes > 0) {
        setLimit(RLIMIT_FSIZE, static_cast<rlim_t>(limits.fileSizeBytes));
    }
    setLimit(RLIMIT_CORE, 0);
    const int null = open("/dev/null", O_RDWR);
    if (null < 0 || dup2(null, 0) < 0 || dup2(null, 1) < 0 || dup2(null, 2) < 0) {
        _exit(126);
    }
    syscall(SYS_close_range, 3U, ~0U, 0U);
    if (chdir(directory) != 0) {
        _exit(126);
    }
    char* const environment[] = {nullptr};
    execve(program, argv, environment);
    _exit(127);
}

ProcessOutcome outcomeOf(int status) {
    if (WIFSIGNALED(status)) {
        return {ProcessOutcome::Kind::signalled, WTERMSIG(status)};
    }
    return {ProcessOutcome::Kind::exited, WEXITSTATUS(status)};
}

// Waits up to `budget` for `pid` to end, without reaping it: while the ended child
// is not reaped its process group keeps its number, so killing the group cannot
// reach an unrelated process that got the number later. True when it ended.
bool waitForEnd(pid_t pid, std::chrono::milliseconds budget) {
    const auto deadline = std::chrono::steady_clock::now() + budget;
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    bool ended = false;
    for (;;) {
        siginfo_t info{};
        const int result = waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
        if ((result == 0 && info.si_pid == pid) || (result < 0 && errno != EINTR)) {
            ended = true;
            break;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            break;
        }
        if (pidfd >= 0) {
            pollfd entry{pidfd, POLLIN, 0};
            poll(&entry, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 1000)));
        } else {
            std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(10)));
        }
    }
    if (pidfd >= 0) {
        close(pidfd);
    }
    return ended;
}

}  // namespace

std::string ProcessOutcome::description() const {
    switch (kind) {
    case Kind::exited: return "exit status " + std::to_string(code);
    case Kind::signalled: return "killed by signal " + std::to_string(code);
    case Kind::timedOut: return "killed after its time ran out";
    case Kind::notStarted: return "could not be started";
    }
    return "ended";
}

ProcessOutcome runLimitedProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                                 const std::filesystem::path& workingDirectory, const ProcessLimits& limits) {
    // Everything the child needs is built before fork: after it, the child may not
    // allocate (another thread may have held the allocator's lock).
    std::vector<std::string> texts;
    texts.reserve(arguments.size() + 1);
    texts.push_back(program.string());
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    argv.reserve(texts.size() + 1);
    for (std::string& text : texts) {
        argv.push_back(text.data());
    }
    argv.push_back(nullptr);
    const std::string directory = workingDirectory.string();

    const pid_t pid = fork();
    if (pid < 0) {
        return {ProcessOutcome::Kind::notStarted, errno};
    }
    if (pid == 0) {
        execLimited(texts.front().c_str(), argv.data(), directory.c_str(), limits);
    }
    setpgid(pid, pid);  // also here, so the group exists whichever side runs first

    const bool ended = waitForEnd(pid, limits.wallTime.count() > 0 ? limits.wallTime : std::chrono::hours(24));
    // The whole group goes, whether the program ended or ran out of time: nothing it
    // started may live on.
    kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ProcessOutcome outcome = ended ? outcomeOf(status) : ProcessOutcome{ProcessOutcome::Kind::timedOut, SIGKILL};
    if (outcome.kind == ProcessOutcome::Kind::exited && outcome.code == 127) {
        outcome = {ProcessOutcome::Kind::notStarted, 127};
    }
    return outcome;
}

}  // namespace plimo
