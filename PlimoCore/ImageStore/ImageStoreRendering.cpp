// The store's making of thumbnail data, converted SVG files and previews.

#include <algorithm>
#include <any>
#include <cmath>
#include <future>
#include <memory>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "Platform/Image/ImageEncoder.hpp"
#include "Platform/Image/ImageInput.hpp"
#include "Platform/Image/ImageLimits.hpp"
#include "Platform/Image/ImageReader.hpp"
#include "Platform/Operations/BlockOperation.hpp"

#include "Platform/Archive/Zip.hpp"
#include "PlimoCore/ImageStore/ConvertOperation.hpp"
#include "PlimoCore/ImageStore/ImageStore.hpp"
#include "PlimoCore/ImageStore/SVGConverter.hpp"
#include "PlimoCore/ImageStore/ThumbStyle.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Utilities/FileKey.hpp"

namespace plimo {
namespace {

// The longest side to decode `input` at so that its 300-point thumbnail still
// gets its full pixels: large files shrink while they load. A cover thumbnail
// fills the square with its shorter side, so its longer side may need more.
int thumbnailLoadSize(const ImageInput& input, bool cover) {
    const double pixels = ImageStore::kThumbnailSide * kMaxPixelsPerPoint;
    if (!cover) {
        return static_cast<int>(pixels);
    }
    const std::optional<ImageHeader> header = readImageHeader(input);
    // Also keeps a zero side out of the division below.
    if (!header || header->pixelWidth <= 0 || header->pixelHeight <= 0) {
        // Four times the side keeps the shorter side at full pixels for proportions up to 4:1.
        return static_cast<int>(pixels * 4);  // a page without header: ample for common proportions
    }
    const double longer = std::max(header->pixelWidth, header->pixelHeight);
    const double shorter = std::min(header->pixelWidth, header->pixelHeight);
    // With 600 pixels for the square, a 3000 × 2000 photo gives 600 × 3000 / 2000 = 900, so it
    // loads at 900 × 600 and its shorter side just fills the square. Rounding up keeps that side
    // from falling short. The limit is applied before the cast, so a very long strip cannot exceed
    // the range of int.
    return static_cast<int>(std::min<double>(std::ceil(pixels * longer / shorter), kMaxRasterSide));
}

}  // namespace

// Picks the source by asset type: the archive's preview for Sketch, the bytes for SVG, the file
// itself for the rest. Callers get none for a missing original and need not tell the cases apart.
std::optional<ImageStore::Original> ImageStore::thumbnailSource(const std::string& fileKey, AssetType type,
                                                                const std::string& filePath) {
    if (isSketchBundle(type)) {
        // A Sketch asset shows the preview its archive carries, never a rendering.
        const std::optional<std::filesystem::path> archive = originalPath(fileKey, filePath);
        if (!archive) {
            return std::nullopt;
        }
        try {
            return Zip::extractZipEntryToData("preview.png", *archive, std::nullopt);
        } catch (const ZipArchiveErrorException&) {
            return std::nullopt;  // no archive, or one without a preview: no image
        }
    }
    if (type == AssetType::svg) {
        // This branch reads through the cache and not through originalPath(), so it has to check
        // the key itself.
        if (!isSafeFileKey(fileKey)) {
            return std::nullopt;
        }
        std::optional<VQCache::Object> object = originals_.object(filePath, false);
        auto* bytes = object ? std::any_cast<Bytes>(&*object) : nullptr;
        if (bytes == nullptr) {
            return std::nullopt;
        }
        // `object` is this function's own, so the bytes can be moved out of it instead of copied.
        return std::move(*bytes);
    }
    // Decoded straight from the file: a large photo shrinks while it loads and is
    // never held whole in memory.
    std::optional<std::filesystem::path> file = originalPath(fileKey, filePath);
    std::error_code error;
    // With an error code, a missing or unreadable file counts as not regular instead of throwing.
    if (!file || !std::filesystem::is_regular_file(*file, error)) {
        return std::nullopt;
    }
    return std::move(*file);
}

// The input is made from `original` in place; cacheFileURL() holds that object until
// makeThumbnailData() has returned.
ImageInput ImageStore::inputOf(const Original& original) {
    if (const auto* file = std::get_if<std::filesystem::path>(&original)) {
        return ImageInput::file(*file);
    }
    return ImageInput::bytes(std::get<Bytes>(original));
}

// Returns as soon as the conversion is queued. The key and the completion travel with the
// operation, so the caller's own may be gone by the time the result arrives.
void ImageStore::convertSVG(Bytes svgData, const std::string& fileKey,
                            std::function<void(std::optional<Bytes>)> completion) {
    SVGConverter::sharedConverter().queue().addOperation(std::make_shared<ConvertOperation>(
        std::move(svgData), [this, fileKey, completion = std::move(completion)](const SVGConverterResult& result) {
            cacheConvertedSVG(result, fileKey, completion);
        }));
}

std::optional<std::filesystem::path> ImageStore::cacheFileURL(const Asset& asset) {
    const std::string fileKey = asset.fileKey();
    const std::optional<std::filesystem::path> folder = thumbnailDataCache_.diskPath();
    if (!isSafeFileKey(fileKey) || !folder) {
        return std::nullopt;
    }
    std::filesystem::path url = *folder / fileKey;
    std::error_code error;
    // An existing file is returned without reading the original or checking whether it is newer.
    if (std::filesystem::exists(url, error)) {
        return url;
    }
    const AssetType type = asset.assetType();
    const std::string filePath = fileKey + "." + std::string(asset.contentType().fileExtension());
    std::optional<Original> source = thumbnailSource(fileKey, type, filePath);
    if (!source) {
        return url;
    }
    // The caller reads the file as soon as it has the path, so the path is handed
    // out once the file has landed (written whole, by rename) or its making failed.
    if (type == AssetType::svg) {
        // Shared because the wait below may give up first: the completion then still owns a live
        // promise to fulfil. It also makes the callback copyable, which std::function requires and
        // a bare promise is not.
        auto converted = std::make_shared<std::promise<void>>();
        std::future<void> done = converted->get_future();
        // The promise is fulfilled on failure too, since cacheConvertedSVG() calls its completion
        // exactly once on either path. A failed conversion therefore ends the wait early instead
        // of using up the time limit.
        convertSVG(std::get<Bytes>(std::move(*source)), fileKey,
                   [converted](const std::optional<Bytes>&) { converted->set_value(); });
        if (done.wait_for(kThumbnailFileWait) != std::future_status::ready) {
            return url;  // a conversion this slow may still land later
        }
    } else if (!makeThumbnailData(fileKey, inputOf(*source), asset.cover())) {
        return url;
    }
    // Storing hands the file to a background write, so the path is held back until that write is
    // done.
    thumbnailDataCache_.waitForBackgroundWrites();
    return url;
}

ImageStore::Bytes ImageStore::cacheThumbnailForAsset(const std::string& fileKey, Bytes originalData, bool cover) {
    // makeThumbnailData() only reads `originalData`, so it is still whole when it has to be
    // returned in place of the PNG.
    std::optional<Bytes> png = makeThumbnailData(fileKey, ImageInput::bytes(originalData), cover);
    return png ? std::move(*png) : originalData;
}

// Three steps can fail, each with its own log entry: loading at reduced size, drawing in the
// thumbnail's style and encoding as PNG. Nothing is stored until all three have succeeded.
std::optional<ImageStore::Bytes> ImageStore::makeThumbnailData(const std::string& fileKey, const ImageInput& input,
                                                               bool cover) {
    std::string failure;
    const std::optional<Image> image = makeThumbnail(input, thumbnailLoadSize(input, cover), true, &failure);
    if (!image) {
        log::error("Failed to create image from original data for thumbnail",
                   nlohmann::json{{"fileKey", fileKey}, {"reason", failure}});
        return std::nullopt;
    }
    // The loaded image is already near its final size: a 3000 × 2000 photo arrives as 900 × 600
    // for a cover and as 600 × 400 for an inside thumbnail.
    const Image thumb =
        thumbnail(*image, cover ? ThumbStyle::cover(kThumbnailSide) : ThumbStyle::inside(kThumbnailSide));
    if (!thumb.hasPixels()) {
        log::error("Failed to create CGImage from original when creating & caching thumbnail ");
        return std::nullopt;
    }
    std::optional<Bytes> png = encodeImage(thumb, ImageFileType::png);
    if (!png) {
        log::error("Failed to create PNG representation of thumbnail for caching");
        return std::nullopt;
    }
    // An unsafe key skips the store without a warning and the PNG is still returned; the warning
    // is for a safe key that the cache itself refuses.
    if (isSafeFileKey(fileKey) && !thumbnailDataCache_.setObject(*png, fileKey, true)) {
        log::warning("Cache refused an invalid key");
    }
    return png;
}

void ImageStore::cacheConvertedSVG(const SVGConverterResult& result, const std::string& fileKey,
                                   const std::function<void(std::optional<Bytes>)>& completion) {
    // All or nothing: with one format missing, none of the three is written, so the caches do not
    // end up with part of a conversion.
    if (!result.pdfData || !result.epsData || !result.bitmapData || !isSafeFileKey(fileKey)) {
        completion(std::nullopt);
        return;
    }
    // Always an inside thumbnail, as the asset's cover setting does not reach this point. If
    // making it fails, the bitmap itself comes back and is what `completion` receives.
    Bytes thumbnailData = cacheThumbnailForAsset(fileKey, *result.bitmapData, false);
    pngCache_.setObject(*result.bitmapData, fileKey, false);
    pdfCache_.setObject(*result.pdfData, fileKey, false);
    epsCache_.setObject(*result.epsData, fileKey, false);
    // Called last on purpose: cacheFileURL() wakes on it and then waits for background writes, so
    // the thumbnail's write must already have been handed over.
    completion(std::move(thumbnailData));
}

void ImageStore::makeSVGImage(Bytes svgData, std::function<void(std::optional<Image>)> completion) {
    // Unlike convertSVG(), this stores nothing in the caches and needs no store. Decoding the
    // bitmap also happens in the conversion's callback.
    SVGConverter::sharedConverter().queue().addOperation(std::make_shared<ConvertOperation>(
        std::move(svgData), [completion = std::move(completion)](const SVGConverterResult& result) {
            completion(result.bitmapData ? decodeImage(ImageInput::bytes(*result.bitmapData)) : std::nullopt);
        }));
}

void ImageStore::loadPreviewImage(const Asset& asset, std::optional<Size> fitIn,
                                  std::function<void(std::optional<Image>)> completion) {
    // Everything needed from the asset is read here, so the operation holds plain values and no
    // reference to `asset`.
    const Size assetSize{asset.width(), asset.height()};
    Size previewSize = assetSize;
    // A box larger on both sides keeps the asset's own size. Otherwise a 1600 × 1200 asset in an
    // 800 × 800 box gives 800 × 600.
    if (fitIn && !(fitIn->width > assetSize.width && fitIn->height > assetSize.height)) {
        previewSize =
            aspectFitRect({0, 0, assetSize.width, assetSize.height}, {0, 0, fitIn->width, fitIn->height}, false).size();
    }
    const std::string key = asset.fileKey();
    const bool sketch = isSketchBundle(asset.assetType());
    const std::optional<std::filesystem::path> url =
        originalPath(key, key + "." + std::string(asset.contentType().fileExtension()));

    previewQueue_.addOperation(
        std::make_shared<BlockOperation>([this, previewSize, key, sketch, url, completion = std::move(completion)] {
            const auto deliver = [&completion](std::optional<Image> image) {
                // The block for the main thread takes its own copy of `completion`, because the
                // operation that owns the original may be finished before the block runs.
                runMain([completion, image = std::move(image)] { completion(image); });
            };
            // Holding the shared pointer keeps the value alive while `rep` points into it, even if
            // the cache drops the entry meanwhile.
            const std::shared_ptr<const std::any> entry = previewCache_.get(key);
            if (const auto* rep = entry ? std::any_cast<ImageRep>(entry.get()) : nullptr) {
                deliver(rep->image);
                if (rep->size == previewSize) {
                    return;
                }
            }
            if (!url || !isDrawableSize(previewSize)) {
                deliver(std::nullopt);  // no file of ours, or nothing to draw at that size
                return;
            }
            // Declared outside the branch so that the extracted bytes outlive the input made from
            // them, up to the end of the rendering.
            Bytes archived;
            ImageInput input = ImageInput::file(*url);
            if (sketch) {
                try {
                    archived = Zip::extractZipEntryToData("preview.png", *url, std::nullopt);
                } catch (const ZipArchiveErrorException& error) {
                    log::error(std::string("Error getting sketch layer data: ") + error.what());
                    deliver(std::nullopt);
                    return;
                }
                input = ImageInput::bytes(archived);
            }
            // Only the longer side is passed on, and the other follows from the image's
            // proportions: 800 × 600 loads with a limit of 800. The cap keeps the cast within int.
            const double longer = std::ceil(std::max(previewSize.width, previewSize.height));
            std::optional<Image> preview =
                makeThumbnail(input, static_cast<int>(std::min<double>(longer, kMaxRasterSide)), true);
            if (preview) {
                const std::size_t cost = static_cast<std::size_t>(preview->pixelWidth()) * preview->pixelHeight() * 4;
                // Keyed by file alone, so a new size replaces the previous preview. The entry
                // records the size asked for and not the pixels obtained, so that the same request
                // compares equal next time. A failed rendering leaves any older entry in place.
                previewCache_.set(key, ImageRep{"", *preview, previewSize}, cost);
            }
            // Comes after the store because the move empties `preview`.
            deliver(std::move(preview));
        }));
}

}  // namespace plimo
