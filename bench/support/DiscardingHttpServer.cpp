// A small HTTP/1.1 server on 127.0.0.1 for benchmarks whose receiving side must not
// count as their own work: it answers every request 200 with "{}" and reads each
// body into one buffer that it overwrites as the bytes arrive, so no body is kept
// or parsed. It prints its port on a line of its own, then serves until its
// standard input closes (the program that started it has ended or let it go).
// Connections are kept alive, each on a thread of its own.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kMaxHeaderBytes = 64 * 1024;
constexpr std::size_t kReadBytes = 256 * 1024;
constexpr std::string_view kAnswer = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}";
constexpr std::string_view kLengthRequired =
    "HTTP/1.1 411 Length Required\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

bool sendAll(int socket, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t sent = ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

// The value of "Content-Length" in `head` (the request line and headers), or -1
// when there is none or the body is chunked.
long long contentLength(std::string_view head) {
    std::string lower(head);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower.find("\r\ntransfer-encoding:") != std::string::npos) {
        return -1;
    }
    const std::size_t at = lower.find("\r\ncontent-length:");
    if (at == std::string::npos) {
        return lower.starts_with("get ") || lower.starts_with("head ") ? 0 : -1;
    }
    return std::strtoll(lower.c_str() + at + 17, nullptr, 10);
}

// Serves one connection until the peer closes it.
void serve(int socket) {
    std::vector<char> buffer(kReadBytes);
    std::string pending;  // bytes read past the last request, not yet looked at
    while (true) {
        std::size_t headEnd = pending.find("\r\n\r\n");
        while (headEnd == std::string::npos) {
            if (pending.size() > kMaxHeaderBytes) {
                ::close(socket);
                return;
            }
            const ssize_t count = ::recv(socket, buffer.data(), buffer.size(), 0);
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count <= 0) {
                ::close(socket);
                return;
            }
            pending.append(buffer.data(), static_cast<std::size_t>(count));
            headEnd = pending.find("\r\n\r\n");
        }
        const long long length = contentLength(std::string_view(pending).substr(0, headEnd + 2));
        if (length < 0) {
            sendAll(socket, kLengthRequired);
            ::close(socket);
            return;
        }
        pending.erase(0, headEnd + 4);
        auto remaining = static_cast<unsigned long long>(length);
        const std::size_t already = static_cast<std::size_t>(std::min<unsigned long long>(remaining, pending.size()));
        pending.erase(0, already);
        remaining -= already;
        while (remaining > 0) {
            const ssize_t count =
                ::recv(socket, buffer.data(),
                       static_cast<std::size_t>(std::min<unsigned long long>(remaining, buffer.size())), 0);
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count <= 0) {
                ::close(socket);
                return;
            }
            remaining -= static_cast<unsigned long long>(count);
        }
        if (!sendAll(socket, kAnswer)) {
            ::close(socket);
            return;
        }
    }
}

}  // namespace

int main() {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(listener, 16) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        std::perror("cannot listen on 127.0.0.1");
        return 1;
    }
    std::printf("%d\n", ntohs(address.sin_port));
    std::fflush(stdout);
    // The end of standard input ends the server, however its starter ended.
    std::thread([] {
        char byte = 0;
        while (true) {
            const ssize_t count = ::read(STDIN_FILENO, &byte, 1);
            if (count == 0 || (count < 0 && errno != EINTR)) {
                std::_Exit(0);
            }
        }
    }).detach();
    while (true) {
        const int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection >= 0) {
            std::thread(serve, connection).detach();
        } else if (errno != EINTR && errno != ECONNABORTED) {
            std::perror("accept");
            return 1;
        }
    }
}
