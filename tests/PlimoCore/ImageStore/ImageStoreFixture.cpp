/*
 * Runs the shared image store for tests and turns its asynchronous work into something a test can
 * check in order. Requests carry a completion from Deliveries, which records each call under a
 * mutex and wakes the waiting test thread. settle() then waits for the store's queues, the SVG
 * converter's queue and the background cache writes, so that a look at a cache or folder
 * afterwards sees the final state.
 */
#include "tests/PlimoCore/ImageStore/ImageStoreFixture.hpp"

#include <utility>

#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Operations/OperationQueue.hpp"

#include "PlimoCore/ImageStore/SVGConverter.hpp"
#include "PlimoCore/Logging/Logger.hpp"

#include "tests/support/TempDir.hpp"

namespace plimo::test {

using namespace std::chrono_literals;

ImageRequest::Completion Deliveries::completion() {
    // The returned closure holds a bare `this`, so the Deliveries must outlive every request made
    // with it.
    return [this](const ImageRequest&, bool isFinal, std::optional<Image> image) {
        const std::lock_guard lock(mutex_);
        deliveries_.push_back({isFinal, image ? std::optional(image->pointSize()) : std::nullopt});
        arrived_.notify_all();
    };
}

std::vector<Delivery> Deliveries::waitFor(std::size_t count) {
    std::unique_lock lock(mutex_);
    // After 20 seconds the list is returned as it stands, possibly shorter than `count`, so a
    // missing delivery shows up in the result instead of hanging the test.
    arrived_.wait_for(lock, 20s, [&] { return deliveries_.size() >= count; });
    return deliveries_;
}

std::vector<Delivery> Deliveries::received() const {
    const std::lock_guard lock(mutex_);
    return deliveries_;
}

ImageStoreFixture::ImageStoreFixture() : store(ImageStore::shared()) { Logger::addDestination(logged); }

ImageStoreFixture::~ImageStoreFixture() { settle(); }

void ImageStoreFixture::settle() {
    // A test may have suspended this queue. Suspended operations do not start, and the waits below
    // would run into their timeouts.
    store.thumbnailQueue().setSuspended(false);
    OperationQueue& converter = SVGConverter::sharedConverter().queue();
    // Work moves between the queues: a request's step on the delivery queue adds its
    // fetch to the thumbnail queue, an SVG fetch waits on the converter and back. So
    // the delivery queue is drained first (its queued steps add their fetches before
    // the waits look), and the round repeats until one finds every queue idle.
    bool idle = false;
    for (int round = 0; round < 5 && !idle; ++round) {
        store.thumbnailDeliveryQueue().sync([] {});
        const bool finished = store.thumbnailQueue().waitUntilAllOperationsAreFinished(30s) &&
                              store.previewQueue().waitUntilAllOperationsAreFinished(30s) &&
                              converter.waitUntilAllOperationsAreFinished(30s);
        store.thumbnailDeliveryQueue().sync([] {});  // the removals the fetches queued
        idle = finished && store.thumbnailQueue().operationCount() == 0 && store.previewQueue().operationCount() == 0 &&
               converter.operationCount() == 0;
    }
    EXPECT_TRUE(idle) << "the image store's queues still hold work";
    // Comes after the queues, since a fetch that is still running could start another write.
    for (VQCache* cache : {&store.thumbnailDataCache(), &store.pdfCache(), &store.epsCache(), &store.pngCache()}) {
        cache->waitForBackgroundWrites();
    }
}

std::shared_ptr<Asset> ImageStoreFixture::assetWithFile(const std::string& id, AssetType type, const Bytes& contents,
                                                        int width, int height,
                                                        const std::optional<std::string>& fileID) {
    std::shared_ptr<Asset> asset = makeAsset(id, type, fileID);
    asset->setWidth(static_cast<float>(width));
    asset->setHeight(static_cast<float>(height));
    storeFile(*asset, std::string(contents.begin(), contents.end()));
    return asset;
}

std::shared_ptr<Asset> ImageStoreFixture::jpegAsset(const std::string& id, int width, int height) {
    return assetWithFile(id, AssetType::jpg, encodedSolid(ImageFileType::jpeg, width, height), width, height);
}

ImageRequest ImageStoreFixture::request(const Asset& asset, Size size, Deliveries& deliveries,
                                        const std::string& identifier) {
    return ImageRequest::make(identifier, asset, size, deliveries.completion());
}

std::vector<Delivery> ImageStoreFixture::fetchAndSettle(const Asset& asset, Size size) {
    Deliveries deliveries;
    store.fetchThumbnail(request(asset, size, deliveries));
    // Waits for the first delivery, then settle() gives later ones time to arrive. Settling also
    // has to happen before `deliveries` goes out of scope, because the completion points to it.
    deliveries.waitFor(1);
    settle();
    return deliveries.received();
}

}  // namespace plimo::test
