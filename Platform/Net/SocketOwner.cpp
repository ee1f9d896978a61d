#include "Platform/Net/SocketOwner.hpp"

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstring>

namespace plimo {
namespace {

// The address and port of `address` in the form the socket tables use (network
// byte order); false for a family other than IPv4 and IPv6.
bool diagAddress(const sockaddr_storage& address, __be32 (&words)[4], __be16& port) {
    if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        std::memcpy(words, &v4.sin_addr, sizeof v4.sin_addr);
        port = v4.sin_port;
        return true;
    }
    if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        std::memcpy(words, &v6.sin6_addr, sizeof v6.sin6_addr);
        port = v6.sin6_port;
        return true;
    }
    return false;
}

}  // namespace

SocketOwnerLookup::SocketOwnerLookup() : netlink_(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG)) {}

SocketOwnerLookup::~SocketOwnerLookup() {
    if (netlink_ >= 0) {
        ::close(netlink_);
    }
}

std::optional<uid_t> SocketOwnerLookup::peerOwner(int connection) {
    if (netlink_ < 0) {
        return std::nullopt;
    }
    sockaddr_storage peer{};
    sockaddr_storage local{};
    socklen_t peerLength = sizeof peer;
    socklen_t localLength = sizeof local;
    if (::getpeername(connection, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0 ||
        ::getsockname(connection, reinterpret_cast<sockaddr*>(&local), &localLength) != 0 ||
        peer.ss_family != local.ss_family) {
        return std::nullopt;
    }
    struct {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } message{};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = NLM_F_REQUEST;
    message.header.nlmsg_seq = ++sequence_;
    message.request.sdiag_family = static_cast<std::uint8_t>(peer.ss_family);
    message.request.sdiag_protocol = IPPROTO_TCP;
    message.request.idiag_states = ~0U;
    // The socket whose own end is the peer's address and whose far end is ours.
    if (!diagAddress(peer, message.request.id.idiag_src, message.request.id.idiag_sport) ||
        !diagAddress(local, message.request.id.idiag_dst, message.request.id.idiag_dport)) {
        return std::nullopt;
    }
    message.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    message.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(netlink_, &message, sizeof message, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0) {
        return std::nullopt;
    }
    // The kernel answers a lookup of one socket while it takes the request.
    alignas(nlmsghdr) std::array<char, 4096> answer{};
    for (;;) {
        const ssize_t received = ::recv(netlink_, answer.data(), answer.size(), MSG_DONTWAIT);
        if (received <= 0) {
            return std::nullopt;
        }
        auto left = static_cast<unsigned>(received);
        for (auto* header = reinterpret_cast<nlmsghdr*>(answer.data()); NLMSG_OK(header, left);
             header = NLMSG_NEXT(header, left)) {
            if (header->nlmsg_seq != sequence_) {
                continue;  // the answer to an earlier lookup that gave up
            }
            if (header->nlmsg_type != SOCK_DIAG_BY_FAMILY || header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) {
                return std::nullopt;  // an error: no such socket
            }
            const auto* found = static_cast<const inet_diag_msg*>(NLMSG_DATA(header));
            // A closed end lingers without an owner (it reads as 0, the superuser).
            if (found->idiag_state == TCP_TIME_WAIT || found->idiag_state == TCP_CLOSE) {
                return std::nullopt;
            }
            return static_cast<uid_t>(found->idiag_uid);
        }
    }
}

}  // namespace plimo
