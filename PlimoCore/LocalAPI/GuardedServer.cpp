#include "PlimoCore/LocalAPI/GuardedServer.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace plimo {
namespace {

using Clock = std::chrono::steady_clock;

// How often a wait looks whether the server still runs: stop() ends every
// connection within about this time.
constexpr std::chrono::milliseconds kStopCheck{100};

// One thread per connection, up to `limit` at once; further connections wait in
// line for a thread to come free. Threads stay until the server stops.
class ConnectionThreads : public httplib::TaskQueue {
public:
    explicit ConnectionThreads(std::size_t limit) : limit_(limit) {}

    void enqueue(std::function<void()> task) override {
        const std::lock_guard lock(mutex_);
        waiting_.push_back(std::move(task));
        if (idle_ >= waiting_.size()) {
            changed_.notify_one();
        } else if (threads_.size() < limit_) {
            threads_.emplace_back([this] { work(); });
        }
    }

    // Called by the listening thread once it accepts no more; the connections'
    // own waits notice the stop.
    void shutdown() override {
        std::vector<std::thread> threads;
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
            threads.swap(threads_);
        }
        changed_.notify_all();
        for (std::thread& thread : threads) {
            thread.join();
        }
    }

private:
    void work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            ++idle_;
            changed_.wait(lock, [&] { return !waiting_.empty() || stopping_; });
            --idle_;
            if (waiting_.empty()) {
                return;
            }
            std::function<void()> task = std::move(waiting_.front());
            waiting_.pop_front();
            lock.unlock();
            task();
            lock.lock();
        }
    }

    const std::size_t limit_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> waiting_;  // guarded by mutex_
    std::vector<std::thread> threads_;           // guarded by mutex_
    std::size_t idle_ = 0;                       // guarded by mutex_
    bool stopping_ = false;                      // guarded by mutex_
};

// Whether the connection that the calling thread serves ends after its answer.
thread_local bool* closeAfterAnswerFlag = nullptr;

std::chrono::microseconds duration(time_t seconds, time_t microseconds) {
    return std::chrono::seconds(seconds) + std::chrono::microseconds(microseconds);
}

void addressOf(const sockaddr_storage& address, std::string& ip, int& port) {
    std::array<char, INET6_ADDRSTRLEN> text{};
    if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        ::inet_ntop(AF_INET, &v4.sin_addr, text.data(), text.size());
        port = ntohs(v4.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        ::inet_ntop(AF_INET6, &v6.sin6_addr, text.data(), text.size());
        port = ntohs(v6.sin6_port);
    }
    ip = text.data();
}

// A connection's socket for the library's request handling: reads are buffered
// (the library reads the head a byte at a time), every wait is bounded by the
// server's time-outs and, while a head is being read, by its deadline, and every
// wait ends soon after the server stops.
class ConnectionStream : public httplib::Stream {
public:
    ConnectionStream(socket_t socket, std::function<bool()> serving, std::chrono::microseconds readTimeout,
                     std::chrono::microseconds writeTimeout)
        : socket_(socket), serving_(std::move(serving)), readTimeout_(readTimeout), writeTimeout_(writeTimeout) {}

    bool is_readable() const override { return buffered() > 0 || waitFor(POLLIN, readTimeout_); }
    bool is_writable() const override { return waitFor(POLLOUT, writeTimeout_); }

    ssize_t read(char* bytes, size_t size) override {
        if (buffered() == 0) {
            if (!waitFor(POLLIN, readTimeout_)) {
                return -1;
            }
            if (size >= buffer_.size()) {
                return receive(bytes, size);
            }
            const ssize_t received = receive(buffer_.data(), buffer_.size());
            if (received <= 0) {
                return received;
            }
            begin_ = 0;
            end_ = static_cast<std::size_t>(received);
        }
        const std::size_t taken = std::min(size, buffered());
        std::memcpy(bytes, buffer_.data() + begin_, taken);
        begin_ += taken;
        return static_cast<ssize_t>(taken);
    }

    ssize_t write(const char* bytes, size_t size) override {
        if (!waitFor(POLLOUT, writeTimeout_)) {
            return -1;
        }
        ssize_t sent = 0;
        do {
            sent = ::send(socket_, bytes, size, MSG_NOSIGNAL);
        } while (sent < 0 && errno == EINTR);
        return sent;
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (::getpeername(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            addressOf(address, ip, port);
        }
    }

    void get_local_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            addressOf(address, ip, port);
        }
    }

    socket_t socket() const override { return socket_; }

    // Bounds every wait until disarmHeadDeadline() by `deadline`.
    void armHeadDeadline(Clock::time_point deadline) { headDeadline_ = deadline; }
    void disarmHeadDeadline() { headDeadline_.reset(); }

    // Waits up to `timeout` for the next request of a kept-alive connection.
    bool awaitNextRequest(std::chrono::microseconds timeout) const {
        return buffered() > 0 || waitFor(POLLIN, timeout);
    }

private:
    std::size_t buffered() const { return end_ - begin_; }

    ssize_t receive(char* bytes, std::size_t size) const {
        ssize_t received = 0;
        do {
            received = ::recv(socket_, bytes, size, 0);
        } while (received < 0 && errno == EINTR);
        return received;
    }

    // Whether the socket became ready for `events` within `timeout` (and before
    // the head deadline, while one is armed); for reading, also while the server
    // still runs.
    bool waitFor(short events, std::chrono::microseconds timeout) const {
        Clock::time_point until = Clock::now() + timeout;
        if (headDeadline_) {
            until = std::min(until, *headDeadline_);
        }
        for (;;) {
            // A stopped server reads nothing more, but still writes the answers
            // it is giving.
            if (events == POLLIN && !serving_()) {
                return false;
            }
            const Clock::time_point now = Clock::now();
            if (now >= until) {
                return false;
            }
            const auto slice = std::min<Clock::duration>(until - now, kStopCheck);
            const auto milliseconds =
                std::max<long long>(1, std::chrono::ceil<std::chrono::milliseconds>(slice).count());
            pollfd watched{.fd = socket_, .events = events, .revents = 0};
            const int ready = ::poll(&watched, 1, static_cast<int>(milliseconds));
            if (ready > 0) {
                return true;  // also on an error or a hang-up, which the next call reports
            }
            if (ready < 0 && errno != EINTR) {
                return false;
            }
        }
    }

    const socket_t socket_;
    const std::function<bool()> serving_;
    const std::chrono::microseconds readTimeout_;
    const std::chrono::microseconds writeTimeout_;
    std::optional<Clock::time_point> headDeadline_;
    std::array<char, 4096> buffer_{};
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
};

}  // namespace

GuardedServer::GuardedServer() {
    new_task_queue = [] { return new ConnectionThreads(kMaxConnections); };
}

void GuardedServer::closeAfterAnswer() {
    if (closeAfterAnswerFlag != nullptr) {
        *closeAfterAnswerFlag = true;
    }
}

bool GuardedServer::process_and_close_socket(socket_t sock) {
    ConnectionStream stream(
        sock, [this] { return accepting(); }, duration(read_timeout_sec_, read_timeout_usec_),
        duration(write_timeout_sec_, write_timeout_usec_));
    bool closeAfter = false;
    closeAfterAnswerFlag = &closeAfter;
    for (std::size_t left = keep_alive_max_count_; left > 0 && accepting(); --left) {
        if (left != keep_alive_max_count_ && !stream.awaitNextRequest(std::chrono::seconds(keep_alive_timeout_sec_))) {
            break;
        }
        if (readingHeads_.fetch_add(1) >= kMaxReadingHeads) {
            readingHeads_.fetch_sub(1);
            break;
        }
        stream.armHeadDeadline(Clock::now() + kHeadDeadline);
        bool headArrived = false;
        bool connectionClosed = false;
        const bool answered =
            process_request(stream, left == 1 || !accepting(), connectionClosed, [&](httplib::Request&) {
                stream.disarmHeadDeadline();
                readingHeads_.fetch_sub(1);
                headArrived = true;
            });
        if (!headArrived) {
            readingHeads_.fetch_sub(1);
        }
        if (!answered || !headArrived || connectionClosed || closeAfter) {
            break;
        }
    }
    closeAfterAnswerFlag = nullptr;
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return true;
}

}  // namespace plimo
