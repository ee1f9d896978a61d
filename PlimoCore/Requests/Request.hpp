// The cloud API client: the one place where the framework builds requests to the
// cloud service.
//
// Three kinds of request leave from here:
// - signed requests, made on behalf of an account (an AccessTokenSource): OAuth 1.0 (HMAC-SHA1) with the
//   service's consumer credentials and the session's access token, the four
//   "x-plimo-app-…" headers, parameters in the query for GET and as a JSON body
//   otherwise, and the configured time-out;
// - basic requests: unsigned, to the API base address or another given host;
// - the form request of login and sign-up: an unsigned form POST under the web
//   base address.
// Answers go through the response handler, which calls the completion exactly once
// with the envelope's "result" object or a SyncError. The client never retries.
//
// Every operation may be called on any thread and returns without waiting for the
// network. Completions run on the serial queue the caller names (where it takes
// one), else on the transport's delivery queue, except the early failures of
// executeSecureRequest() and basicRequest(), which run on the calling thread
// before the call returns.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "Platform/Net/HttpClient.hpp"
#include "Platform/Net/HttpRequest.hpp"
#include "PlimoCore/Errors/Result.hpp"
#include "PlimoCore/Requests/HTTPMethod.hpp"

namespace plimo {

class AccessTokenSource;
class UserDefaults;

class Request {
public:
    using Completion = std::function<void(Result<nlohmann::json>)>;
    using Headers = std::map<std::string, std::string>;
    using TransferCompletion = std::function<void(HttpResponse)>;

    Request() = delete;

    // The time-out of every signed request, worked out once per process from the
    // setting "request-timeout" of the suite "com.plimoapp.Plimo".
    static double requestTimeout();
    // The rule: the setting's number clamped to [30, 180]; 30 when absent or 0.
    static double requestTimeout(const UserDefaults& settings);
    // Replaces the process's time-out, unclamped, until called with none; for tests
    // that must see a time-out without waiting half a minute.
    static void overrideRequestTimeout(std::optional<double> seconds);

    // "x-plimo-app-bundle-id", "x-plimo-app-service-id", "x-plimo-app-platform" and
    // "x-plimo-app-version" (left out while the build number is 0), made afresh.
    // Requires: an installed Config.
    static Headers appHeaders();

    // A signed request for `route` (the whole path, beginning with "/"), or none when
    // there is no access token to sign with. A given account signs only with its own
    // token; only when none is given does the current one's (AccessTokenSource::current()).
    // App headers replace caller headers of the same name.
    [[nodiscard]] static std::optional<HttpRequest> signedURLRequest(
        const std::shared_ptr<const AccessTokenSource>& account, HTTPMethod method, const std::string& route,
        const std::optional<nlohmann::json>& params = std::nullopt,
        const std::optional<Headers>& headers = std::nullopt);

    // Makes the signed request and sends it. Without one the completion runs at
    // once, on the calling thread, with unauthorized "You must be logged in to do
    // this", and nothing goes on the network. Otherwise the answer is handled and
    // the completion runs on `deliverOn` (a serial queue) when given.
    static void executeSecureRequest(const std::shared_ptr<const AccessTokenSource>& account, HTTPMethod method,
                                     const std::string& route, const std::optional<nlohmann::json>& params,
                                     const std::optional<Headers>& headers, Completion completion,
                                     std::shared_ptr<DispatchQueue> deliverOn = nullptr);

    // Sends `request`; its answer goes through the response handler to `completion`,
    // both on `deliverOn` (a serial queue) when given.
    static HttpClient::TransferID send(HttpRequest request, Completion completion,
                                       std::shared_ptr<DispatchQueue> deliverOn = nullptr);

    // An unsigned request to `host` (scheme and host, default: the API base address)
    // followed by `route`. GET params travel percent-encoded in the query; other
    // methods send them as a JSON body labelled application/json. 30 s time-out.
    // Failures to build the request complete at once with invalidParams.
    static void basicRequest(HTTPMethod method, const std::optional<std::string>& host, const std::string& route,
                             const std::string& contentType, const std::optional<nlohmann::json>& params,
                             Completion completion);

    // The unsigned form POST of login and sign-up to the web base address plus
    // `path`, carrying only "x-plimo-app-version" (when not 0) and
    // "x-plimo-app-bundle-id". None (and an error log) when it cannot be built.
    [[nodiscard]] static std::optional<HttpRequest> authRequest(const std::string& path, const nlohmann::json& params);

    // Makes `request` stream its body from `file` (announced as
    // application/octet-stream unless the request names a type).
    static void attachBodyFile(HttpRequest& request, const std::filesystem::path& file);
    // Makes `request` stream its answer into a new temporary file in `folder`.
    static void attachDownloadFolder(HttpRequest& request, const std::filesystem::path& folder);

    // Sends `request` on `client` with its body streamed from `file` (see
    // attachBodyFile()). The completion gets the whole answer; decode it with
    // decodeJSON().
    static HttpClient::TransferID upload(HttpClient& client, HttpRequest request, const std::filesystem::path& file,
                                         HttpClient::ProgressHandler progress, TransferCompletion completion);
    // Sends `request` on `client` with its answer streamed into a temporary file in
    // `folder`; the completion must move the file away to keep it
    // (HttpResponse::downloadedFile).
    static HttpClient::TransferID download(HttpClient& client, HttpRequest request, const std::filesystem::path& folder,
                                           HttpClient::ProgressHandler progress, TransferCompletion completion);
};

}  // namespace plimo
