/*
 * Builds the store, points its five disk caches at the installed Config's folders and empties them
 * again. Each call of shared() hands the current Config to follow(), which does nothing for a
 * Config it already knows and, when the content directory is another, cancels work, drops memory
 * entries and then moves the caches to the new folders. Thumbnails in memory go through
 * storeThumbnail() into caches found by name in a table that readers use without a lock.
 * clearImageCaches() deletes derived files as well as memory, whereas cancelAll() drops memory and
 * leaves files in place.
 */
#include "PlimoCore/ImageStore/ImageStore.hpp"

#include <any>
#include <system_error>
#include <utility>

#include "Platform/Diagnostics/NoDestructor.hpp"
#include "Platform/Image/ImageEncoder.hpp"

#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/ImageStore/SVGConverter.hpp"
#include "PlimoCore/ImageStore/TemporaryFiles.hpp"
#include "PlimoCore/ImageStore/ThumbnailFetchOperation.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Utilities/FileKey.hpp"
#include "PlimoCore/Utilities/FileURL.hpp"

namespace plimo {
namespace {

std::filesystem::path cacheFolder(const Config& config, const char* name) { return config.cacheDirectory() / name; }

// Thumbnail data is written as it is; an image is written as PNG; anything else
// writes nothing.
std::optional<VQCache::Bytes> serializeThumbnail(const VQCache::Object& object) {
    // The pointer form of any_cast gives null for another type instead of throwing, so the types
    // can be tried in turn.
    if (const auto* bytes = std::any_cast<VQCache::Bytes>(&object)) {
        return *bytes;
    }
    if (const auto* image = std::any_cast<Image>(&object)) {
        return encodeImage(*image, ImageFileType::png);
    }
    return std::nullopt;
}

}  // namespace

ImageStore& ImageStore::shared() {
    // Built once from the Config current at the first call; if that is still the current one,
    // follow() below returns at its pointer comparison.
    static NoDestructor<ImageStore> store(Config::current());
    store->follow(Config::current());
    return *store;
}

ImageStore::ImageStore(std::shared_ptr<const Config> config)
    : originals_(std::nullopt),
      thumbnailDataCache_(std::nullopt, kThumbnailDataMemoryBudget),
      pdfCache_(std::nullopt),
      epsCache_(std::nullopt),
      pngCache_(std::nullopt),
      previewCache_(kPreviewCacheBudget),
      thumbnailQueue_("ThumbnailQueue", kMaxConcurrentThumbnails),
      previewQueue_("PreviewQueue", kMaxConcurrentPreviews),
      thumbnailDeliveryQueue_(DispatchQueue::make("ThumbnailProcessQueue")),
      cleanUpQueue_(DispatchQueue::make("TempCleanUp")) {
    // The disk caches were constructed without a folder and get theirs here, before `config` is
    // moved from further down.
    pointCachesAt(*config);
    {
        const MutexLock lock(configMutex_);
        contentDirectory_ = config->contentDirectory();
        config_ = std::move(config);
    }
    {
        const MutexLock lock(memoryCachesMutex_);
        // An empty table is published at once because namedCaches() dereferences the pointer
        // without a null check.
        namedCacheTables_.push_back(std::make_unique<const NamedCaches>());
        namedCaches_.store(namedCacheTables_.back().get(), std::memory_order_release);
    }
    // Made now so that conversions requested from any thread find it in place.
    SVGConverter::sharedConverter();
    scheduleCleanUp();
    originals_.setClearToTrash(true);
    thumbnailDataCache_.setSerializationBlock(serializeThumbnail);
    for (VQCache* cache : {&originals_, &thumbnailDataCache_, &pdfCache_, &epsCache_, &pngCache_}) {
        cache->setWriteFailureHandler([](const std::filesystem::path& file, const std::string& reason) {
            log::error("Cache Failed to write file: " + fileURLString(file) + " with error: " + reason);
        });
    }
}

void ImageStore::follow(const std::shared_ptr<const Config>& config) {
    {
        const MutexLock lock(configMutex_);
        // Comparing addresses is enough for the common case: config_ keeps the last Config alive,
        // so a new one cannot reuse its address.
        if (config == config_) {
            return;
        }
        std::filesystem::path directory = config->contentDirectory();
        config_ = config;
        // A new Config with the same content directory is remembered, but running work and memory
        // entries stay.
        if (directory == contentDirectory_) {
            return;
        }
        contentDirectory_ = std::move(directory);
    }
    // Another user's or another test's folders: nothing of the old ones may leak.
    cancelAll();
    pointCachesAt(*config);
    scheduleCleanUp();
}

void ImageStore::pointCachesAt(const Config& config) {
    originals_.setDiskPath(config.assetDirectory());
    thumbnailDataCache_.setDiskPath(cacheFolder(config, "thumbnail_cache"));
    pdfCache_.setDiskPath(cacheFolder(config, "pdf_cache"));
    epsCache_.setDiskPath(cacheFolder(config, "epsCache"));
    pngCache_.setDiskPath(cacheFolder(config, "PNGCache"));
}

void ImageStore::scheduleCleanUp() {
    // Capturing `this` is enough, since the store made by shared() is never destroyed. The folder
    // is looked up when the block runs, not when it is queued.
    cleanUpQueue_->async([this] { removeStaleTemporaryFiles(); });
}

void ImageStore::waitForCleanUp() {
    // The empty block gets its turn only after the clean-ups queued before it, and sync() returns
    // once it has run.
    cleanUpQueue_->sync([] {});
}

// These four read the current Config, not the caches' own disk paths, so they name a new Config's
// folders even before shared() has moved the caches. The folder names must match those in
// pointCachesAt().
std::filesystem::path ImageStore::thumbnailCacheURL() { return cacheFolder(*Config::current(), "thumbnail_cache"); }
std::filesystem::path ImageStore::pdfCacheURL() { return cacheFolder(*Config::current(), "pdf_cache"); }
std::filesystem::path ImageStore::epsCacheURL() { return cacheFolder(*Config::current(), "epsCache"); }
std::filesystem::path ImageStore::pngCacheURL() { return cacheFolder(*Config::current(), "PNGCache"); }

std::shared_ptr<MemoryCache> ImageStore::memoryCache(const std::string& name) {
    const NamedCaches& seen = namedCaches();
    if (const auto found = seen.find(name); found != seen.end()) {
        return found->second;
    }
    const MutexLock lock(memoryCachesMutex_);
    const NamedCaches& current = namedCaches();  // may have grown while this waited
    if (const auto found = current.find(name); found != current.end()) {
        return found->second;
    }
    // Readers may be searching the current table, so it is copied and never changed. The copy
    // shares the MemoryCache objects, so entries stored through either table land in the same
    // caches.
    auto grown = std::make_unique<NamedCaches>(current);
    auto cache = std::make_shared<MemoryCache>(kNamedCacheBudget);
    grown->emplace(name, cache);
    // The release store pairs with the acquire load in namedCaches(): whoever sees the new pointer
    // also sees the filled table.
    namedCaches_.store(grown.get(), std::memory_order_release);
    namedCacheTables_.push_back(std::move(grown));
    return cache;
}

std::optional<ImageStore::KeptThumbnail> ImageStore::keptThumbnail(const std::string& name,
                                                                   const std::string& key) const {
    // Looks the name up without creating it, unlike memoryCache(), so asking for an unknown family
    // leaves the table as it was.
    const NamedCaches& caches = namedCaches();
    const auto found = caches.find(name);
    std::optional<KeptThumbnail> kept;
    if (found != caches.end()) {
        found->second->read(key, [&kept](const std::any& value) {
            if (const auto* rep = std::any_cast<ImageRep>(&value)) {
                kept = KeptThumbnail{rep->image, rep->size};
            }
        });
    }
    return kept;
}

std::optional<Image> ImageStore::existingCache(const Asset& asset, const std::string& name) {
    std::optional<KeptThumbnail> kept = keptThumbnail(name, asset.fileKey());
    return kept ? std::optional(std::move(kept->image)) : std::nullopt;
}

void ImageStore::storeThumbnail(const Image& image, const ImageRequest& request) {
    // Four bytes per pixel: a 600 × 600 thumbnail costs 1,440,000 bytes, so 23 of them fit
    // kNamedCacheBudget. The cast comes first so that the product is computed in size_t.
    const std::size_t cost = static_cast<std::size_t>(image.pixelWidth()) * image.pixelHeight() * 4;
    memoryCache(request.identifier)
        ->set(request.fileKey, ImageRep{request.identifier, image, request.rect.size()}, cost);
}

std::optional<std::filesystem::path> ImageStore::originalPath(const std::string& fileKey,
                                                              const std::string& filePath) const {
    const std::optional<std::filesystem::path> folder = originals_.diskPath();
    // rfind() from position 0 is a prefix test: for the key "ab12" it accepts "ab12.png" and
    // refuses "ab123.png". The whole name must then also pass as a cache key before it is joined
    // to the folder.
    if (!folder || !isSafeFileKey(fileKey) || filePath.rfind(fileKey + ".", 0) != 0 || !VQCache::isValidKey(filePath)) {
        return std::nullopt;
    }
    return *folder / filePath;
}

void ImageStore::clearImageCaches() {
    std::error_code ignored;  // a folder that stays is emptied again next time
    std::filesystem::remove_all(Config::current()->contentDirectory() / "temp", ignored);
    pdfCache_.clear(true, true);
    epsCache_.clear(true, true);
    previewCache_.removeAll();
    // No lock is needed to walk the table: it never changes and is never freed, even when
    // memoryCache() publishes a larger one meanwhile. A name added during the walk is not visited.
    for (const auto& [name, cache] : namedCaches()) {
        cache->removeAll();
    }
    thumbnailDataCache_.clear(true, true);
}

void ImageStore::cancelAll() {
    previewQueue_.cancelAllOperations();
    thumbnailQueue_.cancelAllOperations();
    // The table belongs to the delivery queue; the fetches cancelled above still
    // end there, and their removals then find nothing.
    thumbnailDeliveryQueue_->async([this] { thumbnailOperations_.clear(); });
    thumbnailDataCache_.clear(true, false);
    originals_.clear(true, false);
    pdfCache_.clear(true, false);
    epsCache_.clear(true, false);
    pngCache_.clear(true, false);
    for (const auto& [name, cache] : namedCaches()) {
        cache->removeAll();
    }
    previewCache_.removeAll();
}

void ImageStore::removeStaleTemporaryFiles() {
    // The qualifier is needed: inside the class the plain name finds this member, which takes no
    // argument, and hides the free function.
    plimo::removeStaleTemporaryFiles(Config::current()->contentDirectory() / "temp");
}

}  // namespace plimo
