// The pasteboard writer of one asset item or inline note (headings are accepted and
// given no data), for copies and drags out of the application. It offers the item
// type "com.plimoapp.item", the asset's own types (file cuts), and, for a
// downloaded asset with downloadable content, the file URL of a temporary copy of
// its cut. Every type is promised: building the writer reads only the asset's type
// list and computes a path; each request reads the item and asset afresh, so a
// request after the item was deleted gives nothing.
//
// Lives on the main thread, with the items' context; the pasteboard asks it there.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Pasteboard/PasteboardWriter.hpp"
#include "PlimoCore/Import/PlimoItemPasteboardItem.hpp"
#include "PlimoCore/Models/Catalog/ItemType.hpp"
#include "PlimoCore/Models/General/FileCutType.hpp"

namespace plimo {

class Asset;

class ItemPasteboardItem final : public PasteboardWriter, public PlimoItemPasteboardItem {
public:
    // The temporary file cut offered as a file URL: which cut, and where.
    using TempFile = std::pair<FileCutType, std::filesystem::path>;

    // A writer for `item`, offering in order: the item type; then for an asset item
    // the pasteboard type of `preferredType`, or without one the asset's own
    // pasteboard types (only the first when the session's "smart_drag" preference
    // is exactly "false"); then the file-URL type when the asset is downloaded,
    // has downloadable content and there is a cut. Text items offer the item type
    // and plain text. None for an unknown or unrecognised kind and for an asset item
    // without asset.
    static std::shared_ptr<ItemPasteboardItem> make(std::shared_ptr<Item> item,
                                                    std::optional<FileCutType> preferredType = std::nullopt);
    // Always none: this writer is never read back as an object.
    static std::shared_ptr<ItemPasteboardItem> make(const nlohmann::json& propertyList, std::string_view type);

    std::shared_ptr<Item> item() const override { return item_; }
    const std::optional<TempFile>& temp() const { return temp_; }

    const std::vector<std::string>& writableTypes() const override { return types_; }
    // The data of `type` as a reader receives it (see provideAsset / provideNote).
    // Nothing for an item or asset that was deleted or left its context.
    std::optional<PasteboardValue> provide(std::string_view type) override;
    // The writing protocol's own answer: for an item that is not an asset item and
    // only for the item type, {"uri", "id"} and "type" (the asset's stored type)
    // when the item has an asset; none otherwise.
    std::optional<PasteboardValue> pasteboardPropertyList(std::string_view type) const;

private:
    struct Key {};  // lets make() build the object in one allocation while nothing else can

public:
    ItemPasteboardItem(Key, std::shared_ptr<Item> item, std::optional<ItemType> kind, std::vector<std::string> types,
                       std::optional<TempFile> temp);

private:
    std::optional<PasteboardValue> provideAsset(Asset& asset, std::string_view type);
    std::optional<PasteboardValue> provideNote(std::string_view type) const;
    // The URL of the temporary cut, written now (or kept when current); none, logged,
    // when no complete and current copy could be made.
    std::optional<PasteboardValue> provideTempFile(Asset& asset) const;

    const std::shared_ptr<Item> item_;
    const std::optional<ItemType> kind_;  // none for an unrecognised type word
    const std::vector<std::string> types_;
    const std::optional<TempFile> temp_;
};

}  // namespace plimo
