#include "PlimoCore/Logging/ErrorReportClient.hpp"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <ctime>
#include <stdexcept>
#include <utility>

#include <uuid/uuid.h>

#include "Platform/Crypto/Digest.hpp"
#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Net/HttpClient.hpp"
#include "Platform/Net/URLComponents.hpp"
#include "PlimoCore/JSON/JSONSerialization.hpp"
#include "PlimoCore/Utilities/StringExtensions.hpp"

namespace plimo {
namespace {

constexpr std::chrono::seconds kTransferTimeout{20};

bool isAllDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool isHexKey(std::string_view text) {
    return text.size() == 32 &&
           std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

struct Endpoint {
    std::string address;
    std::string key;
};

// The address without its user part, and that part ("" when it has none). The key
// travels as the user part, which URLComponents refuses in a request address.
std::pair<std::string, std::string> splitOffKey(const std::string& text) {
    const std::size_t schemeEnd = text.find("://");
    if (schemeEnd == std::string::npos) {
        return {text, ""};
    }
    const std::size_t authorityStart = schemeEnd + 3;
    const std::size_t authorityEnd = std::min(text.find_first_of("/?#", authorityStart), text.size());
    const std::size_t at = text.rfind('@', authorityEnd - 1);
    if (at == std::string::npos || at < authorityStart) {
        return {text, ""};
    }
    return {text.substr(0, authorityStart) + text.substr(at + 1), text.substr(authorityStart, at - authorityStart)};
}

Endpoint parseDSN(std::string_view dsn) {
    const std::string text(trimmingWhitespaceAndNewlines(dsn));
    if (text.empty()) {
        throw std::invalid_argument("the error-report address is empty");
    }
    auto [address, key] = splitOffKey(text);
    const std::optional<URLComponents> url = URLComponents::parse(address);
    if (!url) {
        throw std::invalid_argument("the error-report address is not a URL");
    }
    if (!url->isSecureOrLoopback()) {
        throw std::invalid_argument("the error-report address must use https (plain http only to the loopback)");
    }
    if (!isHexKey(key)) {
        throw std::invalid_argument("the error-report address has no key of 32 hexadecimal digits");
    }
    if (address.find('?') != std::string::npos) {
        throw std::invalid_argument("the error-report address has a query");
    }
    const std::size_t slash = url->path.rfind('/');
    const std::string project = slash == std::string::npos ? std::string() : url->path.substr(slash + 1);
    if (!isAllDigits(project)) {
        throw std::invalid_argument("the error-report address does not end in a project number");
    }
    return {.address = url->origin() + url->path.substr(0, slash) + "/api/" + project + "/events",
            .key = std::move(key)};
}

std::string newEventID() {
    uuid_t uuid;
    uuid_generate(uuid);
    return hexString(std::string_view(reinterpret_cast<const char*>(uuid), sizeof uuid));
}

std::string utcTimestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return std::string(text, length);
}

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
    std::atomic<std::size_t> pending{0};
};

}  // namespace

struct ErrorReportClient::Impl {
    explicit Impl(const std::shared_ptr<DispatchQueue>& delivery)
        : transport(std::make_shared<Transport>()), queue(delivery), http(delivery) {}

    std::shared_ptr<Transport> transport;
    std::shared_ptr<DispatchQueue> queue;  // completions run here
    HttpClient http;                       // declared last: its transfers end first
};

ErrorReportClient::ErrorReportClient() = default;

ErrorReportClient::ErrorReportClient(std::string_view dsn) {
    Endpoint parsed = parseDSN(dsn);
    impl_ = std::make_unique<Impl>(DispatchQueue::make("error-report-client"));
    impl_->transport->endpoint = std::move(parsed.address);
    impl_->transport->key = std::move(parsed.key);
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
    HttpRequest request;
    request.method = "POST";
    request.url = transport.endpoint;
    request.setHeader("Content-Type", "application/json");
    request.setHeader("X-Plimo-Report-Key", transport.key);
    request.body = writeJSONReplacingInvalid(event.toJSON());
    request.timeout = kTransferTimeout;
    impl_->http.send(std::move(request),
                     [transport = impl_->transport, completion = std::move(completion)](HttpResponse response) {
                         transport->pending.fetch_sub(1);
                         if (!completion) {
                             return;
                         }
                         if (response.error) {
                             completion(response.error->message);
                         } else if (response.status < 200 || response.status > 299) {
                             completion("the service answered HTTP " + std::to_string(response.status));
                         } else {
                             completion(std::nullopt);
                         }
                     });
}

}  // namespace plimo
