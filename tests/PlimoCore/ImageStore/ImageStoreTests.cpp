/*
 * Exercises the shared image store against the fixture's catalog: where its caches live, what it
 * renders and writes, what clearing removes, and on which thread results arrive. Most tests fetch
 * or store something, call settle() or wait for one cache's writes, and only then look at the
 * cache or the disk, because files are written in the background. Tests that change the
 * configuration or the environment put the old one back before they end, since the store is one
 * object for the whole process. Expected errors are counted through the fixture's `logged`.
 */
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Image/ImageReader.hpp"

#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Utilities/FileURL.hpp"

#include "tests/PlimoCore/ImageStore/ImageStoreFixture.hpp"
#include "tests/support/TempDir.hpp"

namespace plimo::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using ImageStoreTest = ImageStoreFixture;

// The folder names are spelled out here, mixed case included, so renaming one in the store fails
// this test instead of silently leaving existing cache files behind.
TEST_F(ImageStoreTest, CachesLiveInTheFoldersOfTheCurrentConfiguration) {
    const fs::path caches = Config::current()->contentDirectory() / "caches";
    EXPECT_EQ(ImageStore::thumbnailCacheURL(), caches / "thumbnail_cache");
    EXPECT_EQ(ImageStore::pdfCacheURL(), caches / "pdf_cache");
    EXPECT_EQ(ImageStore::epsCacheURL(), caches / "epsCache");
    EXPECT_EQ(ImageStore::pngCacheURL(), caches / "PNGCache");
    EXPECT_EQ(store.originals().diskPath(), Config::current()->assetDirectory());
    EXPECT_EQ(store.thumbnailDataCache().diskPath(), ImageStore::thumbnailCacheURL());
    EXPECT_TRUE(store.originals().clearToTrash());
    EXPECT_EQ(&ImageStore::shared(), &store);
}

TEST_F(ImageStoreTest, AnotherContentDirectoryEmptiesMemoryAndMovesTheCaches) {
    const auto asset = jpegAsset("A1", 400, 100);
    fetchAndSettle(*asset, {40, 10});
    ASSERT_TRUE(store.existingCache(*asset, "GridCell"));

    // Kept because setup() replaces the current configuration; the old folders are compared with
    // the new ones below, and the configuration is put back from it.
    const auto previous = Config::current();
    TempDir other;
    Config::setup(Config(Config::Service::local(), previous->host(), (other / "catalog").string()));
    // shared() is called again after setup() so that the store takes up the new configuration
    // before its paths are read.
    ImageStore& again = ImageStore::shared();
    EXPECT_EQ(again.thumbnailDataCache().diskPath(), Config::current()->cacheDirectory() / "thumbnail_cache");
    EXPECT_NE(again.thumbnailDataCache().diskPath(), previous->cacheDirectory() / "thumbnail_cache");
    EXPECT_FALSE(again.existingCache(*asset, "GridCell"));
    EXPECT_FALSE(again.thumbnailDataCache().data("A1"));
    Config::setup(*previous);
    // Called for its effect, not its result: the store has to return to the restored folders
    // before `store` is read again.
    ImageStore::shared();
    EXPECT_TRUE(store.thumbnailDataCache().data("A1"));  // the files stayed where they were
}

// The same catalogue under another data home (as a program that starts one library
// after another in one process has it): the folders a configuration names depend on
// the data home when they are asked, so the previous configuration's would name the
// new ones too.
TEST_F(ImageStoreTest, AnotherDataHomeMovesTheCaches) {
    const auto previous = Config::current();
    // Stored as a finished path while the old data home is still set. Asking `previous` later
    // would give a folder under the new home.
    const fs::path previousAssets = previous->assetDirectory();
    // Copied into a string, since setenv below may overwrite the text that getenv points to.
    const std::string previousHome = std::getenv("XDG_DATA_HOME");
    TempDir otherHome;
    setenv("XDG_DATA_HOME", otherHome.path().c_str(), 1);
    Config::setup(Config(Config::Service::local(), previous->host(), previous->catalogContainer()));
    // Read while the other home is in force, but checked only after everything has been restored.
    const std::optional<fs::path> moved = ImageStore::shared().originals().diskPath();
    const fs::path expected = Config::current()->assetDirectory();
    // The variable goes back before the configuration, so that the folders of `previous` resolve
    // under the old home again.
    setenv("XDG_DATA_HOME", previousHome.c_str(), 1);
    Config::setup(*previous);
    EXPECT_EQ(moved, expected);
    EXPECT_NE(moved, previousAssets);
    EXPECT_EQ(ImageStore::shared().originals().diskPath(), previousAssets);
}

TEST_F(ImageStoreTest, ExistingCacheNeverRendersAndNamesANewCache) {
    const auto asset = jpegAsset("A1", 400, 100);
    EXPECT_FALSE(store.existingCache(*asset, "NeverUsed"));
    // A name that was not used before still yields a cache, an empty one, so callers need no null
    // check for new names.
    EXPECT_EQ(store.memoryCache("NeverUsed")->count(), 0u);
    // Gives a render started by mistake the time to write its file; without this wait the next
    // check could pass too early.
    settle();
    EXPECT_FALSE(store.thumbnailDataCache().data("A1"));
}

TEST_F(ImageStoreTest, ClearingKeepsAssetFilesAndConvertedBitmaps) {
    const auto asset = jpegAsset("A1", 400, 100);
    // Fills both the thumbnail file and the "GridCell" memory cache, so the clearing below has
    // something to remove in each.
    fetchAndSettle(*asset, {40, 10});
    store.pngCache().setData(bytesOf("png"), "A1");
    store.pdfCache().setData(bytesOf("pdf"), "A1");
    store.epsCache().setData(bytesOf("eps"), "A1");
    const fs::path temp = Config::current()->contentDirectory() / "temp";
    writeFile(temp / "A1" / "copy.jpg", "copy");
    // Held from before the clearing, to show that the same cache object is emptied and not
    // replaced. Code that keeps such a pointer goes on sharing the store's cache.
    const std::shared_ptr<MemoryCache> named = store.memoryCache("GridCell");

    store.clearImageCaches();
    EXPECT_TRUE(fs::exists(*asset->fileURL()));
    EXPECT_TRUE(store.pngCache().data("A1"));
    EXPECT_FALSE(store.pdfCache().data("A1"));
    EXPECT_FALSE(store.epsCache().data("A1"));
    EXPECT_FALSE(store.thumbnailDataCache().data("A1"));
    EXPECT_FALSE(fs::exists(temp));
    EXPECT_EQ(store.memoryCache("GridCell"), named);  // the name stays, its entries go
    EXPECT_EQ(named->count(), 0u);
}

TEST_F(ImageStoreTest, WriterStoresThePNGThumbnailOrReturnsWhatItGot) {
    // 900x300 fitted into 300 points gives 300x100 points, and two pixels for each point make
    // 600x200.
    const Bytes made = store.cacheThumbnailForAsset("K1", encodedSolid(ImageFileType::png, 900, 300), false);
    const std::optional<Image> thumbnail = decodeImage(ImageInput::bytes(made));
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->pixelSize(), (ImageSize{600, 200}));
    settle();
    EXPECT_EQ(store.thumbnailDataCache().data("K1"), made);

    const Bytes garbage = bytesOf("no image here");
    // Bytes that cannot be decoded come back unchanged, so the caller still has data to use, but
    // they are not written under the key.
    EXPECT_EQ(store.cacheThumbnailForAsset("K2", garbage, false), garbage);
    settle();
    EXPECT_FALSE(fs::exists(ImageStore::thumbnailCacheURL() / "K2"));
    // A count of one also shows that the successful write of K1 logged no error.
    ASSERT_EQ(logged->count(), 1u);
    EXPECT_EQ(logged->records()[0].message, "Failed to create image from original data for thumbnail");
    EXPECT_EQ(logged->lines()[0].find("K2") != std::string::npos, true);
}

TEST_F(ImageStoreTest, AFailedBackgroundWriteIsLoggedWithTheFilesURL) {
    // Puts a plain file where the next key needs a folder.
    store.pdfCache().setData(bytesOf("a file"), "blocker");
    store.pdfCache().setObject(bytesOf("lost"), "blocker/inside", false);  // its folder would be a file
    store.pdfCache().waitForBackgroundWrites();
    ASSERT_EQ(logged->count(), 1U);
    const std::string expected =
        "Cache Failed to write file: " + fileURLString(ImageStore::pdfCacheURL() / "blocker" / "inside") +
        " with error: ";
    // rfind with position 0 matches only at the start, which leaves the system's own error text
    // after the prefix unchecked.
    EXPECT_EQ(logged->messages()[0].rfind(expected, 0), 0U) << logged->messages()[0];
    // The URL starts right after the prefix and has three slashes, that is, an empty host followed
    // by an absolute path.
    EXPECT_EQ(expected.find("file:///"), std::string("Cache Failed to write file: ").size());
}

TEST_F(ImageStoreTest, ConvertedSVGIsCachedOnlyWhenComplete) {
    const Bytes bitmap = encodedSolid(ImageFileType::png, 120, 60);
    // The outer optional tells whether the callback ran, the inner one what it was given. A plain
    // optional could not tell "not called" from "called with nothing".
    std::optional<std::optional<Bytes>> passed;
    store.cacheConvertedSVG({bytesOf("%PDF-"), std::nullopt, bitmap}, "V1", [&](auto data) { passed = data; });
    // Checked before settle(), so the callback has to have run by the time cacheConvertedSVG
    // returns.
    ASSERT_TRUE(passed);
    EXPECT_FALSE(*passed);
    settle();
    for (const fs::path& folder : {ImageStore::pdfCacheURL(), ImageStore::pngCacheURL(),
                                   ImageStore::thumbnailCacheURL(), ImageStore::epsCacheURL()}) {
        // The PDF and the bitmap were present and only the EPS was missing, yet neither of them
        // may be stored: a conversion is cached as a whole or not at all.
        EXPECT_FALSE(fs::exists(folder / "V1")) << folder;
    }

    store.cacheConvertedSVG({bytesOf("%PDF-"), bytesOf("%!PS"), bitmap}, "V1", [&](auto data) { passed = data; });
    ASSERT_TRUE(*passed);
    settle();
    EXPECT_EQ(store.pdfCache().data("V1"), bytesOf("%PDF-"));
    EXPECT_EQ(store.epsCache().data("V1"), bytesOf("%!PS"));
    EXPECT_EQ(store.pngCache().data("V1"), bitmap);
    // The callback receives the very bytes that are stored as the thumbnail, not the converted
    // bitmap's file.
    EXPECT_EQ(store.thumbnailDataCache().data("V1"), **passed);
}

TEST_F(ImageStoreTest, CacheFileURLNamesTheThumbnailFileAndStartsMakingIt) {
    const auto jpeg = jpegAsset("A1", 400, 100);
    const std::optional<fs::path> url = store.cacheFileURL(*jpeg);
    ASSERT_TRUE(url);
    EXPECT_EQ(*url, ImageStore::thumbnailCacheURL() / "A1");
    settle();
    ASSERT_TRUE(fs::exists(*url));
    // The modification time stands in for "was it written again": a second render would replace
    // the file and change it.
    const auto written = fs::last_write_time(*url);
    EXPECT_EQ(store.cacheFileURL(*jpeg), url);  // there already: nothing is made again
    settle();
    EXPECT_EQ(fs::last_write_time(*url), written);

    // A colour has no picture to render, but its path is still named. A path in the answer
    // therefore does not promise that a file exists.
    const auto colour = makeAsset("C1", AssetType::color);
    EXPECT_EQ(store.cacheFileURL(*colour), ImageStore::thumbnailCacheURL() / "C1");
    const auto broken = assetWithFile("B1", AssetType::png, bytesOf("not an image"), 10, 10);
    EXPECT_EQ(store.cacheFileURL(*broken), ImageStore::thumbnailCacheURL() / "B1");
    // A file ID that climbs out of the asset folder gets no path at all, unlike the colour and the
    // broken picture above.
    EXPECT_FALSE(store.cacheFileURL(*makeAsset("H1", AssetType::png, "../../etc/passwd")));
    settle();
    EXPECT_FALSE(fs::exists(ImageStore::thumbnailCacheURL() / "C1"));
    EXPECT_FALSE(fs::exists(ImageStore::thumbnailCacheURL() / "B1"));
    // Comparing the whole list shows that only the broken PNG logged an error; the colour and the
    // refused file ID add none.
    EXPECT_EQ(logged->messages(), std::vector<std::string>{"Failed to create image from original data for thumbnail"});
}

// Whoever asks for the path reads the file at once (the plug-in's previews), so it
// is in place, whole, when the path comes back: for a picture, a Sketch asset's
// archived preview and an SVG's conversion alike.
TEST_F(ImageStoreTest, TheThumbnailFileIsInPlaceWhenItsPathIsGiven) {
    const auto sketch = makeAsset("S1", AssetType::skSymbol);
    writeZip(*sketch->fileURL(), {{"preview.png", encodedSolid(ImageFileType::png, 200, 100)}});
    const std::shared_ptr<Asset> assets[] = {
        jpegAsset("A1", 400, 100),
        sketch,
        assetWithFile("V1", AssetType::svg,
                      bytesOf("<svg xmlns='http://www.w3.org/2000/svg' width='120' height='60'><rect width='120' "
                              "height='60' fill='red'/></svg>"),
                      120, 60),
    };
    for (const auto& asset : assets) {
        SCOPED_TRACE(asset->id());
        const std::optional<fs::path> url = store.cacheFileURL(*asset);
        ASSERT_TRUE(url);
        ASSERT_TRUE(fs::exists(*url));
        // Existence alone would accept a half-written file, so the file is also decoded.
        const std::optional<Image> image = decodeImage(ImageInput::file(*url));
        ASSERT_TRUE(image);
        EXPECT_TRUE(image->hasPixels());
    }
    settle();
}

// Loads a preview and drains the main queue until `count` deliveries arrived.
std::vector<std::optional<ImageSize>> loadPreview(ImageStore& store, const Asset& asset, std::optional<Size> fitIn,
                                                  std::size_t count) {
    // Shared with the callback, so a delivery that comes after a timeout here still writes into a
    // living vector.
    auto received = std::make_shared<std::vector<std::optional<ImageSize>>>();
    store.loadPreviewImage(asset, fitIn, [received](std::optional<Image> image) {
        EXPECT_TRUE(isMainThread());
        received->push_back(image ? std::optional(image->pixelSize()) : std::nullopt);
    });
    // Deliveries run on the main thread, which is this one, so it must drain the main queue
    // itself; simply blocking would keep them from arriving.
    EXPECT_TRUE(drainMainQueueUntil([&] { return received->size() >= count; }, 20s));
    // Once `count` is reached, the remaining work is finished and drained too, so a surplus
    // delivery appears in the result and fails the comparison.
    EXPECT_TRUE(store.previewQueue().waitUntilAllOperationsAreFinished(20s));
    drainMainQueue();
    return *received;
}

TEST_F(ImageStoreTest, PreviewsFitAndShowACachedSizeFirst) {
    using Sizes = std::vector<std::optional<ImageSize>>;
    const auto asset = jpegAsset("A1", 800, 400);
    EXPECT_EQ(loadPreview(store, *asset, Size{2000, 2000}, 1), (Sizes{ImageSize{800, 400}}));  // never enlarged
    EXPECT_EQ(loadPreview(store, *asset, Size{2000, 2000}, 1), (Sizes{ImageSize{800, 400}}));  // cached, same size
    // The cached 800x400 image comes at once, then the one made to fit: 800x400 in 200x200 scales
    // by 0.25 to 200x100.
    EXPECT_EQ(loadPreview(store, *asset, Size{200, 200}, 2), (Sizes{ImageSize{800, 400}, ImageSize{200, 100}}));

    EXPECT_EQ(loadPreview(store, *makeAsset("C1", AssetType::color), std::nullopt, 1), (Sizes{std::nullopt}));
    // The stored JPEG is a valid 10x10 picture, but the asset says 0x0. The asset's own size
    // decides, and the single delivery is empty.
    EXPECT_EQ(loadPreview(store, *assetWithFile("Z1", AssetType::jpg, encodedSolid(ImageFileType::jpeg, 10, 10), 0, 0),
                          std::nullopt, 1),
              (Sizes{std::nullopt}));

    const auto sketch = makeAsset("S1", AssetType::skLayer);
    // With a size set, the load gets past the zero-size case above and fails on the archive, which
    // holds no preview.
    sketch->setWidth(100);
    sketch->setHeight(100);
    writeZip(*sketch->fileURL(), {{"document.json", bytesOf("{}")}});
    EXPECT_EQ(loadPreview(store, *sketch, std::nullopt, 1), (Sizes{std::nullopt}));
    // One record in total, so the colour and the zero-size asset ended without an error.
    ASSERT_EQ(logged->count(), 1u);
    EXPECT_EQ(logged->messages()[0].rfind("Error getting sketch layer data: ", 0), 0u);
}

TEST_F(ImageStoreTest, CircleThumbnailsArriveOnTheMainThread) {
    std::optional<ImageSize> received;
    // The callback captures a local by reference, so the test has to drain the main queue until it
    // has run.
    store.createCircleThumbnail(solidImage(300, 100), 64, [&](Image image) {
        EXPECT_TRUE(isMainThread());
        received = image.pointSize();
    });
    EXPECT_TRUE(drainMainQueueUntil([&] { return received.has_value(); }, 20s));
    EXPECT_EQ(received, (ImageSize{64, 64}));
}

TEST_F(ImageStoreTest, SVGImagesComeFromTheConvertedBitmap) {
    std::promise<std::optional<Image>> made;
    ImageStore::makeSVGImage(bytesOf("<svg xmlns='http://www.w3.org/2000/svg' width='30' height='20'/>"),
                             [&](std::optional<Image> image) { made.set_value(std::move(image)); });
    // Blocks this thread without draining the main queue, so the completion must be called
    // directly or from another thread; one posted to the main queue would leave this waiting
    // forever.
    const std::optional<Image> image = made.get_future().get();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelSize(), (ImageSize{30, 20}));
}

}  // namespace
}  // namespace plimo::test
