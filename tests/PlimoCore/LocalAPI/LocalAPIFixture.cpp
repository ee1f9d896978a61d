#include "tests/PlimoCore/LocalAPI/LocalAPIFixture.hpp"

#include <algorithm>
#include <cstdlib>

#include "Platform/Defaults/UserDefaults.hpp"
#include "PlimoCore/JSON/JSONSerialization.hpp"
#include "PlimoCore/LocalAPI/LocalAPI.hpp"
#include "PlimoCore/LocalAPI/TokenFile.hpp"
#include "tests/support/ClosedPort.hpp"

namespace plimo::test {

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

LocalAPIFixture::~LocalAPIFixture() {
    LocalAPI::shared().stop();
    Config::settings()->remove("localapi-port");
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

nlohmann::json LocalAPIFixture::failure(const Answer& answer) {
    const nlohmann::json error = outcome(answer);
    if (!error.is_object() || !error.contains("code")) {
        return error;
    }
    return {{"code", error["code"]}, {"title", error["title"]}};
}

}  // namespace plimo::test
