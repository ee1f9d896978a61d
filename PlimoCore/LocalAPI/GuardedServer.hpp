// The local API's HTTP server: cpp-httplib's routing and answers, with our own
// handling of each connection, so that clients that never finish a request cannot
// take the server away from the plug-in.
//
// The library gives every connection a thread from a fixed pool of about eight and
// bounds each read, not the request: eight sockets that each send a byte every few
// seconds hold the pool for as long as they like. Here every connection gets its
// own thread (up to kMaxConnections at once; more wait for one to end), the head of
// each request must arrive whole within kHeadDeadline, and at most
// kMaxReadingHeads connections read heads at once, so connections whose head has
// arrived always find a thread. All peers are 127.0.0.1, so a cap per peer could
// not tell one user from another; these caps are global and far above the plug-in's
// use (a few requests at a time), which never meets them.
//
// Handlers run on the connection's thread; closeAfterAnswer() there ends the
// connection once the answer is written. stop() ends every connection promptly.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>

#include <httplib.h>

namespace plimo {

class GuardedServer : public httplib::Server {
public:
    // How long the head of a request (request line and headers) may take to
    // arrive, counted from the connection's acceptance or, on a kept-alive
    // connection, from the first byte of the request.
    static constexpr std::chrono::seconds kHeadDeadline{3};
    // The connections served at once; further ones wait for one of them to end.
    static constexpr std::size_t kMaxConnections = 256;
    // The connections reading a head at once; one more is closed at once, so that
    // kMaxConnections - kMaxReadingHeads threads stay for requests whose head has
    // arrived.
    static constexpr std::size_t kMaxReadingHeads = 192;

    GuardedServer();

    // Ends the current connection after its answer. Call it from a handler (it
    // runs on the connection's thread).
    static void closeAfterAnswer();

    // False once stop() was called: the connections then end.
    bool accepting() const { return svr_sock_ != INVALID_SOCKET; }

private:
    bool process_and_close_socket(socket_t sock) override;

    std::atomic<std::size_t> readingHeads_{0};
};

}  // namespace plimo
