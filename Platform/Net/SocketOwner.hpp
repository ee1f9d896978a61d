// Who is at the other end of a TCP connection on this machine: the user that owns
// the peer's socket, as the kernel's socket tables tell it (NETLINK_SOCK_DIAG). For
// a loopback connection this is what SO_PEERCRED gives for a Unix socket, so that a
// local server can tell one user's connections from another's.
//
// Lives on one thread: each lookup is one request and answer on the lookup's own
// netlink socket.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>

namespace plimo {

class SocketOwnerLookup {
public:
    SocketOwnerLookup();
    ~SocketOwnerLookup();
    SocketOwnerLookup(const SocketOwnerLookup&) = delete;
    SocketOwnerLookup& operator=(const SocketOwnerLookup&) = delete;

    // The user owning the peer's socket of the connected TCP socket `connection`
    // (IPv4 or IPv6). None when the peer is not on this machine (or not in its
    // network namespace), has already closed its end, or the tables cannot be asked.
    // Never waits for the kernel: its answer is queued by the time the request is sent.
    std::optional<uid_t> peerOwner(int connection);

private:
    int netlink_ = -1;
    std::uint32_t sequence_ = 0;
};

}  // namespace plimo
