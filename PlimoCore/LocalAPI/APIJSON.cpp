/*
 * Turns store objects into the JSON objects sent to the plug-in. The overloads for a space, kit,
 * version and section each stand alone, while an item goes through sketchObjectJSON(), which picks
 * a builder by the type of its asset. Both builders start from the base object of the asset and
 * then add or replace keys. The EditableVersions pointer is handed down unchanged through these
 * calls, so all items of one answer share its cache. Reading is all that happens here, except that
 * a colour without a sync id is given one and saved.
 */
#include "PlimoCore/LocalAPI/APIJSON.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>

#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Color.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoCore/Models/General/AssetType.hpp"
#include "PlimoCore/Models/General/PMObject.hpp"
#include "PlimoCore/Utilities/NumberFormat.hpp"
#include "PlimoCore/Utilities/NumberParsing.hpp"
#include "PlimoCore/Utilities/UUID.hpp"

namespace plimo {
namespace {

// A stored number as the plug-in reads it: a whole number without a fraction,
// anything else as a real; a non-finite value as 0.
nlohmann::json wireNumber(double value) {
    if (!std::isfinite(value)) {
        return 0;
    }
    // Below 9.0e15, which is under 2^53, a double holds each whole number exactly and the cast
    // cannot overflow. So 3.0 goes out as 3, while 2.5 and larger values stay real.
    if (std::floor(value) == value && std::fabs(value) < 9.0e15) {
        return static_cast<std::int64_t>(value);
    }
    return value;
}

// A colour component, stored at 32-bit width, as the real its shortest text names
// (0.1f goes out as 0.1, not as the nearest double to the float).
nlohmann::json wireComponent(float value) { return parseDouble(formatShortest(value)).value_or(0.0); }

// The wire word of a stored type: "" for a word that names no type.
std::string wireType(const Asset& asset) {
    return std::string(rawValue(assetTypeFromRawValue(asset.type()).value_or(AssetType::unknown)));
}

// Takes the asset as non-const because it may store a new sync id. An asset without colours is
// turned down first, so it never gets an id.
std::optional<nlohmann::json> colorObject(const Item& item, Asset& asset, EditableVersions* editable) {
    const auto colors = asset.colors();
    if (colors.empty()) {
        return std::nullopt;
    }
    // The set has no order; any colour serves.
    const Color& color = *colors.front();
    nlohmann::json object = apiJSON(asset, item, editable);
    // A colour's hash is the asset's file hash; designObject() takes its hash from the stored
    // external hash instead.
    object["hash"] = asset.fileHash();
    std::optional<std::string> syncID = asset.metaText(AssetMeta::Key::externalID);
    if (!syncID) {
        syncID = newUUIDString();
        asset.setMetaValue(*syncID, AssetMeta::Key::externalID);
        // The new entry carries the change (the asset itself may show none), so its
        // save is the one that writes the context.
        const auto entry = asset.meta().find(rawValue(AssetMeta::Key::externalID));
        if (entry != asset.meta().end() && entry->second) {
            save(*entry->second);
        }
    }
    object["sync_id"] = *syncID;
    nlohmann::json components = nlohmann::json::object();
    components.emplace("hue", wireComponent(color.hue()));
    components.emplace("saturation", wireComponent(color.saturation()));
    components.emplace("brightness", wireComponent(color.brightness()));
    components.emplace("alpha", wireComponent(color.alpha()));
    object["color"] = std::move(components);
    return object;
}

nlohmann::json designObject(const Item& item, const Asset& asset, EditableVersions* editable) {
    nlohmann::json object = apiJSON(asset, item, editable);
    std::string name = asset.name();
    if (std::optional<std::string> path = asset.metaText(AssetMeta::Key::sketchPathName)) {
        // The last piece of the path gives way to the asset's name.
        if (const std::size_t slash = path->rfind('/'); slash != std::string::npos) {
            // Copies the path up to and including its last slash: "Buttons/Primary/Old" with the
            // asset name "New" gives "Buttons/Primary/New". A path without a slash leaves the name
            // as it is.
            name.insert(0, *path, 0, slash + 1);
        }
        // The path is moved away only here, after its prefix has been copied into the name.
        object["original_name"] = std::move(*path);
    } else {
        object["original_name"] = name;
    }
    // Assigning through the index replaces the "name" that the base object already holds;
    // emplace() would keep the old one.
    object["name"] = std::move(name);
    if (auto syncID = asset.metaText(AssetMeta::Key::externalID)) {
        object["sync_id"] = std::move(*syncID);
    }
    if (auto hash = asset.metaText(AssetMeta::Key::externalHash)) {
        object["hash"] = std::move(*hash);
    }
    return object;
}

}  // namespace

nlohmann::json apiJSON(const Scope& space) {
    nlohmann::json object = {
        {"id", space.id()}, {"name", space.name()}, {"can_edit", space.can(ScopePermission::createKit)}};
    if (const auto avatar = space.avatarURL()) {
        object["avatar"] = *avatar;
    }
    return object;
}

nlohmann::json apiJSON(const ScopeKit& kit) {
    // A kit without a space sends an empty "space_id", so the key is present either way.
    const auto space = kit.scope();
    return {{"kit_uuid", kit.kitID()},          {"space_id", space ? space->id() : std::string()},
            {"is_resource", kit.isPurchased()}, {"name", kit.name()},
            {"use_version", kit.useVersion()},  {"can_edit", kit.can(KitPermission::editContent)}};
}

// "is_synced" asks only whether an items token exists, not what it holds. Version number 0 is the
// shared draft and gets a fixed label in place of its own identifier.
nlohmann::json apiJSON(const KitVersion& version) {
    return {{"kit_uuid", version.kitID()},
            {"version", version.versionNumber()},
            {"notes", version.notes().value_or("")},
            {"is_synced", version.itemsToken().has_value()},
            {"version_identifier", version.versionNumber() == 0 ? "Shared Draft" : version.versionIdentifier()}};
}

nlohmann::json apiJSON(const Section& section) {
    return {{"uuid", section.id()},
            {"kit_uuid", section.kitID()},
            {"version", section.versionNumber()},
            {"name", section.displayName()},
            {"display_order", wireNumber(section.displayOrder())}};
}

// Remembers answers by the address of the version, so the versions must stay alive as long as this
// object does. A later change of permissions is not noticed, which is why one instance serves a
// single answer.
bool EditableVersions::canEditContent(const KitVersion& version) {
    // One lookup both finds and reserves the entry; the placeholder false is overwritten at once
    // when the version is new.
    const auto [known, added] = known_.try_emplace(&version, false);
    if (added) {
        known->second = version.canEditContent();
    }
    return known->second;
}

nlohmann::json apiJSON(const Asset& asset, const Item& item, EditableVersions* editable) {
    const auto placed = item.asset();
    const auto version = item.version();
    // Built key by key: an initializer list would build each pair as an array first.
    nlohmann::json object = nlohmann::json::object();
    object.emplace("uuid", asset.id());
    // The name is read from the item's own asset; an item without one gives its content text, or
    // "" when that is missing too.
    object.emplace("name", placed ? placed->name() : item.content().value_or(""));
    object.emplace("display_order", wireNumber(item.displayOrder()));
    // Only items of version 0 can be editable. The tests run left to right, so items of other
    // versions, or without a version object, never ask for permissions.
    object.emplace("can_edit", item.versionNumber() == 0 && version &&
                                   (editable ? editable->canEditContent(*version) : version->canEditContent()));
    object.emplace("type", wireType(asset));
    // A null meta value is left out here, which keeps the object free of nulls.
    if (nlohmann::json hashing = asset.metaValue(AssetMeta::Key::sketchFormatVersion); !hashing.is_null()) {
        object.emplace("hashing_version", std::move(hashing));
    }
    object["kit_uuid"] = item.kitID();
    // The id comes from the item and the order below from the section object, so an item whose
    // section cannot be reached may send the id alone.
    if (const auto sectionID = item.sectionID()) {
        object["section_uuid"] = *sectionID;
    }
    if (const auto section = item.section()) {
        object["section_display_order"] = wireNumber(section->displayOrder());
    }
    return object;
}

std::optional<nlohmann::json> sketchObjectJSON(const Item& item, EditableVersions* editable) {
    const auto asset = item.asset();
    if (!asset) {
        return std::nullopt;
    }
    // A type word that is not known becomes AssetType::unknown, which matches neither branch and
    // ends as no object.
    const AssetType type = assetTypeFromRawValue(asset->type()).value_or(AssetType::unknown);
    if (type == AssetType::color) {
        return colorObject(item, *asset, editable);
    }
    if (isSketchBundle(type)) {
        return designObject(item, *asset, editable);
    }
    return std::nullopt;
}

const std::vector<std::string>& sketchObjectTypeNames() {
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    // The kit form of the fetch route filters its query by these names.
    static const std::vector<std::string> names = {"SKETCH_TEXT_STYLE", "SKETCH_LAYER_STYLE", "SKETCH_SYMBOL", "COLOR"};
    return names;
}

}  // namespace plimo
