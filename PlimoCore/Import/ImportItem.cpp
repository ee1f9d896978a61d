/*
 * Turns a source into a finished item, or throws before the caller gets one. Colours and bundles
 * are filled in directly from what they report, while data and files go through readContent(),
 * which picks a font, vector or image reader by the declared type. Each reader takes its facts
 * from the bytes, records the digest and, except for fonts, ends with the check of the dimensions.
 * The readers write straight into the item's fields, which is harmless on failure because make()
 * has not handed the item out yet.
 */
#include "PlimoCore/Import/ImportItem.hpp"

#include <cmath>
#include <system_error>
#include <utility>

#include "Platform/Crypto/Digest.hpp"
#include "Platform/Fonts/FontFile.hpp"
#include "Platform/Image/EPSBoundingBox.hpp"
#include "Platform/Image/ImageReader.hpp"

#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Errors/InternalError.hpp"
#include "PlimoCore/ImageStore/ImageSource.hpp"
#include "PlimoCore/ImageStore/SVGDocument.hpp"
#include "PlimoCore/Import/ImportBundle.hpp"
#include "PlimoCore/Import/ImportFileReading.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Catalog/Color.hpp"
#include "PlimoCore/Utilities/NumberFormat.hpp"
#include "PlimoCore/Utilities/StringExtensions.hpp"

namespace plimo {
namespace {

using FontType = ContentType::FontType;

// One bound for data, for files when they are examined and for files read again later.
constexpr std::uint64_t kLimit = static_cast<std::uint64_t>(Config::kMaxFileSize);

std::string describeType(const ContentType& type) {
    switch (type.kind()) {
    case ContentType::Kind::vector:
    case ContentType::Kind::raster: {
        const char* kind = type.kind() == ContentType::Kind::vector ? "vector(" : "raster(";
        return kind + std::string(type.fileExtension()) + ")";
    }
    case ContentType::Kind::sketch:
        switch (type.sketchType()) {
        case ContentType::SketchType::layer: return "sketch(layer)";
        case ContentType::SketchType::symbol: return "sketch(symbol)";
        case ContentType::SketchType::textStyle: return "sketch(textStyle)";
        case ContentType::SketchType::layerStyle: return "sketch(layerStyle)";
        }
        // A sketch type outside the four cases ends up as "unknown".
        break;
    case ContentType::Kind::textStyle:
        return type.fontType() == FontType::styleOnly ? "textStyle(styleOnly)"
                                                      : "textStyle(" + std::string(type.fileExtension()) + ")";
    case ContentType::Kind::document: return "document(pdf)";
    case ContentType::Kind::color: return "color";
    case ContentType::Kind::unknown: break;
    }
    return "unknown";
}

// With no configuration installed, fonts count as not configured and are refused.
bool fontsConfigured() {
    const std::shared_ptr<const Config> config = Config::currentIfInstalled();
    return config && (Config::has(Config::Feature::fonts) || Config::has(Config::Feature::textStyles));
}

std::string trimmed(std::string_view text, std::string_view characters) {
    const std::size_t first = text.find_first_not_of(characters);
    if (first == std::string_view::npos) {
        return {};
    }
    const std::size_t last = text.find_last_not_of(characters);
    return std::string(text.substr(first, last - first + 1));
}

}  // namespace

// For ("Nova", "Nova-Regular") the rest is "-Regular", trimmed to "Regular". For ("Nova Sans",
// "NovaSans-Bold") the family is no prefix, so the trimmed text equals the full name and the piece
// after the last hyphen, "Bold", is used. For ("Nova", "Nova") nothing remains and there is no
// hyphen, so there is no variant.
std::optional<std::string> fontVariant(std::string_view family, std::string_view fullName) {
    const std::string_view rest = fullName.starts_with(family) ? fullName.substr(family.size()) : fullName;
    const std::string variant = trimmed(rest, " -");
    if (!variant.empty() && variant != fullName) {
        return variant;
    }
    const std::size_t dash = fullName.rfind('-');
    if (dash != std::string_view::npos) {
        return std::string(fullName.substr(dash + 1));
    }
    return std::nullopt;
}

std::any ImportItem::Content::value() const {
    // The payload is copied into the std::any, which therefore stays valid without the content.
    // The stated return type gives all four cases one common type, as std::visit requires.
    return std::visit([](const auto& payload) -> std::any { return payload; }, value_);
}

std::optional<ImportItem::Bytes> ImportItem::Content::data() const {
    if (const auto* bytes = std::get_if<Bytes>(&value_)) {
        return *bytes;
    }
    if (const auto* path = std::get_if<std::filesystem::path>(&value_)) {
        try {
            // The file is read anew at each call, so the result follows the file's present state.
            // A failure becomes none here, whereas bytesOf() lets the same exception through to
            // make().
            return readImportFile(*path, kLimit);
        } catch (const std::system_error&) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::shared_ptr<ImportItem> ImportItem::make(const ImportSource::Source& source) {
    std::shared_ptr<ImportItem> item;
    if (const auto* color = std::get_if<ColorValue>(&source)) {
        item.reset(new ImportItem(Content(*color), ContentType::color()));
        // A colour has no bytes, so its size stays 0 and its hash is derived from the colour value
        // itself.
        item->fileHash_ = colorFileHash(*color);
        return item;
    }
    if (const auto* bundle = std::get_if<std::shared_ptr<const ImportBundle>>(&source)) {
        // The variant may hold a null pointer, which must be refused before the bundle is asked
        // for anything.
        if (!*bundle) {
            throwInternalError(InternalError::invalidFile);
        }
        ContentType type;
        switch ((*bundle)->assetType()) {
        case AssetType::skLayer: type = ContentType::sketch(ContentType::SketchType::layer); break;
        case AssetType::skSymbol: type = ContentType::sketch(ContentType::SketchType::symbol); break;
        case AssetType::skLayerStyle: type = ContentType::sketch(ContentType::SketchType::layerStyle); break;
        case AssetType::skTextStyle: type = ContentType::sketch(ContentType::SketchType::textStyle); break;
        default: throwInternalError(InternalError::invalidFile);
        }
        // A bundle skips readContent(): its name, size and dimensions are taken as it reports
        // them, and checkDimensions() does not run.
        item.reset(new ImportItem(Content(*bundle), type));
        item->name = (*bundle)->name();
        // There is no archive to hash yet; its digest arrives later through setFileHash().
        item->fileHash_ = "";
        // A negative size is raised to 0, since it would turn into a huge number as an unsigned
        // value.
        item->fileSize_ = static_cast<std::uint64_t>(std::max<std::int64_t>((*bundle)->size(), 0));
        item->dimensions = (*bundle)->dimensions();
        return item;
    }
    if (const auto* data = std::get_if<ImportSource::Data>(&source)) {
        // Data of exactly the limit is accepted, while a file must stay below it: 20,971,520 bytes
        // pass here and are refused as a file.
        if (data->bytes.size() > kLimit) {
            throwInternalError(InternalError::fileTooBig);
        }
        // The type given with the data only chooses the reader; readImage() may still replace it
        // with what the bytes show.
        item.reset(new ImportItem(Content(data->bytes), data->type));
        item->fileSize_ = data->bytes.size();
        item->name = data->name;
        item->readContent();
        return item;
    }

    const auto& given = std::get<std::filesystem::path>(source);
    // A link stands for its target, as an alias does; a broken one stays as given
    // and fails at its attributes below.
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::canonical(given, error);
    if (error) {
        resolved = given;
    }
    const ImportFileStatus status = importFileStatus(resolved);
    // Does not return: it logs the reason at debug level and throws, so the code after each call
    // can rely on the condition.
    const auto refuseAttributes = [](const char* reason) {
        log::debug([&] { return "Error reading url meta: " + std::string(reason) + " (invalidFile)"; });
        throwInternalError(InternalError::invalidFile);
    };
    // Only a regular file is read: reading a pipe or a device could block.
    if (status.exists && !status.regular) {
        refuseAttributes("not a regular file");
    }
    const ContentType type = ContentType::fromFile(resolved);
    if (type.kind() == ContentType::Kind::unknown) {
        throwInternalError(InternalError::invalidFile);
    }
    item.reset(new ImportItem(Content(resolved), type));
    // Only the last extension is dropped: "logo.final.svg" suggests "logo.final". For a font,
    // readFont() clears this name again.
    item->name = resolved.stem().string();
    // A missing file gets this far when its type was recognised all the same; otherwise the
    // unknown type has already refused it.
    if (!status.exists) {
        refuseAttributes("no attributes");
    }
    if (status.size >= kLimit) {
        refuseAttributes("the file is too big");
    }
    item->fileSize_ = status.size;
    item->readContent();
    return item;
}

void ImportItem::readContent() {
    if (fileSize_ > kLimit) {
        throwInternalError(InternalError::fileTooBig);
    }
    switch (type_.kind()) {
    // Dispatch rests on the declared type, so a font or vector must be declared as such. All other
    // kinds go to the image reader, which refuses what it cannot open.
    case ContentType::Kind::textStyle: readFont(); return;
    case ContentType::Kind::vector: readVector(); return;
    default: readImage(); return;
    }
}

namespace {

// The content's bytes, read now for a file: throws invalidFile when they cannot be
// read and fileTooBig when the file grew above the limit.
ImportItem::Bytes bytesOf(const ImportItem::Content& content) {
    if (const auto* bytes = std::get_if<ImportItem::Bytes>(&content.variant())) {
        return *bytes;
    }
    if (const auto* path = std::get_if<std::filesystem::path>(&content.variant())) {
        return readImportFile(*path, kLimit);
    }
    throwInternalError(InternalError::invalidFile);
}

}  // namespace

// The face is parsed from the whole file in memory, and its names go into the "font" metadata.
// Dimensions stay at (0, 0), so checkDimensions() must not be called here: it would refuse every
// font.
void ImportItem::readFont() {
    if (!fontsConfigured()) {
        throwInternalError(InternalError::invalidFile);
    }
    const FontType fontType = type_.fontType();
    // These two kinds are refused by their type alone, before any bytes are read.
    if (fontType == FontType::ttc || fontType == FontType::styleOnly) {
        throwInternalError(InternalError::invalidFile);
    }
    const Bytes bytes = bytesOf(content_);
    const std::optional<FontFace> face = readFontData(bytes);
    // A collection under another name is refused as one named so.
    if (!face || face->faceCount > 1) {
        throwInternalError(InternalError::invalidFile);
    }
    // The file's stem is not offered as the name of a font; its names travel in the metadata
    // instead.
    name.reset();
    if (face->family.empty() || face->fullName.empty()) {
        throwInternalError(InternalError::invalidFile);
    }
    nlohmann::json font = {
        {"family", face->family},
        {"font_name", face->postScriptName},
        {"display_name", face->fullName},
        {"source", "file"},
        {"extension", std::string(type_.fileExtension())},
    };
    // The key is left out altogether when no variant can be derived.
    if (const std::optional<std::string> variant = fontVariant(face->family, face->fullName)) {
        font["variant"] = *variant;
    }
    add(font, "font");
    // Hashed from the same buffer that was parsed, so digest and metadata describe the same bytes
    // even if the file changes meanwhile.
    fileHash_ = hexString(sha1(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
}

void ImportItem::readVector() {
    // Read once, and used for both measuring and hashing.
    const Bytes bytes = bytesOf(content_);
    // Every vector type other than EPS is parsed as SVG.
    if (type_.vectorType() == ContentType::VectorType::eps) {
        const std::optional<EPSBoundingBox> box = readEPSBoundingBox(bytes);
        if (!box) {
            throwInternalError(InternalError::invalidFile);
        }
        dimensions = {box->width(), box->height()};
    } else {
        const std::optional<SVGDocument> document = SVGDocument::make(bytes);
        if (!document) {
            throwInternalError(InternalError::invalidFile);
        }
        // An SVG that states no size becomes 0 by 0, which checkDimensions() below refuses with
        // invalidAssetDimensions.
        dimensions = document->size().value_or(Size{0, 0});
    }
    fileHash_ = hexString(sha1(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
    checkDimensions();
}

void ImportItem::readImage() {
    const auto* path = std::get_if<std::filesystem::path>(&content_.variant());
    const auto* bytes = std::get_if<Bytes>(&content_.variant());
    if (path == nullptr && bytes == nullptr) {
        throwInternalError(InternalError::invalidFile);
    }
    const ImageInput input = path != nullptr ? ImageInput::file(*path) : ImageInput::bytes(*bytes);
    // Called only after the content has been recognised, so nothing is hashed for input that is
    // refused. A file is hashed in pieces and not loaded whole.
    const auto digest = [&] {
        return path != nullptr
                   ? digestImportFile(*path, kLimit)
                   : hexString(sha1(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size())));
    };

    // A PDF page has no pixel header: it is measured by rendering it at 72 dpi, out
    // of this process, which gives its size in points as pixels.
    if (readImageFileType(input) == ImageFileType::pdf) {
        const std::optional<Image> page = decodeImage(input);
        if (!page) {
            throwInternalError(InternalError::invalidFile);
        }
        // The bytes decide here too: a PDF under an image's name becomes a document.
        type_ = ContentType::document();
        fileHash_ = digest();
        // Set to empty text and not left as none, which is kept for kinds that are not examined
        // for keywords.
        keywords = "";
        dimensions = {static_cast<double>(page->pixelWidth()), static_cast<double>(page->pixelHeight())};
        checkDimensions();
        return;
    }

    const std::optional<ImageSource> source = path != nullptr ? makeImageSource(*path) : makeImageSource(*bytes);
    if (!source) {
        throwInternalError(InternalError::invalidFile);
    }
    // The bytes decide over the name: a JPEG named ".png" is a JPEG.
    const ContentType sniffed(typeIdentifier(source->properties().type));
    // If the detected type is not one the app knows, the declared type stays in force.
    if (sniffed.kind() != ContentType::Kind::unknown) {
        type_ = sniffed;
    }
    fileHash_ = digest();
    keywords = joined(source->keywords(), ",");
    dimensions = source->pixelSize();
    checkDimensions();
}

void ImportItem::checkDimensions() const {
    const auto usable = [](double side) { return std::isfinite(side) && side >= 0; };
    // One side may be 0, but not both: 0 by 40 passes, while 0 by 0, -1 by 40 and any infinite or
    // NaN side are refused.
    if (!usable(dimensions.width) || !usable(dimensions.height) || (dimensions.width == 0 && dimensions.height == 0)) {
        throwInternalError(InternalError::invalidAssetDimensions);
    }
}

std::optional<std::filesystem::path> ImportItem::url() const {
    if (const auto* path = std::get_if<std::filesystem::path>(&content_.variant())) {
        return *path;
    }
    return std::nullopt;
}

std::optional<ColorValue> ImportItem::color() const {
    if (const auto* color = std::get_if<ColorValue>(&content_.variant())) {
        return *color;
    }
    return std::nullopt;
}

// The caller shares ownership, so the bundle stays alive even if the item goes away first.
std::shared_ptr<const ImportBundle> ImportItem::bundle() const {
    if (const auto* bundle = std::get_if<std::shared_ptr<const ImportBundle>>(&content_.variant())) {
        return *bundle;
    }
    return nullptr;
}

void ImportItem::add(const std::optional<nlohmann::json>& value, const std::string& key) {
    // The object is created even when a key is to be removed, so after any call meta() holds an
    // object, perhaps an empty one, and is no longer none.
    if (!meta_) {
        meta_.emplace();
    }
    if (value) {
        (*meta_)[key] = *value;
    } else {
        // Erasing a key that is not there does nothing, so callers need not check first.
        meta_->erase(key);
    }
}

std::string ImportItem::description() const {
    return "ImportItem type: " + describeType(type_) + ", size : " + std::to_string(fileSize_) +
           " dims: " + formatShortest(dimensions.width) + "x" + formatShortest(dimensions.height) + ") ";
}

}  // namespace plimo
