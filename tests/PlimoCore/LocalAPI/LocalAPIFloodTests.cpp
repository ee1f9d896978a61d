// The local API under a flood of connections that never send a byte and come back
// as soon as they are closed, as a hostile local user would make them: from a
// process of another user, and from one of the plug-in's own user.
#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "PlimoCore/LocalAPI/GuardedServer.hpp"
#include "PlimoCore/LocalAPI/LocalAPI.hpp"
#include "tests/PlimoCore/LocalAPI/LocalAPIFixture.hpp"
#include "tests/support/SpawnSelf.hpp"

namespace plimo::test {
namespace {

// "<port> <sockets> <uid, or - for this process's> <silent|trickle> <report file>"
constexpr const char* kFloodChildVariable = "PLIMO_LOCAL_API_FLOOD_CHILD";
// The user the other user's flood runs as: nobody.
constexpr uid_t kOtherUser = 65534;
// How often a trickling socket sends the next byte of a head it never finishes:
// well within the server's time-out for one read.
constexpr std::chrono::milliseconds kTricklePace{500};

// A connection to 127.0.0.1:port under way (not waited for), or -1.
int connectTo(int port) {
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(socket, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 && errno != EINPROGRESS) {
        ::close(socket);
        return -1;
    }
    return socket;
}

// Runs only in the child: keeps the sockets connected, silent or trickling, opening
// a new one for each the server closes, until killed. The report file gets a line
// "closed N" whenever the count of sockets the server closed grows.
[[noreturn]] void floodUntilKilled(const std::string& spec) {
    std::istringstream words(spec);
    int port = 0;
    std::size_t count = 0;
    std::string user;
    std::string mode;
    std::string reportFile;
    words >> port >> count >> user >> mode >> reportFile;
    const int report = ::open(reportFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = std::max<rlim_t>(files.rlim_cur, std::min<rlim_t>(files.rlim_max, count + 64));
    ::setrlimit(RLIMIT_NOFILE, &files);
    if (user != "-") {
        const auto uid = static_cast<uid_t>(std::stoul(user));
        if (::setgroups(0, nullptr) != 0 || ::setresgid(uid, uid, uid) != 0 || ::setresuid(uid, uid, uid) != 0) {
            std::_Exit(3);  // this process may not become another user
        }
    }
    std::vector<pollfd> sockets(count);
    for (pollfd& socket : sockets) {
        socket = {.fd = connectTo(port), .events = POLLIN, .revents = 0};
    }
    long closed = 0;
    long reported = -1;
    auto nextByte = std::chrono::steady_clock::now();
    for (;;) {
        (void)::poll(sockets.data(), sockets.size(), 50);
        const bool trickle = mode == "trickle" && std::chrono::steady_clock::now() >= nextByte;
        if (trickle) {
            nextByte += kTricklePace;
        }
        for (pollfd& socket : sockets) {
            char byte = 0;
            if (socket.fd < 0 || (socket.revents & (POLLERR | POLLHUP)) != 0 ||
                ((socket.revents & POLLIN) != 0 && ::recv(socket.fd, &byte, 1, MSG_DONTWAIT) <= 0)) {
                ::close(socket.fd);
                socket.fd = connectTo(port);
                ++closed;
            } else if (trickle) {
                (void)::send(socket.fd, "G", 1, MSG_NOSIGNAL);
            }
            socket.revents = 0;
        }
        if (closed != reported) {
            reported = closed;
            const std::string line = "closed " + std::to_string(closed) + "\n";
            (void)::write(report, line.data(), line.size());
        }
    }
}

// The child is recognised before main() runs, so it never lists or runs the tests.
[[maybe_unused]] const bool kRunsAsFloodChild = [] {
    if (const char* spec = std::getenv(kFloodChildVariable)) {
        floodUntilKilled(spec);
    }
    return false;
}();

// A flood from a child process, ended with the object.
class Flood {
public:
    // Starts `sockets` connections to `port` as `user` ("-": this process's user),
    // silent or trickling as `mode` says, and waits until the server has closed as
    // many of them as there are (the flood has met the server's limits), unless the
    // child ended first: started() is then false (it may not become that user).
    Flood(int port, std::size_t sockets, const std::string& user, const std::string& mode,
          const std::filesystem::path& reportFile)
        : reportFile_(reportFile) {
        child_ = spawnSelf({std::string(kFloodChildVariable) + "=" + std::to_string(port) + " " +
                            std::to_string(sockets) + " " + user + " " + mode + " " + reportFile.string()});
        while (child_ > 0 && closed() < static_cast<long>(sockets)) {
            int status = 0;
            if (::waitpid(child_, &status, WNOHANG) == child_) {
                child_ = -1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        started_ = child_ > 0;
    }
    ~Flood() {
        if (child_ > 0) {
            ::kill(child_, SIGKILL);
            int status = 0;
            ::waitpid(child_, &status, 0);
        }
    }
    Flood(const Flood&) = delete;
    Flood& operator=(const Flood&) = delete;

    bool started() const { return started_; }
    // How many of its sockets the server has closed so far.
    long closed() const {
        const std::string text = readFile(reportFile_);
        const std::size_t line = text.rfind("closed ");
        return line == std::string::npos ? 0 : std::stol(text.substr(line + 7));
    }

private:
    std::filesystem::path reportFile_;
    pid_t child_ = -1;
    bool started_ = false;
};

using LocalAPIFloodConcurrency = LocalAPIFixture;

TEST_F(LocalAPIFloodConcurrency, ReconnectingSocketsOfAnotherUserOrSilentOnesOfTheSameLeaveThePlugInAnswered) {
    struct Case {
        const char* name;
        std::size_t sockets;
        bool otherUser;
        const char* mode;
    };
    // Another user's flood meets only its own share of the server. The same user's
    // cannot be told from the plug-in, but its silent sockets give way to one that
    // sends its request at once, and its trickling ones take no thread from it: a
    // connection is served only once the head of its request has come whole.
    const Case cases[] = {
        {"300 silent of another user", 300, true, "silent"},
        {"1000 silent of another user", 1000, true, "silent"},
        {"300 trickling of another user", 300, true, "trickle"},
        {"300 silent of the same user", 300, false, "silent"},
        {"1000 silent of the same user", 1000, false, "silent"},
        {"300 trickling of the same user", 300, false, "trickle"},
    };
    constexpr int kProbes = 24;
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Flood flood(port, c.sockets, c.otherUser ? std::to_string(kOtherUser) : "-", c.mode,
                          folder / ("flood-" + std::to_string(round++)));
        if (!flood.started()) {
            ASSERT_TRUE(c.otherUser) << "the flood of this process's user did not start";
            std::printf("[ SKIPPED  ] %s: this process may not start one of another user\n", c.name);
            continue;
        }
        int answered = 0;
        std::chrono::steady_clock::duration slowest{};
        for (int probe = 0; probe < kProbes; ++probe) {
            httplib::Client client("127.0.0.1", port);
            // Only ends the test when the server never answers; not a measure of speed.
            client.set_connection_timeout(20);
            client.set_read_timeout(20);
            const auto started = std::chrono::steady_clock::now();
            const httplib::Result answer =
                client.Get("/ping", {{"Host", "127.0.0.1:" + std::to_string(port)}, {"x-plimo-local-token", token}});
            if (!answer || answer->status != 200) {
                break;
            }
            slowest = std::max(slowest, std::chrono::steady_clock::now() - started);
            ++answered;
        }
        EXPECT_EQ(answered, kProbes);
        std::printf("[  FLOOD   ] %s: %d of %d probes answered, the slowest in %lld ms; %ld sockets closed\n", c.name,
                    answered, kProbes,
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(slowest).count()),
                    flood.closed());
    }
}

// The process's soft limit on open descriptors set to `limit` while the object
// lives, as most programs start with it.
class LoweredDescriptorLimit {
public:
    explicit LoweredDescriptorLimit(rlim_t limit) {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        const rlimit lowered{std::min(limit, saved_.rlim_max), saved_.rlim_max};
        ::setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~LoweredDescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &saved_); }
    LoweredDescriptorLimit(const LoweredDescriptorLimit&) = delete;
    LoweredDescriptorLimit& operator=(const LoweredDescriptorLimit&) = delete;

private:
    rlimit saved_{};
};

std::size_t openDescriptors() {
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator()));
}

// Eight users who each keep 250 silent sockets connected: each stays within its own
// share, but together they held every descriptor of a process at the usual limit of
// 1,024, after which the plug-in was answered no more and whatever else needed a
// descriptor failed. All peers together now give way well below the limit.
TEST_F(LocalAPIFloodConcurrency, TheFloodsOfEightUsersLeaveTheProcessItsDescriptorsAndThePlugInAnswered) {
    constexpr rlim_t kLimit = 1024;
    const LoweredDescriptorLimit lowered(kLimit);
    // The server sizes its limits when it starts.
    LocalAPI::shared().stop();
    LocalAPI::shared().start();
    token = currentToken();
    constexpr int kUsers = 8;
    constexpr std::size_t kSocketsEach = 250;
    std::vector<std::unique_ptr<Flood>> floods;
    bool otherUsers = true;
    for (int user = 0; user < kUsers; ++user) {
        const std::filesystem::path report = folder / ("users-flood-" + std::to_string(user));
        floods.push_back(std::make_unique<Flood>(
            port, kSocketsEach, otherUsers ? std::to_string(kOtherUser - user) : "-", "silent", report));
        if (!floods.back()->started()) {
            ASSERT_TRUE(otherUsers) << "the flood of this process's user did not start";
            // Not the superuser: the floods are this process's user's, one peer.
            std::printf("[ SKIPPED  ] users of their own: this process may not start floods of other users\n");
            otherUsers = false;
            floods.back() = std::make_unique<Flood>(port, kSocketsEach, "-", "silent", report);
            ASSERT_TRUE(floods.back()->started());
        }
    }
    constexpr int kProbes = 24;
    int answered = 0;
    std::size_t mostOpen = 0;
    for (int probe = 0; probe < kProbes; ++probe) {
        mostOpen = std::max(mostOpen, openDescriptors());
        int pipe[2] = {-1, -1};
        EXPECT_EQ(::pipe(pipe), 0) << "no descriptor left: " << std::strerror(errno);
        ::close(pipe[0]);
        ::close(pipe[1]);
        httplib::Client client("127.0.0.1", port);
        // Only ends the test when the server never answers; not a measure of speed.
        client.set_connection_timeout(20);
        client.set_read_timeout(20);
        const httplib::Result answer =
            client.Get("/ping", {{"Host", "127.0.0.1:" + std::to_string(port)}, {"x-plimo-local-token", token}});
        answered += answer && answer->status == 200 ? 1 : 0;
    }
    EXPECT_EQ(answered, kProbes);
    EXPECT_LE(mostOpen, kLimit / 2) << "the floods held most of the process's descriptors";
    long closed = 0;
    for (const auto& flood : floods) {
        closed += flood->closed();
    }
    std::printf(
        "[  FLOOD   ] %d users x %zu silent sockets: %d of %d probes answered, at most %zu descriptors open; "
        "%ld sockets closed\n",
        kUsers, kSocketsEach, answered, kProbes, mostOpen, closed);
}

}  // namespace
}  // namespace plimo::test
