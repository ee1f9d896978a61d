// Starts this test program again as a child process, for tests that kill a process
// in the middle of its work. The child gets the parent's environment with
// `variables` ("NAME=value") set over it and `arguments` after the program name;
// its standard output goes to /dev/null.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace plimo::test {

// The child's process id, or -1 when it could not be started.
pid_t spawnSelf(const std::vector<std::string>& variables, const std::vector<std::string>& arguments = {});

// Waits until `ready` holds (at most `timeout`), then `delay` more, then kills
// `child` with SIGKILL and reaps it. True when the kill ended it; false when it had
// ended by itself.
bool killWhenReady(pid_t child, const std::function<bool()>& ready, std::chrono::seconds timeout,
                   std::chrono::microseconds delay);

}  // namespace plimo::test
