// Feeds raw request bytes to the local HTTP API, as any program on the machine could
// send them: the server runs on loopback over a signed-in session whose store holds
// a space, a kit and its draft with a symbol, a colour and a text style. The input
// is written to one connection and the answers read; in it, "@T"
// stands for this run's token and "@P" for the port, so that seeds can reach the
// routes behind the request checks.
//
// Whatever arrives: every answer is HTTP/1.1 with a status the server gives, no
// Access-Control-* header, a body that is JSON (none for a HEAD request, whose
// answer only says the length a GET's body would have); and a plain ping on a new
// connection still gets its answer afterwards.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "Platform/Defaults/UserDefaults.hpp"
#include "Platform/Files/FileSystem.hpp"
#include "Platform/Store/ObjectContext.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/JSON/JSONSerialization.hpp"
#include "PlimoCore/LocalAPI/LocalAPI.hpp"
#include "PlimoCore/LocalAPI/TokenFile.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/ModelDefinition.hpp"
#include "PlimoCore/Session/ManagedObjectContext.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoCore/Utilities/StringExtensions.hpp"

#include "fuzz/support/Require.hpp"
#include "tests/support/SpaceKitDraft.hpp"

namespace {

using namespace plimo;
using plimo::fuzz::require;

// A kit version's item of `type` whose asset carries `externalID`.
void addItem(ObjectContext& main, const std::shared_ptr<KitVersion>& draft, int index, const std::string& type) {
    auto asset = main.insertNewObject<Asset>(Asset::entityName);
    asset->setID("A" + std::to_string(index));
    asset->setName("Asset " + std::to_string(index));
    asset->setType(type);
    asset->setIsDownloaded(true);
    asset->setMetaValue("SYNC-" + std::to_string(index), AssetMeta::Key::externalID);
    auto item = main.insertNewObject<Item>(Item::entityName);
    item->setID("I" + std::to_string(index));
    item->setKitID("K1");
    item->setStatus("active");
    item->setVersion(draft);
    item->setAsset(asset);
    item->setDisplayOrder(index);
}

// The running server over its session; made once per process.
struct Server {
    Server() {
        char pattern[] = "/tmp/plimo-fuzz-XXXXXX";
        folder = mkdtemp(pattern);
        setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (folder / "run").c_str(), 1);
        std::filesystem::create_directories(folder / "run");
        Config::setup(Config(Config::Service::local(), Config::Host{"Plimo", "com.plimoapp.Plimo", "1.0", 1},
                             "com.plimoapp.Plimo"));
        stack = ManagedObjectContext::make(folder / "user_42.sqlite", ManagedObjectContext::StoreType::sqlite,
                                           currentModel());
        session = std::make_shared<Session>("42", std::nullopt, stack);
        Session::setCurrent(session);
        fill(*session->mainMOC());

        // The kernel's pick for a socket closed again; another program taking the port
        // before the server binds it shows as an error at start.
        const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = loopback(0);
        socklen_t length = sizeof address;
        ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
        ::close(probe);
        port = ntohs(address.sin_port);
        Config::settings()->set("localapi-port", port);
        LocalAPI::shared().start();
        token = readJSON(readFileAsString(TokenFile::location()).value_or("{}")).value("token", "");
        require(!token.empty(), "the server wrote no token");
    }

    static void fill(ObjectContext& main) {
        const auto draft = test::addSpaceKitDraft(main, "12");
        addItem(main, draft, 1, "SKETCH_SYMBOL");
        addItem(main, draft, 2, "COLOR");
        addItem(main, draft, 3, "SKETCH_TEXT_STYLE");
        main.save();
    }

    static sockaddr_in loopback(int port) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return address;
    }

    // What the server wrote on a new connection after `request`, up to when it
    // closed it or stayed silent for `patience`; none when no connection was made.
    // The connection stays open for writing: the library answers nothing on one the
    // client has closed for writing.
    std::optional<std::string> exchange(std::string_view request, timeval patience) const {
        const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
        ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
        const sockaddr_in address = loopback(port);
        if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ::close(socket);
            return std::nullopt;
        }
        // The server may answer and close before it has read everything: a short
        // write is no finding.
        for (std::size_t sent = 0; sent < request.size();) {
            const ssize_t wrote = ::send(socket, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
            if (wrote <= 0) {
                break;
            }
            sent += static_cast<std::size_t>(wrote);
        }
        std::string reply;
        char buffer[8192];
        for (ssize_t got; (got = ::recv(socket, buffer, sizeof buffer, 0)) > 0;) {
            reply.append(buffer, static_cast<std::size_t>(got));
        }
        ::close(socket);
        return reply;
    }

    std::filesystem::path folder;
    std::shared_ptr<ManagedObjectContext> stack;
    std::shared_ptr<Session> session;
    int port = 0;
    std::string token;
};

Server& server() {
    static Server running;
    return running;
}

std::string substituted(std::string_view input, const Server& running) {
    std::string request;
    request.reserve(input.size());
    for (std::size_t at = 0; at < input.size(); ++at) {
        if (input[at] == '@' && at + 1 < input.size() && (input[at + 1] == 'T' || input[at + 1] == 'P')) {
            request += input[at + 1] == 'T' ? running.token : std::to_string(running.port);
            ++at;
        } else {
            request += input[at];
        }
    }
    return request;
}

// Whether `request` holds a HEAD request: one of its lines begins with the method.
bool asksForAHead(std::string_view request) {
    return request.starts_with("HEAD ") || request.find("\nHEAD ") != std::string_view::npos;
}

// Checks each answer in `reply`, in order. The last one may be cut short where the
// reading stopped. With `headAsked`, an answer directly followed by the next one
// is a HEAD request's, which has no body.
void checkAnswers(std::string_view reply, bool headAsked) {
    while (!reply.empty()) {
        const std::size_t headEnd = reply.find("\r\n\r\n");
        if (headEnd == std::string_view::npos) {
            return;
        }
        const std::string head = lowercased(reply.substr(0, headEnd));
        require(head.starts_with("http/1.1 ") && head.size() >= 12, "an answer without a status line");
        const int status = std::atoi(head.substr(9, 3).c_str());
        require(status == 200 || status == 400 || status == 403 || status == 404 || status == 413 || status == 414 ||
                    status == 416 || status == 500 || status == 503,
                "an answer with a status the server does not give");
        require(head.find("\r\naccess-control-") == std::string::npos, "an answer with an Access-Control header");
        const std::size_t lengthAt = head.find("\r\ncontent-length: ");
        require(lengthAt != std::string::npos, "an answer without its length");
        const std::size_t length = std::strtoull(head.c_str() + lengthAt + 18, nullptr, 10);
        const std::string_view rest = reply.substr(headEnd + 4);
        if (headAsked && (rest.empty() || rest.starts_with("HTTP/1.1 "))) {
            reply = rest;  // no JSON body begins so
            continue;
        }
        if (rest.size() < length) {
            return;
        }
        const std::string_view body = rest.substr(0, length);
        require(!nlohmann::json::parse(body, nullptr, false).is_discarded(), "an answer whose body is no JSON");
        reply = rest.substr(length);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Server& running = server();
    const std::string request = substituted(std::string_view(reinterpret_cast<const char*>(data), size), running);
    // Answers come within milliseconds; after them the server keeps the connection
    // open a second for the next request.
    const std::optional<std::string> reply = running.exchange(request, timeval{0, 300'000});
    require(reply.has_value(), "the server took no connection");
    checkAnswers(*reply, asksForAHead(request));

    const std::string ping = "GET /ping HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(running.port) +
                             "\r\nx-plimo-local-token: " + running.token + "\r\nConnection: close\r\n\r\n";
    const std::optional<std::string> pong = running.exchange(ping, timeval{30, 0});
    require(pong && pong->starts_with("HTTP/1.1 200 "), "the server no longer answers a ping");
    return 0;
}
