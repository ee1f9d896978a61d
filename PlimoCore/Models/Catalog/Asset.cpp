/*
 * Keeps an asset's meta entries and its file on disk in step with the store. Meta reads go through
 * a cache by key that is filled on demand, and each write updates the stored entry and the cache
 * together, dropping the decoded style attributes when their entry is touched. File removal takes
 * two steps: a deletion or replacement only notes the file, and didSave() removes it once no asset
 * shares it. The font methods hand a plain copy of the asset's values to free functions and write
 * back only the finding that the file is missing.
 */
#include "PlimoCore/Models/Catalog/Asset.hpp"

#include <utility>
#include <variant>

#include "Platform/Store/ObjectContext.hpp"
#include "PlimoCore/Errors/ConfigError.hpp"
#include "PlimoCore/Models/Catalog/Color.hpp"
#include "PlimoCore/Models/Content/TextStyleFont.hpp"
#include "PlimoCore/Utilities/NumberFormat.hpp"

namespace plimo {
namespace {

bool isNull(const nlohmann::json& value) { return CodableJSON::fromValue(value).kind() == CodableJSON::Kind::null; }

}  // namespace

std::vector<std::shared_ptr<Color>> Asset::colors() const { return objects<Color>("colors"); }

SyncError::Code Asset::syncErrorCode() const {
    return plimo::syncErrorCode(syncError()).value_or(SyncError::Code::unknown);
}

void Asset::setSyncErrorCode(SyncError::Code code) { setValue("syncError", static_cast<std::int64_t>(code)); }

std::string Asset::debugDescription() const {
    // The record's identity and kind only: the share token and the user's texts stay out.
    std::string text = "<Asset row " + std::to_string(objectID().key()) + " id: " + id() + " type: " + type() +
                       " fileID: " + fileID().value_or("nil") + ">";
    // Reads the relationship directly, so describing an asset neither fills nor rebuilds the meta
    // cache.
    for (const auto& entry : metaValues()) {
        const CodableJSON value = entry->jsonValue();
        text +=
            "\n" + entry->key() + " : " + (value.kind() == CodableJSON::Kind::null ? "nil" : value.anyValue().dump());
    }
    for (const auto& color : colors()) {
        text += "\n<Color row " + std::to_string(color->objectID().key()) + " hue: " + formatShortest(color->hue()) +
                " saturation: " + formatShortest(color->saturation()) +
                " brightness: " + formatShortest(color->brightness()) + " alpha: " + formatShortest(color->alpha()) +
                ">";
    }
    return text;
}

// --- Lifecycle

void Asset::willSave() {
    // Writes the flag only while it is still false, so a repeated call changes nothing.
    if (!isDeleted() && !isDownloaded() && !hasFile()) {
        setIsDownloaded(true);
    }
}

void Asset::prepareForDeletion() {
    // Drops the note of an earlier deletion that was never committed; the early return below would
    // otherwise leave it for didSave().
    pendingFileRemoval_.reset();
    // The file goes only after the deletion is committed: a failed or abandoned save
    // must not leave a surviving asset without its file.
    // An asset never uploaded has no file id and keeps its file under its own id.
    const std::string key = fileKey();
    ObjectContext* context = managedObjectContext();
    if (context == nullptr || !isDownloaded() || !hasDownloadableContent()) {
        return;
    }
    if (const auto path = fileURL()) {
        // Path and Trash name are worked out while the asset can still be read. The context is
        // held weakly, so a waiting note does not keep it alive.
        pendingFileRemoval_ = FileRemoval{key, *path, context->weak_from_this(), trashName(*path)};
    }
}

void Asset::didSave() {
    if (replacedFile_) {
        // The new file id is committed (or the asset is gone): the replaced file
        // is named by no saved asset unless another one shares it.
        const FileRemoval replaced = *std::exchange(replacedFile_, std::nullopt);
        // The note is cleared before the work, so a later save does not repeat the removal.
        const std::shared_ptr<ObjectContext> context = replaced.context.lock();
        // The key is compared again because the id may have gone back: after "a" to "b" to "a" the
        // file of "a" is in use and stays. No asset is excepted from the shared check, since this
        // one no longer holds the key and a hit must be another asset.
        if (context && (isDeleted() || fileKey() != replaced.fileID) &&
            !isFileShared(*context, replaced.fileID, nullptr)) {
            removeStoredFile(replaced.path, replaced.trashName);
        }
    }
    if (!isDeleted() || !pendingFileRemoval_) {
        return;
    }
    const FileRemoval removal = *std::exchange(pendingFileRemoval_, std::nullopt);
    const std::shared_ptr<ObjectContext> context = removal.context.lock();
    if (!context || isFileShared(*context, removal.fileID, nullptr)) {
        return;  // without the context nobody can tell whether the file is shared
    }
    clearCaches();
    removeStoredFile(removal.path, removal.trashName);
}

void Asset::willTurnIntoFault() {
    meta_.reset();
    styleAttributes_.reset();
}

// --- Meta entries

void Asset::fillMetaCache() const {
    // Only a vanished entry is noticed here. One added or given another key outside these methods
    // stays unseen until resetMetaCache().
    if (meta_) {
        bool current = true;
        for (const auto& [key, entry] : *meta_) {
            current = current && entry->isValid();
        }
        if (current) {
            return;
        }
    }
    // An entry deleted behind the cache's back (by a merge) leaves it; rebuild.
    MetaEntries entries;
    // std::move is only a cast here; the pointer is emptied by the assignment itself, after
    // entry->key() has been read.
    for (auto& entry : metaValues()) {
        entries[entry->key()] = std::move(entry);
    }
    meta_ = std::move(entries);
}

// The reference holds until the cache is reset or the asset turns into a fault; later writes show
// through it.
const Asset::MetaEntries& Asset::meta() const {
    fillMetaCache();
    return *meta_;
}

nlohmann::json Asset::metaValue(AssetMeta::Key key) const { return metaValue(rawValue(key)); }

// The pointer is borrowed from the cache, so use it before the next write or reset.
const AssetMeta* Asset::metaEntry(std::string_view key) const {
    const auto& entries = meta();
    const auto found = entries.find(key);
    return found == entries.end() ? nullptr : found->second.get();
}

nlohmann::json Asset::metaValue(std::string_view key) const {
    const AssetMeta* entry = metaEntry(key);
    return entry != nullptr ? entry->jsonValue().anyValue() : nlohmann::json();
}

std::optional<std::string> Asset::metaText(AssetMeta::Key key) const {
    const AssetMeta* entry = metaEntry(rawValue(key));
    if (entry == nullptr) {
        return std::nullopt;
    }
    const CodableJSON& value = entry->jsonValue();
    if (value.kind() != CodableJSON::Kind::string) {
        return std::nullopt;
    }
    return std::get<std::string>(value.payload());
}

void Asset::resetMetaCache() {
    meta_.reset();
    styleAttributes_.reset();
}

void Asset::metaKeyChanged(std::string_view key) {
    if (key == rawValue(AssetMeta::Key::sketchStyleAttributes)) {
        styleAttributes_.reset();
    }
}

void Asset::setMetaValue(const nlohmann::json& value, std::string_view key) {
    fillMetaCache();
    const std::string name(key);
    metaKeyChanged(key);
    if (const auto found = meta_->find(name); found != meta_->end()) {
        // setValue() hands back the entry that now holds the value, or null when none is left, as
        // after writing null; the cache follows that answer.
        const auto stored = found->second->setValue(value);
        if (stored) {
            found->second = stored;
        } else {
            meta_->erase(found);
        }
        return;
    }
    // With no entry under the key, null has nothing to delete and must not create one.
    if (isNull(value)) {
        return;
    }
    // A new asset has no stored entries: the cache holds all it has, so no look-up is needed.
    ObjectContext* context = managedObjectContext();
    // Without a context this still goes through AssetMeta::set(), whereas mergeMetaValue() skips
    // the write then.
    if (auto stored = hasTemporaryID() && context != nullptr ? AssetMeta::insert(*context, key, *this, value)
                                                             : AssetMeta::set(value, key, *this)) {
        (*meta_)[name] = std::move(stored);
    } else {
        meta_->erase(name);
    }
}

// Requires a filled meta_, which it dereferences unchecked; setMeta() and updateMeta() see to that
// first.
void Asset::mergeMetaValue(const std::string& key, const nlohmann::json& value,
                           const std::shared_ptr<AssetMeta>& existing) {
    metaKeyChanged(key);
    std::shared_ptr<AssetMeta> stored;
    if (existing) {
        stored = existing->setValue(value);
    } else if (ObjectContext* context = managedObjectContext(); context != nullptr && hasTemporaryID()) {
        // An asset never saved has its entries only here, all of them in the cache
        // just filled: there is no stored entry to look for.
        if (!isNull(value)) {
            stored = AssetMeta::insert(*context, key, *this, value);
        }
    } else if (context != nullptr) {
        stored = AssetMeta::set(value, key, *this);
    }
    if (stored) {
        (*meta_)[key] = std::move(stored);
    } else {
        // Also reached when nothing was written, for a null value or a missing context, so the
        // cache never names an entry that was not stored.
        meta_->erase(key);
    }
}

void Asset::setMeta(const nlohmann::json::object_t& meta) {
    fillMetaCache();
    // Look-ups use a copy taken before the loop, because mergeMetaValue() changes *meta_ as it
    // goes.
    const auto cached = *meta_;
    for (const auto& [key, value] : meta) {
        const auto found = cached.find(key);
        mergeMetaValue(key, value, found == cached.end() ? nullptr : found->second);
    }
}

// Whatever is left in `old` after the loop is what `meta` did not name. With entries a and b and a
// `meta` of b and c, b is taken out and rewritten, c is stored, and a remains to be deleted,
// leaving b and c cached.
void Asset::updateMeta(const nlohmann::json::object_t& meta) {
    fillMetaCache();
    // Empties the map but leaves the optional set, as mergeMetaValue() needs it.
    auto old = std::exchange(*meta_, {});
    // Needed here because metaKeyChanged() runs only for keys in `meta`; a style entry that is
    // merely dropped would otherwise leave its decoded form behind.
    styleAttributes_.reset();
    for (const auto& [key, value] : meta) {
        std::shared_ptr<AssetMeta> existing;
        if (const auto found = old.find(key); found != old.end()) {
            existing = std::move(found->second);
            old.erase(found);
        }
        mergeMetaValue(key, value, existing);
    }
    for (const auto& [key, entry] : old) {
        if (ObjectContext* context = entry->managedObjectContext()) {
            context->deleteObject(*entry);
        }
    }
}

// --- Content read from the meta entries

const std::optional<StyleAttributes>& Asset::sketchStyleAttributes() const {
    // An empty optional means both "not decoded yet" and "nothing to decode", so an asset without
    // the entry looks it up on each call.
    if (!styleAttributes_) {
        styleAttributes_ = styleAttributesFromMetaValue(metaValue(AssetMeta::Key::sketchStyleAttributes));
    }
    return styleAttributes_;
}

std::optional<TextStyle> Asset::textStyle() const {
    return textStyleFromMetaValue(metaValue(AssetMeta::Key::textStyle));
}

std::optional<FontDescription> Asset::fontDescription() const {
    return fontDescriptionFromMetaValue(metaValue(AssetMeta::Key::font));
}

void Asset::addTextStyle() {
    if (type() != rawValue(AssetType::textStyle) || !metaValue(AssetMeta::Key::textStyle).is_null()) {
        return;
    }
    setMetaValue(nlohmann::json::object(), AssetMeta::Key::textStyle);
    markModified();
}

namespace {

TextStyleAssetValues textStyleValues(const Asset& asset) {
    TextStyleAssetValues values;
    values.id = asset.id();
    values.type = asset.type();
    values.textStyle = asset.textStyle();
    values.fontDescription = asset.fontDescription();
    values.isDownloaded = asset.isDownloaded();
    // The path is worked out only when a font description could use it, since fileURL() may have
    // to create the asset directory.
    if (values.isDownloaded && values.fontDescription) {
        // Without an asset directory the font can only come from the installed fonts.
        values.fileURL = asset.fileURL().value_or(std::filesystem::path());
    }
    return values;
}

}  // namespace

StyledText::Font Asset::font(std::optional<double> size) {
    AssetFont found = resolveAssetFont(textStyleValues(*this), size);
    // The resolver sees only a copy of the values, so it reports a missing file and the flag is
    // cleared here. The change is not saved.
    if (found.fileMissing) {
        setIsDownloaded(false);
    }
    // A member of a local is not moved implicitly on return; without std::move the font would be
    // copied.
    return std::move(found.font);
}

std::optional<StyledText> Asset::fontPreview(std::string_view text) {
    AssetFontPreview preview = plimo::fontPreview(textStyleValues(*this), text);
    if (preview.fileMissing) {
        setIsDownloaded(false);
    }
    return std::move(preview.text);
}

// The plimo:: prefix is needed: the bare name would find this member and call itself without end.
// The same holds for setPreviewText().
std::string Asset::previewText() { return plimo::previewText(); }

void Asset::setPreviewText(std::string text) { plimo::setPreviewText(std::move(text)); }

}  // namespace plimo
