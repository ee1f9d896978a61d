#include "PlimoCore/LocalAPI/GuardedServer.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Platform/Files/DescriptorLimit.hpp"
#include "Platform/Net/SocketOwner.hpp"

namespace plimo {
namespace {

using Clock = std::chrono::steady_clock;

// How often a wait looks whether the server still runs: stop() ends every
// connection within about this time.
constexpr std::chrono::milliseconds kStopCheck{100};

// The key of the peers whose owner the socket tables did not give.
constexpr std::int64_t kUnknownPeer = -1;

// How long a connection may have sent nothing before a peer's need of room counts
// it as silent (see reclaimFrom()).
constexpr std::chrono::seconds kSilentGrace{1};

// How long a thread that serves requests waits for work before it ends: a flood's
// threads do not stay for the life of the application.
constexpr std::chrono::seconds kIdleThreadEnd{10};

// The longest head a request may have; the library refuses a longer one.
constexpr std::size_t kMaxHeadLength = CPPHTTPLIB_HEADER_MAX_LENGTH;

void closeSocket(int socket) {
    ::shutdown(socket, SHUT_RDWR);
    ::close(socket);
}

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

    // Bytes read from the socket and not yet taken: a request that came early.
    std::size_t buffered() const { return end_ - begin_; }

private:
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

// Whether bytes of another request come on `socket` within a millisecond: a client
// that sends its requests one after another sends the next as soon as it has read
// an answer, and its thread serves it on instead of handing the connection to the
// watcher and a thread again. A hang-up counts too: the thread then closes it.
bool nextRequestComes(socket_t socket) {
    constexpr int kWaitMilliseconds = 1;
    pollfd watched{.fd = socket, .events = POLLIN, .revents = 0};
    return ::poll(&watched, 1, kWaitMilliseconds) > 0;
}

// How much of a request's head has come on a socket that waits for one.
enum class HeadArrival {
    nothing,  // no byte yet: the connection waits on without a thread
    partial,  // some of it: the same
    whole,    // the blank line that ends it, or more than a head may hold: a thread reads it
    ended,    // closed or failed: a thread closes it
};

// Looks at the bytes that wait on `socket` without taking them.
HeadArrival headArrival(socket_t socket) {
    std::array<char, kMaxHeadLength + 1> bytes{};
    ssize_t peeked = 0;
    do {
        peeked = ::recv(socket, bytes.data(), bytes.size(), MSG_PEEK | MSG_DONTWAIT);
    } while (peeked < 0 && errno == EINTR);
    if (peeked < 0) {
        return errno == EAGAIN || errno == EWOULDBLOCK ? HeadArrival::nothing : HeadArrival::ended;
    }
    if (peeked == 0) {
        return HeadArrival::ended;
    }
    const std::string_view head(bytes.data(), static_cast<std::size_t>(peeked));
    return head.size() > kMaxHeadLength || head.find("\r\n\r\n") != std::string_view::npos ? HeadArrival::whole
                                                                                           : HeadArrival::partial;
}

}  // namespace

struct GuardedServer::Connection {
    int socket = -1;
    std::int64_t peer = kUnknownPeer;  // the owning user's id
    std::uint64_t serial = 0;          // grows with each hold: the oldest held has the smallest
    Clock::time_point heldAt;          // when admitted
    Clock::time_point closesAt;        // closed when still silent then
    std::size_t requestsLeft = 0;      // on this connection, kept alive
    bool sentPart = false;             // a part of a head has come (the watcher saw it)
};

// Holds the accepted connections until the head of a request has arrived whole
// (one watcher thread, over epoll), then serves them on threads of its own, fairly
// between the peers: a client that trickles its request holds no thread. Threads
// start as work comes and end once idle for kIdleThreadEnd. The library's
// listening loop makes it, calls enqueue() for each accepted socket (which admits
// it at once, on that thread) and shutdown() once it accepts no more. Guarded by
// mutex_, but for owners_ (listening thread only).
class GuardedServer::Scheduler : public httplib::TaskQueue {
public:
    explicit Scheduler(GuardedServer& server)
        : server_(server),
          heldLimit_(std::clamp<std::size_t>(openDescriptorLimit() / 4, 1, kMaxHeld)),
          epoll_(::epoll_create1(EPOLL_CLOEXEC)) {
        watcher_ = std::thread([this] { watch(); });
    }
    ~Scheduler() override { shutdown(); }
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // The task only hands the accepted socket to admit(): it runs at once.
    void enqueue(std::function<void()> task) override { task(); }

    void shutdown() override {
        std::vector<std::thread> threads;
        {
            const std::lock_guard lock(mutex_);
            if (stopping_) {
                return;
            }
            stopping_ = true;
            threads.swap(workers_);
            std::move(ended_.begin(), ended_.end(), std::back_inserter(threads));
            ended_.clear();
        }
        changed_.notify_all();
        watcher_.join();
        for (std::thread& thread : threads) {
            thread.join();
        }
        const std::lock_guard lock(mutex_);
        for (const auto& [serial, connection] : waiting_) {
            closeSocket(connection.socket);
        }
        waiting_.clear();
        for (auto& [peer, state] : peers_) {
            for (const Connection& connection : state.ready) {
                closeSocket(connection.socket);
            }
        }
        peers_.clear();
        if (epoll_ >= 0) {
            ::close(epoll_);
        }
    }

    // Takes the socket just accepted. Runs on the listening thread.
    void admit(int socket) {
        Connection connection;
        connection.socket = socket;
        if (const std::optional<uid_t> owner = owners_.peerOwner(socket)) {
            connection.peer = static_cast<std::int64_t>(*owner);
        }
        connection.heldAt = Clock::now();
        connection.closesAt = connection.heldAt + kHeadDeadline;
        connection.requestsLeft = server_.keep_alive_max_count_;
        const std::lock_guard lock(mutex_);
        if (stopping_ || epoll_ < 0) {
            closeSocket(socket);
            return;
        }
        hold(std::move(connection));
    }

private:
    // What the scheduler holds of one peer.
    struct Peer {
        std::deque<std::uint64_t> waiting;  // serials in waiting_, oldest first
        std::size_t sentPart = 0;           // of the waiting: how many have sentPart
        std::deque<Connection> ready;       // its head arrived, waiting for a thread
        std::size_t served = 0;             // on threads now
    };

    // Keeps `connection` until bytes of a request arrive or it closesAt, making
    // room among its peer's first, then among those of the peer holding most.
    // Requires: mutex_.
    void hold(Connection connection) {
        Peer& peer = peers_[connection.peer];
        while (held(peer) >= kMaxWaitingPerPeer) {
            reclaimFrom(peer);
        }
        while (heldInAll() >= heldLimit_) {
            reclaimFrom(peerHoldingMost());
        }
        connection.serial = ++lastSerial_;
        // Edge-triggered: each arrival of bytes wakes the watcher once, however many
        // wait unread while the head is incomplete.
        epoll_event event{};
        event.events = EPOLLIN | EPOLLRDHUP | EPOLLET;
        event.data.u64 = connection.serial;
        if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, connection.socket, &event) != 0) {
            closeSocket(connection.socket);
            return;
        }
        peer.waiting.push_back(connection.serial);
        waiting_.emplace(connection.serial, std::move(connection));
    }

    static std::size_t held(const Peer& peer) { return peer.waiting.size() + peer.ready.size(); }

    // The connections held without a thread. Requires: mutex_.
    std::size_t heldInAll() const {
        std::size_t count = waiting_.size();
        for (const auto& [key, peer] : peers_) {
            count += peer.ready.size();
        }
        return count;
    }

    // Requires: mutex_ and a connection held.
    Peer& peerHoldingMost() {
        Peer* most = nullptr;
        for (auto& [key, peer] : peers_) {
            if (most == nullptr || held(peer) > held(*most)) {
                most = &peer;
            }
        }
        return *most;
    }

    // Closes one connection of `peer`. Of those waiting, the oldest of the first
    // kind that has one: silent since it was held kSilentGrace ago or longer; a part
    // of a head; silent, but held just now; a whole head the watcher has not moved
    // on yet. Else the oldest of those waiting for a thread. A connection just
    // accepted has had no time to send, and one whose request has come is what the
    // plug-in sends: a flood that reconnects each socket it loses would otherwise
    // close the plug-in's connections before their bytes arrive, or before the
    // watcher gets to them. Runs for each connection a flood opens: it looks at a
    // socket only where the watcher's marks cannot tell.
    // Requires: mutex_ and a connection held for `peer`.
    void reclaimFrom(Peer& peer) {
        const Clock::time_point settled = Clock::now() - kSilentGrace;
        std::uint64_t silentAWhile = 0;
        std::uint64_t partialHead = 0;
        std::uint64_t justHeld = 0;
        std::uint64_t wholeHead = 0;
        for (const std::uint64_t serial : peer.waiting) {
            const Connection& connection = waiting_.at(serial);
            const bool young = connection.heldAt > settled;
            // The waiting are in the order they were held: past the first young one
            // none is silent a while, and what was found before may rank first.
            if (young && (partialHead != 0 || (justHeld != 0 && peer.sentPart == 0))) {
                break;
            }
            if (connection.sentPart) {
                partialHead = partialHead != 0 ? partialHead : serial;
                continue;
            }
            switch (headArrival(connection.socket)) {
            case HeadArrival::nothing:
            case HeadArrival::ended:
                if (!young) {
                    silentAWhile = serial;
                } else if (justHeld == 0) {
                    justHeld = serial;
                }
                break;
            case HeadArrival::partial: partialHead = partialHead != 0 ? partialHead : serial; break;
            case HeadArrival::whole: wholeHead = wholeHead != 0 ? wholeHead : serial; break;
            }
            if (silentAWhile != 0) {
                break;
            }
        }
        std::uint64_t chosen = 0;
        for (const std::uint64_t serial : {silentAWhile, partialHead, justHeld, wholeHead}) {
            if (serial != 0) {
                chosen = serial;
                break;
            }
        }
        if (chosen != 0) {
            drop(peer, chosen);
            return;
        }
        closeSocket(peer.ready.front().socket);
        peer.ready.pop_front();
    }

    // Closes the waiting connection `serial` of `peer`. Requires: mutex_.
    void drop(Peer& peer, std::uint64_t serial) {
        const auto found = waiting_.find(serial);
        peer.sentPart -= found->second.sentPart ? 1 : 0;
        ::epoll_ctl(epoll_, EPOLL_CTL_DEL, found->second.socket, nullptr);
        closeSocket(found->second.socket);
        waiting_.erase(found);
        peer.waiting.erase(std::find(peer.waiting.begin(), peer.waiting.end(), serial));
    }

    // The watcher: moves connections whose request head (or hang-up) arrived to
    // their peer's ready list and closes those whose head has not come whole when
    // they closesAt.
    void watch() {
        if (epoll_ < 0) {
            return;  // admit() closes every connection
        }
        std::array<epoll_event, 64> events{};
        Clock::time_point lastSweep = Clock::now();
        for (;;) {
            const int count = ::epoll_wait(epoll_, events.data(), static_cast<int>(events.size()),
                                           static_cast<int>(kStopCheck.count()));
            const std::lock_guard lock(mutex_);
            if (stopping_) {
                return;
            }
            for (int i = 0; i < count; ++i) {
                // Copied first: the event's fields are packed, unaligned.
                const std::uint64_t serial = events[static_cast<std::size_t>(i)].data.u64;
                const auto found = waiting_.find(serial);
                if (found == waiting_.end()) {
                    continue;  // closed meanwhile
                }
                switch (headArrival(found->second.socket)) {
                case HeadArrival::nothing: break;  // its next bytes wake us again
                case HeadArrival::partial:
                    if (!found->second.sentPart) {
                        found->second.sentPart = true;
                        ++peers_[found->second.peer].sentPart;
                    }
                    break;
                case HeadArrival::whole:
                case HeadArrival::ended: makeReady(found); break;
                }
            }
            if (const Clock::time_point now = Clock::now(); now - lastSweep >= kStopCheck) {
                lastSweep = now;
                closeExpired(now);
                joinEnded();  // an ended thread's stack goes only once it is joined
            }
        }
    }

    // Moves the waiting connection at `found` to its peer's ready list and finds it
    // a thread. Requires: mutex_.
    void makeReady(std::map<std::uint64_t, Connection>::iterator found) {
        Connection connection = std::move(found->second);
        waiting_.erase(found);
        ::epoll_ctl(epoll_, EPOLL_CTL_DEL, connection.socket, nullptr);
        Peer& peer = peers_[connection.peer];
        peer.waiting.erase(std::find(peer.waiting.begin(), peer.waiting.end(), connection.serial));
        peer.sentPart -= connection.sentPart ? 1 : 0;
        peer.ready.push_back(std::move(connection));
        offerWork();
    }

    // Requires: mutex_.
    void closeExpired(Clock::time_point now) {
        std::vector<std::pair<std::int64_t, std::uint64_t>> expired;
        std::vector<std::uint64_t> arrived;
        for (const auto& [serial, connection] : waiting_) {
            if (connection.closesAt > now) {
                continue;
            }
            // A head that came whole while this thread was not running (a busy
            // machine) is a request sent in time: it goes to a thread.
            if (const HeadArrival head = headArrival(connection.socket);
                head == HeadArrival::nothing || head == HeadArrival::partial) {
                expired.emplace_back(connection.peer, serial);
            } else {
                arrived.push_back(serial);
            }
        }
        for (const auto& [peer, serial] : expired) {
            drop(peers_[peer], serial);
        }
        for (const std::uint64_t serial : arrived) {
            makeReady(waiting_.find(serial));
        }
        std::erase_if(peers_, [](const auto& entry) {
            const Peer& peer = entry.second;
            return peer.waiting.empty() && peer.ready.empty() && peer.served == 0;
        });
    }

    // Wakes a thread for a ready connection, or starts one when the idle threads
    // are fewer than the ready connections: a thread woken counts as idle until it
    // runs, and the watcher hands on a whole batch of connections before any does.
    // Requires: mutex_.
    void offerWork() {
        std::size_t ready = 0;
        for (const auto& [key, peer] : peers_) {
            ready += peer.ready.size();
        }
        if (ready > idle_ && workers_.size() < kMaxConnections) {
            joinEnded();
            workers_.emplace_back([this] { work(); });
        } else {
            changed_.notify_one();
        }
    }

    // The peer whose ready connection goes to the next free thread: of those below
    // their share, the one served least, and of equals the one waiting longest.
    // Requires: mutex_.
    Peer* nextPeer() {
        Peer* chosen = nullptr;
        for (auto& [key, peer] : peers_) {
            if (peer.ready.empty() || peer.served >= kMaxServedPerPeer) {
                continue;
            }
            if (chosen == nullptr || peer.served < chosen->served ||
                (peer.served == chosen->served && peer.ready.front().serial < chosen->ready.front().serial)) {
                chosen = &peer;
            }
        }
        return chosen;
    }

    // Joins the threads that ended for want of work (they have let go of mutex_ by
    // then, and only return). Requires: mutex_.
    void joinEnded() {
        for (std::thread& thread : ended_) {
            thread.join();
        }
        ended_.clear();
    }

    void work() {
        pthread_setname_np(pthread_self(), "LocalAPIWorker");
        std::unique_lock lock(mutex_);
        for (;;) {
            ++idle_;
            const bool woken =
                changed_.wait_for(lock, kIdleThreadEnd, [&] { return stopping_ || nextPeer() != nullptr; });
            --idle_;
            if (stopping_) {
                return;
            }
            if (!woken) {
                // Idle for long: ends, handing its thread object to be joined.
                const auto self = std::find_if(workers_.begin(), workers_.end(), [](const std::thread& thread) {
                    return thread.get_id() == std::this_thread::get_id();
                });
                if (self != workers_.end()) {
                    ended_.push_back(std::move(*self));
                    workers_.erase(self);
                }
                return;
            }
            Peer& peer = *nextPeer();
            Connection connection = std::move(peer.ready.front());
            peer.ready.pop_front();
            ++peer.served;
            const std::int64_t key = connection.peer;
            lock.unlock();
            std::optional<Connection> kept = server_.serve(std::move(connection));
            lock.lock();
            --peers_[key].served;
            if (kept && !stopping_) {
                hold(std::move(*kept));
            } else if (kept) {
                closeSocket(kept->socket);
            }
            // A share came free: a connection of this peer held back may go now.
            changed_.notify_one();
        }
    }

    GuardedServer& server_;
    // The connections held without a thread, all peers together, at most: well
    // below the descriptors the process may open, so that many users' floods leave
    // the rest of the application the descriptors it needs.
    const std::size_t heldLimit_;
    SocketOwnerLookup owners_;  // the listening thread's
    const int epoll_;
    std::thread watcher_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::uint64_t, Connection> waiting_;  // guarded by mutex_
    std::map<std::int64_t, Peer> peers_;           // guarded by mutex_
    std::vector<std::thread> workers_;             // guarded by mutex_
    std::vector<std::thread> ended_;               // guarded by mutex_
    std::size_t idle_ = 0;                         // guarded by mutex_
    std::uint64_t lastSerial_ = 0;                 // guarded by mutex_
    bool stopping_ = false;                        // guarded by mutex_
};

GuardedServer::GuardedServer() {
    new_task_queue = [this] {
        // Called by the listening loop on its thread, the socket bound and listening.
        // The library asks for a short line of connections not yet accepted; a flood
        // of them would otherwise turn the plug-in's connection away.
        ::listen(svr_sock_, kListenBacklog);
        scheduler_ = new Scheduler(*this);
        return scheduler_;
    };
}

void GuardedServer::closeAfterAnswer() {
    if (closeAfterAnswerFlag != nullptr) {
        *closeAfterAnswerFlag = true;
    }
}

bool GuardedServer::process_and_close_socket(socket_t sock) {
    scheduler_->admit(sock);
    return true;
}

std::optional<GuardedServer::Connection> GuardedServer::serve(Connection connection) {
    ConnectionStream stream(
        connection.socket, [this] { return accepting(); }, duration(read_timeout_sec_, read_timeout_usec_),
        duration(write_timeout_sec_, write_timeout_usec_));
    bool closeAfter = false;
    closeAfterAnswerFlag = &closeAfter;
    std::optional<Connection> kept;
    while (connection.requestsLeft > 0 && accepting()) {
        // From now: the time it waited for a thread is the server's, not the client's.
        stream.armHeadDeadline(Clock::now() + kHeadDeadline);
        bool headArrived = false;
        bool connectionClosed = false;
        const bool answered = process_request(stream, connection.requestsLeft == 1 || !accepting(), connectionClosed,
                                              [&](httplib::Request&) {
                                                  stream.disarmHeadDeadline();
                                                  headArrived = true;
                                              });
        --connection.requestsLeft;
        if (!answered || !headArrived || connectionClosed || closeAfter) {
            break;
        }
        if (stream.buffered() == 0 && !nextRequestComes(connection.socket)) {
            // Nothing more has come: it waits for its next request without a thread.
            connection.closesAt = Clock::now() + std::chrono::seconds(keep_alive_timeout_sec_);
            kept = std::move(connection);
            break;
        }
    }
    closeAfterAnswerFlag = nullptr;
    if (!kept) {
        closeSocket(connection.socket);
    }
    return kept;
}

}  // namespace plimo
