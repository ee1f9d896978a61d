// The stand-in cloud service on loopback for the sync benchmarks: configuration
// pointing at it (in a temporary home), one user signed in, and sessions that sign
// with that user's token. Made once per benchmark program; the caller seeds the
// stand-in's catalogue.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include <curl/curl.h>

#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Requests/Request.hpp"
#include "PlimoCore/Session/ManagedObjectContext.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "tests/support/StandInSettings.hpp"
#include "tests/support/cloud/CloudStandIn.hpp"

namespace plimo::bench {

struct StandInEnvironment {
    StandInEnvironment() {
        char pattern[] = "/tmp/plimo-bench-XXXXXX";
        folder = mkdtemp(pattern);
        setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
        cloud.start();
        test::pointSettingsAtStandIn(cloud);
        Config::setup(Config(Config::Service::local(),
                             {.name = "Plimo", .bundleID = "com.plimoapp.Plimo", .version = "1", .buildNumber = 1},
                             "com.plimoapp.Plimo"));
        user = {.id = cloud.addUser("bench@example.com", "secret"), .email = "bench@example.com", .name = "Bench"};
        const std::optional<HttpRequest> login =
            Request::authRequest("/login/json/", {{"email", "bench@example.com"}, {"password", "secret"}});
        auto promise = std::make_shared<std::promise<Result<nlohmann::json>>>();
        auto answer = promise->get_future();
        Request::send(*login, [promise](Result<nlohmann::json> result) { promise->set_value(std::move(result)); });
        token = AccessToken::fromJSON((*answer.get().value())["access_token"]);
    }
    ~StandInEnvironment() {
        cloud.stop();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    StandInEnvironment(const StandInEnvironment&) = delete;
    StandInEnvironment& operator=(const StandInEnvironment&) = delete;

    // A session of the signed-in user over `stack` (none: without a store).
    std::shared_ptr<Session> session(std::shared_ptr<ManagedObjectContext> stack = nullptr) const {
        auto made = std::make_shared<Session>(std::to_string(user.id), user.email, std::move(stack));
        made->setAccessToken(token);
        return made;
    }

    std::filesystem::path folder;
    test::CloudStandIn cloud;
    test::CloudPerson user;
    std::optional<AccessToken> token;
};

// The headers of `request` as a curl list; free it with curl_slist_free_all.
inline curl_slist* curlHeaderList(const HttpRequest& request) {
    curl_slist* headers = nullptr;
    for (const auto& [name, value] : request.headers) {
        headers = curl_slist_append(headers, (name + ": " + value).c_str());
    }
    return headers;
}

// The bare twin of a signed request: the client's signer signs it, bare libcurl
// (on `curl`, reused for keep-alive) sends it (a GET with `params` in the query,
// otherwise with them as the JSON body), nlohmann-json reads the answer. Returns
// the envelope's "result"; none when the transfer fails.
inline std::optional<nlohmann::json> bareSignedRequest(CURL* curl, const std::shared_ptr<Session>& session,
                                                       HTTPMethod method, const std::string& route,
                                                       const nlohmann::json& params) {
    const std::optional<HttpRequest> request = Request::signedURLRequest(session, method, route, params);
    curl_slist* headers = curlHeaderList(*request);
    std::string body;
    curl_easy_setopt(curl, CURLOPT_URL, request->url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    if (method == HTTPMethod::GET) {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    } else {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(request->body.size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request->body.data());
    }
    curl_easy_setopt(
        curl, CURLOPT_WRITEFUNCTION, +[](char* data, std::size_t size, std::size_t count, void* target) {
            static_cast<std::string*>(target)->append(data, size * count);
            return size * count;
        });
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    const CURLcode sent = curl_easy_perform(curl);
    curl_slist_free_all(headers);
    if (sent != CURLE_OK) {
        return std::nullopt;
    }
    return nlohmann::json::parse(body).at("result");
}

// The same for a page request (GET).
inline std::optional<nlohmann::json> bareSignedGet(CURL* curl, const std::shared_ptr<Session>& session,
                                                   const std::string& route, const nlohmann::json& params) {
    return bareSignedRequest(curl, session, HTTPMethod::GET, route, params);
}

}  // namespace plimo::bench
