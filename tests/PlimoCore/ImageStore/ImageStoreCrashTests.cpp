// A process killed while it writes thumbnail data and converted SVG files leaves
// each file whole or absent. The child is this test program itself, started again
// with a variable and a filter that run only the writing loop below.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "Platform/Image/ImageReader.hpp"

#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/ImageStore/ImageStore.hpp"

#include "tests/support/ImageFixtures.hpp"
#include "tests/support/SpawnSelf.hpp"
#include "tests/support/TempDir.hpp"

namespace plimo::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kChildVariable = "PLIMO_IMAGE_STORE_CRASH_CHILD";

Config configFor(const fs::path& container) {
    return Config(Config::Service::local(),
                  {.name = "Plimo", .bundleID = "com.plimoapp.Plimo", .version = "1.0", .buildNumber = 1},
                  container.string());
}

// What the child writes, so the parent can tell a whole file from a part.
Bytes pageBytes(char tag) { return Bytes(256 * 1024, static_cast<std::uint8_t>(tag)); }
const Bytes& bitmapBytes() {
    static const Bytes bitmap = encoded(noiseImage(300, 200), ImageFileType::png);
    return bitmap;
}

TEST(ImageStoreCrashChild, WritesUntilKilled) {
    const char* container = std::getenv(kChildVariable);
    if (container == nullptr) {
        GTEST_SKIP() << "runs only as the child of ImageStoreCrash";
    }
    Config::setup(configFor(container));
    ImageStore& store = ImageStore::shared();
    const Bytes original = encoded(noiseImage(900, 600), ImageFileType::jpeg);
    const SVGConverterResult converted{pageBytes('P'), pageBytes('E'), bitmapBytes()};
    for (int i = 0;; ++i) {
        const std::string key = std::to_string(i % 6);
        (void)store.cacheThumbnailForAsset("k" + key, original, false);
        store.cacheConvertedSVG(converted, "s" + key, [](const auto&) {});
        store.thumbnailDataCache().waitForBackgroundWrites();
        store.pdfCache().waitForBackgroundWrites();
        store.epsCache().waitForBackgroundWrites();
        store.pngCache().waitForBackgroundWrites();
    }
}

// The files of `folder` that carry a key (the writers' temporary files begin with a dot).
std::vector<fs::path> keyedFiles(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        if (entry.path().filename().string().front() != '.') {
            files.push_back(entry.path());
        }
    }
    return files;
}

TEST(ImageStoreCrash, KilledWritesLeaveWholeFilesOrNone) {
    TempDir folder;
    const Config config = configFor(folder / "catalog");
    const fs::path caches = config.cacheDirectory();
    std::minstd_rand random(20261214);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const pid_t child = spawnSelf({std::string(kChildVariable) + "=" + (folder / "catalog").string()},
                                      {"--gtest_filter=ImageStoreCrashChild.*"});
        ASSERT_GT(child, 0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline && keyedFiles(caches / "pdf_cache").size() < 2) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 50'000));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself";

        const std::vector<fs::path> thumbnails = keyedFiles(caches / "thumbnail_cache");
        EXPECT_FALSE(thumbnails.empty());
        for (const fs::path& file : thumbnails) {
            const std::optional<Image> image = decodeImage(ImageInput::file(file));
            ASSERT_TRUE(image) << file;
            // 300 points of the original at two pixels each; the bitmap has only 300 pixels.
            const bool fromBitmap = file.filename().string().front() == 's';
            EXPECT_EQ(image->pixelSize(), fromBitmap ? (ImageSize{300, 200}) : (ImageSize{600, 400})) << file;
        }
        for (const auto& [name, expected] :
             {std::pair{"pdf_cache", pageBytes('P')}, {"epsCache", pageBytes('E')}, {"PNGCache", bitmapBytes()}}) {
            for (const fs::path& file : keyedFiles(caches / name)) {
                EXPECT_EQ(readFile(file).size(), expected.size()) << file;
            }
        }
    }
}

}  // namespace
}  // namespace plimo::test
