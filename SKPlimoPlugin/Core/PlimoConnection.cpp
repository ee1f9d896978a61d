#include "SKPlimoPlugin/Core/PlimoConnection.hpp"

#include <QRandomGenerator>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <string_view>
#include <utility>

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include "SKPlimoPlugin/Core/SKPLog.hpp"

namespace skp {
namespace {

using Clock = std::chrono::steady_clock;
using Fault = PlimoConnection::Fault;

// A live Plimo answers a challenge at once; a listener that lets three new
// connections go unanswered is not answering.
constexpr int kChallengeAttempts = 3;
constexpr std::chrono::seconds kConnectLimit{30};

struct Proof {
    Fault fault = Fault::none;
    std::string failure;
};

std::string freshNonce() {
    std::string nonce;
    for (int half = 0; half < 2; ++half) {
        char digits[16];
        const std::uint64_t value = QRandomGenerator::system()->generate64();
        const auto end = std::to_chars(digits, digits + sizeof digits, value, 16).ptr;
        nonce += std::string(static_cast<std::size_t>(digits + sizeof digits - end), '0');
        nonce.append(digits, end);
    }
    return nonce;
}

std::chrono::milliseconds challengeLimit(const PlimoConnection::Limits& limits) {
    return limits.challenge.count() > 0 ? limits.challenge : limits.transfer;
}

enum class Wait { ready, timedOut, woken, failed };

// Waits until `socket` is ready for `events`, the deadline passes or `wake` is signalled.
Wait waitFor(int socket, short events, int wake, Clock::time_point deadline) {
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            return Wait::timedOut;
        }
        pollfd watched[2] = {{socket, events, 0}, {wake, POLLIN, 0}};
        const int count = ::poll(watched, 2, static_cast<int>(std::min<std::int64_t>(left.count(), 60'000)));
        if (count < 0 && errno != EINTR) {
            return Wait::failed;
        }
        if (count > 0 && watched[1].revents != 0) {
            return Wait::woken;
        }
        if (count > 0 && watched[0].revents != 0) {
            return Wait::ready;  // readiness, or an error that the next call reports
        }
    }
}

Proof faultOf(Wait wait, const char* doing) {
    switch (wait) {
    case Wait::timedOut: return {Fault::notAnswering, std::string("no answer to the challenge while ") + doing};
    case Wait::woken: return {Fault::cancelled, "cancelled"};
    case Wait::failed: return {Fault::failed, std::string("poll failed while ") + doing};
    case Wait::ready: break;
    }
    return {};
}

// The value of header `name` (any case) in `head`, the lines after the status line.
std::optional<std::string_view> headerValue(std::string_view head, std::string_view name) {
    std::size_t start = head.find("\r\n");
    while (start != std::string_view::npos && start + 2 < head.size()) {
        start += 2;
        const std::size_t end = std::min(head.find("\r\n", start), head.size());
        const std::string_view line = head.substr(start, end - start);
        const std::size_t colon = line.find(':');
        if (colon == name.size() && std::equal(name.begin(), name.end(), line.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
            })) {
            std::string_view value = line.substr(colon + 1);
            while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) {
                value.remove_prefix(1);
            }
            while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) {
                value.remove_suffix(1);
            }
            return value;
        }
        start = end;
    }
    return std::nullopt;
}

// Asks the listener on `socket` to prove that it holds `endpoint`'s token, reading
// no more than the limit allows. Blocking; `wake` cuts it short.
Proof prove(int socket, const PlimoEndpoint& endpoint, const PlimoConnection::Limits& limits, int wake) {
    const Clock::time_point deadline = Clock::now() + challengeLimit(limits);
    const std::string nonce = freshNonce();
    const std::string request = "GET /challenge?nonce=" + nonce +
                                " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(endpoint.port) +
                                "\r\nAccept-Encoding: identity\r\n\r\n";
    for (std::size_t sent = 0; sent < request.size();) {
        if (const Wait wait = waitFor(socket, POLLOUT, wake, deadline); wait != Wait::ready) {
            return faultOf(wait, "asking");
        }
        const ssize_t count = ::send(socket, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (count < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
            continue;
        }
        if (count <= 0) {
            return {Fault::lost, "the connection closed while asking"};
        }
        sent += static_cast<std::size_t>(count);
    }

    std::string answer;
    std::size_t whole = std::string::npos;  // the answer's size, once its head is read
    std::size_t headSize = 0;
    while (whole == std::string::npos || answer.size() < whole) {
        if (whole == std::string::npos) {
            if (const std::size_t end = answer.find("\r\n\r\n"); end != std::string::npos) {
                headSize = end + 4;
                const std::string_view head(answer.data(), end);
                std::size_t length = 0;
                const auto declared = headerValue(head, "Content-Length");
                if (!head.starts_with("HTTP/1.1 200 ") || !declared || headerValue(head, "Transfer-Encoding") ||
                    std::from_chars(declared->data(), declared->data() + declared->size(), length).ec != std::errc() ||
                    length > limits.maxChallengeBytes - std::min(limits.maxChallengeBytes, headSize)) {
                    return {Fault::unproven, "not an answer to the challenge"};
                }
                whole = headSize + length;
                continue;
            }
            if (answer.size() >= limits.maxChallengeBytes) {
                return {Fault::unproven, "the answer to the challenge is too long"};
            }
        }
        if (const Wait wait = waitFor(socket, POLLIN, wake, deadline); wait != Wait::ready) {
            return faultOf(wait, "waiting for the answer");
        }
        // Never past the answer: what follows it on the connection is the next one's.
        const std::size_t room =
            whole != std::string::npos ? whole - answer.size() : limits.maxChallengeBytes - answer.size();
        char chunk[1024];
        const ssize_t count = ::recv(socket, chunk, std::min(room, sizeof chunk), 0);
        if (count < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
            continue;
        }
        if (count <= 0) {
            return {Fault::lost, "the connection closed before the answer to the challenge"};
        }
        answer.append(chunk, static_cast<std::size_t>(count));
    }
    const nlohmann::json body =
        nlohmann::json::parse(answer.begin() + static_cast<std::ptrdiff_t>(headSize), answer.end(), nullptr, false);
    const auto hmac = body.is_object() ? body.find("hmac") : body.end();
    if (!body.is_object() || hmac == body.end() || !hmac->is_string() ||
        hmac->get<std::string>() != PlimoEndpoint::challengeAnswer(nonce, endpoint.token)) {
        return {Fault::unproven, "a wrong answer to the challenge"};
    }
    const auto connection = headerValue(std::string_view(answer.data(), headSize), "Connection");
    if (connection && (*connection == "close" || *connection == "Close")) {
        // Proven, but closing: Plimo is stopping.
        return {Fault::lost, "Plimo closed the connection after the challenge"};
    }
    return {};
}

}  // namespace

// The library's client for one endpoint, with every new connection proven before it
// carries a request.
class PlimoConnection::Client : public httplib::ClientImpl {
public:
    Client(const PlimoEndpoint& endpoint, const Limits& limits)
        : httplib::ClientImpl("127.0.0.1", endpoint.port),
          endpoint(endpoint),
          limits_(limits),
          wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
        set_keep_alive(true);
        // The request's head and the answer are small: sent at once, not held back
        // for an acknowledgement.
        set_tcp_nodelay(true);
        // Over loopback a connection is taken or refused at once, by the kernel;
        // only a listener whose queue is full lets it wait, and it then counts as not
        // answering.
        const auto transfer = std::chrono::duration_cast<std::chrono::seconds>(limits.transfer);
        set_connection_timeout(std::min(transfer, kConnectLimit).count(), 0);
        set_read_timeout(transfer.count(), 0);
        set_write_timeout(transfer.count(), 0);
    }
    ~Client() override {
        if (wake_ >= 0) {
            ::close(wake_);
        }
    }

    // Forgets what the last send found while connecting. Sending thread.
    void beginSend(std::uint64_t refusalsSeen) {
        connected = false;
        connectFault = Fault::none;
        connectFailure.clear();
        refusals = refusalsSeen;
    }
    // Any thread.
    void cancel() {
        cancelled = true;
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wake_, &one, sizeof one);
    }

    const PlimoEndpoint endpoint;
    // What the last send found while connecting: whether it made a connection, and
    // why that connection is not usable. Sending thread.
    bool connected = false;
    Fault connectFault = Fault::none;
    std::string connectFailure;
    // The refused tokens counted when the kept connection was proven. Sending thread.
    std::uint64_t provenAfter = 0;
    std::uint64_t refusals = 0;
    std::atomic<bool> cancelled{false};

protected:
    bool create_and_connect_socket(Socket& socket, httplib::Error& error) override {
        connected = true;
        if (cancelled) {
            connectFault = Fault::cancelled;
            error = httplib::Error::Canceled;
            return false;
        }
        if (!httplib::ClientImpl::create_and_connect_socket(socket, error)) {
            connectFault = error == httplib::Error::ConnectionTimeout ? Fault::notAnswering : Fault::refused;
            connectFailure = httplib::to_string(error);
            return false;
        }
        const Proof proof = prove(socket.sock, endpoint, limits_, wake_);
        if (proof.fault != Fault::none) {
            shutdown_socket(socket);
            close_socket(socket);
            connectFault = proof.fault;
            connectFailure = proof.failure;
            error = httplib::Error::Connection;
            return false;
        }
        provenAfter = refusals;
        SKPLog("Proved a new connection to Plimo on port " + std::to_string(endpoint.port));
        return true;
    }

private:
    const Limits limits_;
    const int wake_;
};

PlimoConnection::PlimoConnection(EndpointReader read, Limits limits, std::shared_ptr<RefusedTokens> refusals)
    : read_(std::move(read)), limits_(limits), refusals_(std::move(refusals)) {}

PlimoConnection::~PlimoConnection() = default;

PlimoConnection::Reply PlimoConnection::send(const std::string& method, const std::string& path,
                                             const std::optional<std::string>& body) {
    auto endpoint = read_();
    if (auto* refused = std::get_if<std::string>(&endpoint)) {
        return {Fault::untrusted, 0, {}, std::move(*refused), {}};
    }
    Client* client = nullptr;
    {
        // Replaced only here, on the sending thread; stop() reaches the client in use.
        std::lock_guard lock(mutex_);
        if (stopped_) {
            return {Fault::cancelled, 0, {}, "cancelled", std::get<PlimoEndpoint>(endpoint)};
        }
        if (!client_ || client_->endpoint != std::get<PlimoEndpoint>(endpoint)) {
            // A new port or token (Plimo restarted) needs a new proof.
            client_ = std::make_unique<Client>(std::get<PlimoEndpoint>(endpoint), limits_);
        }
        client = client_.get();
    }
    SKPLog("Making request http://127.0.0.1:" + std::to_string(client->endpoint.port) + path);
    Reply reply = sendOver(*client, method, path, body);
    reply.endpoint = client->endpoint;
    return reply;
}

PlimoConnection::Reply PlimoConnection::sendOver(Client& client, const std::string& method, const std::string& path,
                                                 const std::optional<std::string>& body) {
    int challenges = 0;
    bool resent = false;
    for (;;) {
        if (client.cancelled) {
            return {Fault::cancelled, 0, {}, "cancelled", {}};
        }
        const std::uint64_t refusals = refusals_ ? refusals_->seen() : 0;
        if (client.provenAfter < refusals) {
            client.stop();  // a token was refused since this connection's proof
        }
        const bool kept = client.is_socket_open() != 0;
        client.beginSend(refusals);
        httplib::Request request;
        request.method = method;
        request.path = path;
        request.headers = {{kLocalTokenHeader, client.endpoint.token},
                           // Over loopback, compressing an answer costs both ends more than its bytes take.
                           {"Accept-Encoding", "identity"}};
        if (body) {
            request.body = *body;
            request.headers.emplace("Content-Type", "application/json");
        }
        bool answered = false;
        bool tooLarge = false;
        std::string received;
        request.response_handler = [&](const httplib::Response& response) {
            answered = true;
            std::size_t declared = 0;
            const std::string length = response.get_header_value("Content-Length");
            if (!length.empty() &&
                (std::from_chars(length.data(), length.data() + length.size(), declared).ec != std::errc() ||
                 declared > limits_.maxAnswerBytes)) {
                tooLarge = true;
                return false;
            }
            return true;
        };
        request.content_receiver = [&](const char* data, std::size_t size, std::uint64_t, std::uint64_t) {
            if (size > limits_.maxAnswerBytes - received.size()) {
                tooLarge = true;
                return false;
            }
            received.append(data, size);
            return true;
        };
        httplib::Response response;
        httplib::Error error = httplib::Error::Success;
        if (client.send(request, response, error)) {
            if (response.status == 403) {
                // A refused token: every connection proves itself again before it
                // carries the token once more.
                if (refusals_) {
                    refusals_->count();
                }
                client.stop();
            }
            return {Fault::none, response.status, std::move(received), {}, {}};
        }
        if (client.cancelled) {
            return {Fault::cancelled, 0, {}, "cancelled", {}};
        }
        if (tooLarge) {
            // The rest of the answer is still on its way: the connection cannot carry another.
            client.stop();
            return {Fault::tooLarge,
                    0,
                    {},
                    "The answer is larger than " + std::to_string(limits_.maxAnswerBytes) + " bytes",
                    {}};
        }
        if (client.connected && client.connectFault != Fault::none) {
            if (client.connectFault == Fault::notAnswering && ++challenges < kChallengeAttempts) {
                continue;
            }
            return {client.connectFault, 0, {}, client.connectFailure, {}};
        }
        // Plimo closes a kept connection that idles; a request that met the close
        // before any answer never reached it.
        if (kept && !client.connected && !answered && !resent &&
            (error == httplib::Error::Read || error == httplib::Error::Write)) {
            resent = true;
            continue;
        }
        const bool dropped =
            error == httplib::Error::Read || error == httplib::Error::Write || error == httplib::Error::Connection;
        return {dropped ? Fault::lost : Fault::failed, 0, {}, httplib::to_string(error), {}};
    }
}

void PlimoConnection::stop() {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    if (client_) {
        client_->cancel();
        client_->stop();
    }
}

const char* faultName(PlimoConnection::Fault fault) {
    switch (fault) {
    case Fault::none: return "none";
    case Fault::untrusted: return "untrusted";
    case Fault::refused: return "refused";
    case Fault::lost: return "lost";
    case Fault::unproven: return "unproven";
    case Fault::notAnswering: return "not answering";
    case Fault::tooLarge: return "too large";
    case Fault::cancelled: return "cancelled";
    case Fault::failed: return "failed";
    }
    return "unknown";
}

}  // namespace skp
