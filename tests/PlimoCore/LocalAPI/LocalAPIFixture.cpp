/*
 * Starts the process's shared API server on a port of its own and speaks HTTP to it, so tests see
 * what a client would. request() goes through httplib, while announceBody() writes to a bare
 * socket because it has to announce a length it never sends. Both fill an Answer, which outcome()
 * and failure() cut down to the part a test compares. Requests take the port and token from the
 * members, so a test that restarts the server has to read the token again with currentToken().
 */
#include "tests/PlimoCore/LocalAPI/LocalAPIFixture.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "Platform/Defaults/UserDefaults.hpp"
#include "PlimoCore/JSON/JSONSerialization.hpp"
#include "PlimoCore/LocalAPI/LocalAPI.hpp"
#include "PlimoCore/LocalAPI/TokenFile.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Utilities/StringExtensions.hpp"
#include "tests/support/ClosedPort.hpp"

namespace plimo::test {

// The order counts: the environment is set before the server starts and picks a place for its
// token file, the rows are saved and the port is in the settings before it needs them, and the
// token is read last, once the server has written it.
LocalAPIFixture::LocalAPIFixture() {
    ::setenv("XDG_RUNTIME_DIR", (folder / "runtime").c_str(), 1);
    std::filesystem::create_directories(folder / "runtime");
    kit->setStatus("active");
    kit->setAccessStatus("active");
    kit->setAccessRole("admin");
    space->setName("Space One");
    space->setStatus("active");
    space->setAccessStatus("active");
    commit();
    port = closedPort();
    Config::settings()->set("localapi-port", port);
    LocalAPI::shared().start();
    token = currentToken();
}

// Runs before the base class is destroyed, so the server is stopped while the rows and the folder
// it serves still exist.
LocalAPIFixture::~LocalAPIFixture() {
    LocalAPI::shared().stop();
    Config::settings()->remove("localapi-port");
}

// Nothing is saved here: as with symbol(), routes see the new rows only after the caller's
// commit().
std::shared_ptr<ScopeKit> LocalAPIFixture::otherKit(const std::string& spaceID, const std::string& kitID,
                                                    const std::string& permissions) {
    auto other = makeKit(kitID, makeScope(spaceID), permissions);
    other->setStatus("active");
    other->setAccessStatus("active");
    other->setAccessRole("admin");
    makeVersion(kitID, 0, spaceID)->setStatus("active");
    return other;
}

std::shared_ptr<Item> LocalAPIFixture::symbol(KitVersion& version, const std::string& id, const std::string& syncID,
                                              const std::shared_ptr<Section>& section, AssetType type) {
    auto item = placeAsset(version, id, "Symbol " + id, type, section);
    item->setStatus("active");
    item->asset()->setMetaValue(syncID, AssetMeta::Key::externalID);
    // The fetch route leaves out items that are not downloaded, so a test of that case sets this
    // back to false.
    item->asset()->setIsDownloaded(true);
    return item;
}

std::string LocalAPIFixture::currentToken() {
    const std::string text = readFile(TokenFile::location());
    return text.empty() ? "" : readJSON(text).value("token", "");
}

LocalAPIFixture::Answer LocalAPIFixture::request(const std::string& method, const std::string& path,
                                                 const std::string& body, const httplib::Headers& headers,
                                                 const std::vector<std::string>& omit) {
    httplib::Headers sent = {{"Host", "127.0.0.1:" + std::to_string(port)}, {"x-plimo-local-token", token}};
    for (const auto& [name, value] : headers) {
        // Headers is a multimap: without the erase, a given "Host" would be sent beside the
        // default one. All names are erased before any insert, so a header that the caller lists
        // twice is still sent twice.
        sent.erase(name);
    }
    sent.insert(headers.begin(), headers.end());
    for (const std::string& name : omit) {
        sent.erase(name);
    }
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(30);
    httplib::Request req;
    req.method = method;
    req.path = path;
    req.headers = sent;
    req.body = body;
    if (!body.empty()) {
        req.set_header("Content-Type", "application/json");
    }
    const httplib::Result result = client.send(req);
    Answer answer;
    if (result) {
        answer.status = result->status;
        answer.headers = result->headers;
        try {
            answer.body = readJSON(result->body);
        } catch (const std::exception&) {
            // Text that is no JSON is kept as a JSON string.
            answer.body = result->body;
        }
    }
    return answer;
}

nlohmann::json LocalAPIFixture::outcome(const Answer& answer) {
    if (answer.body.value("success", false)) {
        return answer.body["result"];
    }
    return answer.body.contains("error") ? answer.body["error"] : answer.body;
}

// Drops the message, so tables need not repeat it. A success result without a "code" comes back
// whole, and so shows up in the failed comparison.
nlohmann::json LocalAPIFixture::failure(const Answer& answer) {
    const nlohmann::json error = outcome(answer);
    if (!error.is_object() || !error.contains("code")) {
        return error;
    }
    return {{"code", error["code"]}, {"title", error["title"]}};
}

LocalAPIFixture::Answer LocalAPIFixture::announceBody(const std::string& path, std::size_t length) {
    Answer answer;
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    const timeval patience{30, 0};
    ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    if (::connect(socket, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
        const std::string head = "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                 "\r\nx-plimo-local-token: " + token +
                                 "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(length) +
                                 "\r\n\r\n";
        std::string reply;
        std::size_t bodyStart = std::string::npos;
        // Reads until the answer's whole body is in: the server may keep the
        // connection open a while after answering.
        const auto complete = [&] {
            bodyStart = reply.find("\r\n\r\n");
            const std::size_t length = lowercased(reply.substr(0, bodyStart)).find("content-length: ");
            // Until the blank line has come, the first test stops the rest from using npos as an
            // offset. The 4 is the length of that blank line and the 16 that of "content-length:
            // ": with the head ending at 50 and a length of 2, the reply is whole at 56 bytes.
            return bodyStart != std::string::npos && length != std::string::npos &&
                   reply.size() - bodyStart - 4 >= std::stoul(reply.substr(length + 16));
        };
        if (::send(socket, head.data(), head.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(head.size())) {
            char buffer[4096];
            for (ssize_t got; !complete() && (got = ::recv(socket, buffer, sizeof buffer, 0)) > 0;) {
                reply.append(buffer, static_cast<std::size_t>(got));
            }
        }
        if (reply.starts_with("HTTP/1.1 ") && bodyStart != std::string::npos) {
            // The status follows the nine characters of "HTTP/1.1 ", so "HTTP/1.1 404" gives 404.
            answer.status = std::stoi(reply.substr(9, 3));
            answer.body = nlohmann::json::parse(reply.substr(bodyStart + 4), nullptr, false);
        }
    }
    ::close(socket);
    return answer;
}

}  // namespace plimo::test
