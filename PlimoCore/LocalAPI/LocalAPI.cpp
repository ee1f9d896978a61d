#include "PlimoCore/LocalAPI/LocalAPI.hpp"

#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <httplib.h>

#include "Platform/Crypto/Digest.hpp"
#include "Platform/Crypto/Random.hpp"
#include "Platform/Defaults/UserDefaults.hpp"
#include "Platform/Net/ListenSocket.hpp"
#include "Platform/Store/ObjectContext.hpp"

#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/JSON/JSONSerialization.hpp"
#include "PlimoCore/LocalAPI/APIRequest.hpp"
#include "PlimoCore/LocalAPI/APIResponse.hpp"
#include "PlimoCore/LocalAPI/AssetFileFetch.hpp"
#include "PlimoCore/LocalAPI/Challenge.hpp"
#include "PlimoCore/LocalAPI/DistributedNotification.hpp"
#include "PlimoCore/LocalAPI/FetchAssets.hpp"
#include "PlimoCore/LocalAPI/FetchKit.hpp"
#include "PlimoCore/LocalAPI/FetchSpaces.hpp"
#include "PlimoCore/LocalAPI/GuardedServer.hpp"
#include "PlimoCore/LocalAPI/RequestGuard.hpp"
#include "PlimoCore/LocalAPI/SketchAssetDiff.hpp"
#include "PlimoCore/LocalAPI/StatusRoutes.hpp"
#include "PlimoCore/LocalAPI/TokenFile.hpp"
#include "PlimoCore/LocalAPI/UpdateAssets.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Session/ManagedObjectContext.hpp"
#include "PlimoCore/Session/Session.hpp"

namespace plimo {
namespace {

constexpr const char* kLoopback = "127.0.0.1";
constexpr const char* kPortSetting = "localapi-port";
// Requests one kept-alive connection may carry before the server closes it.
constexpr std::size_t kMaxRequestsPerConnection = 1000;

// A data route's work: runs on the session's background context, or on a read
// context of its own when the route only reads.
using DataHandler = APIResponse (*)(const APIRequest&, ObjectContext&, Session&);

// What a route does with the store, whatever its method: routes that only read are
// served side by side, each on a read context; the others keep the one writer.
enum class Access { reads, writes };

struct DataRoute {
    const char* method;  // "GET" or "POST"
    std::string pattern;
    Access access;
    DataHandler handler;
};

// `path` as a pattern that matches exactly that path.
std::string exactPattern(std::string_view path) {
    std::string pattern;
    for (const char c : path) {
        if (std::strchr(R"(\^$.|?*+()[]{}/)", c) != nullptr) {
            pattern += '\\';
        }
        pattern += c;
    }
    return pattern;
}

// The data routes in the order they are tried, and what each does with the store.
// The two patterns keep their character sets as the plug-in knows them (the comma
// is a member) and take any further path pieces after them, which the handlers read
// (the kit route ignores them, the asset route refuses them). The kit route queues
// sync work for the kit it reads, the asset route writes the asset's files: both
// stay with the writer.
const std::vector<DataRoute>& dataRoutes() {
    static const std::vector<DataRoute> routes = {
        {"GET", exactPattern("/v1/spaces"), Access::reads,
         [](const APIRequest& request, ObjectContext& moc, Session&) { return FetchSpaces::process(request, moc); }},
        {"GET", R"(\/v1\/kit\/[0-9]+\/([a-z,A-Z,0-9,-])*(\/.*)?)", Access::writes, &FetchKit::process},
        {"GET", R"(\/v1\/asset\/([a-z,A-Z,0-9,-]+)(\/.*)?)", Access::writes,
         [](const APIRequest& request, ObjectContext& moc, Session&) { return AssetFileFetch::process(request, moc); }},
        {"POST", exactPattern("/sk1/assets/populate"), Access::reads,
         [](const APIRequest& request, ObjectContext& moc, Session&) {
             return SketchAssetDiff::process(request, moc);
         }},
        {"POST", exactPattern("/sk1/assets/fetch"), Access::reads,
         [](const APIRequest& request, ObjectContext& moc, Session&) { return FetchAssets::process(request, moc); }},
        {"POST", exactPattern("/sk1/assets"), Access::writes, &UpdateAssets::process},
    };
    return routes;
}

void send(httplib::Response& res, const APIResponse& answer, int status = 200) {
    res.status = status;
    // Moved in, where set_content() would copy: an answer of a thousand objects is
    // half a megabyte, and each fresh copy costs page faults on every thread.
    res.body = answer.body();
    res.headers.erase("Content-Type");
    res.set_header("Content-Type", "application/json");
}

std::vector<std::string> headerValues(const httplib::Request& req, const std::string& name) {
    std::vector<std::string> values;
    const auto [first, last] = req.headers.equal_range(name);
    for (auto header = first; header != last; ++header) {
        values.push_back(header->second);
    }
    return values;
}

APIRequest makeRequest(const httplib::Request& req) {
    APIRequest request{.path = req.path, .query = {req.params.begin(), req.params.end()}, .body = std::nullopt};
    if (!req.body.empty()) {
        try {
            request.body = readJSON(req.body);
        } catch (const std::exception&) {
            // Not JSON: each route answers a missing body its own way.
        }
    }
    return request;
}

// One data request's answer, which the block it queued hands to the server thread
// waiting for it. Guarded by its run's gate.
struct Reply {
    std::condition_variable arrived;
    std::optional<APIResponse> answer;
    // The block began its work: its request waits for the answer however long the
    // work takes. A request that gave up first answered "Busy", and its block then
    // does nothing, so that answer holds.
    bool started = false;
    bool abandoned = false;
};

// What the requests of one run wait on; shared with the blocks they queued, which
// may outlive the run. Each request waits on its own reply, so an answer wakes only
// the thread that waits for it, and the gate is held only to hand answers over:
// requests served side by side never wait for each other here.
struct Gate {
    std::mutex mutex;
    bool stopping = false;
    std::set<Reply*> waiting;  // the replies whose threads wait now

    // Wakes every waiting request, which then answers "Login Required".
    void stop() {
        const std::lock_guard lock(mutex);
        stopping = true;
        for (Reply* reply : waiting) {
            reply->arrived.notify_all();
        }
    }
};

// Runs `handler` inside a context of `session` (the one whose queue runs the
// block), where it must find the session still valid and current: a logout between
// the check on the server's thread and the block must not let the handler work on
// a closed store.
APIResponse runInContext(const std::weak_ptr<Session>& weakSession, DataHandler handler, const APIRequest& request) {
    const std::shared_ptr<Session> session = weakSession.lock();
    if (!session || !session->valid() || Session::current() != session) {
        return APIResponse::loginRequired();
    }
    ObjectContext* moc = ObjectContext::current();
    if (moc == nullptr) {
        return APIResponse::loginRequired();
    }
    try {
        return handler(request, *moc, *session);
    } catch (const std::exception& error) {
        log::error(std::string("Local API request failed: ") + error.what());
        return APIResponse::error(SyncError::Code::unknown, "Error", "An unknown error occured");
    }
}

}  // namespace

struct LocalAPI::Run {
    GuardedServer server;
    std::thread listener;
    std::atomic<bool> listenerEnded{false};
    int port = 0;
    std::string token;
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    const LocalAPI* owner = nullptr;

    void configure();
    void handleData(const httplib::Request& req, httplib::Response& res, const DataRoute& route) const;
};

void LocalAPI::Run::configure() {
    server.set_socket_options(reuseAddressOnly);
    server.set_payload_max_length(kMaxBodySize);
    // The library writes an answer's head and body separately; with Nagle's rule the
    // body would wait for the client's delayed acknowledgement, tens of milliseconds.
    server.set_tcp_nodelay(true);
    // An idle kept-alive connection holds a server thread, and stop() waits for it.
    server.set_keep_alive_timeout(1);
    // The library's default closes a connection after five requests; the plug-in
    // proves each new connection with a challenge first, so a pull of a thousand
    // assets would pay two hundred of them. An idle connection holds no thread here.
    server.set_keep_alive_max_count(kMaxRequestsPerConnection);
    server.set_read_timeout(5);
    server.set_write_timeout(5);

    server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        const RequestFacts facts{.method = req.method,
                                 .path = req.path,
                                 .host = headerValues(req, "Host"),
                                 .origin = headerValues(req, "Origin"),
                                 .fetchSite = headerValues(req, "Sec-Fetch-Site"),
                                 .token = headerValues(req, std::string(kLocalTokenHeader))};
        if (const auto reason = refusalReason(facts, port, token)) {
            log::warning("Local API refused a request: " + *reason);
            send(res, APIResponse::error(403, "Forbidden", *reason), 403);
            res.set_header("Connection", "close");
            GuardedServer::closeAfterAnswer();
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // Answers that the library makes itself (a body too large, a method no route
    // takes) travel in the envelope too.
    server.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty()) {
            return httplib::Server::HandlerResponse::Unhandled;
        }
        if (res.status == 413) {
            res.set_content(
                APIResponse::error(413, "Request Too Large", "The request body is larger than 16 MiB.").body(),
                "application/json");
        } else {
            res.set_content(APIResponse::unknownRoute().body(), "application/json");
        }
        return httplib::Server::HandlerResponse::Handled;
    }));
    server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        send(res, APIResponse::error(SyncError::Code::unknown, "Error", "An unknown error occured"), 500);
    });

    // The library takes the first route that matches, so the defaults come last.
    server.Get(exactPattern(Challenge::kPath), [this](const httplib::Request& req, httplib::Response& res) {
        if (const auto hmac = Challenge::answer(req.get_param_value("nonce"), token)) {
            res.set_content(nlohmann::json{{"hmac", *hmac}}.dump(), "application/json");
        } else {
            send(res, APIResponse::error(400, "Bad Request", "The nonce must be 16 to 128 hex digits."), 400);
        }
    });
    server.Post(exactPattern("/install_sketch"),
                [](const httplib::Request&, httplib::Response& res) { send(res, StatusRoutes::installSketch()); });
    server.Get(exactPattern("/ping"),
               [](const httplib::Request&, httplib::Response& res) { send(res, StatusRoutes::ping()); });
    for (const DataRoute& route : dataRoutes()) {
        auto handler = [this, &route](const httplib::Request& req, httplib::Response& res) {
            handleData(req, res, route);
        };
        if (std::strcmp(route.method, "GET") == 0) {
            server.Get(route.pattern, handler);
        } else {
            server.Post(route.pattern, handler);
        }
    }
    const auto unknown = [](const httplib::Request&, httplib::Response& res) {
        send(res, APIResponse::unknownRoute());
    };
    server.Get(".*", unknown);
    server.Post(".*", unknown);
}

void LocalAPI::Run::handleData(const httplib::Request& req, httplib::Response& res, const DataRoute& route) const {
    const std::shared_ptr<Session> session = Session::current();
    std::shared_ptr<ObjectContext> moc;
    if (session && route.access == Access::reads) {
        const std::shared_ptr<ManagedObjectContext> stack = session->managedContext();
        moc = stack ? stack->readContext() : nullptr;
    } else if (session) {
        moc = session->backgroundMOC();
    }
    if (!session || !session->valid() || !moc) {
        send(res, APIResponse::loginRequired());
        return;
    }
    auto request = std::make_shared<const APIRequest>(makeRequest(req));
    const bool reads = route.access == Access::reads;
    if (reads) {
        // A read context that has nothing else to do (it is lent to this request
        // alone) runs the work here, on the server's thread: no hand-off to the
        // context's thread and back, and no gate to share with the other requests.
        std::optional<APIResponse> answer;
        if (moc->performAndWaitIfIdle([&] {
                moc->resetIfStale(ManagedObjectContext::kReadContextObjects);
                answer = runInContext(session, route.handler, *request);
            })) {
            send(res, *answer);
            return;
        }
    }
    auto reply = std::make_shared<Reply>();
    // A read context stays lent to this request until its block has run, also when
    // the request stops waiting for it: no other request is queued behind it.
    moc->perform([gate = gate, reply, request, handler = route.handler, lent = reads ? moc : nullptr,
                  weakSession = std::weak_ptr<Session>(session)] {
        {
            const std::lock_guard lock(gate->mutex);
            if (reply->abandoned) {
                return;
            }
            reply->started = true;
        }
        if (lent) {
            // The context keeps what earlier requests read until the store saves.
            lent->resetIfStale(ManagedObjectContext::kReadContextObjects);
        }
        APIResponse answer = runInContext(weakSession, handler, *request);
        {
            const std::lock_guard lock(gate->mutex);
            reply->answer = std::move(answer);
        }
        // Outside the gate, so the thread woken does not run straight into it.
        reply->arrived.notify_one();
    });

    std::optional<APIResponse> answer;
    bool stopping = false;
    {
        std::unique_lock lock(gate->mutex);
        gate->waiting.insert(reply.get());
        ++owner->waitingForContext_;
        const auto answeredOrStopping = [&] { return reply->answer.has_value() || gate->stopping; };
        if (!reply->arrived.wait_for(lock, owner->handlerWaitLimit(), answeredOrStopping)) {
            if (reply->started) {
                reply->arrived.wait(lock, answeredOrStopping);
            } else {
                reply->abandoned = true;
            }
        }
        --owner->waitingForContext_;
        gate->waiting.erase(reply.get());
        answer = std::move(reply->answer);
        stopping = gate->stopping;
    }
    // Written outside the gate: an answer of a thousand objects takes a while.
    if (answer) {
        send(res, *answer);
    } else if (stopping) {
        send(res, APIResponse::loginRequired());
    } else {
        // Its block never began and now does nothing when its turn comes.
        send(res, APIResponse::error(SyncError::Code::unknown, "Busy", "Plimo is busy. Try again in a moment."), 503);
    }
}

bool LocalAPI::anotherServerIsLive() {
    const std::optional<TokenFile::Contents> existing = TokenFile::read();
    if (!existing || !Challenge::answeredOn(existing->port, existing->token)) {
        return false;  // none, or left by a run that ended without removing it: replaced
    }
    log::info("Another Plimo serves the local API on port " + std::to_string(existing->port) +
              "; this one starts none");
    return true;
}

int LocalAPI::bindLoopback(httplib::Server& server, int port) {
    errno = 0;
    if (server.bind_to_port(kLoopback, port)) {
        return port;
    }
    int error = errno != 0 ? errno : EADDRINUSE;
    if (error == EADDRINUSE) {
        // Another listener (another user's, say) holds it; the token file names the
        // port this run takes instead.
        errno = 0;
        if (const int other = server.bind_to_any_port(kLoopback); other > 0) {
            log::warning("Port " + std::to_string(port) + " is in use; the local API listens on " +
                         std::to_string(other));
            return other;
        }
        error = errno != 0 ? errno : EADDRINUSE;
    }
    throw std::system_error(error, std::generic_category(), "Cannot listen on 127.0.0.1:" + std::to_string(port));
}

LocalAPI& LocalAPI::shared() {
    static LocalAPI api;
    return api;
}

LocalAPI::LocalAPI() = default;

LocalAPI::~LocalAPI() {
    const MutexLock lock(mutex_);
    if (run_) {
        run_->gate->stop();
        run_->server.stop();
        run_->listener.join();
    }
}

bool LocalAPI::isRunning() const {
    const MutexLock lock(mutex_);
    return run_ != nullptr;
}

int LocalAPI::port() const {
    const MutexLock lock(mutex_);
    return run_ ? run_->port : 0;
}

int LocalAPI::configuredPort() {
    const auto settings = Config::settings();
    const double value = settings->doubleValue(kPortSetting);
    if (value == 0) {
        return kDefaultPort;
    }
    if (!(value >= 1 && value <= 65535) || std::floor(value) != value) {
        log::warning("The setting localapi-port is no port number; the local API uses " + std::to_string(kDefaultPort));
        return kDefaultPort;
    }
    return static_cast<int>(value);
}

void LocalAPI::start() {
    const MutexLock lifecycle(lifecycleMutex_);
    if (isRunning()) {
        return;
    }
    if (anotherServerIsLive()) {
        return;
    }
    auto run = std::make_unique<Run>();
    run->owner = this;
    run->token = hexString(randomBytes(16));
    run->configure();
    run->port = bindLoopback(run->server, configuredPort());
    Run* const running = run.get();
    run->listener = std::thread([running] {
        running->server.listen_after_bind();
        running->listenerEnded = true;
    });
    // The library reports that it runs only from its own thread; stop() needs that
    // state, so start() returns once it is there.
    while (!run->server.is_running() && !run->listenerEnded) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const auto abandon = [&] {
        run->server.stop();
        run->listener.join();
    };
    if (run->listenerEnded) {
        run->listener.join();
        throw std::system_error(EIO, std::generic_category(), "The local API stopped while starting");
    }
    try {
        TokenFile::write(run->port, run->token);
    } catch (...) {
        abandon();
        throw;
    }
    log::info("Plimo local API started at http://127.0.0.1:" + std::to_string(run->port) + "/");
    {
        const MutexLock lock(mutex_);
        run_ = std::move(run);
    }
    DistributedNotification::post(DistributedNotification::Name::serverDidStart);
}

void LocalAPI::stop() {
    DistributedNotification::post(DistributedNotification::Name::serverDidStop);
    const MutexLock lifecycle(lifecycleMutex_);
    std::unique_ptr<Run> run;
    {
        const MutexLock lock(mutex_);
        run = std::move(run_);
    }
    if (!run) {
        return;
    }
    run->gate->stop();
    run->server.stop();
    run->listener.join();
    TokenFile::removeIfHolding(run->token);
}

}  // namespace plimo
