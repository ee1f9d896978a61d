/*
 * Builds requests to the cloud service and hands them to the HTTP client. A signed request starts
 * from an account's token, takes its origin and app headers from a cached base tied to the
 * installed Config, and is signed by a cached signer tied to the token and the settings. Basic and
 * login requests are built unsigned, without those caches. send() routes the answer through
 * handleResponse(), while uploads and downloads give the raw answer to their completion. One mutex
 * guards both caches and is held just to compare or store.
 */
#include "PlimoCore/Requests/Request.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "Platform/Crypto/Random.hpp"
#include "Platform/Defaults/UserDefaults.hpp"
#include "Platform/Diagnostics/Fatal.hpp"
#include "Platform/Net/OAuth1Signer.hpp"
#include "Platform/Net/PercentEncoding.hpp"
#include "Platform/Net/URLComponents.hpp"
#include "Platform/Threading/Mutex.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Config/DeviceInfo.hpp"
#include "PlimoCore/JSON/JSONSerialization.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Requests/AccessTokenSource.hpp"
#include "PlimoCore/Requests/ResponseHandler.hpp"
#include "PlimoCore/Requests/ServerClock.hpp"

namespace plimo {
namespace {

constexpr double kMinimumTimeout = 30;
constexpr double kMaximumTimeout = 180;
constexpr std::chrono::seconds kBasicTimeout{30};
constexpr std::chrono::seconds kFormTimeout{60};

// NaN means "no override"; an atomic double keeps the hot path lock-free.
std::atomic<double> timeoutOverride{std::nan("")};

// Rounds to the nearest millisecond, so a fractional override keeps its meaning: 0.25 s becomes
// 250 ms. The value must not be NaN, for which llround() has no defined result.
std::chrono::milliseconds milliseconds(double seconds) {
    return std::chrono::milliseconds(static_cast<std::int64_t>(std::llround(seconds * 1000)));
}

// A parameter value as text: strings as they are, Booleans as "true"/"false",
// numbers in their JSON form, null as "", arrays and objects as compact JSON.
std::string parameterText(const nlohmann::json& value) {
    // Strings leave before the JSON writer, which would put quotes around them: "a" travels as a,
    // while [1,2] travels as [1,2].
    if (value.is_string()) {
        return value.get<std::string>();
    }
    if (value.is_null()) {
        return "";
    }
    return writeJSONReplacingInvalid(value);
}

// The entries of a parameter object, in key order.
QueryItems queryItems(const nlohmann::json& params) {
    QueryItems items;
    // Null, arrays and plain values have no named entries, so they give an empty list and, for a
    // GET, no query.
    if (!params.is_object()) {
        return items;
    }
    for (const auto& [key, value] : params.items()) {
        items.emplace_back(key, parameterText(value));
    }
    return items;
}

// What every signed request takes from the installed Config, worked out again
// only when another Config is installed.
struct SigningBase {
    std::shared_ptr<const Config> config;
    // Checked for line breaks once, here, so that each request copies them as they are.
    HttpHeaders appHeaders;
    // "scheme://host[:port]" of the service, which routes follow in the address.
    std::string origin;
    // The same as the signature writes it (the port only when not the scheme's own).
    std::string signedOrigin;
};

std::shared_ptr<const SigningBase> makeSigningBase(std::shared_ptr<const Config> config) {
    // A throwaway request, used for the checks of setHeader(); its finished header list is what
    // the base keeps.
    HttpRequest checked;
    for (const auto& [name, value] : Request::appHeaders()) {
        checked.setHeader(name, value);
    }
    URLComponents api = config->apiComponents();
    // With "/" as the path, the signature's form of the address ends in exactly one character to
    // drop. Each route brings its own leading slash, which checkRoute() demands.
    api.path = "/";
    api.query.clear();
    std::string signedOrigin = OAuth1Signer::baseStringURI(api);
    signedOrigin.pop_back();  // the "/" given as the path
    std::string origin = api.origin();
    return std::make_shared<const SigningBase>(SigningBase{.config = std::move(config),
                                                           .appHeaders = std::move(checked.headers),
                                                           .origin = std::move(origin),
                                                           .signedOrigin = std::move(signedOrigin)});
}

// The signer of the latest credentials, made again only when they change: its
// prepared key then serves every request of the session. The consumer key and
// secret are read from the settings again only when those have changed.
struct SigningCache {
    // The pointer is const and set before the cache is shared, so it is read without the mutex.
    const std::shared_ptr<UserDefaults> settings = Config::settings();
    Mutex mutex;
    std::shared_ptr<const SigningBase> base PLIMO_GUARDED_BY(mutex);
    std::shared_ptr<const OAuth1Signer> signer PLIMO_GUARDED_BY(mutex);
    std::uint64_t settingsOfSigner PLIMO_GUARDED_BY(mutex) = 0;
};

SigningCache& signingCache() {
    static SigningCache cache;
    return cache;
}

std::shared_ptr<const SigningBase> signingBase() {
    std::shared_ptr<const Config> config = Config::current();
    SigningCache& cache = signingCache();
    {
        const MutexLock lock(cache.mutex);
        // Configs are compared by address. The base holds a reference to its Config, so that
        // address cannot be reused by a new one while the base is cached.
        if (cache.base && cache.base->config == config) {
            return cache.base;
        }
    }
    // Built outside the lock, so other requests are not held up. Two threads may both build one;
    // each returns its own, and if the one stored last belongs to an older Config, the next
    // comparison fails and it is built again.
    std::shared_ptr<const SigningBase> base = makeSigningBase(std::move(config));
    const MutexLock lock(cache.mutex);
    cache.base = base;
    return base;
}

std::shared_ptr<const OAuth1Signer> signerFor(const AccessToken& token) {
    SigningCache& cache = signingCache();
    // Read before the settings: a change after this point makes the next request
    // read them again.
    const std::uint64_t settings = cache.settings->changeCount();
    {
        const MutexLock lock(cache.mutex);
        // Token and secret must both match, so a switch of user never gets the previous user's
        // signer.
        if (cache.signer && cache.settingsOfSigner == settings && cache.signer->credentials().token == token.token &&
            cache.signer->credentials().tokenSecret == token.secret) {
            return cache.signer;
        }
    }
    auto signer =
        std::make_shared<const OAuth1Signer>(OAuth1Credentials{.consumerKey = Config::oauthConsumerKey(),
                                                               .consumerSecret = Config::oauthConsumerSecret(),
                                                               .token = token.token,
                                                               .tokenSecret = token.secret});
    const MutexLock lock(cache.mutex);
    cache.signer = signer;
    // Stores the count read at the start, not a fresh one. If the count was 7 then and a change
    // makes it 8 while the keys are read, the signer is filed under 7 and the next request, seeing
    // 8, makes a new one.
    cache.settingsOfSigner = settings;
    return signer;
}

// The route is glued straight onto the origin, so without the slash "users" would run into the
// host name. That is treated as a programming error, not as a failed request.
void checkRoute(const std::string& route) {
    if (!route.starts_with('/')) {
        fatal("A route must be a whole path beginning with \"/\": " + route);
    }
}

}  // namespace

double Request::requestTimeout(const UserDefaults& settings) {
    const double value = settings.doubleValue("request-timeout");
    // std::clamp() would hand NaN back unchanged. Other values are forced into range: 0 gives 30,
    // 45 stays 45 and 500 gives 180.
    if (std::isnan(value)) {
        return kMinimumTimeout;
    }
    return std::clamp(value, kMinimumTimeout, kMaximumTimeout);
}

double Request::requestTimeout() {
    // Relaxed order is enough, since the number stands alone and publishes no other data.
    const double override = timeoutOverride.load(std::memory_order_relaxed);
    if (!std::isnan(override)) {
        return override;
    }
    // Fixed by the first call that finds no override; later changes of the setting take effect in
    // the next process.
    static const double timeout = requestTimeout(*Config::settings());
    return timeout;
}

void Request::overrideRequestTimeout(std::optional<double> seconds) {
    timeoutOverride.store(seconds ? *seconds : std::nan(""), std::memory_order_relaxed);
}

Request::Headers Request::appHeaders() {
    const std::shared_ptr<const Config> config = Config::current();
    Headers headers = {
        {"x-plimo-app-bundle-id", config->host().bundleID},
        {"x-plimo-app-service-id", config->service().name},
        {"x-plimo-app-platform", DeviceInfo::platformDescription()},
    };
    if (config->host().buildNumber != 0) {
        headers["x-plimo-app-version"] = std::to_string(config->host().buildNumber);
    }
    return headers;
}

std::optional<HttpRequest> Request::signedURLRequest(const std::shared_ptr<const AccessTokenSource>& account,
                                                     HTTPMethod method, const std::string& route,
                                                     const std::optional<nlohmann::json>& params,
                                                     const std::optional<Headers>& headers) {
    checkRoute(route);
    // A request made for a session carries that session's credentials or none: a
    // quick switch of user must never send one user's changes with another's token.
    const std::shared_ptr<const AccessTokenSource> signer = account ? account : AccessTokenSource::current();
    // Taken once, so the login check and the signature use the same credentials even if the
    // session changes meanwhile.
    const std::optional<AccessToken> token = signer ? signer->accessToken() : std::nullopt;
    if (!token) {
        return std::nullopt;
    }

    const std::shared_ptr<const SigningBase> base = signingBase();
    HttpRequest request;
    request.method = std::string(rawValue(method));
    // The 2 leaves room for Content-Type and Authorization, added further down.
    request.headers.reserve(base->appHeaders.size() + (headers ? headers->size() : 0) + 2);
    if (headers) {
        for (const auto& [name, value] : *headers) {
            request.setHeader(name, value);
        }
        for (const auto& [name, value] : base->appHeaders) {
            request.setHeader(name, value);  // app headers win over caller headers of the same name
        }
    } else {
        // These headers passed setHeader() when the base was made, so the list is copied whole.
        request.headers = base->appHeaders;
    }

    QueryItems signedParameters;
    request.url.reserve(base->origin.size() + route.size());
    request.url.append(base->origin).append(route);
    if (method == HTTPMethod::GET) {
        // The query and the signature are made from the same items; a parameter added to one alone
        // would make the service compute another signature.
        signedParameters = params ? queryItems(*params) : QueryItems{};
        if (const std::string query = formEncode(signedParameters); !query.empty()) {
            request.url.append("?").append(query);
        }
    } else if (params) {
        // signedParameters stays empty here: OAuth 1.0 signs query and form parameters, not a JSON
        // body. Set after the caller's headers, the Content-Type below replaces theirs.
        request.body = writeJSONReplacingInvalid(*params);
        request.setHeader("Content-Type", "application/json");
    }

    const std::shared_ptr<const OAuth1Signer> signerOfRequest = signerFor(*token);
    // handleResponse() feeds ServerClock the service's own time, so a device with a wrong clock
    // can still send an acceptable timestamp. OAuth wants whole seconds: 12.6 becomes 13.
    const auto timestamp = std::llround(std::chrono::duration<double>(ServerClock::now().time_since_epoch()).count());
    // Covers the method, the address and the query, so none of them may change after this point.
    // The nonce is fresh for every request, so build a new request rather than sending a signed
    // one twice.
    std::string authorization = signerOfRequest->authorizationHeader(request.method, base->signedOrigin + route,
                                                                     signedParameters, timestamp, randomNonce());
    if (headers) {
        // Caller headers may already hold an Authorization, which setHeader() replaces; the app
        // headers of the other branch have none, so appending is enough there.
        request.setHeader("Authorization", std::move(authorization));
    } else {
        // Made of encoded parts only, so it holds no line break to check for.
        request.headers.emplace_back("Authorization", std::move(authorization));
    }
    request.timeout = milliseconds(requestTimeout());
    return request;
}

void Request::executeSecureRequest(const std::shared_ptr<const AccessTokenSource>& account, HTTPMethod method,
                                   const std::string& route, const std::optional<nlohmann::json>& params,
                                   const std::optional<Headers>& headers, Completion completion,
                                   std::shared_ptr<DispatchQueue> deliverOn) {
    std::optional<HttpRequest> request = signedURLRequest(account, method, route, params, headers);
    if (!request) {
        completion(SyncError(SyncError::Code::unauthorized, "You must be logged in to do this"));
        return;
    }
    send(std::move(*request), std::move(completion), std::move(deliverOn));
}

HttpClient::TransferID Request::send(HttpRequest request, Completion completion,
                                     std::shared_ptr<DispatchQueue> deliverOn) {
    // The empty braces stand for the progress handler, which ordinary requests do not need.
    return HttpClient::shared().send(
        std::move(request),
        [completion = std::move(completion)](HttpResponse response) { handleResponse(response, completion); }, {},
        std::move(deliverOn));
}

void Request::basicRequest(HTTPMethod method, const std::optional<std::string>& host, const std::string& route,
                           const std::string& contentType, const std::optional<nlohmann::json>& params,
                           Completion completion) {
    // Host and route are joined as they are, with no slash added or removed between them.
    std::string urlText = (host ? *host : Config::current()->service().api) + route;
    // Logged before the params join the address, so their values stay out of this line.
    log::verbose([&] { return "Basic Request [" + std::string(rawValue(method)) + "] " + urlText; });

    HttpRequest request;
    request.method = std::string(rawValue(method));
    request.timeout = kBasicTimeout;
    request.setHeader("Content-Type", contentType);
    for (auto& [name, value] : appHeaders()) {
        request.setHeader(name, std::move(value));
    }
    if (params && method == HTTPMethod::GET) {
        // Encoded, so that a value holding "&", "=" or "#" cannot change the request.
        const std::string query = formEncode(queryItems(*params));
        if (!query.empty()) {
            urlText += "?" + query;
        }
    } else if (params) {
        request.body = writeJSONReplacingInvalid(*params);
        // The body is JSON whatever type the caller named; a strict server would
        // otherwise misread it.
        request.setHeader("Content-Type", "application/json");
    }
    // Checked after the query is added, so the whole address is judged before anything is sent.
    if (!URLComponents::parse(urlText)) {
        completion(SyncError(SyncError::Code::invalidParams, "Unable to create query from params"));
        return;
    }
    request.url = std::move(urlText);
    send(std::move(request), std::move(completion));
}

std::optional<HttpRequest> Request::authRequest(const std::string& path, const nlohmann::json& params) {
    const std::shared_ptr<const Config> config = Config::current();
    std::string base = config->service().www;
    // Strips every trailing slash, then the join puts back one: a base ending in "//" and the path
    // "login/json/" meet as "/login/json/". handleResponse() recognises the credential routes by
    // their exact path, so a doubled slash matters.
    while (base.ends_with('/')) {
        base.pop_back();
    }
    const std::string url = base + (path.starts_with('/') ? path : "/" + path);
    if (!URLComponents::parse(url) || !params.is_object()) {
        // Names the reason without the params, which hold what the login form sends.
        log::error("Error encoding request " +
                   std::string(URLComponents::parse(url) ? "parameters are not an object" : "address is not valid"));
        return std::nullopt;
    }
    HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.timeout = kFormTimeout;
    request.body = formEncode(queryItems(params));
    request.setHeader("Content-Type", "application/x-www-form-urlencoded");
    if (config->host().buildNumber != 0) {
        request.setHeader("x-plimo-app-version", std::to_string(config->host().buildNumber));
    }
    request.setHeader("x-plimo-app-bundle-id", config->host().bundleID);
    return request;
}

void Request::attachBodyFile(HttpRequest& request, const std::filesystem::path& file) {
    request.bodyFile = file;
    // The file replaces any body built from params. The signature stays valid, as it covers
    // neither the body nor the Content-Type.
    request.body.clear();
    // A type set earlier is kept: a signed POST built with params stays labelled application/json,
    // so build it without params when the file is something else.
    if (!request.header("Content-Type")) {
        request.setHeader("Content-Type", "application/octet-stream");
    }
}

void Request::attachDownloadFolder(HttpRequest& request, const std::filesystem::path& folder) {
    // Changes nothing that was signed, so it may follow signedURLRequest().
    request.downloadFolder = folder;
}

HttpClient::TransferID Request::upload(HttpClient& client, HttpRequest request, const std::filesystem::path& file,
                                       HttpClient::ProgressHandler progress, TransferCompletion completion) {
    attachBodyFile(request, file);
    // Skips handleResponse(), so the completion must look at the response's error itself.
    return client.send(std::move(request), std::move(completion), std::move(progress));
}

HttpClient::TransferID Request::download(HttpClient& client, HttpRequest request, const std::filesystem::path& folder,
                                         HttpClient::ProgressHandler progress, TransferCompletion completion) {
    attachDownloadFolder(request, folder);
    // As with upload(), transport errors reach the completion inside the HttpResponse, not as a
    // SyncError.
    return client.send(std::move(request), std::move(completion), std::move(progress));
}

}  // namespace plimo
