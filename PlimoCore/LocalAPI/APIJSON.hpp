// The JSON objects that the local HTTP API sends, built from the store: a space, a
// kit, a kit version, a section, the base object of an asset placed by an item, and
// an item's design-tool object. No object holds a null: a missing value leaves its
// key out. Numbers go out as stored (whole numbers without a fraction).
//
// Requires: runs on the queue of the context that owns the objects. Only
// sketchObjectJSON() changes the store (see there).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace plimo {

class Asset;
class Item;
class KitVersion;
class Scope;
class ScopeKit;
class Section;

// {"id", "name", "can_edit" (the permissions grant "create_kit"), "avatar" (when set)}.
nlohmann::json apiJSON(const Scope& space);
// {"kit_uuid", "space_id", "is_resource" (a kit-store purchase), "name", "use_version",
// "can_edit" (the permissions grant "edit_content")}.
nlohmann::json apiJSON(const ScopeKit& kit);
// {"kit_uuid", "version", "notes" ("" when none), "is_synced" (its items were pulled
// once), "version_identifier" ("Shared Draft" for version 0)}.
nlohmann::json apiJSON(const KitVersion& version);
// {"uuid", "kit_uuid", "version", "name" (the display name), "display_order"}.
nlohmann::json apiJSON(const Section& section);
// Whether the user may edit the content of each kit version the objects of one
// answer lie in: the store is asked once per version, not once per object.
class EditableVersions {
public:
    bool canEditContent(const KitVersion& version);

private:
    std::map<const KitVersion*, bool> known_;
};

// The base object of `asset` as `item` places it: {"uuid" (the asset's id), "name",
// "display_order", "can_edit" (the draft of a kit the user may edit), "type" (""
// for an unknown word), "hashing_version"?, "kit_uuid", "section_uuid"?,
// "section_display_order"?}. `editable`, when given, answers "can_edit" for the
// objects of one answer.
nlohmann::json apiJSON(const Asset& asset, const Item& item, EditableVersions* editable = nullptr);

// The object of `item`'s asset in the design tool: for a colour, the base object
// with "hash", "sync_id" and "color" {"hue", "saturation", "brightness", "alpha"};
// for the four design-tool kinds, the base object with "original_name", the name
// rebuilt on the object's path, and "sync_id" and "hash" when stored. None for an
// item without an asset, a colour without colours and every other type.
// A colour without a sync id gets a new one (an upper-case UUID) stored as its
// "external_id" and saved at once, so every later answer names it the same.
std::optional<nlohmann::json> sketchObjectJSON(const Item& item, EditableVersions* editable = nullptr);

// The types the fetch route delivers, in this order: "SKETCH_TEXT_STYLE",
// "SKETCH_LAYER_STYLE", "SKETCH_SYMBOL", "COLOR".
const std::vector<std::string>& sketchObjectTypeNames();

}  // namespace plimo
