// Stand-ins for the plug-in's peers, for its suites, benchmarks and screen cases:
// a host with no documents (support version chosen by the caller), a fake Plimo (a
// loopback server that answers the challenge under the token of the token file it
// writes, and whatever the caller sets per route), and a listener that is not
// Plimo.
#pragma once

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "SKPlimoPlugin/Core/PlimoEndpoint.hpp"
#include "SketchHost/API/HostAPI.hpp"

namespace skp::test {

class PluginTestHost : public sk::HostAPI {
public:
    explicit PluginTestHost(int supportVersion = 52, std::filesystem::path bundle = {})
        : supportVersion_(supportVersion), bundle_(std::move(bundle)) {}
    int supportVersion() const override { return supportVersion_; }
    std::filesystem::path bundleFolder() const override { return bundle_; }
    std::vector<sk::Document*> documents() override { return {}; }
    sk::Document* currentDocument() override { return nullptr; }
    sk::PluginCommand& pluginCommand() override { std::abort(); }
    QMenu* pluginsMenu() override { return nullptr; }
    Qt::KeyboardModifiers currentModifiers() const override { return Qt::NoModifier; }
    void log(const std::string& line) override { lines.push_back(line); }
    void addAction(const std::string&, sk::ActionHandler) override {}
    void postEvent(const nlohmann::json&) override {}
    void observeDocuments(std::function<void(sk::Document&, sk::DocumentEvent)>) override {}
    std::string program() const override { return "plimo-sketch-host"; }
    std::vector<std::string> arguments() const override { return {}; }
    void quit() override {}

    std::vector<std::string> lines;

private:
    int supportVersion_;
    std::filesystem::path bundle_;
};

class FakePlimo {
public:
    struct Answer {
        int status = 200;
        std::string body;
    };

    // Listens on a free loopback port and writes the token file (folder 0700,
    // file 0600) under `runtime`.
    explicit FakePlimo(const std::filesystem::path& runtime, std::string token = "00aa11bb22cc33dd")
        : token_(std::move(token)), tokenFile_(runtime / "com.plimoapp.Plimo" / "local-api.json") {
        server_.Get("/challenge", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(mutex_);
            const std::string key = foreign_ ? "not-the-token" : token_;
            response.set_content(
                nlohmann::json{{"hmac", PlimoEndpoint::challengeAnswer(request.get_param_value("nonce"), key)}}.dump(),
                "application/json");
        });
        const auto route = [this](const httplib::Request& request, httplib::Response& response) {
            std::unique_lock lock(mutex_);
            ++hits_[request.path];
            if (!held_.empty() && request.path.starts_with(held_)) {
                // Held until released: counts how many wait at once.
                mostHeld_ = std::max(mostHeld_, ++holding_);
                changed_.notify_all();
                changed_.wait(lock, [&] { return held_.empty(); });
                --holding_;
            }
            // Held or arriving while Plimo goes away (before it stops listening): the
            // head goes out, the body never; the connection drops mid-answer.
            if (hangUp_) {
                response.set_content_provider(64, "application/json",
                                              [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
                return;
            }
            tokensSeen_.emplace_back(request.path, request.get_header_value("x-plimo-local-token"));
            if (request.get_header_value("x-plimo-local-token") != token_) {
                response.status = 403;
                return;
            }
            const auto found = answers_.find(request.path);
            const Answer answer = found != answers_.end()
                                      ? found->second
                                      : Answer{200, R"({"success": true, "result": {"current_sketch_build": -1}})"};
            response.status = answer.status;
            response.set_content(answer.body, "application/json");
        };
        server_.Get(".*", route);
        // Every kept-alive connection holds a server thread; the downloads' five and
        // the manager's own must leave threads for the challenges, as Plimo's do.
        server_.new_task_queue = [] { return new httplib::ThreadPool(32); };
        server_.Post(".*", route);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) {
            std::this_thread::yield();
        }
        writeTokenFile(port_, token_);
    }
    ~FakePlimo() { goAway(); }

    // Stops listening, as a Plimo that quit: later connections are refused.
    void goAway() {
        if (thread_.joinable()) {
            release(true);
            server_.stop();
            thread_.join();
        }
    }
    // Requests whose path starts with `prefix` wait until release().
    void hold(const std::string& prefix) {
        std::lock_guard lock(mutex_);
        held_ = prefix;
    }
    // Lets the held requests go on; with `hangUp` they end without their answer.
    void release(bool hangUp = false) {
        std::lock_guard lock(mutex_);
        held_.clear();
        hangUp_ = hangUp;
        changed_.notify_all();
    }
    int holding() {
        std::lock_guard lock(mutex_);
        return holding_;
    }
    int mostHeldAtOnce() {
        std::lock_guard lock(mutex_);
        return mostHeld_;
    }

    void writeTokenFile(int port, const std::string& token) {
        std::filesystem::create_directories(tokenFile_.parent_path());
        ::chmod(tokenFile_.parent_path().c_str(), 0700);
        std::filesystem::remove(tokenFile_);
        std::ofstream(tokenFile_) << nlohmann::json{{"port", port}, {"token", token}}.dump();
        ::chmod(tokenFile_.c_str(), 0600);
    }
    // Later requests need `token`; the file still names the old one until rewritten.
    void changeToken(const std::string& token) {
        std::lock_guard lock(mutex_);
        token_ = token;
    }
    void answer(const std::string& path, Answer answer) {
        std::lock_guard lock(mutex_);
        answers_[path] = std::move(answer);
    }
    // Answers the challenge under another key, as a listener without the token would.
    void actForeign() {
        std::lock_guard lock(mutex_);
        foreign_ = true;
    }
    int hits(const std::string& path) {
        std::lock_guard lock(mutex_);
        return hits_[path];
    }
    // The tokens of the requests whose path starts with `prefix`, in arrival order.
    // Tests name the path they drive: a status check that another process's bus
    // signal sets off may arrive at any time.
    std::vector<std::string> tokensSeen(std::string_view prefix = "") {
        std::lock_guard lock(mutex_);
        std::vector<std::string> tokens;
        for (const auto& [path, token] : tokensSeen_) {
            if (path.starts_with(prefix)) {
                tokens.push_back(token);
            }
        }
        return tokens;
    }
    const std::filesystem::path& tokenFile() const { return tokenFile_; }
    int port() const { return port_; }

private:
    httplib::Server server_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string held_;
    int holding_ = 0;
    int mostHeld_ = 0;
    bool hangUp_ = false;
    std::string token_;
    bool foreign_ = false;
    std::map<std::string, Answer> answers_;
    std::map<std::string, int> hits_;
    std::vector<std::pair<std::string, std::string>> tokensSeen_;  // path, token
    std::filesystem::path tokenFile_;
    int port_ = 0;
};

// A listener that is not Plimo, on a loopback port (a free one, or one that Plimo
// held before): it records every byte it receives and every connection it takes,
// and answers each request head with `answer` (nothing when empty), or, `endless`,
// with a stream of bytes that only stops when the client goes.
class RawListener {
public:
    explicit RawListener(int port = 0, std::string answer = {}, bool endless = false)
        : answer_(std::move(answer)), endless_(endless) {
        listening_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int yes = 1;
        // The port of a Plimo that just went keeps its closing connections a while.
        ::setsockopt(listening_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        ::setsockopt(listening_, SOL_SOCKET, SO_REUSEPORT, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        if (::bind(listening_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listening_, 16) != 0) {
            std::perror("RawListener");
            std::abort();  // the test's port is taken: nothing it checks would mean anything
        }
        socklen_t size = sizeof address;
        ::getsockname(listening_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
        ::pipe2(stop_, O_CLOEXEC);
        thread_ = std::thread([this] { serve(); });
    }
    ~RawListener() {
        const char byte = 0;
        [[maybe_unused]] const ssize_t written = ::write(stop_[1], &byte, 1);
        thread_.join();
        for (const int fd : {listening_, stop_[0], stop_[1]}) {
            ::close(fd);
        }
    }
    int port() const { return port_; }
    int connections() {
        std::lock_guard lock(mutex_);
        return connections_;
    }
    std::string received() {
        std::lock_guard lock(mutex_);
        return received_;
    }

private:
    void serve() {
        struct Peer {
            int fd;
            std::string pending;
            std::size_t answers = 0;  // request heads answered
        };
        std::vector<Peer> peers;
        const std::string stream(64 * 1024, 'x');
        for (;;) {
            std::vector<pollfd> watched = {{stop_[0], POLLIN, 0}, {listening_, POLLIN, 0}};
            for (const Peer& peer : peers) {
                const bool writing = endless_ && peer.answers > 0;
                watched.push_back({peer.fd, static_cast<short>(POLLIN | (writing ? POLLOUT : 0)), 0});
            }
            if (::poll(watched.data(), watched.size(), -1) < 0) {
                continue;
            }
            if (watched[0].revents != 0) {
                break;
            }
            const std::size_t polled = peers.size();
            if (watched[1].revents != 0) {
                const int fd = ::accept4(listening_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
                if (fd >= 0) {
                    peers.push_back({fd, {}});
                    std::lock_guard lock(mutex_);
                    ++connections_;
                }
            }
            for (std::size_t index = 0; index < polled; ++index) {
                Peer& peer = peers[index];
                const short events = watched[index + 2].revents;
                bool gone = false;
                if (events & POLLIN) {
                    char chunk[4096];
                    const ssize_t count = ::recv(peer.fd, chunk, sizeof chunk, 0);
                    if (count <= 0) {
                        gone = true;
                    } else {
                        peer.pending.append(chunk, static_cast<std::size_t>(count));
                        std::lock_guard lock(mutex_);
                        received_.append(chunk, static_cast<std::size_t>(count));
                    }
                }
                for (std::size_t end = peer.pending.find("\r\n\r\n"); !gone && end != std::string::npos;
                     end = peer.pending.find("\r\n\r\n")) {
                    peer.pending.erase(0, end + 4);
                    ++peer.answers;
                    if (!answer_.empty()) {
                        ::send(peer.fd, answer_.data(), answer_.size(), MSG_NOSIGNAL);
                    }
                }
                if (!gone && (events & POLLOUT) && ::send(peer.fd, stream.data(), stream.size(), MSG_NOSIGNAL) < 0 &&
                    errno != EAGAIN) {
                    gone = true;
                }
                if (gone || (events & (POLLHUP | POLLERR))) {
                    ::close(peer.fd);
                    peer.fd = -1;
                }
            }
            std::erase_if(peers, [](const Peer& peer) { return peer.fd < 0; });
        }
        for (const Peer& peer : peers) {
            ::close(peer.fd);
        }
    }

    const std::string answer_;
    const bool endless_;
    int listening_ = -1;
    int port_ = 0;
    int stop_[2] = {-1, -1};
    std::thread thread_;
    std::mutex mutex_;
    int connections_ = 0;
    std::string received_;
};

}  // namespace skp::test
