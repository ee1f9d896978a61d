#include "PlimoCore/Models/Catalog/AssetFileHandling.hpp"

#include <filesystem>
#include <system_error>

#include "Platform/Files/FileSystem.hpp"
#include "Platform/Store/ObjectContext.hpp"
#include "Platform/Diagnostics/Fatal.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Session/Config.hpp"
#include "PlimoCore/Session/ConfigError.hpp"
#include "PlimoCore/Utilities/StringExtensions.hpp"

namespace plimo {
namespace {

constexpr std::size_t kMaxFileKeyLength = 128;

bool isAlphanumeric(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

std::optional<ContentType::FontType> fontType(const std::optional<FontDescription>& font) {
    if (!font) {
        return std::nullopt;
    }
    const std::string extension = lowercased(font->type());
    using Font = ContentType::FontType;
    for (const auto& [text, type] : {std::pair{"otf", Font::otf}, std::pair{"ttf", Font::ttf},
                                     std::pair{"ttc", Font::ttc}, std::pair{"woff", Font::woff},
                                     std::pair{"woff2", Font::woff2}}) {
        if (extension == text) {
            return type;
        }
    }
    return std::nullopt;
}

}  // namespace

bool isSafeFileKey(std::string_view key) {
    if (key.empty() || key.size() > kMaxFileKeyLength || !isAlphanumeric(key.front())) {
        return false;
    }
    for (const char c : key) {
        if (!isAlphanumeric(c) && c != '.' && c != '_' && c != '-') {
            return false;
        }
    }
    return true;
}

std::optional<std::string> safeFileComponent(std::string_view name, std::size_t maxBytes) {
    std::string component;
    component.reserve(name.size());
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        const bool separatorOrControl = c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F;
        component += separatorOrControl ? '_' : c;
    }
    const std::size_t start = component.find_first_not_of(". ");
    component.erase(0, start == std::string::npos ? component.size() : start);
    if (component.size() > maxBytes) {
        std::size_t end = maxBytes;
        while (end > 0 && (static_cast<unsigned char>(component[end]) & 0xC0) == 0x80) {
            --end;  // the cut falls inside a UTF-8 character: cut before it
        }
        component.resize(end);
    }
    if (component.empty() || component == "." || component == "..") {
        return std::nullopt;
    }
    return component;
}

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

bool isFileReplacable(AssetType type) {
    switch (type) {
    case AssetType::svg:
    case AssetType::pdf:
    case AssetType::eps:
    case AssetType::png:
    case AssetType::jpg:
    case AssetType::gif:
    case AssetType::tiff:
    case AssetType::textStyle:
        return true;
    case AssetType::color:
    case AssetType::skLayer:
    case AssetType::skSymbol:
    case AssetType::skLayerStyle:
    case AssetType::skTextStyle:
    case AssetType::unknown:
        return false;
    }
    fatal("AssetType value out of range");
}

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
    return Config::current()->assetDirectory() / *name;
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
    try {
        if (const auto url = fileURL()) {
            std::error_code ignored;  // a file already gone is what we wanted
            std::filesystem::remove(*url, ignored);
        }
    } catch (const ConfigErrorException&) {
        // No asset directory: no file to remove.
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
    std::optional<std::filesystem::path> oldURL;
    std::optional<std::filesystem::path> newURL;
    try {
        oldURL = fileURL();
        setFileID(newFileID);
        newURL = fileURL();
    } catch (const ConfigErrorException&) {
        setFileID(newFileID);
        return;  // no asset directory: no file to bring along
    }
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
