#include "PlimoCore/Logging/ErrorReportClient.hpp"

#include <atomic>
#include <cctype>
#include <ctime>
#include <mutex>
#include <stdexcept>

#include <curl/curl.h>
#include <uuid/uuid.h>

#include "Platform/Dispatch/DispatchQueue.hpp"

#include "PlimoCore/Utilities/StringExtensions.hpp"

namespace plimo {
namespace {

constexpr long kConnectTimeoutSeconds = 10;
constexpr long kTransferTimeoutSeconds = 20;

void initialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool isAllDigits(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

bool isHexKey(std::string_view text) {
    if (text.size() != 32) {
        return false;
    }
    for (const char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

bool isLoopbackHost(std::string_view host) {
    return host == "127.0.0.1" || host == "localhost" || host == "[::1]" || host == "::1";
}

// One part of a parsed URL, or none when the URL does not have it.
std::optional<std::string> urlPart(CURLU* url, CURLUPart part) {
    char* value = nullptr;
    if (curl_url_get(url, part, &value, 0) != CURLUE_OK || value == nullptr) {
        return std::nullopt;
    }
    std::string text(value);
    curl_free(value);
    return text;
}

struct Endpoint {
    std::string address;
    std::string key;
    bool loopback = false;
};

Endpoint parseDSN(std::string_view dsn) {
    const std::string text(trimmingWhitespaceAndNewlines(dsn));
    if (text.empty()) {
        throw std::invalid_argument("the error-report address is empty");
    }
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), &curl_url_cleanup);
    if (!url || curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) {
        throw std::invalid_argument("the error-report address is not a URL");
    }
    const std::string scheme = urlPart(url.get(), CURLUPART_SCHEME).value_or("");
    const std::string host = urlPart(url.get(), CURLUPART_HOST).value_or("");
    const std::optional<std::string> port = urlPart(url.get(), CURLUPART_PORT);
    const std::string key = urlPart(url.get(), CURLUPART_USER).value_or("");
    const std::string path = urlPart(url.get(), CURLUPART_PATH).value_or("");
    const bool loopback = isLoopbackHost(host);
    if (scheme != "https" && !(scheme == "http" && loopback)) {
        throw std::invalid_argument(
            "the error-report address must use https (plain http only to the loopback)");
    }
    if (host.empty()) {
        throw std::invalid_argument("the error-report address has no host");
    }
    if (!isHexKey(key)) {
        throw std::invalid_argument("the error-report address has no key of 32 hexadecimal digits");
    }
    if (urlPart(url.get(), CURLUPART_PASSWORD) || urlPart(url.get(), CURLUPART_QUERY) ||
        urlPart(url.get(), CURLUPART_FRAGMENT)) {
        throw std::invalid_argument("the error-report address has a password, query or fragment");
    }
    const std::size_t slash = path.rfind('/');
    const std::string project = slash == std::string::npos ? std::string() : path.substr(slash + 1);
    if (!isAllDigits(project)) {
        throw std::invalid_argument("the error-report address does not end in a project number");
    }
    const std::string prefix = path.substr(0, slash);
    Endpoint endpoint;
    endpoint.address =
        scheme + "://" + host + (port ? ":" + *port : "") + prefix + "/api/" + project + "/events";
    endpoint.key = key;
    endpoint.loopback = loopback;
    return endpoint;
}

std::string newEventID() {
    uuid_t uuid;
    uuid_generate(uuid);
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const unsigned char byte : uuid) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0f];
    }
    return text;
}

std::string utcTimestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return std::string(text, length);
}

std::size_t discardBody(char*, std::size_t size, std::size_t count, void*) { return size * count; }

}  // namespace

nlohmann::json ErrorReportEvent::toJSON() const {
    nlohmann::json json = {
        {"event_id", newEventID()},
        {"timestamp", utcTimestamp()},
        {"level", level},
        {"message", message},
        {"server_name", serverName},
        {"release", release},
        {"dist", distribution},
        {"environment", environment},
        {"extra", extra},
        {"tags", tags},
    };
    if (user) {
        json["user"] = {{"id", user->id}};
        if (user->email) {
            json["user"]["email"] = *user->email;
        }
    }
    return json;
}

namespace {

// What a send needs; shared with the sends in flight, which never hold the queue.
struct Transport {
    std::string endpoint;
    std::string key;
    bool loopback = false;
    std::atomic<std::size_t> pending{0};

    // Posts `body`; none on a 2xx answer, else the reason.
    std::optional<std::string> post(const std::string& body) const {
        std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
        if (!curl) {
            return "could not start a transfer";
        }
        const std::string keyHeader = "X-Plimo-Report-Key: " + key;
        curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
        headers = curl_slist_append(headers, keyHeader.c_str());
        std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerList(headers, &curl_slist_free_all);

        CURL* handle = curl.get();
        curl_easy_setopt(handle, CURLOPT_URL, endpoint.c_str());
        curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, loopback ? "http,https" : "https");
        curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
        curl_easy_setopt(handle, CURLOPT_TIMEOUT, kTransferTimeoutSeconds);
        if (loopback) {
            // A proxy from the environment must not see loopback traffic.
            curl_easy_setopt(handle, CURLOPT_NOPROXY, "*");
        }
        curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headerList.get());
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.c_str());
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &discardBody);

        const CURLcode result = curl_easy_perform(handle);
        if (result != CURLE_OK) {
            return std::string(curl_easy_strerror(result));
        }
        long status = 0;
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
        if (status < 200 || status > 299) {
            return "the service answered HTTP " + std::to_string(status);
        }
        return std::nullopt;
    }
};

}  // namespace

struct ErrorReportClient::Impl {
    std::shared_ptr<Transport> transport;
    std::shared_ptr<DispatchQueue> queue;
};

ErrorReportClient::ErrorReportClient() = default;

ErrorReportClient::ErrorReportClient(std::string_view dsn) : impl_(std::make_unique<Impl>()) {
    initialiseCurlOnce();
    Endpoint parsed = parseDSN(dsn);
    impl_->transport = std::make_shared<Transport>();
    impl_->transport->endpoint = std::move(parsed.address);
    impl_->transport->key = std::move(parsed.key);
    impl_->transport->loopback = parsed.loopback;
    impl_->queue = DispatchQueue::make("error-report-client");
}

ErrorReportClient::~ErrorReportClient() = default;

const std::string& ErrorReportClient::endpoint() const {
    static const std::string none;
    return impl_ ? impl_->transport->endpoint : none;
}

void ErrorReportClient::send(ErrorReportEvent event, Completion completion) {
    if (!impl_) {
        if (completion) {
            completion("the client has no service");
        }
        return;
    }
    Transport& transport = *impl_->transport;
    if (transport.pending.fetch_add(1) >= kMaxPendingEvents) {
        transport.pending.fetch_sub(1);
        if (completion) {
            completion("too many error reports are waiting; this one was dropped");
        }
        return;
    }
    std::string body = event.toJSON().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    impl_->queue->async(
        [transport = impl_->transport, body = std::move(body), completion = std::move(completion)] {
            std::optional<std::string> error = transport->post(body);
            transport->pending.fetch_sub(1);
            if (completion) {
                completion(std::move(error));
            }
        });
}

}  // namespace plimo
