// Runs a helper program under resource limits and waits for it, for the image
// layer's renderers of untrusted documents.
//
// The child gets an empty environment, /dev/null for its standard streams, no other
// open descriptor of ours, its own process group, no core file, and limits on
// address space, CPU time and file size, all set in the child before it execs. It
// is killed with its whole group when the wall-time budget runs out, and the group
// is killed again after it ends, so nothing it started lives on. Any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace plimo {

struct ProcessLimits {
    std::uint64_t addressSpaceBytes = 0;
    std::chrono::seconds cpuTime{0};
    std::uint64_t fileSizeBytes = 0;
    std::chrono::milliseconds wallTime{0};
};

struct ProcessOutcome {
    enum class Kind { exited, signalled, timedOut, notStarted };
    Kind kind = Kind::notStarted;
    int code = 0;  // the exit status, or the signal number

    bool succeeded() const { return kind == Kind::exited && code == 0; }
    // One short text for a log line: "exit status 1", "killed by signal 9", ...
    std::string description() const;
};

// Runs `program` (an absolute path; no PATH search, no shell) with `arguments`
// (argv[1] onwards) in `workingDirectory`, and waits until it ends or is killed.
ProcessOutcome runLimitedProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                                 const std::filesystem::path& workingDirectory, const ProcessLimits& limits);

}  // namespace plimo
