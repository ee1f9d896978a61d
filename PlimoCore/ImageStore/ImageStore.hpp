// The framework's one image service: thumbnails for grids, lists and the
// inspector, previews for the preview pane, the thumbnail file that the local API
// hands out, and the caches and queues behind them.
//
// Asset files stay where the catalog stores them (`originals`); derived data lives
// in four folders of the cache directory: thumbnail PNGs ("thumbnail_cache"), and
// what SVG assets convert into ("pdf_cache", "epsCache", "PNGCache"). Everything is
// keyed by the asset's file key, and a key that is not a safe file name is an
// absent entry. Thumbnails are made once per file at 300 points (600 pixels) and
// scaled per family of views into named memory caches, so that the sizes of
// different views do not evict each other.
//
// One store per process, made on first use of shared(), which requires an
// installed Config. The store follows the installed Config: when one with another
// content directory is installed, it cancels its work, forgets its memory and
// serves the new folders from the next shared() on.
//
// Any thread may call any member. The table of running fetches is touched only on
// thumbnailDeliveryQueue(); the table of named caches is read without a lock and
// replaced under one; memory caches and disk caches guard themselves.
#pragma once

#include <any>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Image/Image.hpp"
#include "Platform/Image/ImageInput.hpp"
#include "Platform/Operations/OperationQueue.hpp"
#include "Platform/Threading/Mutex.hpp"

#include "PlimoCore/ImageStore/ImageRequest.hpp"
#include "PlimoCore/ImageStore/SVGConverterResult.hpp"
#include "PlimoCore/Utilities/Geometry.hpp"
#include "PlimoCore/Utilities/MemoryCache.hpp"
#include "PlimoCore/Utilities/VQCache.hpp"

namespace plimo {

class Asset;
class Config;
template <typename T>
class NoDestructor;
class ThumbnailFetchOperation;

class ImageStore {
public:
    using Bytes = std::vector<std::uint8_t>;

    // The side of the thumbnail data, in points.
    static constexpr double kThumbnailSide = 300;
    // Memory bounds, in bytes of decoded pixels (width × height × 4 per entry).
    static constexpr std::size_t kNamedCacheBudget = 32 << 20;
    static constexpr std::size_t kPreviewCacheBudget = 128 << 20;
    static constexpr std::size_t kThumbnailDataMemoryBudget = 16 << 20;
    static constexpr std::size_t kMaxConcurrentThumbnails = 3;
    static constexpr std::size_t kMaxConcurrentPreviews = 5;
    // How long cacheFileURL waits for an SVG's conversion.
    static constexpr std::chrono::seconds kThumbnailFileWait{10};

    // The process's store, made on first use and never destroyed. Points its caches
    // at the current Config's folders first when its content directory changed.
    // Requires: an installed Config.
    static ImageStore& shared();

    ImageStore(const ImageStore&) = delete;
    ImageStore& operator=(const ImageStore&) = delete;

    // The cache folders of the current Config.
    static std::filesystem::path thumbnailCacheURL();
    static std::filesystem::path pdfCacheURL();
    static std::filesystem::path epsCacheURL();
    static std::filesystem::path pngCacheURL();

    VQCache& originals() { return originals_; }
    VQCache& thumbnailDataCache() { return thumbnailDataCache_; }
    VQCache& pdfCache() { return pdfCache_; }
    VQCache& epsCache() { return epsCache_; }
    VQCache& pngCache() { return pngCache_; }
    MemoryCache& previewCache() { return previewCache_; }
    OperationQueue& thumbnailQueue() { return thumbnailQueue_; }
    OperationQueue& previewQueue() { return previewQueue_; }
    DispatchQueue& thumbnailDeliveryQueue() { return *thumbnailDeliveryQueue_; }

    // --- Memory entries

    // The memory cache of thumbnails named `name` (holding ImageRep values by file
    // key), made empty when the name is new.
    std::shared_ptr<MemoryCache> memoryCache(const std::string& name);
    // The thumbnail of `asset` already in the named cache, or none. Never renders.
    std::optional<Image> existingCache(const Asset& asset, const std::string& name);
    // Keeps `image` as the thumbnail of `request`'s file for its family, at its size.
    void storeThumbnail(const Image& image, const ImageRequest& request);
    // Drops the entry under `key` from every named cache (the names stay).
    void removeMemoryEntries(const std::string& key);

    // --- Thumbnail requests

    // Answers `request` at once from memory when an entry of exactly its size is
    // there (one call, final). With an entry of another size, hands that over at
    // once as provisional (final false) and goes on. Otherwise joins the fetch
    // under way for an equal request, unless that one has begun delivering, or
    // starts a new one; every joined request is completed once, at its own size
    // and cover flag, on the thread that delivers (not necessarily the caller's).
    // Every request gets exactly one final call, also when cancelled (then with no
    // image), and nothing after it; what the completion refers to must live until
    // that call, since neither cancelAll() nor the caller's return waits for it.
    // The final call comes before the fetch leaves thumbnailQueue(), so once the
    // steps queued on thumbnailDeliveryQueue() before that moment have run and the
    // queue is empty, every request made before has been answered.
    void fetchThumbnail(const ImageRequest& request);
    // Lowers the fetch serving an equal request to low priority; neither cancels
    // it nor changes anything when there is none.
    void demoteRequest(const ImageRequest& request);
    // Drops the table entry of `request`. Requires: on thumbnailDeliveryQueue().
    void removeOperation(const ImageRequest& request);
    // The fetch serving an equal request, or null. For tests and diagnostics.
    std::shared_ptr<ThumbnailFetchOperation> operation(const ImageRequest& request);

    // --- Emptying

    // Removes the content directory's "temp" folder, empties the PDF and EPS
    // caches (memory and folder), the previews, every named cache (the names stay)
    // and the thumbnail data (memory and folder). Asset files and converted PNGs
    // stay. Failures are ignored.
    void clearImageCaches();
    // Cancels every preview and fetch, forgets the running fetches and every memory
    // entry (the names of the memory caches stay); files stay. Fetches that already run go on to their end; every
    // completion is still called once, possibly after this returns: a caller that
    // frees what its completions refer to waits for thumbnailQueue() to empty (after
    // draining thumbnailDeliveryQueue()) first. Any thread; returns without waiting.
    void cancelAll();
    // The start-up clean-up of the content directory's "temp" folder (see
    // removeStaleTemporaryFiles in TemporaryFiles.hpp).
    void removeStaleTemporaryFiles();

    // --- Drawing (any thread)

    // `image` fitted (or, with `cover`, filled) into `targetSize`, never enlarged:
    // the image itself for a target of 0 × 0 or larger than its pixels both ways.
    static Image createThumbnail(const Image& image, Size targetSize = {300, 300}, bool cover = false);
    // `image` as a circle of `targetSize` (its largest centred square).
    static Image createCircleThumbnail(const Image& image, double targetSize = 200);
    // The same made on thumbnailQueue(); `completion` runs once on the main thread.
    void createCircleThumbnail(Image image, double targetSize, std::function<void(Image)> completion);
    // `image` drawn at exactly `targetSize`: stretched, or with `crop` its largest
    // centred part of the target's proportions.
    static Image scaleToSize(const Image& image, Size targetSize, bool crop = false);
    // A kit cover cropped to `targetSize`; a side the image cannot fill keeps the
    // image's own length, so a cover is never enlarged.
    static Image cropKitCover(const Image& image, Size targetSize);

    // --- Thumbnail data and previews

    // Where the thumbnail file of `asset` lies in thumbnailDataCache's folder; when
    // there is none yet, it is made first (a Sketch asset's from its archive's
    // "preview.png", an SVG's through conversion, waited for at most
    // kThumbnailFileWait) and the call returns once the file is in place. The path
    // is given also when no file could be made (no original, no image, a
    // conversion that failed or took longer). None for a file key that is not a
    // safe file name. Reads the asset and blocks on the calling thread: not for
    // the main thread.
    std::optional<std::filesystem::path> cacheFileURL(const Asset& asset);
    // Makes the 300-point thumbnail (cover or inside) of `originalData` as PNG,
    // keeps it in thumbnailDataCache under `fileKey` (memory and disk) and returns
    // it. When that fails, logs why and returns `originalData`, storing nothing.
    Bytes cacheThumbnailForAsset(const std::string& fileKey, Bytes originalData, bool cover);
    // With all three of PDF, EPS and bitmap in `result`: makes the thumbnail of the
    // bitmap, writes the three to their caches (disk only) and passes the
    // thumbnail data on; otherwise stores nothing and passes none. Runs
    // `completion` on the calling thread.
    void cacheConvertedSVG(const SVGConverterResult& result, const std::string& fileKey,
                           const std::function<void(std::optional<Bytes>)>& completion);
    // Converts `svgData` and hands over its bitmap as an image, or none, on the
    // converter's thread.
    static void makeSVGImage(Bytes svgData, std::function<void(std::optional<Image>)> completion);
    // Renders `asset`'s preview, fitted into `fitIn` (never enlarged), on
    // previewQueue(). `completion` runs on the main thread: once with the preview
    // or none, and before that with a cached preview of another size when there is
    // one. Reads the asset on the calling thread.
    void loadPreviewImage(const Asset& asset, std::optional<Size> fitIn,
                          std::function<void(std::optional<Image>)> completion);

    // Returns once the clean-up of the "temp" folder scheduled so far has run. A copy
    // written into that folder while the clean-up walks it could lose its folder or
    // itself, so writers of copies wait first. Not on the clean-up's own queue.
    void waitForCleanUp();

private:
    friend class ThumbnailFetchOperation;
    friend class NoDestructor<ImageStore>;

    explicit ImageStore(std::shared_ptr<const Config> config);

    // Points the caches at `config`'s folders when its content directory differs.
    void follow(const std::shared_ptr<const Config>& config);
    void pointCachesAt(const Config& config);
    void scheduleCleanUp();

    // Where the original of `filePath` lies; none without a folder or for a name
    // whose file key is unsafe.
    std::optional<std::filesystem::path> originalPath(const std::string& fileKey, const std::string& filePath) const;
    // Drops the entry of `request` when `operation` still serves it.
    // Requires: on thumbnailDeliveryQueue().
    void removeOperation(const ImageRequest& request, const ThumbnailFetchOperation* operation);
    using NamedCaches = std::unordered_map<std::string, std::shared_ptr<MemoryCache>>;
    // The table of named caches as it stands.
    const NamedCaches& namedCaches() const { return *namedCaches_.load(std::memory_order_acquire); }
    // What a memory entry of a thumbnail holds for a request.
    struct KeptThumbnail {
        Image image;
        Size size;
    };
    // The thumbnail under `key` in the named cache, copied out in place; none when
    // the name or the entry is missing.
    std::optional<KeptThumbnail> keptThumbnail(const std::string& name, const std::string& key) const;
    // Step of fetchThumbnail on the delivery queue.
    void enqueueFetch(ImageRequest request);
    // What a thumbnail is made from: a Sketch archive's "preview.png" or an SVG's
    // bytes (read without filling memory), else the original's file. None when
    // missing or unsafe.
    using Original = std::variant<std::filesystem::path, Bytes>;
    std::optional<Original> thumbnailSource(const std::string& fileKey, AssetType type, const std::string& filePath);
    static ImageInput inputOf(const Original& original);
    // Makes the 300-point thumbnail of `input` as PNG and keeps it in
    // thumbnailDataCache; none, with the reason logged, when that fails.
    std::optional<Bytes> makeThumbnailData(const std::string& fileKey, const ImageInput& input, bool cover);
    // Converts `svgData` and hands the result to cacheConvertedSVG with `completion`.
    void convertSVG(Bytes svgData, const std::string& fileKey, std::function<void(std::optional<Bytes>)> completion);

    VQCache originals_;
    VQCache thumbnailDataCache_;
    VQCache pdfCache_;
    VQCache epsCache_;
    VQCache pngCache_;
    MemoryCache previewCache_;
    OperationQueue thumbnailQueue_;
    OperationQueue previewQueue_;
    const std::shared_ptr<DispatchQueue> thumbnailDeliveryQueue_;
    const std::shared_ptr<DispatchQueue> cleanUpQueue_;

    mutable Mutex configMutex_;
    std::shared_ptr<const Config> config_ PLIMO_GUARDED_BY(configMutex_);  // kept so its address stays unique
    // Where the caches point: config_'s content directory when it was followed (it
    // depends on the data home at the time it is asked).
    std::filesystem::path contentDirectory_ PLIMO_GUARDED_BY(configMutex_);

    // The named caches: a table never changed but replaced, under the lock, by a
    // copy with one more name, so that a hit, which scrolling waits on, finds its
    // cache without a lock. Names only come, and few (one per family of views); a
    // replaced table stays with the store, since a reader may still hold it.
    mutable Mutex memoryCachesMutex_;
    std::atomic<const NamedCaches*> namedCaches_;
    std::vector<std::unique_ptr<const NamedCaches>> namedCacheTables_ PLIMO_GUARDED_BY(memoryCachesMutex_);

    // Touched only on thumbnailDeliveryQueue_.
    std::unordered_map<ImageRequest, std::shared_ptr<ThumbnailFetchOperation>, ImageRequestHash> thumbnailOperations_;
};

}  // namespace plimo
