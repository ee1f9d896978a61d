/*
 * Small helpers for moving values between service records and stored objects: they look up and
 * clean fields on the way in, turn dates into seconds on the way out, and stamp objects made on
 * this device. Unusable input becomes none, 0 or a null pointer rather than an error.
 */
#include "PlimoCore/Models/Catalog/ServerRecord.hpp"

#include <cmath>

#include "Platform/Store/ManagedObject.hpp"
#include "PlimoCore/Models/Accounts/SessionOfObject.hpp"
#include "PlimoCore/Models/Catalog/AssetFileHandling.hpp"
#include "PlimoCore/Models/General/UpdateRules.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoCore/Utilities/StringExtensions.hpp"

namespace plimo {

// The pointer leads into `record` and is good only while that lives unchanged. A key holding JSON
// null gives a pointer to that null, not nullptr.
const nlohmann::json* recordField(const nlohmann::json& record, std::string_view key) {
    if (!record.is_object()) {
        return nullptr;
    }
    const auto found = record.find(key);
    return found == record.end() ? nullptr : &*found;
}

bool isValidRecordIdentifier(std::string_view identifier) { return isSafeFileKey(identifier); }

std::optional<std::string> trimmedNonEmpty(const std::optional<std::string>& text) {
    if (!text) {
        return std::nullopt;
    }
    const std::string_view trimmed = trimmingWhitespaceAndNewlines(*text);
    if (trimmed.empty()) {
        return std::nullopt;
    }
    return std::string(trimmed);
}

std::optional<std::int64_t> recordVersionNumber(const nlohmann::json& record) {
    const std::optional<Number> number = JSON::field(record, "version").number();
    if (!number) {
        return std::nullopt;
    }
    // 3.0 is accepted as 3, while 2.5 gives none. The lower bound is inclusive because -2^63
    // itself fits in 64 bits.
    const double value = number->doubleValue();
    // 2^63 is the first double beyond the 64-bit range.
    if (!std::isfinite(value) || std::trunc(value) != value || value < -9223372036854775808.0 ||
        value >= 9223372036854775808.0) {
        return std::nullopt;
    }
    // Taken from the number rather than from `value`, as a double cannot hold every whole number
    // beyond 2^53.
    return number->intValue();
}

double finiteDoubleValue(const JSON& value) {
    const double number = value.doubleValue();
    return std::isfinite(number) ? number : 0.0;
}

double secondsSince1970(const std::optional<Date>& date) {
    if (!date) {
        return 0.0;
    }
    // 1,500,000 microseconds become 1.5.
    return static_cast<double>(toMicroseconds(*date)) / 1e6;
}

void markMadeHere(ManagedObject& object) {
    const auto session = sessionOfObject(object);
    object.setValue("createdBy", session ? Value(session->accountID()) : Value());
    object.setValue("hasUpdates", true);
    object.setValue("status", "active");
    object.setValue("syncError", 0);
    // The clock is read once, so both dates are identical.
    const Date now = serverNow();
    object.setValue("createdAt", now);
    object.setValue("updatedAt", now);
}

}  // namespace plimo
