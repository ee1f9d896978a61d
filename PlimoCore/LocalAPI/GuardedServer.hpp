// The local API's HTTP server: cpp-httplib's routing and answers, with our own
// handling of each connection, so that clients that never finish a request, or
// open hundreds of connections, cannot take the server away from the plug-in.
//
// The library gives every connection a thread from a fixed pool of about eight and
// bounds each read, not the request: eight sockets that each send a byte every few
// seconds hold the pool for as long as they like. Here a connection gets a thread
// only once the head of a request has arrived whole; until then (and between the
// requests of a kept-alive connection, once its thread has waited a millisecond for
// the next) it waits in one watcher's list, at the cost of its socket alone, and a
// thread left without work ends after a while. Every
// connection is counted against its peer, the user that owns the other end (the
// kernel's socket tables say who; all peers are on 127.0.0.1):
// a peer holds at most kMaxWaitingPerPeer connections without a thread, the ones
// silent for a moment giving way first when it opens more, then those that trickle
// a request, and the connections it has just opened and those whose request has
// come last; and it holds at most kMaxServedPerPeer threads, and a free thread goes
// to the peer that has the fewest. All peers
// together hold at most kMaxHeld connections without a thread, and no more than a
// quarter of the descriptors the process may open: past that, the peer holding most
// gives way the same. So one user's flood of connections costs that user alone, the
// floods of many users leave the process the descriptors its other work needs, and
// the plug-in, a few requests at a time, never meets the limits. The head of a new
// connection's request (request line and headers) must arrive whole within
// kHeadDeadline, and a thread then reads it within kHeadDeadline again.
//
// Handlers run on the connection's thread; closeAfterAnswer() there ends the
// connection once the answer is written. stop() ends every connection promptly.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

#include <httplib.h>

namespace plimo {

class GuardedServer : public httplib::Server {
public:
    // How long a new connection may stay silent, and how long the head of a request
    // may take to arrive once a thread reads it.
    static constexpr std::chrono::seconds kHeadDeadline{3};
    // The threads that serve requests at once, and how many of them one peer may
    // hold: never more than half, so another's requests always find threads.
    static constexpr std::size_t kMaxConnections = 128;
    static constexpr std::size_t kMaxServedPerPeer = 64;
    // The connections of one peer held without a thread (no request yet, or one
    // waiting for a thread); one more closes one of them, in the order the
    // comment at the top gives, oldest first.
    static constexpr std::size_t kMaxWaitingPerPeer = 128;
    // The connections of all peers held without a thread: at most this many, and at
    // most a quarter of the process's descriptor limit when the server starts.
    static constexpr std::size_t kMaxHeld = 512;
    // Connections the system keeps for the server before it accepts them.
    static constexpr int kListenBacklog = 1024;

    GuardedServer();

    // Ends the current connection after its answer. Call it from a handler (it
    // runs on the connection's thread).
    static void closeAfterAnswer();

    // False once stop() was called: the connections then end.
    bool accepting() const { return svr_sock_ != INVALID_SOCKET; }

private:
    class Scheduler;
    struct Connection;

    // Runs on the listening thread for each accepted socket: hands it to the scheduler.
    bool process_and_close_socket(socket_t sock) override;
    // Serves the requests of `connection` that have arrived, on a scheduler's thread.
    // Returns it to be held until its next request, or none once it is closed.
    std::optional<Connection> serve(Connection connection);

    // The scheduler of the current listen, made and ended by the library's listening
    // loop; read on the listening thread only.
    Scheduler* scheduler_ = nullptr;
};

}  // namespace plimo
