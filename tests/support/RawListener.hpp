// A listener that is not Plimo, for the tests of who the plug-in trusts: on a
// loopback port (a free one, or one that Plimo held before) it takes every
// connection, records every byte it receives and how many connections it took, and
// answers each request head with a fixed answer (nothing when empty), or, endless,
// with a stream of bytes that only stops when the client goes.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace plimo::test {

// Runs one thread that multiplexes the listening socket, a stop pipe and the accepted connections
// with poll(). Each pass rebuilds the watch list, accepts at most one connection, then reads from
// and writes to the peers that were in that list. The sockets of the peers belong to that thread
// alone; the mutex covers just the connection count and the received bytes, which the test reads
// meanwhile. The constructor returns with the port already listening, and the destructor wakes the
// thread through the pipe and joins it before closing the descriptors it uses.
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
        // With port 0 the kernel picks the port during bind(), so the real number has to be read
        // back from the socket.
        socklen_t size = sizeof address;
        ::getsockname(listening_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
        ::pipe2(stop_, O_CLOEXEC);
        // Started last, because serve() uses the socket, the pipe and the members declared after
        // thread_, all of which are ready by now.
        thread_ = std::thread([this] { serve(); });
    }
    ~RawListener() {
        // The value of the byte does not matter: it makes the read end readable, which ends a
        // poll() that has no timeout.
        const char byte = 0;
        [[maybe_unused]] const ssize_t written = ::write(stop_[1], &byte, 1);
        thread_.join();
        for (const int fd : {listening_, stop_[0], stop_[1]}) {
            ::close(fd);
        }
    }
    int port() const { return port_; }
    // Counts connections accepted so far, including those that have closed since or never sent a
    // byte.
    int connections() {
        std::lock_guard lock(mutex_);
        return connections_;
    }
    // The bytes of all connections share one string in the order they were read, so simultaneous
    // clients may be interleaved.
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
            // The stop pipe is entry 0 and the listening socket entry 1, so the peer at index i is
            // entry i + 2.
            std::vector<pollfd> watched = {{stop_[0], POLLIN, 0}, {listening_, POLLIN, 0}};
            for (const Peer& peer : peers) {
                // POLLOUT is asked for only while there is a stream to send; an idle socket is
                // nearly always writable, and poll() would return at once in a busy loop.
                const bool writing = endless_ && peer.answers > 0;
                watched.push_back({peer.fd, static_cast<short>(POLLIN | (writing ? POLLOUT : 0)), 0});
            }
            // An interrupted poll() leaves no results to act on, so the pass starts over with a
            // new list.
            if (::poll(watched.data(), watched.size(), -1) < 0) {
                continue;
            }
            if (watched[0].revents != 0) {
                break;
            }
            // Taken before the accept below, which may append a peer that has no entry in this
            // pass's list; it is served from the next pass on.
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
                        // Kept across reads, so a blank line split between two chunks is still
                        // found.
                        peer.pending.append(chunk, static_cast<std::size_t>(count));
                        std::lock_guard lock(mutex_);
                        // Recorded before the answer goes out: a client that has its answer can
                        // count on received() holding its request.
                        received_.append(chunk, static_cast<std::size_t>(count));
                    }
                }
                // One read may complete several heads, and each gets its answer. Bodies are not
                // parsed: bytes after a blank line count toward the next head, so two heads
                // followed by "abc" give two answers and leave "abc" pending.
                for (std::size_t end = peer.pending.find("\r\n\r\n"); !gone && end != std::string::npos;
                     end = peer.pending.find("\r\n\r\n")) {
                    peer.pending.erase(0, end + 4);
                    ++peer.answers;
                    if (!answer_.empty()) {
                        ::send(peer.fd, answer_.data(), answer_.size(), MSG_NOSIGNAL);
                    }
                }
                // A short write is harmless as every byte of the stream is the same, and EAGAIN
                // just means a full buffer. MSG_NOSIGNAL turns a departed client into an error
                // instead of a SIGPIPE that would end the test program.
                if (!gone && (events & POLLOUT) && ::send(peer.fd, stream.data(), stream.size(), MSG_NOSIGNAL) < 0 &&
                    errno != EAGAIN) {
                    gone = true;
                }
                if (gone || (events & (POLLHUP | POLLERR))) {
                    ::close(peer.fd);
                    // Only marked here and erased after the loop, since erasing now would shift
                    // the later peers away from their poll entries.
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

}  // namespace plimo::test
