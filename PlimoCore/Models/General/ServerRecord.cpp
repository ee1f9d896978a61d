/*
 * Reads single fields of service records strictly, answering none for a value of the wrong kind,
 * and keeps the process-wide count of refused records. Decoders build on these readings and pass a
 * refusal to logRefusal, which both counts and logs it. The last two functions work the other way
 * and set the starting attributes of objects made on this machine.
 */
#include "PlimoCore/Models/General/ServerRecord.hpp"

#include <atomic>
#include <cmath>

#include "Platform/Store/ManagedObject.hpp"
#include "PlimoCore/Models/Catalog/AssetFileHandling.hpp"
#include "PlimoCore/Models/General/UpdateRules.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoCore/Utilities/StringExtensions.hpp"

namespace plimo {

namespace {

std::atomic<std::uint64_t> refusedRecords{0};

}  // namespace

std::uint64_t refusedRecordCount() { return refusedRecords.load(); }

void logRefusal(const RecordRefusal& refusal, const nlohmann::json& record, Logger::Location location) {
    // Counted before the level is looked at, so silent refusals are included.
    refusedRecords.fetch_add(1);
    const Logger::Extra extra = refusal.withRecord ? Logger::Extra(record) : std::nullopt;
    switch (refusal.level) {
    case RecordRefusal::Level::silent: return;
    // The debug line goes out without the record, even when withRecord is set.
    case RecordRefusal::Level::debug: Logger::debug(refusal.message, location); return;
    case RecordRefusal::Level::warning: Logger::warning(refusal.message, extra, location); return;
    case RecordRefusal::Level::error: Logger::error(refusal.message, extra, location); return;
    }
}

RecordRefusal unnamedRecordRefusal(std::string_view entity, std::string_view fields) {
    return {.level = RecordRefusal::Level::warning,
            .message = "Refused " + std::string(entity) + " record without a usable " + std::string(fields)};
}

bool isValidRecordIdentifier(std::string_view identifier) { return isSafeFileKey(identifier); }

bool isUsableOrMissing(const std::optional<std::string>& identifier) {
    return !identifier || isValidRecordIdentifier(*identifier);
}

std::optional<std::string> trimmedString(const JSON& value) {
    const std::string* text = value.stringPayload();
    if (text == nullptr) {
        return std::nullopt;
    }
    const std::string_view trimmed = trimmingWhitespaceAndNewlines(*text);
    // The trimmed view points into the JSON value's own text, so it is copied into a string the
    // caller owns. Text that is blank throughout gives none.
    return trimmed.empty() ? std::nullopt : std::optional<std::string>(trimmed);
}

std::optional<std::string> stringField(const JSON& value) {
    const std::string* text = value.stringPayload();
    return text ? std::optional<std::string>(*text) : std::nullopt;
}

std::optional<std::int64_t> recordVersionNumber(const JSON& record) { return wholeNumber(record["version"]); }

std::optional<std::int64_t> wholeNumber(const JSON& value) {
    const std::optional<Number> number = value.number();
    if (!number) {
        return std::nullopt;
    }
    // The checks run on the double, before intValue() is asked for: 2.0 passes as 2, while 2.5
    // fails because trunc gives 2. The lower bound -2^63 is itself allowed, as it fits the 64-bit
    // range exactly.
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
    // 1,500,000 microseconds give 1.5. The 0 returned for no date is the same number that
    // 1970-01-01 00:00 UTC gives.
    return static_cast<double>(toMicroseconds(*date)) / 1e6;
}

Date stampCreator(ManagedObject& object) {
    // Looked up from the object, not from Session::current(), so the creator is the account of the
    // store that holds the object.
    const auto session = Session::ofObject(object);
    object.setValue("createdBy", session ? Value(session->accountID()) : Value());
    // Read once, so that createdAt and updatedAt are exactly equal on a new object.
    const Date now = serverNow();
    object.setValue("createdAt", now);
    object.setValue("updatedAt", now);
    return now;
}

void markMadeHere(ManagedObject& object) {
    object.setValue("hasUpdates", true);
    object.setValue("status", "active");
    object.setValue("syncError", 0);
    stampCreator(object);
}

}  // namespace plimo
