// Stand-ins for the plug-in's peers, for its suites, benchmarks and screen cases:
// a host with no documents (support version chosen by the caller), a fake Plimo (a
// loopback server that answers the challenge under the token of the token file it
// writes, and whatever the caller sets per route); and RawListener, a listener
// that is not Plimo.
#pragma once

#include <algorithm>
#include <condition_variable>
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

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include "SKPlimoPlugin/Core/PlimoEndpoint.hpp"
#include "SketchHost/API/HostAPI.hpp"
#include "tests/support/RawListener.hpp"

namespace skp::test {

using plimo::test::RawListener;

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

}  // namespace skp::test
