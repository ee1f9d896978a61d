#include "PlimoCore/Models/Accounts/DefaultKitName.hpp"

#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>

namespace plimo {
namespace {

// The number that the digits and full stops of `name` read as, or none.
std::optional<std::int64_t> numberInName(std::string_view name) {
    std::string kept;
    for (const char c : name) {
        if ((c >= '0' && c <= '9') || c == '.') {
            kept += c;
        }
    }
    std::int64_t value = 0;
    const char* end = kept.data() + kept.size();
    const auto [stop, error] = std::from_chars(kept.data(), end, value);
    if (error != std::errc() || stop != end) {
        return std::nullopt;  // nothing, a fraction, several numbers, or beyond 64 bits
    }
    if (value == std::numeric_limits<std::int64_t>::max()) {
        return std::nullopt;  // no room for the next number: the name cannot take part
    }
    return value;
}

}  // namespace

std::string nextDefaultKitName(const std::vector<std::string>& existingNames) {
    if (existingNames.empty()) {
        return std::string(kDefaultKitName);
    }
    std::int64_t next = 1;
    for (const std::string& name : existingNames) {
        if (const std::optional<std::int64_t> number = numberInName(name); number && *number + 1 > next) {
            next = *number + 1;
        }
    }
    return std::string(kDefaultKitName) + " " + std::to_string(next);
}

}  // namespace plimo
