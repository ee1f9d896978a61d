#include "PlimoCore/Models/Catalog/AssetFileHandling.hpp"

#include <filesystem>
#include <system_error>

#include "Platform/Diagnostics/Fatal.hpp"
#include "Platform/Files/FileSystem.hpp"
#include "Platform/Store/ObjectContext.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Errors/ConfigError.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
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

void Asset::clearCaches() {}

void Asset::removeFile() {
    if (!isDownloaded() || !hasDownloadableContent()) {
        return;
    }
    clearCaches();
    if (const auto url = fileURL()) {
        std::error_code ignored;  // a file already gone is what we wanted
        std::filesystem::remove(*url, ignored);
    }
    setIsDownloaded(false);
}

void Asset::removeFileIfOnlyReference() {
    const std::optional<std::string> id = fileID();
    ObjectContext* context = managedObjectContext();
    if (!id || context == nullptr || isFileShared(*context, *id, this)) {
        return;
    }
    removeFile();
}

bool Asset::isFileShared(ObjectContext& context, const std::string& fileKey, const Asset* except) {
    // Assets without a fileID keep their file under their id.
    Predicate sameFile = equal("fileID", fileKey) || (isNil("fileID") && equal("id", fileKey));
    if (except != nullptr) {
        sameFile = sameFile && !selfIn({except->objectID()});
    }
    try {
        return context.count(FetchRequest(std::string(entityName), sameFile)) > 0;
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
    }
}

}  // namespace plimo
