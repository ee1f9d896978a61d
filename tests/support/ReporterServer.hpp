// A small HTTP server on 127.0.0.1 that stands in for the crash and analytics
// services: POST "/reporter/events" and POST "/reporter/crashes" record what
// arrives and answer 200, unless told to fail or to hold the answer. Any thread
// may read the record while it serves.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "Platform/Net/ListenSocket.hpp"

#include "tests/support/cloud/ServerStop.hpp"

namespace plimo::test {

class ReporterServer {
public:
    struct Part {
        std::string fileName;
        std::string contentType;
        std::string content;
    };
    struct Upload {
        std::map<std::string, std::string> headers;  // names in lower case
        std::map<std::string, Part> parts;           // by field name
        std::string body;                            // the raw body (empty for a parsed form)

        // The body and every part's name, file name and content: all that was sent
        // but the headers.
        std::string text() const {
            std::string all = body;
            for (const auto& [name, part] : parts) {
                all += "\n" + name + "\n" + part.fileName + "\n" + part.content;
            }
            return all;
        }
    };

    ReporterServer() {
        const auto record = [](const httplib::Request& request, Upload& upload) {
            for (const auto& [name, value] : request.headers) {
                std::string lower = name;
                for (char& c : lower) {
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                }
                upload.headers[lower] = value;
            }
            for (const auto& [name, file] : request.files) {
                upload.parts[name] = {file.filename, file.content_type, file.content};
            }
            upload.body = request.body;
        };
        server_.Post("/reporter/events", [this, record](const httplib::Request& request, httplib::Response& response) {
            Upload upload;
            record(request, upload);
            answer(events_, std::move(upload), response);
        });
        server_.Post("/reporter/crashes", [this, record](const httplib::Request& request, httplib::Response& response) {
            Upload upload;
            record(request, upload);
            answer(crashes_, std::move(upload), response);
        });
        server_.set_socket_options(reuseAddressOnly);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    ~ReporterServer() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        stopServerAtOnce(server_, port_);
        thread_.join();
    }
    ReporterServer(const ReporterServer&) = delete;
    ReporterServer& operator=(const ReporterServer&) = delete;

    std::string eventsURL() const { return "http://127.0.0.1:" + std::to_string(port_) + "/reporter/events"; }
    std::string crashesURL() const { return "http://127.0.0.1:" + std::to_string(port_) + "/reporter/crashes"; }

    // The next `times` requests (of either route) answer `status`.
    void failNext(int status, int times = 1) {
        const std::lock_guard lock(mutex_);
        failures_.assign(static_cast<std::size_t>(times), status);
    }
    // Whether bodies and parts are kept (true by default); benchmarks send many
    // large ones and keep only the headers.
    void setKeepsContent(bool keeps) {
        const std::lock_guard lock(mutex_);
        keepsContent_ = keeps;
    }
    // The next request is recorded, then its answer waits until the server stops.
    void holdNext() {
        const std::lock_guard lock(mutex_);
        hold_ = true;
    }

    std::vector<Upload> eventUploads() const {
        const std::lock_guard lock(mutex_);
        return events_;
    }
    // Every event of every batch, in arrival order.
    std::vector<nlohmann::json> events() const {
        std::vector<nlohmann::json> all;
        for (const Upload& upload : eventUploads()) {
            const nlohmann::json batch = nlohmann::json::parse(upload.body, nullptr, false);
            if (batch.contains("events")) {
                for (const auto& event : batch["events"]) {
                    all.push_back(event);
                }
            }
        }
        return all;
    }
    std::vector<Upload> crashUploads() const {
        const std::lock_guard lock(mutex_);
        return crashes_;
    }

    // Waits until `condition` holds (checked whenever a request arrives), at most `timeout`.
    bool waitFor(const std::function<bool()>& condition, std::chrono::seconds timeout = std::chrono::seconds(30)) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::unique_lock lock(mutex_);
            changed_.wait_for(lock, std::chrono::milliseconds(50));
        }
        return true;
    }

private:
    void answer(std::vector<Upload>& list, Upload upload, httplib::Response& response) {
        std::unique_lock lock(mutex_);
        if (!keepsContent_) {
            upload.parts.clear();
            upload.body.clear();
        }
        list.push_back(std::move(upload));
        int status = 200;
        if (!failures_.empty()) {
            status = failures_.front();
            failures_.erase(failures_.begin());
        }
        const bool hold = std::exchange(hold_, false);
        changed_.notify_all();
        if (hold) {
            changed_.wait(lock, [this] { return stopping_; });
        }
        response.status = status;
        response.set_content("{}", "application/json");
    }

    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool stopping_ = false;
    bool hold_ = false;
    bool keepsContent_ = true;
    std::vector<int> failures_;
    std::vector<Upload> events_;
    std::vector<Upload> crashes_;
};

}  // namespace plimo::test
