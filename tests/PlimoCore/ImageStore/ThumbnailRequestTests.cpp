/*
 * Tests how the image store answers thumbnail requests: from memory before the call returns, or
 * through a fetch that uses stored thumbnail data or makes it from the asset's original. A test
 * asks for an asset's thumbnail, gathers the answers in a Deliveries and compares their text from
 * describe. Suspending the thumbnail queue before asking keeps a fetch waiting, so that joining,
 * priority and cancelling can be checked before it runs. settle comes before the checks that
 * nothing more arrived and of what a fetch left behind.
 */
#include <filesystem>
#include <future>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "Platform/Image/ImageReader.hpp"

#include "PlimoCore/ImageStore/ThumbnailFetchOperation.hpp"

#include "tests/PlimoCore/ImageStore/ImageStoreFixture.hpp"

namespace plimo::test {
namespace {

// "final 100x50", "provisional 100x50" or "final none", one per delivery.
std::string describe(const std::vector<Delivery>& deliveries) {
    std::string text;
    for (const Delivery& delivery : deliveries) {
        text += text.empty() ? "" : ", ";
        text += delivery.isFinal ? "final " : "provisional ";
        // The casts drop fractions, so 40.7 by 20.2 would read 40x20.
        text += delivery.pointSize ? std::to_string(static_cast<int>(delivery.pointSize->width)) + "x" +
                                         std::to_string(static_cast<int>(delivery.pointSize->height))
                                   : "none";
    }
    return text;
}

using ThumbnailRequests = ImageStoreFixture;

TEST_F(ThumbnailRequests, ColdRequestMakesTheThumbnailDataOnceAndAnswersOnce) {
    const auto asset = jpegAsset("A1", 1000, 400);  // elongated: fitted, not covered
    Deliveries deliveries;
    store.fetchThumbnail(request(*asset, {100, 80}, deliveries));
    EXPECT_EQ(describe(deliveries.waitFor(1)), "final 100x80");
    // waitFor(1) would not notice a second answer that comes later, so the list is read again
    // after settling.
    settle();
    EXPECT_EQ(describe(deliveries.received()), "final 100x80");

    // The data keeps 300 points at two pixels each, for every size asked later.
    const std::optional<Bytes> data = store.thumbnailDataCache().data("A1");
    ASSERT_TRUE(data);
    // The long side becomes 300 x 2 = 600 pixels and the short side follows the original's
    // proportions, 600 x 400 / 1000 = 240. The requested 100x80 plays no part in it.
    const std::optional<Image> thumbnail = decodeImage(ImageInput::bytes(*data));
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->pixelSize(), (ImageSize{600, 240}));
    EXPECT_TRUE(std::filesystem::exists(ImageStore::thumbnailCacheURL() / "A1"));
    // An entry belongs to an asset and a name together: the fetch filled the one for GridCell, and
    // the same asset still has none for InspectorRow.
    EXPECT_TRUE(store.existingCache(*asset, "GridCell"));
    EXPECT_FALSE(store.existingCache(*asset, "InspectorRow"));
}

TEST_F(ThumbnailRequests, MemoryAnswersTheExactSizeAtOnceAndAnotherSizeTwice) {
    const auto asset = jpegAsset("A1", 1000, 400);
    fetchAndSettle(*asset, {100, 80});

    Deliveries exact;
    store.fetchThumbnail(request(*asset, {100, 80}, exact));
    EXPECT_EQ(describe(exact.received()), "final 100x80");  // before fetchThumbnail returned

    // Memory holds 100x80, which does not match 50x40: it serves as a placeholder at once, and a
    // second answer then brings the size asked for.
    Deliveries other;
    store.fetchThumbnail(request(*asset, {50, 40}, other));
    EXPECT_EQ(describe(other.received()), "provisional 100x80");
    EXPECT_EQ(describe(other.waitFor(2)), "provisional 100x80, final 50x40");
    settle();
    EXPECT_EQ(exact.received().size(), 1u);
}

TEST_F(ThumbnailRequests, EqualRequestsShareOneFetchAndEachGetsItsOwnSize) {
    const auto asset = jpegAsset("A1", 1000, 400);
    // Without the suspension the first fetch could begin delivering before the second request
    // arrives, and would then no longer take it.
    store.thumbnailQueue().setSuspended(true);
    Deliveries first;
    Deliveries second;
    const ImageRequest firstRequest = request(*asset, {100, 80}, first);
    store.fetchThumbnail(firstRequest);
    store.fetchThumbnail(request(*asset, {50, 40}, second));
    // The first request still finds the operation after the second has joined, although the
    // operation's own request is now the newer one, 50x40.
    const auto operation = store.operation(firstRequest);
    ASSERT_TRUE(operation);
    EXPECT_EQ(store.thumbnailQueue().operationCount(), 1u);
    EXPECT_EQ(operation->request().rect.size(), (Size{50, 40}));

    store.thumbnailQueue().setSuspended(false);
    EXPECT_EQ(describe(first.waitFor(1)), "final 100x80");
    EXPECT_EQ(describe(second.waitFor(1)), "final 50x40");
    settle();
    EXPECT_FALSE(store.operation(firstRequest));
    // The memory entry has the newest request's size.
    Deliveries again;
    store.fetchThumbnail(request(*asset, {50, 40}, again));
    EXPECT_EQ(describe(again.received()), "final 50x40");
}

TEST_F(ThumbnailRequests, AFetchThatBeganDeliveringTakesNoMoreRequests) {
    const auto asset = jpegAsset("A1", 1000, 400);
    store.thumbnailQueue().setSuspended(true);
    Deliveries first;
    const ImageRequest firstRequest = request(*asset, {100, 80}, first);
    store.fetchThumbnail(firstRequest);
    const auto operation = store.operation(firstRequest);
    ASSERT_TRUE(operation);

    // Hold the delivery queue so the second request's step and the first fetch's
    // removal both wait behind it, the request first.
    std::promise<void> release;
    // A shared_future can be copied into the block. Should an assertion below return early,
    // destroying the promise also ends the wait, so the delivery queue does not stay blocked.
    std::shared_future<void> released = release.get_future().share();
    store.thumbnailDeliveryQueue().async([released] { released.wait(); });
    Deliveries second;
    store.fetchThumbnail(request(*asset, {50, 40}, second));
    store.thumbnailQueue().setSuspended(false);
    EXPECT_EQ(describe(first.waitFor(1)), "final 100x80");
    ASSERT_TRUE(store.thumbnailQueue().waitUntilAllOperationsAreFinished(std::chrono::seconds(20)));
    EXPECT_TRUE(operation->isFinished());
    // After the release the second request meets a finished fetch, which it cannot join, so it
    // needs a fetch of its own. The removal queued behind it must tell the new fetch from the
    // finished one.
    release.set_value();

    // The finished fetch's late removal leaves the new fetch's entry alone.
    EXPECT_EQ(describe(second.waitFor(1)), "final 50x40");
    settle();
    EXPECT_EQ(describe(first.received()), "final 100x80");
}

TEST_F(ThumbnailRequests, DemotingLowersAWaitingFetchAndAskingAgainRaisesIt) {
    const auto asset = jpegAsset("A1", 1000, 400);
    Deliveries deliveries;
    const auto nobody = jpegAsset("A2", 10, 10);
    store.demoteRequest(request(*nobody, {10, 10}, deliveries));  // no fetch: nothing happens
    EXPECT_FALSE(store.operation(request(*nobody, {10, 10}, deliveries)));

    store.thumbnailQueue().setSuspended(true);
    const ImageRequest first = request(*asset, {100, 80}, deliveries);
    store.fetchThumbnail(first);
    store.demoteRequest(first);
    ASSERT_TRUE(store.operation(first));
    EXPECT_EQ(store.operation(first)->queuePriority(), QueuePriority::low);
    // Asking again joins the waiting fetch, which without the raise would stay behind work of
    // normal priority. Both requests write to the same Deliveries, hence the two answers below.
    store.fetchThumbnail(request(*asset, {100, 80}, deliveries));
    EXPECT_EQ(store.operation(first)->queuePriority(), QueuePriority::normal);
    store.thumbnailQueue().setSuspended(false);
    EXPECT_EQ(describe(deliveries.waitFor(2)), "final 100x80, final 100x80");
}

TEST_F(ThumbnailRequests, CancelledBeforeStartingCompletesOnceWithoutImage) {
    const auto asset = jpegAsset("A1", 1000, 400);
    store.thumbnailQueue().setSuspended(true);
    Deliveries deliveries;
    const ImageRequest first = request(*asset, {100, 80}, deliveries);
    store.fetchThumbnail(first);
    const auto operation = store.operation(first);
    ASSERT_TRUE(operation);
    store.cancelAll();
    // The cancelled fetch must still end and answer, or its receiver would wait forever. The
    // answer has no image, and no thumbnail data is written.
    store.thumbnailQueue().setSuspended(false);
    EXPECT_EQ(describe(deliveries.waitFor(1)), "final none");
    settle();
    EXPECT_EQ(deliveries.received().size(), 1u);
    EXPECT_TRUE(operation->isFinished());
    EXPECT_FALSE(operation->isExecuting());
    EXPECT_FALSE(store.thumbnailDataCache().data("A1"));
}

TEST_F(ThumbnailRequests, CoverFillsASquareOfTheShorterSideAndRecordsTheRect) {
    const auto asset = jpegAsset("A1", 300, 200);  // a JPEG of these proportions covers
    ASSERT_TRUE(asset->cover());
    // The shorter side of 80x40 is 40, so the image delivered is a 40x40 square. The 1000x400
    // assets above are fitted instead and are delivered at the full size asked for.
    EXPECT_EQ(describe(fetchAndSettle(*asset, {80, 40})), "final 40x40");
    Deliveries again;
    // The entry is compared by the size asked for, 80x40. If it kept the delivered 40x40, this
    // request would count as another size and get a provisional answer first.
    store.fetchThumbnail(request(*asset, {80, 40}, again));
    EXPECT_EQ(describe(again.received()), "final 40x40");  // an exact hit: the entry says 80 x 40
}

TEST_F(ThumbnailRequests, OriginalsAreFoundByFileKey) {
    const auto withoutFileID = jpegAsset("A1", 400, 100);
    const auto withFileID =
        assetWithFile("A2", AssetType::png, encodedSolid(ImageFileType::png, 400, 100), 400, 100, "F2");
    Deliveries deliveries;
    store.fetchThumbnail(request(*withoutFileID, {40, 10}, deliveries));
    store.fetchThumbnail(request(*withFileID, {40, 10}, deliveries));
    EXPECT_EQ(describe(deliveries.waitFor(2)), "final 40x10, final 40x10");
    settle();
    // Without a file ID the asset's own ID is the key, A1; with one the key is F2, not A2.
    EXPECT_TRUE(store.thumbnailDataCache().data("A1"));
    EXPECT_TRUE(store.thumbnailDataCache().data("F2"));
}

TEST_F(ThumbnailRequests, WhatCannotBeReadEndsWithoutImage) {
    struct Case {
        const char* name;
        std::function<std::shared_ptr<Asset>()> make;
    };
    const Bytes preview = encodedSolid(ImageFileType::png, 64, 64);
    const Case cases[] = {
        {"no original", [&] { return makeAsset("N1", AssetType::png); }},
        {"original no image", [&] { return assetWithFile("N2", AssetType::png, bytesOf("not an image"), 10, 10); }},
        {"sketch archive without preview",
         [&] {
             auto asset = makeAsset("N3", AssetType::skSymbol);
             // This archive can be opened but holds no preview, unlike the next case, whose file
             // is not there at all.
             writeZip(*asset->fileURL(), {{"document.json", bytesOf("{}")}});
             return asset;
         }},
        {"sketch archive missing", [&] { return makeAsset("N4", AssetType::skLayer); }},
        {"svg that does not convert", [&] { return assetWithFile("N5", AssetType::svg, bytesOf("<svg"), 10, 10); }},
        {"hostile file key", [&] { return makeAsset("N6", AssetType::png, "../N6"); }},
        {"colour", [&] { return makeAsset("N7", AssetType::color); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto asset = c.make();
        Deliveries deliveries;
        store.fetchThumbnail(request(*asset, {40, 40}, deliveries));
        EXPECT_EQ(describe(deliveries.waitFor(1)), "final none");
        settle();
        EXPECT_EQ(deliveries.received().size(), 1u);
        // A failure leaves no memory entry, so it cannot be taken later for a thumbnail that was
        // made.
        EXPECT_FALSE(store.existingCache(*asset, "GridCell"));
    }
}

TEST_F(ThumbnailRequests, SketchAssetsShowTheirArchivesPreview) {
    const auto asset = makeAsset("S1", AssetType::skSymbol);
    writeZip(*asset->fileURL(),
             {{"document.json", bytesOf("{}")}, {"preview.png", encodedSolid(ImageFileType::png, 200, 100)}});
    Deliveries deliveries;
    store.fetchThumbnail(request(*asset, {40, 20}, deliveries));
    // Covering would give a 20x20 square; 40x20 shows that the 200x100 preview is fitted.
    EXPECT_EQ(describe(deliveries.waitFor(1)), "final 40x20");
}

TEST_F(ThumbnailRequests, SVGAssetsAnswerAfterConversionAndKeepItsFiles) {
    const auto asset = assetWithFile(
        "V1", AssetType::svg,
        bytesOf("<svg xmlns='http://www.w3.org/2000/svg' width='120' height='60'><rect width='120' height='60' "
                "fill='red'/></svg>"),
        120, 60);
    Deliveries deliveries;
    store.fetchThumbnail(request(*asset, {40, 20}, deliveries));
    EXPECT_EQ(describe(deliveries.waitFor(1)), "final 40x20");
    settle();
    EXPECT_TRUE(std::filesystem::exists(ImageStore::pdfCacheURL() / "V1"));
    EXPECT_TRUE(std::filesystem::exists(ImageStore::epsCacheURL() / "V1"));
    EXPECT_TRUE(std::filesystem::exists(ImageStore::pngCacheURL() / "V1"));
    EXPECT_TRUE(std::filesystem::exists(ImageStore::thumbnailCacheURL() / "V1"));
}

TEST_F(ThumbnailRequests, ThumbnailDataThatIsNoImageIsMadeAgainNextTime) {
    const auto asset = jpegAsset("A1", 400, 100);
    // The damaged data is put there before any fetch, so the first request finds it and does not
    // turn to the original, which is a good picture.
    store.thumbnailDataCache().setData(bytesOf("damaged"), "A1");
    Deliveries deliveries;
    store.fetchThumbnail(request(*asset, {40, 10}, deliveries));
    EXPECT_EQ(describe(deliveries.waitFor(1)), "final none");
    settle();
    // The failed fetch removes what it could not decode; if the data stayed, the next request
    // would fail on it again.
    EXPECT_FALSE(store.existingCache(*asset, "GridCell"));
    EXPECT_FALSE(store.thumbnailDataCache().data("A1"));

    Deliveries again;
    store.fetchThumbnail(request(*asset, {40, 10}, again));
    EXPECT_EQ(describe(again.waitFor(1)), "final 40x10");
}

}  // namespace
}  // namespace plimo::test
