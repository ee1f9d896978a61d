#include "PlimoCore/Models/General/ServerRecord.hpp"

#include <cmath>

#include "Platform/Store/ManagedObject.hpp"
#include "PlimoCore/Models/Accounts/SessionOfObject.hpp"
#include "PlimoCore/Models/Catalog/AssetFileHandling.hpp"
#include "PlimoCore/Models/General/UpdateRules.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoCore/Utilities/StringExtensions.hpp"

namespace plimo {

const nlohmann::json* recordField(const nlohmann::json& record, std::string_view key) {
    if (!record.is_object()) {
        return nullptr;
    }
    const auto found = record.find(key);
    return found == record.end() ? nullptr : &*found;
}

const nlohmann::json* recordObject(const nlohmann::json& record, std::string_view key) {
    const nlohmann::json* value = recordField(record, key);
    return value != nullptr && value->is_object() ? value : nullptr;
}

const std::string* recordText(const nlohmann::json& record, std::string_view key) {
    const nlohmann::json* value = recordField(record, key);
    return value != nullptr && value->is_string() ? &value->get_ref<const std::string&>() : nullptr;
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
    return wholeNumber(JSON::field(record, "version"));
}

std::optional<std::int64_t> wholeNumber(const JSON& value) {
    const std::optional<Number> number = value.number();
    if (!number) {
        return std::nullopt;
    }
    const double real = number->doubleValue();
    // 2^63 is the first double beyond the 64-bit range.
    if (!std::isfinite(real) || std::trunc(real) != real || real < -9223372036854775808.0 ||
        real >= 9223372036854775808.0) {
        return std::nullopt;
    }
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
    return static_cast<double>(toMicroseconds(*date)) / 1e6;
}

void markMadeHere(ManagedObject& object) {
    const auto session = sessionOfObject(object);
    object.setValue("createdBy", session ? Value(session->accountID()) : Value());
    object.setValue("hasUpdates", true);
    object.setValue("status", "active");
    object.setValue("syncError", 0);
    const Date now = serverNow();
    object.setValue("createdAt", now);
    object.setValue("updatedAt", now);
}

}  // namespace plimo
