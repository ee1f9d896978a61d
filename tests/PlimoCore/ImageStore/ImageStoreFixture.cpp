#include "tests/PlimoCore/ImageStore/ImageStoreFixture.hpp"

#include <utility>

#include "Platform/Dispatch/DispatchQueue.hpp"

#include "PlimoCore/ImageStore/SVGConverter.hpp"
#include "PlimoCore/Logging/Logger.hpp"

#include "tests/support/TempDir.hpp"

namespace plimo::test {

using namespace std::chrono_literals;

ImageRequest::Completion Deliveries::completion() {
    return [this](const ImageRequest&, bool isFinal, std::optional<Image> image) {
        const std::lock_guard lock(mutex_);
        deliveries_.push_back({isFinal, image ? std::optional(image->pointSize()) : std::nullopt});
        arrived_.notify_all();
    };
}

std::vector<Delivery> Deliveries::waitFor(std::size_t count) {
    std::unique_lock lock(mutex_);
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
    store.thumbnailQueue().setSuspended(false);
    for (int round = 0; round < 2; ++round) {  // an SVG fetch waits on the converter and back
        EXPECT_TRUE(store.thumbnailQueue().waitUntilAllOperationsAreFinished(30s));
        EXPECT_TRUE(store.previewQueue().waitUntilAllOperationsAreFinished(30s));
        EXPECT_TRUE(SVGConverter::sharedConverter().queue().waitUntilAllOperationsAreFinished(30s));
    }
    store.thumbnailDeliveryQueue().sync([] {});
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
    deliveries.waitFor(1);
    settle();
    return deliveries.received();
}

}  // namespace plimo::test
