// Readings shared by the readers of the cloud service's records of items, sections
// and assets, and by the payloads sent back: identifiers, version numbers, display
// numbers and dates in the forms the service uses. Pure functions; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "Platform/Store/Value.hpp"
#include "PlimoCore/JSON/JSON.hpp"

namespace plimo {

class ManagedObject;

// The value under `key` of `record` when `record` is an object that has it, without
// copying it; nullptr otherwise.
const nlohmann::json* recordField(const nlohmann::json& record, std::string_view key);
// The same when that value is an object, or a string (for a string, its text);
// nullptr otherwise.
const nlohmann::json* recordObject(const nlohmann::json& record, std::string_view key);
const std::string* recordText(const nlohmann::json& record, std::string_view key);

// Whether a record's "uuid" or "file_id" may be used: 1 to 128 characters of A-Z,
// a-z, 0-9, ".", "_" and "-", the first a letter or a digit: the rule of the names of
// asset files (an asset's id names its file when it has no file id), applied to every
// record, so a record with any other identifier is refused whole.
bool isValidRecordIdentifier(std::string_view identifier);

// `text` trimmed of white space and line breaks; none when that leaves nothing.
std::optional<std::string> trimmedNonEmpty(const std::optional<std::string>& text);

// The record's "version" read as a number (a numeric text or a Boolean counts):
// none when it is missing, unreadable, not a whole number or beyond the 64-bit range.
std::optional<std::int64_t> recordVersionNumber(const nlohmann::json& record);

// `value` read as a number (a numeric text or a Boolean counts) when that number is
// whole and within the 64-bit range; none otherwise.
std::optional<std::int64_t> wholeNumber(const JSON& value);

// A display order or size as the readers store it: the value's doubleValue, with a
// value that is not finite (NaN from the text "nan", infinities) read as 0.
double finiteDoubleValue(const JSON& value);

// `date` as seconds since 1970 with fraction, as payloads send dates; 0 for none.
double secondsSince1970(const std::optional<Date>& date);

// What an item or section made on this machine starts with before its first push:
// created by the signed-in account of its store's session (none without one), a
// local change to push, "active", no sync error, created and changed now on the
// service's clock. Requires: `object` has those attributes.
void markMadeHere(ManagedObject& object);

}  // namespace plimo
