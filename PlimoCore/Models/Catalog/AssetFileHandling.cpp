#include "PlimoCore/Models/Catalog/AssetFileHandling.hpp"

#include <filesystem>
#include <system_error>
#include <type_traits>
#include <variant>

#include "Platform/Archive/Zip.hpp"
#include "Platform/Diagnostics/Fatal.hpp"
#include "Platform/Files/FileSystem.hpp"
#include "Platform/Store/ObjectContext.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Errors/ConfigError.hpp"
#include "PlimoCore/Errors/InternalError.hpp"
#include "PlimoCore/ImageStore/ImageStore.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Sync/AssetFileNotification.hpp"
#include "PlimoCore/Utilities/StringExtensions.hpp"

namespace plimo {
namespace {

std::optional<ContentType::FontType> fontType(const std::optional<FontDescription>& font) {
    if (!font) {
        return std::nullopt;
    }
    const std::string extension = lowercased(font->type());
    using Font = ContentType::FontType;
    for (const auto& [text, type] :
         {std::pair{"otf", Font::otf}, std::pair{"ttf", Font::ttf}, std::pair{"ttc", Font::ttc},
          std::pair{"woff", Font::woff}, std::pair{"woff2", Font::woff2}}) {
        if (extension == text) {
            return type;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> fileName(std::string_view base, const ContentType& type) {
    if (!isSafeFileKey(base)) {
        return std::nullopt;
    }
    return std::string(base) + "." + std::string(type.fileExtension());
}

ContentType assetContentType(AssetType type, const std::optional<FontDescription>& font) {
    using Raster = ContentType::RasterType;
    using Sketch = ContentType::SketchType;
    switch (type) {
    case AssetType::svg: return ContentType::vector(ContentType::VectorType::svg);
    case AssetType::pdf: return ContentType::document();
    case AssetType::eps: return ContentType::vector(ContentType::VectorType::eps);
    case AssetType::png: return ContentType::raster(Raster::png);
    case AssetType::jpg: return ContentType::raster(Raster::jpg);
    case AssetType::gif: return ContentType::raster(Raster::gif);
    case AssetType::tiff: return ContentType::raster(Raster::tiff);
    case AssetType::color: return ContentType::color();
    case AssetType::textStyle: return ContentType::textStyle(fontType(font).value_or(ContentType::FontType::styleOnly));
    case AssetType::skLayer: return ContentType::sketch(Sketch::layer);
    case AssetType::skSymbol: return ContentType::sketch(Sketch::symbol);
    case AssetType::skLayerStyle: return ContentType::sketch(Sketch::layerStyle);
    case AssetType::skTextStyle: return ContentType::sketch(Sketch::textStyle);
    case AssetType::unknown: return ContentType();
    }
    fatal("AssetType value out of range");
}

bool hasFile(AssetType type, bool hasFontDescription) {
    switch (type) {
    case AssetType::color: return false;
    case AssetType::textStyle: return hasFontDescription;
    default: return true;
    }
}

bool hasDownloadableContent(AssetType type, bool hasFontDescription) {
    return type != AssetType::unknown && hasFile(type, hasFontDescription);
}

bool isFileReplacable(AssetType type) { return isImageOrDocument(type) || type == AssetType::textStyle; }

bool isKitCoverCandidate(AssetType type) { return isImageOrDocument(type) || isSketchBundle(type); }

// --- Asset members

std::string Asset::fileKey() const { return fileID().value_or(id()); }

ContentType Asset::contentType() const {
    const AssetType type = assetType();
    return assetContentType(type, type == AssetType::textStyle ? fontDescription() : std::nullopt);
}

std::optional<std::filesystem::path> Asset::fileURL() const {
    const std::optional<std::string> name = fileName(fileKey(), contentType());
    if (!name) {
        return std::nullopt;
    }
    try {
        return Config::current()->assetDirectory() / *name;
    } catch (const std::system_error& error) {
        if (error.code() != ConfigError::catalogInvalid) {
            throw;
        }
        return std::nullopt;  // no asset directory (logged where it failed): no file
    }
}

bool Asset::hasFile() const {
    const AssetType type = assetType();
    return plimo::hasFile(type, type == AssetType::textStyle && fontDescription().has_value());
}

bool Asset::hasDownloadableContent() const {
    const AssetType type = assetType();
    return plimo::hasDownloadableContent(type, type == AssetType::textStyle && fontDescription().has_value());
}

bool Asset::isFileReplacable() const { return plimo::isFileReplacable(assetType()); }

bool Asset::isKitCoverCandidate() const { return plimo::isKitCoverCandidate(assetType()); }

std::optional<std::string> Asset::filePath() const {
    const std::optional<std::filesystem::path> url = fileURL();
    if (!url) {
        return std::nullopt;
    }
    return url->filename().string();
}

std::optional<std::filesystem::path> Asset::previewURL() const {
    const std::string key = fileKey();
    const std::optional<std::filesystem::path> folder = ImageStore::shared().thumbnailDataCache().diskPath();
    if (!folder || !isSafeFileKey(key)) {
        return std::nullopt;
    }
    return *folder / key;
}

std::string Asset::fileNotificationName() const { return AssetFileNotification::name(fileKey()); }

std::optional<std::vector<std::uint8_t>> Asset::data() const {
    const std::optional<std::string> name = filePath();
    if (!name) {
        return std::nullopt;
    }
    return ImageStore::shared().originals().data(*name);
}

bool Asset::refreshDownloadState() {
    const bool before = isDownloaded();
    bool downloaded = true;
    if (hasFile()) {
        const std::optional<std::filesystem::path> url = fileURL();
        std::error_code error;
        downloaded = url && std::filesystem::exists(*url, error);
    }
    if (downloaded != before) {
        setIsDownloaded(downloaded);
        log::verbose([&] {
            return std::string("Asset download status updated during refresh: ") + (downloaded ? "true" : "false");
        });
    }
    return downloaded;
}

// --- Temporary copies and exports

namespace {

// The extension of a file name as the last full stop sets it off ("svg" of
// "Logo.svg"; none for "Logo" and ".profile"; "" for "Logo.").
std::optional<std::string_view> pathExtension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) {
        return std::nullopt;
    }
    return name.substr(dot + 1);
}

}  // namespace

std::optional<std::filesystem::path> Asset::tempFolder() const {
    const std::string assetID = id();
    if (!isSafeFileKey(assetID)) {
        return std::nullopt;
    }
    return Config::current()->contentDirectory() / "temp" / assetID;
}

std::optional<std::filesystem::path> Asset::tempFileURL(FileCutType cut) const {
    if (!isDownloaded()) {
        return std::nullopt;
    }
    const std::optional<std::filesystem::path> folder = tempFolder();
    if (!folder) {
        return std::nullopt;
    }
    std::string base = defaultExportName();
    if (const auto extension = pathExtension(base)) {
        const std::string word = uppercased(trimmingWhitespaceAndNewlines(*extension));
        const std::optional<AssetType> type = assetTypeFromRawValue(word);
        if (!word.empty() && type && *type != AssetType::unknown) {
            base.resize(base.size() - extension->size() - 1);
        }
    }
    const std::string_view extension = fileExtension(cut);
    // Room for the extension within one file name's 255 bytes.
    const std::optional<std::string> safeBase = safeFileComponent(base, 255 - 1 - extension.size());
    if (!safeBase) {
        return std::nullopt;
    }
    std::filesystem::path url = *folder / (*safeBase + "." + std::string(extension));
    if (url.parent_path() != *folder) {
        return std::nullopt;
    }
    return url;
}

std::optional<CutSource> Asset::cutSource(FileCutType cut) {
    const AssetType type = assetType();
    const auto fileOr = [&](bool sameFormat) -> CutSource {
        const std::optional<std::filesystem::path> url = fileURL();
        if (sameFormat && url) {
            return CutSource{CutSource::File{*url}};
        }
        return CutSource{CutSource::Data{data(cut)}};
    };
    if (type == AssetType::color || type == AssetType::unknown) {
        return std::nullopt;
    }
    if (type == AssetType::textStyle) {
        return fileOr(isOwnFontCut(cut));
    }
    if (isSketchBundle(type)) {
        const std::optional<std::filesystem::path> url = fileURL();
        const char* entry = nullptr;
        switch (cut) {
        case FileCutType::svg: entry = "filecut-svg.svg"; break;
        case FileCutType::pdf: entry = "filecut-pdf.pdf"; break;
        case FileCutType::png: entry = "preview.png"; break;
        case FileCutType::sketch: entry = "archive.json"; break;
        default: break;
        }
        if (entry != nullptr && url) {
            return CutSource{CutSource::BundleEntry{entry, *url}};
        }
        return fileOr(false);
    }
    return fileOr(rawValue(cut) == rawValue(type));
}

bool Asset::isCurrentCopy(const std::filesystem::path& copy) const {
    const std::optional<std::filesystem::path> stored = hasFile() ? fileURL() : std::nullopt;
    std::error_code error;
    if (!stored || !std::filesystem::is_regular_file(copy, error)) {
        return false;
    }
    const auto copyTime = std::filesystem::last_write_time(copy, error);
    if (error) {
        return false;
    }
    const auto storedTime = std::filesystem::last_write_time(*stored, error);
    // Strictly newer: file times are coarse, and a file replaced within the same
    // tick as the copy was made must not be served from a stale copy.
    return !error && copyTime > storedTime;
}

void Asset::writeTempFile(FileCutType cut, const std::filesystem::path& destination) {
    if (!isDownloaded()) {
        return;
    }
    ImageStore::shared().waitForCleanUp();  // the launch clean-up must not take the copy
    if (isCurrentCopy(destination)) {
        setAccessTime(destination);
        return;
    }
    writeCut(cut, destination);
}

void Asset::exportFile(FileCutType cut, const std::filesystem::path& destination) {
    if (!isDownloaded()) {
        throw std::system_error(InternalError::localAssetFileRemoved);
    }
    writeCut(cut, destination);
}

void Asset::writeCut(FileCutType cut, const std::filesystem::path& destination) {
    std::filesystem::create_directories(destination.parent_path());
    const CutSource source = cutSource(cut).value_or(CutSource{CutSource::Data{data(cut)}});
    std::visit(
        [&](const auto& from) {
            using Kind = std::decay_t<decltype(from)>;
            if constexpr (std::is_same_v<Kind, CutSource::File>) {
                copyFileAtomically(from.url, destination);
            } else if constexpr (std::is_same_v<Kind, CutSource::BundleEntry>) {
                // Read into memory and written beside the destination: an entry
                // unpacked into the destination's folder could replace a user's
                // file of the same name there.
                const std::vector<std::uint8_t> bytes =
                    Zip::extractZipEntryToData(from.entry, from.archive, std::nullopt, Zip::kContentsMaxBytes);
                writeFileAtomically(destination, bytes);
            } else {
                if (!from.bytes) {
                    throw std::system_error(InternalError::fileWriteError);
                }
                writeFileAtomically(destination, *from.bytes);
            }
        },
        source.source);
}

std::optional<std::vector<std::uint8_t>> Asset::extractBundleContents(const std::string& entry) {
    const std::optional<std::filesystem::path> archive = fileURL();
    if (!archive) {
        return std::nullopt;
    }
    try {
        return Zip::extractZipEntryToData(entry, *archive, std::nullopt, Zip::kContentsMaxBytes);
    } catch (const ZipArchiveErrorException& failure) {
        std::error_code ignored;
        const nlohmann::json extra = {{"asset", debugDescription()},
                                      {"filename", entry},
                                      {"url", archive->string()},
                                      {"file_exists", std::filesystem::exists(*archive, ignored)}};
        if (failure.error() == ZipArchiveError::notFound) {
            log::error("Zip file not found for content extraction", extra);
            setIsDownloaded(false);
            save(*this);
        } else {
            log::error(std::string("Error getting bundle contents: ") + failure.what(), extra);
        }
        return std::nullopt;
    }
}

// --- Removal

void Asset::clearCaches() {
    ImageStore& store = ImageStore::shared();
    const std::string key = fileKey();
    const std::string assetID = id();
    // Keys that could name something outside a cache folder reach no cache.
    const bool keySafe = isSafeFileKey(key);
    if (keySafe) {
        store.pdfCache().remove(key);
        store.epsCache().remove(key);
        store.pngCache().remove(key);
    }
    // Previews and thumbnails are kept under the file key; an asset's id is
    // dropped too, since it is the file key until the asset has a file id.
    for (const std::string& memoryKey : {key, assetID}) {
        if (isSafeFileKey(memoryKey)) {
            store.previewCache().remove(memoryKey);
        }
    }
    if (keySafe) {
        store.thumbnailDataCache().remove(key);
    }
    removeTempFiles();
    for (const std::string& memoryKey : {key, assetID}) {
        if (isSafeFileKey(memoryKey)) {
            store.removeMemoryEntries(memoryKey);
        }
    }
}

void Asset::removeTempFiles() {
    const std::optional<std::filesystem::path> folder = tempFolder();
    if (!folder) {
        return;
    }
    std::error_code ignored;  // no folder is what we wanted
    std::filesystem::remove_all(*folder, ignored);
}

std::string Asset::trashName(const std::filesystem::path& path) const {
    return defaultExportName() + path.extension().string();
}

void Asset::removeStoredFile(const std::filesystem::path& path, const std::string& trashName) {
    VQCache& originals = ImageStore::shared().originals();
    if (originals.diskPath() == path.parent_path()) {
        originals.remove(path.filename().string(), trashName);
    }
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        return;
    }
    // No Trash took it (none on that file system, say): the file goes all the same.
    if (std::filesystem::remove(path, error)) {
        log::warning("Deleted asset file that the Trash did not take: " + path.filename().string());
    }
}

void Asset::removeFile() {
    if (!isDownloaded() || !hasDownloadableContent()) {
        return;
    }
    clearCaches();
    if (const auto url = fileURL()) {
        removeStoredFile(*url, trashName(*url));
    }
    setIsDownloaded(false);
}

void Asset::removeFileIfOnlyReference() {
    // Without a file in place there is nothing to keep or remove: a new asset of a
    // pull page asks no question of the others.
    if (!isDownloaded() || !hasDownloadableContent()) {
        return;
    }
    // An asset never uploaded has no file id: its file is stored under its own id,
    // and is just as much its own unless another asset uses that name.
    const std::string key = fileKey();
    ObjectContext* context = managedObjectContext();
    if (key.empty() || context == nullptr || isFileShared(*context, key, this)) {
        return;
    }
    removeFile();
}

bool Asset::isFileShared(ObjectContext& context, const std::string& fileKey, const Asset* except) {
    // Assets without a fileID keep their file under their id. Two counts rather than
    // one of either form: each fixes a key the store indexes, so that neither tests
    // every unsaved asset of the context.
    Predicate byFileID = equal("fileID", fileKey);
    Predicate byOwnID = isNil("fileID") && equal("id", fileKey);
    if (except != nullptr) {
        byFileID = byFileID && !selfIn({except->objectID()});
        byOwnID = byOwnID && !selfIn({except->objectID()});
    }
    try {
        return context.count(FetchRequest(std::string(entityName), byFileID)) > 0 ||
               context.count(FetchRequest(std::string(entityName), byOwnID)) > 0;
    } catch (const StoreError& error) {
        log::error("Count error: keeping the asset file " + fileKey + ", which other assets may share",
                   nlohmann::json(error.what()));
        return true;
    }
}

void Asset::updateFileID(const std::string& newFileID) {
    if (fileID() == newFileID) {
        return;
    }
    if (!isSafeFileKey(newFileID)) {
        log::error("Refused a file id for asset " + id() + ": not a safe file name");
        return;
    }
    const std::string oldKey = fileKey();
    const std::optional<std::filesystem::path> oldURL = fileURL();
    setFileID(newFileID);
    const std::optional<std::filesystem::path> newURL = fileURL();
    std::error_code error;
    if (!oldURL || !newURL || !std::filesystem::exists(*oldURL, error)) {
        return;
    }
    ObjectContext* context = managedObjectContext();
    // Without a context nobody can tell whether the old file is shared: keep it.
    const bool oldShared = context == nullptr || isFileShared(*context, oldKey, this);
    try {
        if (std::filesystem::exists(*newURL)) {
            // The file is already there under its new name: it stays, for every
            // asset that uses that name.
            if (!oldShared) {
                std::filesystem::remove(*oldURL);
            }
        } else if (oldShared) {
            copyFileAtomically(*oldURL, *newURL);
        } else {
            moveFile(*oldURL, *newURL);
        }
    } catch (const std::filesystem::filesystem_error& failure) {
        log::error(std::string("Error moving file for new fileID: ") + failure.what());
        if (!std::filesystem::exists(*newURL, error)) {
            setIsDownloaded(false);  // the next download brings the file under its new name
        }
        return;
    }
    // The thumbnail goes along with its file, so that views asking under the new key
    // find it rather than making it again; one already there is of the same file.
    VQCache& thumbnails = ImageStore::shared().thumbnailDataCache();
    if (!thumbnails.data(newFileID)) {
        if (const std::optional<VQCache::Bytes> thumbnail = thumbnails.data(oldKey)) {
            try {
                thumbnails.setData(*thumbnail, newFileID);
            } catch (const std::system_error&) {
                // made again from the file when next asked for
            }
        }
    }
    if (!oldShared) {
        thumbnails.remove(oldKey);
    }
}

}  // namespace plimo
