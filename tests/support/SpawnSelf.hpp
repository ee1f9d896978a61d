// Starts this test program again as a child process, for tests that kill a process
// in the middle of its work. The child gets the parent's environment with
// `variables` ("NAME=value") set over it and `arguments` after the program name;
// its standard output goes to /dev/null. A child ends with the parent (see
// endWithSpawningParent()), so a stopped test run leaves none running.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <sys/types.h>

#include <gtest/gtest.h>

namespace plimo::test {

// The child's process id, or -1 when it could not be started.
pid_t spawnSelf(const std::vector<std::string>& variables, const std::vector<std::string>& arguments = {});

// Called first in main(): in a child that spawnSelf() started, has the kernel kill
// this process when the parent ends, and ends it at once if the parent already has.
// Does nothing in a program that was not started so.
void endWithSpawningParent();

// Waits until `ready` holds (at most `timeout`), then `delay` more, then kills
// `child` with SIGKILL and reaps it. True when the kill ended it; false when it had
// ended by itself.
bool killWhenReady(pid_t child, const std::function<bool()>& ready, std::chrono::seconds timeout,
                   std::chrono::microseconds delay);

// Runs the test `name` ("Suite.Test") of this program again in a child with
// `variables` set, for what a process decides once (a screen's pixel ratio), and
// waits for it to end: success when it ran and passed there, else a failure that
// carries the child's failure messages.
::testing::AssertionResult passesInChild(const std::string& name, const std::vector<std::string>& variables);

}  // namespace plimo::test
