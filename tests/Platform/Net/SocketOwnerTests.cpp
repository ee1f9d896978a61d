/*
 * Checks that the descriptor of a connected TCP socket leads to the user id that owns the other
 * end. Both tests open a real loopback connection within this process, so either end belongs to
 * the effective user and geteuid() is the expected answer. A listener, standard input and a Unix
 * socket pair have to give no owner.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>

#include <gtest/gtest.h>

#include "Platform/Net/SocketOwner.hpp"

namespace plimo {
namespace {

// A loopback connection: the listener's accepted end and the client's end.
struct LoopbackPair {
    LoopbackPair() {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The port is still 0, so the kernel picks a free one; getsockname below writes it into
        // address, where connect needs it.
        EXPECT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), length), 0);
        EXPECT_EQ(::listen(listener, 1), 0);
        EXPECT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
        client = ::socket(AF_INET, SOCK_STREAM, 0);
        // The listen backlog completes the connection, so connect can return before accept is
        // called on this same thread.
        EXPECT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), length), 0);
        accepted = ::accept(listener, nullptr, nullptr);
    }
    ~LoopbackPair() {
        for (const int socket : {listener, client, accepted}) {
            ::close(socket);
        }
    }
    int listener = -1;
    int client = -1;
    int accepted = -1;
};

TEST(SocketOwner, EitherEndOfALoopbackConnectionNamesTheUserAtTheOther) {
    const LoopbackPair pair;
    SocketOwnerLookup lookup;
    EXPECT_EQ(lookup.peerOwner(pair.accepted), std::optional<uid_t>(::geteuid()));
    EXPECT_EQ(lookup.peerOwner(pair.client), std::optional<uid_t>(::geteuid()));
    EXPECT_EQ(lookup.peerOwner(pair.accepted), std::optional<uid_t>(::geteuid())) << "the lookup serves again";
}

TEST(SocketOwner, NoOwnerForWhatIsNoConnectedTCPSocket) {
    const LoopbackPair pair;
    SocketOwnerLookup lookup;
    EXPECT_EQ(lookup.peerOwner(pair.listener), std::nullopt) << "listening, no peer";
    EXPECT_EQ(lookup.peerOwner(STDIN_FILENO), std::nullopt);
    int local[2] = {-1, -1};
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, local), 0);
    EXPECT_EQ(lookup.peerOwner(local[0]), std::nullopt) << "a Unix socket has SO_PEERCRED instead";
    ::close(local[0]);
    ::close(local[1]);
}

}  // namespace
}  // namespace plimo
