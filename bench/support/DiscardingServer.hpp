// Runs DiscardingHttpServer (see bench/support/DiscardingHttpServer.cpp) as a child
// process for as long as this object lives, so that the receiving side of a
// benchmark's uploads spends neither this process's CPU time nor its memory. The
// child ends when this object goes, or with this process however it ends (its
// standard input, a pipe from here, then closes).
// Used from one thread.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

extern char** environ;

namespace plimo::bench {

class DiscardingServer {
public:
    // Starts the server program at `program`; throws when it cannot start.
    explicit DiscardingServer(const std::string& program) {
        int input[2] = {-1, -1};
        int output[2] = {-1, -1};
        if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0) {
            throw std::runtime_error("no pipe for the discarding server");
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        char* arguments[] = {const_cast<char*>(program.c_str()), nullptr};
        const int failed = ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, arguments, environ);
        posix_spawn_file_actions_destroy(&actions);
        if (failed != 0) {
            pid_ = -1;
        }
        ::close(input[0]);
        ::close(output[1]);
        input_ = input[1];
        std::string line;
        char byte = 0;
        while (failed == 0 && ::read(output[0], &byte, 1) == 1 && byte != '\n') {
            line += byte;
        }
        ::close(output[0]);
        port_ = std::atoi(line.c_str());
        if (failed != 0 || port_ <= 0) {
            stop();
            throw std::runtime_error("the discarding server did not start: " + program);
        }
    }
    ~DiscardingServer() { stop(); }
    DiscardingServer(const DiscardingServer&) = delete;
    DiscardingServer& operator=(const DiscardingServer&) = delete;

    // "http://127.0.0.1:<port><path>".
    std::string url(std::string_view path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
    }

private:
    void stop() {
        if (input_ >= 0) {
            ::close(input_);
            input_ = -1;
        }
        if (pid_ > 0) {
            int status = 0;
            ::waitpid(pid_, &status, 0);
            pid_ = -1;
        }
    }

    pid_t pid_ = -1;
    int input_ = -1;
    int port_ = 0;
};

}  // namespace plimo::bench
