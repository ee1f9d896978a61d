/*
 * Promises pasteboard types for a catalog item up front and produces their data when a reader
 * asks. make() fixes the kind, the type list and the path of the temporary file; provide() then
 * checks that the item is still live and passes the request on by kind. The asset and its file can
 * change between the two steps, so the download state and the file are checked again at request
 * time.
 */
#include "PlimoCore/Import/ItemPasteboardItem.hpp"

#include <sys/stat.h>

#include <exception>
#include <utility>

#include "PlimoCore/Import/ItemPasteboardContent.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Color.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/General/MetaKey.hpp"
#include "PlimoCore/Models/General/PasteboardType.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoCore/Utilities/FileURL.hpp"
#include "PlimoCore/Utilities/RTFWriter.hpp"
#include "PlimoCore/Utilities/StringExtensions.hpp"

namespace plimo {
namespace {

constexpr std::string_view kFontPreviewText = "Plimo Text Style";

// Smart drag is on by default: without a session, or with a preference value other than exactly
// "false", the result is true.
bool isSmartDragOn() {
    const std::shared_ptr<Session> session = Session::current();
    return !session || session->preference(PreferenceKey::smartDrag) != "false";
}

// The name of the asset type's case, as the request log names it.
std::string_view caseName(AssetType type) {
    switch (type) {
    case AssetType::svg: return "svg";
    case AssetType::pdf: return "pdf";
    case AssetType::eps: return "eps";
    case AssetType::png: return "png";
    case AssetType::jpg: return "jpg";
    case AssetType::gif: return "gif";
    case AssetType::tiff: return "tiff";
    case AssetType::color: return "color";
    case AssetType::textStyle: return "textStyle";
    case AssetType::skLayer: return "skLayer";
    case AssetType::skSymbol: return "skSymbol";
    case AssetType::skLayerStyle: return "skLayerStyle";
    case AssetType::skTextStyle: return "skTextStyle";
    case AssetType::unknown: return "unknown";
    }
    // Reached for a value outside the listed cases. The switch has no default, which lets a
    // compiler warn when a new asset type lacks a name.
    return "unknown";
}

// What identifies one version of a stored file: a replacement (a new file renamed
// into place, or the same file rewritten) changes it.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};

    // All five values must match. A new file renamed into place shows in the inode; rewriting a
    // 120-byte file with another 120 bytes leaves device, inode and size alone and shows only in
    // the modification time, hence the nanoseconds.
    friend bool operator==(const FileStamp& a, const FileStamp& b) {
        return a.device == b.device && a.inode == b.inode && a.size == b.size &&
               a.modified.tv_sec == b.modified.tv_sec && a.modified.tv_nsec == b.modified.tv_nsec;
    }
};

// Empty for a missing path as well as for a file that cannot be examined, so the caller must not
// take two empty stamps for an unchanged file.
std::optional<FileStamp> stampOf(const std::optional<std::filesystem::path>& path) {
    struct stat status {};
    if (!path || ::stat(path->c_str(), &status) != 0) {
        return std::nullopt;
    }
    return FileStamp{status.st_dev, status.st_ino, status.st_size, status.st_mtim};
}

}  // namespace

ItemPasteboardItem::ItemPasteboardItem(Key, std::shared_ptr<Item> item, std::optional<ItemType> kind,
                                       std::vector<std::string> types, std::optional<TempFile> temp)
    : item_(std::move(item)), kind_(kind), types_(std::move(types)), temp_(std::move(temp)) {}

// Returns nullptr instead of a writer with nothing to offer. The types are added in order of
// preference, with the item type first, and the file URL is added only together with a path in
// temp, so that provideTempFile() has a path whenever that type is promised.
std::shared_ptr<ItemPasteboardItem> ItemPasteboardItem::make(std::shared_ptr<Item> item,
                                                             std::optional<FileCutType> preferredType) {
    if (!item) {
        return nullptr;
    }
    const bool smartDrag = isSmartDragOn();
    const std::optional<ItemType> kind = itemTypeFromRawValue(item->type());
    std::vector<std::string> types = {std::string(PasteboardType::plimoItem)};
    std::optional<TempFile> temp;
    if (!kind || *kind == ItemType::unknown) {
        return nullptr;
    }
    if (*kind == ItemType::inlineNote || *kind == ItemType::heading) {
        types.emplace_back(PasteboardType::string);
    } else {
        const std::shared_ptr<Asset> asset = item->asset();
        if (!asset) {
            return nullptr;
        }
        const std::vector<std::string_view> assetTypes = asset->pasteboardTypes();
        // The three extra places cover the largest case: with a preferred type and an empty asset
        // list, the item type, the preferred type and the file URL make three.
        types.reserve(assetTypes.size() + 3);
        std::optional<FileCutType> cut;
        // A preferred type replaces the asset's own list altogether, so a reader is offered that
        // one cut and no alternatives.
        if (preferredType) {
            types.emplace_back(pasteboardType(*preferredType));
            cut = preferredType;
        } else if (!assetTypes.empty()) {
            // The file copy uses the cut of the first type. If that type stands for no cut, cut
            // stays empty and no file URL is offered. For asset types A, B, C the list becomes
            // item, A, B, C with smart drag on, and item, A with it off; begin() + 1 is valid
            // because the list is not empty here.
            cut = fileCutTypeForPasteboardType(assetTypes.front());
            types.insert(types.end(), assetTypes.begin(), smartDrag ? assetTypes.end() : assetTypes.begin() + 1);
        }
        if (asset->isDownloaded() && cut && asset->hasDownloadableContent()) {
            // Only the path is chosen here; the copy is written when a reader asks.
            if (std::optional<std::filesystem::path> url = asset->tempFileURL(*cut)) {
                temp = TempFile{*cut, std::move(*url)};
                types.emplace_back(PasteboardType::fileName);
            }
        }
    }
    return std::make_shared<ItemPasteboardItem>(Key{}, std::move(item), kind, std::move(types), std::move(temp));
}

std::shared_ptr<ItemPasteboardItem> ItemPasteboardItem::make(const nlohmann::json& /*propertyList*/,
                                                             std::string_view /*type*/) {
    return nullptr;
}

// The live check comes first because the functions below read the item through its context. The
// kind was fixed by make(), while the asset is fetched anew and needs its own check, as it can be
// deleted apart from the item.
std::optional<PasteboardValue> ItemPasteboardItem::provide(std::string_view type) {
    if (!isLive(item_.get())) {
        return std::nullopt;
    }
    if (kind_ == ItemType::asset) {
        const std::shared_ptr<Asset> asset = item_->asset();
        if (!isLive(asset.get())) {
            return std::nullopt;
        }
        return provideAsset(*asset, type);
    }
    if (kind_ == ItemType::inlineNote) {
        return provideNote(type);
    }
    // Headings end here too: make() promises plain text for them, but a request logs this warning
    // and gives nothing.
    log::warning("Attempt to copy unknown item type " + item_->type());
    return std::nullopt;
}

// Types with a form of their own are answered first; whatever is left is treated as a file cut,
// and assetCutData() logs the type if it is none. A new special type must therefore be handled
// before that last call.
std::optional<PasteboardValue> ItemPasteboardItem::provideAsset(Asset& asset, std::string_view type) {
    const AssetType assetType = asset.assetType();
    log::debug([&] {
        return "Requesting pasteboard type: [" + std::string(type) + "] for asset of type [" +
               std::string(caseName(assetType)) + "]";
    });
    if (type == PasteboardType::plimoItem) {
        return itemPropertyList(*item_, std::string(rawValue(assetType)), item_->versionNumber());
    }
    if (type == PasteboardType::string) {
        std::optional<std::string> text = assetPlainText(asset);
        return text ? std::optional<PasteboardValue>(std::move(*text)) : std::nullopt;
    }
    if (type == PasteboardType::color) {
        const std::shared_ptr<Color> color = asset.primaryColor();
        if (!color) {
            return std::nullopt;
        }
        const ColorValue value = color->color();
        return PasteboardColor{value.red(), value.green(), value.blue(), value.alpha()};
    }
    if (type == PasteboardType::rtf) {
        std::optional<StyledText> preview = asset.fontPreview(kFontPreviewText);
        return preview ? std::optional<PasteboardValue>(rtfData(*preview)) : std::nullopt;
    }
    if (type == PasteboardType::rtfd) {
        // Answered here so that the request does not fall through to assetCutData() and its
        // warning.
        return std::nullopt;  // a flattened rich-text bundle has no form here; RTF carries the preview
    }
    if (type == PasteboardType::fileName) {
        return provideTempFile(asset);
    }
    return assetCutData(asset, type);
}

// Writes the copy to the path chosen in make() and returns its URL only after three checks: the
// write did not throw, the stored file kept the same stamp throughout, and a regular file exists
// at the path.
std::optional<PasteboardValue> ItemPasteboardItem::provideTempFile(Asset& asset) const {
    if (!temp_) {
        return std::nullopt;
    }
    const auto& [cut, url] = *temp_;
    // Checked again because the answer make() got may no longer hold by the time of the request.
    if (!asset.isDownloaded()) {
        log::error("Unable to write the pasteboard's file: the asset's file is not downloaded");
        return std::nullopt;
    }
    // Must be taken before the copy starts; a stamp taken afterwards would miss a replacement made
    // during the copy.
    const std::optional<FileStamp> before = stampOf(asset.fileURL());
    try {
        asset.writeTempFile(cut, url);
    } catch (const std::exception& error) {
        // A copy left from before may be stale: publishing it would hand out old content.
        log::error(std::string("Unable to write the pasteboard's file: ") + error.what());
        return std::nullopt;
    }
    std::error_code error;
    // An empty first stamp counts as a failure, since nothing can then be compared. A stored file
    // that vanished meanwhile gives an empty second stamp, which differs from the first and is
    // caught as well.
    if (!before || stampOf(asset.fileURL()) != before) {
        // The stored file was replaced while it was copied: the copy may hold the old
        // content, and its newer date would have it served again later.
        std::filesystem::remove(url, error);
        // The error code from the removal is not looked at: the request fails either way, and this
        // overload reports a failed removal without throwing.
        log::error("Unable to write the pasteboard's file: the asset's file changed while it was copied");
        return std::nullopt;
    }
    if (!std::filesystem::is_regular_file(url, error)) {
        log::error("Unable to write the pasteboard's file: no copy at " + url.string());
        return std::nullopt;
    }
    return PasteboardFileURL{fileURLString(url)};
}

std::optional<PasteboardValue> ItemPasteboardItem::provideNote(std::string_view type) const {
    if (type == PasteboardType::plimoItem) {
        return itemPropertyList(*item_, std::nullopt, item_->versionNumber());
    }
    if (type == PasteboardType::string) {
        // A note whose content is empty after trimming gives no data rather than an empty string.
        if (std::optional<std::string> text = trimmedNonEmpty(item_->content())) {
            return std::move(*text);
        }
    }
    return std::nullopt;
}

// Unlike provide(), this leaves out the version and takes the type word as the asset stores it,
// not from the asset type's raw value. The live check is needed before itemPropertyList(), which
// dereferences the item's context.
std::optional<PasteboardValue> ItemPasteboardItem::pasteboardPropertyList(std::string_view type) const {
    if (kind_ == ItemType::asset || type != PasteboardType::plimoItem || !isLive(item_.get())) {
        return std::nullopt;
    }
    const std::shared_ptr<Asset> asset = item_->asset();
    return itemPropertyList(*item_, asset ? std::optional(asset->type()) : std::nullopt, std::nullopt);
}

}  // namespace plimo
