// One connection to this user's Plimo over loopback, kept open from one request to
// the next. The token goes out only on a connection whose listener proved, on that
// very connection, that it holds the token file's token: every new connection (the
// first one, and each after the last one closed, as when Plimo was killed and
// another program took its port) first asks GET /challenge with a fresh nonce and
// checks the answer. A listener that cannot answer never sees the token, and its
// answers are never read as Plimo's.
//
// One thread sends at a time; stop() may come from any thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "SKPlimoPlugin/Core/PlimoEndpoint.hpp"

namespace skp {

// Shared by the connections of one plug-in: a token refused (status 403) on any of
// them makes each prove itself again before it carries the token once more.
class RefusedTokens {
public:
    void count() { ++count_; }
    std::uint64_t seen() const { return count_.load(); }

private:
    std::atomic<std::uint64_t> count_{0};
};

// Where Plimo listens now, or why the token file cannot be trusted.
using EndpointReader = std::function<std::variant<PlimoEndpoint, std::string>()>;

class PlimoConnection {
public:
    struct Limits {
        // How long a new connection waits for the challenge's answer; 0 waits as
        // long as for any answer (`transfer`).
        std::chrono::milliseconds challenge{30'000};
        // How long any answer may stay silent.
        std::chrono::milliseconds transfer{250'000};
        // An answer's body past this many bytes ends the request (as Plimo caps the
        // answers of its cloud service).
        std::size_t maxAnswerBytes = std::size_t{64} << 20;
        // The challenge's whole answer, head and body.
        std::size_t maxChallengeBytes = 4096;
    };

    enum class Fault {
        none,
        untrusted,     // the token file was refused (`failure` says why)
        refused,       // nothing listens on the port
        lost,          // the connection dropped before the answer was whole
        unproven,      // the listener's challenge answer was wrong or not an answer
        notAnswering,  // the listener took the connection but said nothing in time
        tooLarge,      // the answer passed maxAnswerBytes
        cancelled,     // stop() was called
        failed,        // anything else the transport reported
    };

    // A request's outcome: the endpoint that the token file named, and the HTTP
    // status and body of the answer (fault none), or why there is none.
    struct Reply {
        Fault fault = Fault::none;
        int status = 0;
        std::string body;
        std::string failure;     // for the log
        PlimoEndpoint endpoint;  // port 0 when the token file was refused
    };

    // `read` tells where Plimo listens, for each request.
    PlimoConnection(EndpointReader read, Limits limits, std::shared_ptr<RefusedTokens> refusals);
    ~PlimoConnection();
    PlimoConnection(const PlimoConnection&) = delete;
    PlimoConnection& operator=(const PlimoConnection&) = delete;

    // Reads the token file, then sends `method` `path` (with `body` as JSON when
    // given) and the token over the kept connection, or over a new proven one when
    // none is kept, the file names another port or token, or a token was refused
    // since this one was proven. A new connection whose listener does not answer
    // the challenge in time is tried twice more before the request ends as
    // notAnswering; a request that fails on a kept connection before any answer came
    // (Plimo closed it while idle) goes once more over a new one.
    Reply send(const std::string& method, const std::string& path, const std::optional<std::string>& body);

    // Ends the request under way and every later one as cancelled. Any thread.
    void stop();

private:
    class Client;
    Reply sendOver(Client& client, const std::string& method, const std::string& path,
                   const std::optional<std::string>& body);

    const EndpointReader read_;
    const Limits limits_;
    const std::shared_ptr<RefusedTokens> refusals_;
    std::mutex mutex_;  // guards what follows against stop()
    std::unique_ptr<Client> client_;
    bool stopped_ = false;
};

// Text for the log.
const char* faultName(PlimoConnection::Fault fault);

}  // namespace skp
