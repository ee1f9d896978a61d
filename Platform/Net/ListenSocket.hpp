// Options for the listening socket of a local HTTP server of ours. Header only, so
// the stand-in cloud service, which links no Platform library, shares it.
#pragma once

#include <sys/socket.h>

namespace plimo {

// Sets SO_REUSEADDR only, for cpp-httplib's set_socket_options(). The library's
// default also sets SO_REUSEPORT, which lets a second server bind a port that is
// already served, after which the two split the requests between them; with this,
// binding a served port fails instead. SO_REUSEADDR still lets a restarted server
// take its port back while old connections linger in TIME_WAIT.
inline void reuseAddressOnly(int socket) {
    const int yes = 1;
    ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

}  // namespace plimo
