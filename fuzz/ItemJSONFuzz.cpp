// Feeds arbitrary JSON to the decoders of the service's records of items, sections
// and assets (a record, or a list of them, each decoded by all three), without a
// store. Checks that whatever a record says, every identifier a decoder accepts is
// a plain name, orders and sizes stay finite, and a refusal always says why.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "PlimoCore/Models/Catalog/AssetRecord.hpp"
#include "PlimoCore/Models/Catalog/ItemRecord.hpp"
#include "PlimoCore/Models/Catalog/SectionRecord.hpp"
#include "PlimoCore/Models/General/ServerRecord.hpp"

#include "fuzz/support/JSONInput.hpp"
#include "fuzz/support/Require.hpp"
#include "fuzz/support/RequirePlain.hpp"

namespace {

using plimo::fuzz::require;
using plimo::fuzz::requirePlain;

// A refusal that is logged names its reason.
void checkRefusal(const plimo::RecordRefusal& refusal) {
    // An empty message passes only at level `silent`. At another level the message must hold text,
    // or the refusal would be logged without a reason.
    require(refusal.level == plimo::RecordRefusal::Level::silent || !refusal.message.empty(),
            "a logged refusal says nothing");
}

// Serves both a record decoded directly as an asset and the asset carried inside an item, so both
// are held to the same rules.
void checkAsset(const plimo::Decoded<plimo::AssetRecord>& decoded) {
    if (const auto* refusal = std::get_if<plimo::RecordRefusal>(&decoded)) {
        checkRefusal(*refusal);
        return;
    }
    // The refusal branch has to return before this point: std::get throws std::bad_variant_access
    // when the variant holds the other alternative.
    const auto& asset = std::get<plimo::AssetRecord>(decoded);
    requirePlain(asset.id, "an asset took an identifier that is no plain name");
    requirePlain(asset.fileID, "an asset took a file id that is no plain name");
    requirePlain(asset.scopeID, "an asset took a space id that is no plain name");
    // Missing dimensions are accepted. When present, both sides must be finite, but zero or
    // negative sides are not refused here.
    if (asset.dimensions) {
        require(std::isfinite(asset.dimensions->width) && std::isfinite(asset.dimensions->height),
                "an asset took dimensions that are not finite");
    }
    // `typeShown` matters only when `type` has no value: it must then describe what stood there.
    // With a type present it may be empty.
    require(asset.type.has_value() || !asset.typeShown.empty(), "a type that is no text has no description");
}

void checkItem(const plimo::Decoded<plimo::ItemRecord>& decoded) {
    if (const auto* refusal = std::get_if<plimo::RecordRefusal>(&decoded)) {
        checkRefusal(*refusal);
        return;
    }
    const auto& item = std::get<plimo::ItemRecord>(decoded);
    requirePlain(item.id, "an item took an identifier that is no plain name");
    requirePlain(item.kitID, "an item took a kit id that is no plain name");
    requirePlain(item.sectionID, "an item took a section id that is no plain name");
    requirePlain(item.assetID, "an item took an asset id that is no plain name");
    // Rules out NaN as well as both infinities. NaN compares false with every number, so sorting
    // by such an order would break; negative orders pass.
    require(std::isfinite(item.displayOrder), "an item took an order that is not finite");
    // The nested asset is a decoding result of its own, so an accepted item may carry a refused
    // asset. checkAsset then checks that refusal's message instead of the asset's fields.
    if (item.asset) {
        checkAsset(*item.asset);
    }
}

void checkSection(const plimo::Decoded<plimo::SectionRecord>& decoded) {
    if (const auto* refusal = std::get_if<plimo::RecordRefusal>(&decoded)) {
        checkRefusal(*refusal);
        return;
    }
    const auto& section = std::get<plimo::SectionRecord>(decoded);
    requirePlain(section.id, "a section took an identifier that is no plain name");
    requirePlain(section.kitID, "a section took a kit id that is no plain name");
    require(std::isfinite(section.displayOrder), "a section took an order that is not finite");
}

// The record's kind is not looked at first. An object shaped like a section still reaches the item
// and asset decoders, which exercises their refusals as well as their accepted results.
void decodeRecord(const nlohmann::json& record) {
    checkItem(plimo::decodeItemRecord(record));
    checkSection(plimo::decodeSectionRecord(record));
    checkAsset(plimo::decodeAssetRecord(record));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::optional<nlohmann::json> input = plimo::fuzz::jsonInput(data, size);
    if (!input) {
        return 0;
    }
    const nlohmann::json& value = *input;
    // Only one level of list is opened: [a, b] gives two decodeRecord calls, [[a]] hands the inner
    // list [a] to the decoders as a record, and [] decodes nothing.
    if (value.is_array()) {
        for (const nlohmann::json& record : value) {
            decodeRecord(record);
        }
    } else {
        decodeRecord(value);
    }
    return 0;
}
