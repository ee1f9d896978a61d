/*
 * Reads kit, version and section values out of JSON that may lack keys or hold numbers as text.
 * The accessors go through a few helpers that turn a missing or unfit value into an empty text, 0
 * or false instead of throwing. The factories check only that the identifying keys are present. A
 * kit copies its versions out of the dictionary once, when it is built, and the version lookups
 * search that list.
 */
#include "SKPlimoPlugin/Core/SKPKit.hpp"

#include <algorithm>
#include <limits>
#include <string>

#include "SKPlimoPlugin/Core/JSONNumbers.hpp"
#include "SKPlimoPlugin/Core/SKPLog.hpp"

namespace skp {
namespace {

std::string kitText(const nlohmann::json& data, const char* key) {
    const auto found = data.find(key);
    if (found == data.end()) {
        return "";
    }
    if (found->is_string()) {
        return found->get<std::string>();
    }
    // Numbers become text, so an id sent as 7 and one sent as "7" read the same; booleans, null
    // and containers give an empty text.
    return found->is_number() ? found->dump() : "";
}

// Integer value of a number, a boolean or a numeric text; 0 otherwise. Saturates.
std::int64_t kitInteger(const nlohmann::json& data, const char* key) {
    const auto found = data.find(key);
    if (found == data.end()) {
        return 0;
    }
    if (found->is_string()) {
        try {
            // stod reads the leading number, so "12 beta" counts as 12; text without one, or
            // beyond the range of a double, throws and ends as 0.
            return saturatedInteger(std::stod(found->get<std::string>()));
        } catch (const std::exception&) {
            return 0;
        }
    }
    return integerFromJSON(*found);
}

std::int32_t kitInteger32(const nlohmann::json& data, const char* key) {
    const std::int64_t value = kitInteger(data, key);
    // Clamped before the cast, which would otherwise change the value: 3000000000 becomes
    // 2147483647.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// The number 1 and the text "1" count as set; the text "true" does not, as it holds no number.
bool kitFlag(const nlohmann::json& data, const char* key) { return kitInteger(data, key) != 0; }

}  // namespace

std::string SKPVersion::kitID() const { return kitText(data_, "kit_uuid"); }
std::int64_t SKPVersion::version() const { return kitInteger(data_, "version"); }
std::string SKPVersion::versionIdentifier() const { return kitText(data_, "version_identifier"); }
std::string SKPVersion::syncStatus() const { return kitText(data_, "sync_status"); }

SKPKit::SKPKit(nlohmann::json data, bool isPointer) : data_(std::move(data)), isPointer_(isPointer) {
    // Looks in data_, because the parameter has been moved from by now. Placeholders skip this
    // step, so their version list stays empty.
    const auto versions = data_.find("versions");
    if (!isPointer_ && versions != data_.end() && versions->is_array()) {
        for (const nlohmann::json& version : *versions) {
            if (version.is_object()) {
                versions_.emplace_back(version);
            }
        }
    }
}

std::optional<SKPKit> SKPKit::withData(const nlohmann::json& data) {
    if (!data.is_object() || !data.contains("kit_uuid")) {
        return std::nullopt;
    }
    return SKPKit(data, false);
}

SKPKit SKPKit::withID(const std::string& kitID) {
    return SKPKit({{"kit_uuid", kitID}, {"space_id", "0"}, {"use_version", 0}}, true);
}

std::optional<SKPKit> SKPKit::withCachedData(const nlohmann::json& data) {
    if (!data.is_object() || !data.contains("kit_uuid") || !data.contains("space_id")) {
        return std::nullopt;
    }
    // Copies just the two ids. With no "use_version" here, useVersion() is 0 and the cached number
    // lives in selectedVersion_ alone.
    SKPKit kit({{"kit_uuid", data["kit_uuid"]}, {"space_id", data["space_id"]}}, true);
    // A missing "version" selects 0 rather than leaving the selection empty.
    kit.selectedVersion_ = kitInteger(data, "version");
    SKPLog("initialized kit from cache: " + std::to_string(kit.activeVersionNumber()));
    return kit;
}

std::string SKPKit::kitID() const { return kitText(data_, "kit_uuid"); }
std::string SKPKit::spaceID() const { return kitText(data_, "space_id"); }
std::int64_t SKPKit::useVersion() const { return kitInteger(data_, "use_version"); }
std::string SKPKit::name() const { return kitText(data_, "name"); }
bool SKPKit::canEdit() const { return kitFlag(data_, "can_edit"); }
bool SKPKit::isResource() const { return kitFlag(data_, "is_resource"); }

const SKPVersion* SKPKit::versionWithNumber(std::optional<std::int64_t> number) const {
    if (!number) {
        return nullptr;
    }
    // The first match wins when a number is listed twice. The returned pointer leads into
    // versions_, so it must not outlive this kit.
    for (const SKPVersion& version : versions_) {
        if (version.version() == *number) {
            return &version;
        }
    }
    return nullptr;
}

const SKPVersion* SKPKit::activeVersion() const {
    const SKPVersion* selected = versionWithNumber(selectedVersion_);
    // With 5 selected but not listed and "use_version" 3 listed, this gives version 3, while
    // activeVersionNumber() still answers 5.
    return selected != nullptr ? selected : versionWithNumber(useVersion());
}

bool SKPKit::isEqualToKit(const SKPKit& other) const {
    // Versions play no part: a placeholder equals the full kit with the same ids, whatever is
    // selected in either.
    return spaceID() == other.spaceID() && kitID() == other.kitID();
}

std::optional<SKPSection> SKPSection::withData(const nlohmann::json& data) {
    if (!data.is_object() || !data.contains("uuid")) {
        return std::nullopt;
    }
    return SKPSection(data);
}

std::string SKPSection::uuid() const { return kitText(data_, "uuid"); }
std::string SKPSection::kitID() const { return kitText(data_, "kit_uuid"); }
// Limited to 32 bits, unlike the 64-bit version numbers of kits.
std::int32_t SKPSection::versionNumber() const { return kitInteger32(data_, "version"); }
std::string SKPSection::name() const { return kitText(data_, "name"); }
bool SKPSection::canEdit() const { return kitFlag(data_, "can_edit"); }
std::int32_t SKPSection::displayOrder() const { return kitInteger32(data_, "display_order"); }

}  // namespace skp
