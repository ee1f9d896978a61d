#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Image/ImageFileType.hpp"

#include "PlimoCore/Import/ImportItem.hpp"

#include "tests/PlimoCore/Import/ImportFixture.hpp"
#include "tests/support/FontFiles.hpp"
#include "tests/support/ImageFixtures.hpp"

namespace plimo::test {
namespace {

// What the callbacks received: the name of the callback and the preview's pixel size
// ("none" for no image).
struct Calls {
    std::vector<std::string> received;  // with pixel sizes
    std::vector<std::string> points;    // the point sizes of the images

    ImportItem::PreviewCallback callback(const std::string& name) {
        return [this, name](const std::shared_ptr<ImportItem>&, const std::optional<Image>& image) {
            if (image) {
                points.push_back(std::to_string(static_cast<int>(image->pointSize().width)) + "x" +
                                 std::to_string(static_cast<int>(image->pointSize().height)));
            }
            received.push_back(name + " " +
                               (image ? std::to_string(image->pixelWidth()) + "x" + std::to_string(image->pixelHeight())
                                      : std::string("none")));
        };
    }
    bool waitFor(std::size_t count) {
        return drainMainQueueUntil([&] { return received.size() >= count; }, std::chrono::seconds(20));
    }
};

using ImportItemPreviewTest = ImportFixture;

TEST_F(ImportItemPreviewTest, RendersOnceAtTheFirstSizeForTheLastCaller) {
    const auto item = make(file("wide.png", text(encodedSolid(ImageFileType::png, 200, 100)))).item;
    ASSERT_NE(item, nullptr);
    Calls calls;
    item->loadPreview(50, calls.callback("first"));
    item->loadPreview(150, calls.callback("second"));  // replaces the first; its size is ignored
    ASSERT_TRUE(calls.waitFor(1));
    drainMainQueue();
    EXPECT_EQ(calls.received, (std::vector<std::string>{"second 50x25"}));

    // Finished: called back at once, on this thread, with the same image.
    item->loadPreview(400, calls.callback("third"));
    EXPECT_EQ(calls.received, (std::vector<std::string>{"second 50x25", "third 50x25"}));

    // A waiting callback cleared with none: nobody is called.
    const auto other = make(file("other.png", text(encodedSolid(ImageFileType::png, 20, 20)))).item;
    other->loadPreview(10, calls.callback("dropped"));
    other->loadPreview(10, nullptr);
    other->loadPreview(10, nullptr);
    ASSERT_TRUE(drainMainQueueUntil([] { return false; }, std::chrono::milliseconds(300)) == false);
    EXPECT_EQ(calls.received.size(), 2U);
}

TEST_F(ImportItemPreviewTest, SVGAndDataRenderWithinTheAskedSide) {
    const auto svg = make(file("wide.svg",
                               "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='50'>"
                               "<rect width='100' height='50' fill='red'/></svg>"))
                         .item;
    const auto data = make(ImportSource::Data{encodedSolid(ImageFileType::jpeg, 30, 60),
                                              ContentType::raster(ContentType::RasterType::png)})
                          .item;
    ASSERT_NE(svg, nullptr);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->type(), ContentType::raster(ContentType::RasterType::jpg));
    Calls calls;
    svg->loadPreview(40, calls.callback("svg"));
    ASSERT_TRUE(calls.waitFor(1));
    data->loadPreview(20, calls.callback("data"));
    ASSERT_TRUE(calls.waitFor(2));
    // An SVG's side is in points: the converter draws at twice the pixels.
    EXPECT_EQ(calls.received, (std::vector<std::string>{"svg 80x40", "data 10x20"}));
    EXPECT_EQ(calls.points, (std::vector<std::string>{"40x20", "10x20"}));
}

TEST_F(ImportItemPreviewTest, KindsWithoutAnImageCallBackWithNone) {
    std::vector<std::shared_ptr<ImportItem>> items = {ImportItem::make(ColorValue(0, 1, 0, 1))};
    if (const std::optional<std::string> font = fontBytes(kDejaVuFolder / "DejaVuSans.ttf")) {
        items.push_back(make(file("font.ttf", *font)).item);
    }
    // An SVG whose file is gone by the time its preview is asked for.
    items.push_back(make(file("gone.svg", "<svg width='4' height='4'/>")).item);
    std::filesystem::remove(folder / "gone.svg");

    Calls calls;
    for (const auto& item : items) {
        ASSERT_NE(item, nullptr);
        item->loadPreview(64, calls.callback("item"));
    }
    ASSERT_TRUE(calls.waitFor(items.size()));
    EXPECT_EQ(calls.received, std::vector<std::string>(items.size(), "item none"));
}

}  // namespace
}  // namespace plimo::test
