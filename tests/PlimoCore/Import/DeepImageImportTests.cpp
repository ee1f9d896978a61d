// Images of 16 bits per sample, imported several at once, get thumbnails that look
// like them: the files are made here with libvips, which the image layer decodes with.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <vips/vips.h>

#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Image/Image.hpp"
#include "PlimoCore/ImageStore/ImageRequest.hpp"
#include "PlimoCore/ImageStore/ImageStore.hpp"
#include "PlimoCore/Import/AssetImport.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"

#include "tests/PlimoCore/Import/ImportKitFixture.hpp"
#include "tests/support/ImageFixtures.hpp"

namespace plimo::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A file format and sample layout of a deep image.
struct DeepFile {
    std::string name;
    const char* saver;  // "pngsave_buffer" or "tiffsave_buffer"
    int bands;          // 1 grey, 2 grey and alpha, 3 RGB, 4 RGBA
};

// The colour every deep image holds, 16 bits per sample, and what 8 bits make of it.
constexpr std::uint16_t kRed = 0xc0c0;
// Both bytes of a sample are equal, so dropping the low byte and dividing by 257 give the same
// 8-bit value: 0x4040 >> 8 is 0x40, and so is 0x4040 / 257. The expected colours therefore don't
// depend on how the depth is reduced.
constexpr std::uint16_t kGreen = 0x4040;
constexpr std::uint16_t kBlue = 0x2020;
constexpr std::uint16_t kGrey = 0x8080;

// The file of `file`'s layout, 800 by 600 pixels of one colour (opaque where it has alpha).
Bytes deepImageBytes(const DeepFile& file) {
    // libvips has to be started before its other calls; starting it again for the next file does
    // nothing more.
    EXPECT_EQ(VIPS_INIT("plimo-tests"), 0);
    constexpr int kWidth = 800;
    constexpr int kHeight = 600;
    const bool grey = file.bands <= 2;
    std::vector<std::uint16_t> samples;
    samples.reserve(static_cast<std::size_t>(kWidth * kHeight * file.bands));
    for (int pixel = 0; pixel < kWidth * kHeight; ++pixel) {
        if (grey) {
            samples.push_back(kGrey);
        } else {
            samples.insert(samples.end(), {kRed, kGreen, kBlue});
        }
        if (file.bands == 2 || file.bands == 4) {
            samples.push_back(0xffff);
        }
    }
    // The length is in bytes, not samples: 800 * 600 * 3 * 2 = 2,880,000 for RGB. libvips takes
    // its own copy, so the image doesn't depend on the vector's storage.
    VipsImage* image = vips_image_new_from_memory_copy(samples.data(), samples.size() * sizeof(std::uint16_t), kWidth,
                                                       kHeight, file.bands, VIPS_FORMAT_USHORT);
    EXPECT_NE(image, nullptr);
    // Raw memory says nothing about colour, so the image is told whether its 16-bit samples are
    // grey or RGB; alpha is simply the additional band.
    image->Type = grey ? VIPS_INTERPRETATION_GREY16 : VIPS_INTERPRETATION_RGB16;
    void* buffer = nullptr;
    std::size_t length = 0;
    // The savers take a variable list of options that nullptr must end. PNG is asked for 16 bits
    // by name, while TIFF takes its depth from the sample format. On success the buffer belongs to
    // this function.
    const int failed = std::string(file.saver) == "pngsave_buffer"
                           ? vips_pngsave_buffer(image, &buffer, &length, "bitdepth", 16, nullptr)
                           : vips_tiffsave_buffer(image, &buffer, &length, nullptr);
    g_object_unref(image);
    EXPECT_EQ(failed, 0) << vips_error_buffer();
    // The encoded bytes are copied out before the GLib allocation holding them is released.
    Bytes bytes(static_cast<std::uint8_t*>(buffer), static_cast<std::uint8_t*>(buffer) + length);
    g_free(buffer);
    return bytes;
}

// Adds the two asynchronous steps of the test as blocking calls. importAll waits by draining the
// main queue, and thumbnails waits on a condition variable without draining it.
class DeepImageImport : public ImportKitFixture {
protected:
    fs::path write(const std::string& name, const Bytes& bytes) {
        writeFile(sources / name, std::string(bytes.begin(), bytes.end()));
        return sources / name;
    }

    // Imports `files` in one job into a new section and answers the created items.
    std::vector<std::shared_ptr<Item>> importAll(const std::vector<fs::path>& files) {
        auto section = makeSection(*draft, "G1");
        main().save();
        // Empty until the job ends. The handler shares ownership, so progress that arrives after
        // the wait has timed out still writes to live storage.
        auto created = std::make_shared<std::optional<std::vector<std::shared_ptr<Item>>>>();
        // These files should import without questions; a warning fails the test and gets no reply.
        const AssetImport::WarningHandler unasked = [](AssetImport&, std::int64_t, const AssetImport::ImportWarning&,
                                                       const AssetImport::Reply&) { ADD_FAILURE() << "no warning"; };
        const AssetImport::ProgressHandler recorded = [created](AssetImport&, const AssetImport::ProgressState& state) {
            using Kind = AssetImport::ProgressState::Kind;
            // A failed job ends the wait as well, instead of using up the 30 seconds; the caller
            // notices missing items by their count.
            if (state.kind == Kind::failed || state.kind == Kind::finished) {
                *created = state.items;
            }
        };
        std::make_shared<AssetImport>(files)->createAll(section, nullptr, unasked, recorded);
        drainMainQueueUntil([&] { return created->has_value(); }, 30s);
        // After a timeout this is an empty vector, which the caller's size check turns into a
        // failure.
        return created->value_or(std::vector<std::shared_ptr<Item>>{});
    }

    // The thumbnails of `assets` as the grid asks for them, all at once; none for each
    // that got none.
    static std::vector<std::optional<Image>> thumbnails(const std::vector<std::shared_ptr<Asset>>& assets) {
        struct Received {
            std::mutex mutex;
            std::condition_variable arrived;
            // The outer optional tells whether the final answer has come, the inner one whether
            // that answer held an image. A request that ends without an image thus still counts as
            // answered.
            std::vector<std::optional<std::optional<Image>>> images;
        };
        auto received = std::make_shared<Received>();
        // Sized before the first request, because each handler writes straight to its own index.
        received->images.resize(assets.size());
        for (std::size_t index = 0; index < assets.size(); ++index) {
            ImageStore::shared().fetchThumbnail(
                ImageRequest::make("GridCell", *assets[index], Size{120, 120},
                                   [received, index](const ImageRequest&, bool isFinal, std::optional<Image> image) {
                                       // Provisional images don't count; only the final one is
                                       // compared.
                                       if (!isFinal) {
                                           return;
                                       }
                                       const std::lock_guard lock(received->mutex);
                                       received->images[index] = std::move(image);
                                       received->arrived.notify_all();
                                   }));
        }
        std::unique_lock lock(received->mutex);
        // The predicate is tested before sleeping too, so answers that came while requests were
        // still being made aren't missed. On timeout it returns false and the unanswered places
        // become none below.
        const bool all = received->arrived.wait_for(lock, 60s, [&] {
            return std::all_of(received->images.begin(), received->images.end(),
                               [](const auto& image) { return image.has_value(); });
        });
        EXPECT_TRUE(all) << "every thumbnail is delivered";
        // The lock is held until the return, so a late handler can't write to an image while it is
        // being moved out. Order is kept: place i belongs to asset i.
        std::vector<std::optional<Image>> images;
        for (auto& image : received->images) {
            images.push_back(image ? std::move(*image) : std::nullopt);
        }
        return images;
    }
};

TEST_F(DeepImageImport, SeveralImportedAtOnceGetThumbnailsThatLookLikeThem) {
    const std::vector<DeepFile> deep{
        {"rgb16.png", "pngsave_buffer", 3},  {"rgba16.png", "pngsave_buffer", 4},
        {"grey16.png", "pngsave_buffer", 1}, {"greyalpha16.png", "pngsave_buffer", 2},
        {"rgb16.tif", "tiffsave_buffer", 3}, {"rgba16.tif", "tiffsave_buffer", 4},
    };
    // The ordinary PNG takes index 0, so the deep file at index i is described by deep[i - 1] in
    // the checks below.
    std::vector<fs::path> files{png("flat", 40)};
    for (const DeepFile& file : deep) {
        files.push_back(write(file.name, deepImageBytes(file)));
    }
    const std::vector<std::shared_ptr<Item>> items = importAll(files);
    // The later loops pair items with files by index, so the counts have to agree before they run.
    ASSERT_EQ(items.size(), files.size());
    std::vector<std::shared_ptr<Asset>> assets;
    for (const auto& item : items) {
        ASSERT_NE(item->asset(), nullptr);
        assets.push_back(item->asset());
    }

    const std::vector<std::optional<Image>> shown = thumbnails(assets);
    for (std::size_t index = 1; index < files.size(); ++index) {
        const DeepFile& file = deep[index - 1];
        SCOPED_TRACE(file.name);
        ASSERT_TRUE(shown[index].has_value());
        // Drawn into the asked square, in the image's colour.
        const Image& image = *shown[index];
        // The source is 800 by 600, so equal sides show that the thumbnail has the shape of the
        // request, not of the file.
        EXPECT_EQ(image.pixelWidth(), image.pixelHeight());
        // Alpha is in the top byte: samples 0xc0c0, 0x4040 and 0x2020 become 0xffc04020, and grey
        // 0x8080 repeats as 0xff808080. Files with alpha expect the same values, since theirs is
        // full.
        const std::uint32_t expected = file.bands <= 2 ? 0xff808080U : 0xffc04020U;
        EXPECT_EQ(pixelAt(image, image.pixelWidth() / 2, image.pixelHeight() / 2), expected);
    }
    ASSERT_TRUE(shown[0].has_value());
    EXPECT_EQ(pixelAt(*shown[0], 60, 1), 0xffff0000U);
    // A failure that was logged but still ended in an image with the right colour is caught here.
    for (const std::string& message : loggedMessages()) {
        EXPECT_EQ(message.find("Failed"), std::string::npos) << message;
    }
}

}  // namespace
}  // namespace plimo::test
