/*
 * Edits chosen keys of an asset's text style and can put them back. The constructor turns each
 * update into its stored JSON form and records what the style held under the same key. Redo and
 * undo then merge one of these two sets into the style as it is at that moment, on an asset looked
 * up afresh.
 */
#include "PlimoCore/ActionCoordinator/ActionUpdateTextStyle.hpp"

#include <type_traits>

#include "PlimoCore/ActionCoordinator/EditableAsset.hpp"
#include "PlimoCore/Errors/InternalError.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/AssetMeta.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Session/Metrics.hpp"

namespace plimo {
namespace {

// Converts by the alternative the variant holds, chosen at compile time for each type; the last
// branch takes std::monostate, the "none" case.
CodableJSON storedValue(const ActionUpdateTextStyle::Update& update) {
    return std::visit(
        [](const auto& value) -> CodableJSON {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, ColorValue>) {
                return CodableJSON::string(rgbaString(value));
            } else if constexpr (std::is_same_v<T, StyleAttributes::Border> ||
                                 std::is_same_v<T, StyleAttributes::Shadow>) {
                return CodableJSON::string(value.serializedValue());
            } else if constexpr (std::is_same_v<T, nlohmann::json>) {
                CodableJSON converted = CodableJSON::fromValue(value);
                return converted.isEmpty() ? CodableJSON::null() : converted;
            } else {
                return CodableJSON::null();
            }
        },
        update);
}

// The asset's text style as a dictionary; an empty one when it holds none.
nlohmann::json::object_t textStyleDictionary(const Asset& asset) {
    // An entry that is missing or not a JSON object counts as an empty style, so the next write
    // replaces it with a dictionary.
    const nlohmann::json style = asset.metaValue(AssetMeta::Key::textStyle);
    return style.is_object() ? style.get<nlohmann::json::object_t>() : nlohmann::json::object_t{};
}

}  // namespace

ActionUpdateTextStyle::ActionUpdateTextStyle(const Item& item, const std::map<TextStyle::Key, Update>& updates)
    : itemID_(item.objectID()) {
    if (!item.canEdit()) {
        throw std::system_error(make_error_code(InternalError::unknown));
    }
    const std::shared_ptr<Asset> asset = item.asset();
    if (!asset || updates.empty()) {
        throw std::system_error(make_error_code(InternalError::unknown));
    }
    const nlohmann::json::object_t current = textStyleDictionary(*asset);
    for (const auto& [key, value] : updates) {
        // The map iterates in key order without repeats, so `keys_` is sorted and names each key
        // once.
        keys_.push_back(key);
        updates_.emplace(key, storedValue(value));
        const std::string raw(rawValue(key));
        const auto found = current.find(raw);
        // With a style of {"a": 1} and updates for "a" and "b", this records a = 1 and b = null;
        // undo later writes both.
        original_.emplace(raw, found == current.end() ? CodableJSON::null() : CodableJSON::fromValue(found->second));
    }
}

bool ActionUpdateTextStyle::execute() {
    redo();
    // Runs after the write, so a redo that throws sends no events.
    for (const TextStyle::Key key : keys_) {
        Metrics::track("Updated Text Style", {{"key", std::string(rawValue(key))}});
    }
    return true;
}

void ActionUpdateTextStyle::undo() { apply(original_); }

void ActionUpdateTextStyle::redo() {
    std::map<std::string, CodableJSON> values;
    for (const auto& [key, value] : updates_) {
        values.emplace(std::string(rawValue(key)), value);
    }
    apply(values);
}

// Starts from the current dictionary because the whole entry is written back below. Keys outside
// `values` therefore keep what they hold now, including changes made since the action was created.
void ActionUpdateTextStyle::apply(const std::map<std::string, CodableJSON>& values) {
    const std::shared_ptr<Asset> asset = editableAsset();
    nlohmann::json::object_t style = textStyleDictionary(*asset);
    for (const auto& [key, value] : values) {
        style[key] = value.anyValue();  // null is stored as null, not removed
    }
    asset->setMetaValue(nlohmann::json(std::move(style)), AssetMeta::Key::textStyle);
    asset->markModified();
}

std::shared_ptr<Asset> ActionUpdateTextStyle::editableAsset() const {
    // The qualified name is needed: inside the class, plain `editableAsset` finds this member,
    // which hides the free function.
    return plimo::editableAsset(itemID_, /*requireViewable=*/true);
}

}  // namespace plimo
