// Readings shared by the decoders of the cloud service's records (items, sections,
// assets, kits, versions, members, spaces) and by the payloads sent back: what a
// refusal says, identifiers, version numbers, display numbers and dates in the
// forms the service uses. A decoder turns a record into a plain value or a refusal
// once, at the edge; the entities then apply the value. Pure functions (the log
// and markMadeHere aside); any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "Platform/Store/Value.hpp"
#include "PlimoCore/JSON/JSON.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Utilities/StringExtensions.hpp"

namespace plimo {

class ManagedObject;

// Why a record is not used: the line its reader logs, at which level (none: the
// record is dropped silently), and whether the record goes along as the line's
// extra value.
struct RecordRefusal {
    enum class Level { silent, debug, warning, error };
    Level level = Level::silent;
    std::string message;
    bool withRecord = false;

    bool operator==(const RecordRefusal&) const = default;
};

// A record decoded into a plain value, or the reason it is refused.
template <typename Value>
using Decoded = std::variant<Value, RecordRefusal>;

// Logs `refusal` at its level, with `record` as extra value when it asks for it, and
// counts it in refusedRecordCount().
void logRefusal(const RecordRefusal& refusal, const nlohmann::json& record,
                Logger::Location location = Logger::Location::current());

// The refusal of a record that no usable identifier names (blank, or not of the
// form isValidRecordIdentifier asks): a warning that names the kind of record and
// its identifier fields, never the record itself, which may hold anything:
// "Refused <entity> record without a usable <fields>", `entity` with its article
// ("a kit", "an item").
RecordRefusal unnamedRecordRefusal(std::string_view entity, std::string_view fields);

// How many records from the service this process has refused so far (unusable
// identifiers, numbers or missing data), whether or not their refusal was logged: a
// command compares the count before and after its work to tell its user. Any thread.
std::uint64_t refusedRecordCount();

// The value of `decoded`, or nullptr after logging its refusal.
template <typename Value>
const Value* acceptedValue(const Decoded<Value>& decoded, const nlohmann::json& record,
                           Logger::Location location = Logger::Location::current()) {
    if (const RecordRefusal* refusal = std::get_if<RecordRefusal>(&decoded)) {
        logRefusal(*refusal, record, location);
        return nullptr;
    }
    return &std::get<Value>(decoded);
}

// Whether an identifier in a record may be used: 1 to 128 characters of A-Z, a-z,
// 0-9, ".", "_" and "-", the first a letter or a digit: the rule of the names of
// asset files (an asset's id names its file when it has no file id), applied to
// every id a decoder reads, so a record with any other identifier is refused whole.
bool isValidRecordIdentifier(std::string_view identifier);

// Whether `identifier` is none or passes isValidRecordIdentifier: a missing id is
// each reader's own business, an unusable one refuses the record.
bool isUsableOrMissing(const std::optional<std::string>& identifier);

// A string value trimmed as trimmedNonEmpty does; none for any other kind.
std::optional<std::string> trimmedString(const JSON& value);

// A string value as it is; none for any other kind.
std::optional<std::string> stringField(const JSON& value);

// The record's "version" read as a number (a numeric text or a Boolean counts):
// none when it is missing, unreadable, not a whole number or beyond the 64-bit range.
std::optional<std::int64_t> recordVersionNumber(const JSON& record);

// `value` read as a number (a numeric text or a Boolean counts) when that number is
// whole and within the 64-bit range; none otherwise.
std::optional<std::int64_t> wholeNumber(const JSON& value);

// A display order or size as the readers store it: the value's doubleValue, with a
// value that is not finite (NaN from the text "nan", infinities) read as 0.
double finiteDoubleValue(const JSON& value);

// `date` as seconds since 1970 with fraction, as payloads send dates; 0 for none.
double secondsSince1970(const std::optional<Date>& date);

// Stamps `object` as made now by the signed-in account of its store's session
// (none without one): "createdBy", and "createdAt" and "updatedAt" both set to one
// reading of the service's clock, which is returned. Requires: `object` has those
// attributes.
Date stampCreator(ManagedObject& object);

// What an item or section made on this machine starts with before its first push:
// created by the signed-in account of its store's session (none without one), a
// local change to push, "active", no sync error, created and changed now on the
// service's clock. Requires: `object` has those attributes.
void markMadeHere(ManagedObject& object);

}  // namespace plimo
