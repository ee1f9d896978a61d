/*
 * Decodes the service's kit object into a KitRecord without touching the store. decodeKitRecord()
 * checks the identifiers first, then reads each part on its own, so a malformed optional part
 * becomes none while the rest of the kit survives. The helpers differ in strictness: images and
 * versions are taken whole or not at all, while access fields fall back one by one.
 */
#include "PlimoCore/Models/Accounts/KitRecord.hpp"

#include "PlimoCore/Models/Accounts/PermissionText.hpp"
#include "PlimoCore/Models/General/PMObject.hpp"

namespace plimo {
namespace {

// The "images" object as a media dictionary: none unless every value is text.
std::optional<StringMap> mediaOf(const JSON& images) {
    const JSON::Object* entries = images.objectPayload();
    if (entries == nullptr) {
        return std::nullopt;
    }
    // An empty object gives an empty dictionary, not none. A mixed one such as {"a": "x", "b": 3}
    // gives none, without keeping "a".
    StringMap media;
    for (const auto& [kind, address] : *entries) {
        if (!address.is_string()) {
            return std::nullopt;
        }
        media.emplace(kind, address.get<std::string>());
    }
    return media;
}

std::optional<std::vector<Decoded<KitVersionRecord>>> versionsOf(const JSON& versions) {
    const JSON::Array* list = versions.arrayPayload();
    if (list == nullptr) {
        return std::nullopt;
    }
    std::vector<Decoded<KitVersionRecord>> decoded;
    decoded.reserve(list->size());
    for (const nlohmann::json& version : *list) {
        if (!version.is_object()) {
            return std::nullopt;  // one stray value spoils the list
        }
        // An object that its own decoder refuses still takes its place in the list as a refusal;
        // only a value that is no object discards the whole list.
        decoded.push_back(decodeKitVersionRecord(version));
    }
    return decoded;
}

KitAccessRecord accessOf(const JSON& access) {
    return {.useVersion = wholeNumber(access["use_version"]),
            .updatedAt = PMObject::optionalDate(access["date_updated"]),
            .isFavorite = access["is_favorite"].boolValue(),
            .permissions = permissionWordList(access["permissions"]),
            .role = stringField(access["role"]),
            .status = stringField(access["status"])};
}

std::optional<std::int64_t> countOf(const JSON& count) {
    const std::optional<Number> number = count.number();
    return number ? std::optional<std::int64_t>(number->intValue()) : std::nullopt;
}

}  // namespace

Decoded<KitRecord> decodeKitRecord(const nlohmann::json& json) {
    const JSON object(json);
    KitRecord kit;
    kit.kitID = object["kit_uuid"].string();
    kit.scopeID = object["space_id"].string();
    // A missing identifier passes and stays none, leaving the applying code to decide; one that is
    // present but unusable refuses the kit before anything else is read.
    if (!isUsableOrMissing(kit.kitID) || !isUsableOrMissing(kit.scopeID)) {
        return unnamedRecordRefusal("a kit", "kit_uuid or space_id");
    }
    kit.purchase = Purchase::fromJSON(json);
    kit.name = object["name"].stringValue();
    kit.accessToken = stringField(object["token"]);
    kit.status = stringField(object["status"]);
    kit.useVersion = wholeNumber(object["use_version"]);
    kit.media = mediaOf(object["images"]);
    // Without a "counts" object both counts stay none, which keeps "not sent" distinct from zero.
    if (const JSON counts = object["counts"]; counts.kind() == JSON::Kind::object) {
        kit.invites = countOf(counts["invites"]);
        kit.members = countOf(counts["members"]);
    }
    kit.versions = versionsOf(object["versions"]);
    if (const JSON access = object["access"]; access.kind() == JSON::Kind::object) {
        kit.access = accessOf(access);
    }
    return kit;
}

}  // namespace plimo
