// Feeds arbitrary answers to the response handler, as the service (or anyone in its
// place) could send them. Input: an optional Date header value, a blank line, then
// the body; without a blank line the whole input is the body. Whatever arrives,
// the completion runs exactly once, a failure is a SyncError with a message, and
// the server clock never moves more than ten years from the local clock.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "Platform/Net/HttpResponse.hpp"
#include "PlimoCore/Requests/ResponseHandler.hpp"
#include "PlimoCore/Requests/ServerClock.hpp"

#include "fuzz/support/Require.hpp"

namespace {

using plimo::fuzz::require;

constexpr double kTenYears = 10 * 366 * 24 * 3600.0;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    plimo::HttpResponse response;
    response.url = "https://api.plimoapp.com/v4/fuzz";
    response.status = 200;
    if (const std::size_t blank = input.find("\n\n"); blank != std::string_view::npos) {
        response.headers.emplace_back("Date", std::string(input.substr(0, blank)));
        response.body = std::string(input.substr(blank + 2));
    } else {
        response.body = std::string(input);
    }

    int completions = 0;
    plimo::handleResponse(response, [&completions](plimo::Result<nlohmann::json> result) {
        ++completions;
        if (const plimo::SyncError* error = result.error()) {
            require(!error->message.empty(), "a failure without a message");
        } else {
            require(result.value() != nullptr, "a success without a value");
        }
    });
    require(completions == 1, "the completion did not run exactly once");
    const double offset = plimo::ServerClock::offset();
    require(std::isfinite(offset) && std::fabs(offset) <= kTenYears, "the server clock moved beyond its bound");
    return 0;
}
