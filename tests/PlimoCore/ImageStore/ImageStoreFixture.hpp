// A catalog with its own folders for image store tests: the store follows the
// test's configuration, assets with stored files are made in one line, and
// completions of thumbnail requests are recorded from whatever thread calls them.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Image/Image.hpp"
#include "Platform/Image/ImageFileType.hpp"

#include "PlimoCore/ImageStore/ImageRequest.hpp"
#include "PlimoCore/ImageStore/ImageStore.hpp"

#include "tests/support/CatalogFixture.hpp"
#include "tests/support/ImageFixtures.hpp"
#include "tests/support/RecordingDestination.hpp"
#include "tests/support/ZipFiles.hpp"

namespace plimo::test {

// What one completion received.
struct Delivery {
    bool isFinal = false;
    std::optional<ImageSize> pointSize;  // none: no image
};

// Collects the calls of the completions it hands out. Any thread.
class Deliveries {
public:
    ImageRequest::Completion completion();
    // Waits until `count` calls arrived (or a few seconds passed) and returns them all.
    std::vector<Delivery> waitFor(std::size_t count);
    std::vector<Delivery> received() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<Delivery> deliveries_;
};

class ImageStoreFixture : public CatalogFixture {
protected:
    ImageStoreFixture();
    ~ImageStoreFixture() override;

    // Waits until the store's queues and background writes are idle; a test failure
    // when they stay busy.
    void settle();

    // An asset of `type` whose stored file holds `contents`, of `width` × `height`.
    std::shared_ptr<Asset> assetWithFile(const std::string& id, AssetType type, const Bytes& contents, int width,
                                         int height, const std::optional<std::string>& fileID = std::nullopt);
    // A JPEG asset of that size.
    std::shared_ptr<Asset> jpegAsset(const std::string& id, int width, int height);

    ImageRequest request(const Asset& asset, Size size, Deliveries& deliveries,
                         const std::string& identifier = "GridCell");
    // Fetches `asset`'s thumbnail at `size` for "GridCell" and waits until the store
    // is idle again; answers what was delivered.
    std::vector<Delivery> fetchAndSettle(const Asset& asset, Size size);

    LoggerReset loggerReset;
    std::shared_ptr<RecordingDestination> logged = std::make_shared<RecordingDestination>(Logger::Level::error);
    ImageStore& store;
};

}  // namespace plimo::test
