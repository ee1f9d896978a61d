// The cells of the quick preview: which kind shows which item, where a file's view
// goes in its cell, what the image cell shows for colours, missing files and items
// without an asset (and that it keeps a loaded picture and drops a late one), how
// the file view shows text, GIFs and other files, and how a text style's sample
// wraps and follows its asset.
#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QMovie>
#include <QPlainTextEdit>
#include <QTest>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "PlimoCore/ImageStore/ImageStore.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Color.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoApp/UI/Preview/FilePreviewView.hpp"
#include "PlimoApp/UI/Preview/ImagePreviewCell.hpp"
#include "PlimoApp/UI/Preview/QLPreviewCell.hpp"
#include "PlimoApp/UI/Preview/TextStylePreviewCell.hpp"
#include "tests/support/KitFixture.hpp"
#include "tests/support/app/AppTestSupport.hpp"

namespace plimo::app {
namespace {

// A 1 × 1 GIF of two frames (black, then white), a tenth of a second each.
QByteArray twoFrameGIF() {
    // The two frames differ in a single byte. The pixel is passed as hex digits and joined with
    // the others before fromHex() decodes the whole text.
    const auto frame = [](const char* pixel) {
        return QByteArray::fromHex(QByteArray("21f904000a0000002c0000000001000100000202") + pixel + "0100");
    };
    return QByteArray::fromHex(
               "474946383961"
               "01000100"
               "800000"
               "000000"
               "ffffff") +
           frame("44") + frame("4c") + QByteArray::fromHex("3b");
}

class PreviewCells : public test::KitFixture {
protected:
    // The stream is a temporary, so the file is flushed and closed before its path is returned and
    // a view can read it at once. Writing the same name twice replaces the file.
    std::filesystem::path writeTemp(const std::string& name, const QByteArray& bytes) {
        const std::filesystem::path path = std::filesystem::temp_directory_path() / ("plimo-preview-" + name);
        std::ofstream(path, std::ios::binary).write(bytes.constData(), bytes.size());
        written.push_back(path);
        return path;
    }
    // The fixture is destroyed after the locals of the test body, so a view that had a file open
    // is gone by the time the file is removed.
    ~PreviewCells() override {
        for (const std::filesystem::path& path : written) {
            std::filesystem::remove(path);
        }
    }
    std::vector<std::filesystem::path> written;
};

TEST_F(PreviewCells, EachKindOfItemGetsItsCell) {
    using Kind = AssetPreviewCell::Kind;
    // Vector files and GIFs go to the file view, with one exception: EPS is shown as an image.
    // Types without a cell of their own, unknown included, fall to the image cell.
    const std::pair<AssetType, Kind> table[] = {
        {AssetType::svg, Kind::file},       {AssetType::pdf, Kind::file},      {AssetType::gif, Kind::file},
        {AssetType::eps, Kind::image},      {AssetType::png, Kind::image},     {AssetType::jpg, Kind::image},
        {AssetType::tiff, Kind::image},     {AssetType::color, Kind::image},   {AssetType::textStyle, Kind::textStyle},
        {AssetType::skSymbol, Kind::image}, {AssetType::skLayer, Kind::image}, {AssetType::unknown, Kind::image},
    };
    int row = 0;
    for (const auto& [type, kind] : table) {
        SCOPED_TRACE(static_cast<int>(type));
        // The counter gives each item an identifier of its own, "I0" to "I11".
        const std::shared_ptr<Item> item = placeAsset(*draft, "I" + std::to_string(row++), "Name", type);
        EXPECT_EQ(AssetPreviewCell::kind(item.get()), kind);
    }
    const std::shared_ptr<Item> bare = makeItem(*draft, "BARE");
    EXPECT_EQ(AssetPreviewCell::kind(bare.get()), Kind::image) << "an item without an asset";
}

TEST(QLPreviewCellSizing, TheFileViewIsSizedCentredOrFilling) {
    struct Case {
        const char* name;
        QSizeF dimensions;
        double scale;
        QRect frame;
    };
    // The cell is 800 × 600 and the bottom 40 stay free, which leaves 560 of height. A 200 × 100
    // view gets x = (800 - 200) / 2 = 300 and y = (600 - 100) / 2 + 25 = 275. A size over the
    // limit is cut in that direction alone: 1000 wide becomes 800 and 700 high becomes 560, with
    // the origin at 0 there.
    const Case cases[] = {
        // 399.9 × 266.6 made whole: 400 × 268, its centre 50 right of and 33.5 below the cell's.
        {"SVG enlarged by a third", {300, 200}, QLPreviewCell::kSVGScale, QRect(250, 200, 400, 268)},
        {"centred 25 below the middle", {200, 100}, 1, QRect(300, 275, 200, 100)},
        {"too wide: the whole width", {1000, 100}, 1, QRect(0, 275, 800, 100)},
        {"too tall: top to 40 above the bottom", {100, 700}, 1, QRect(350, 0, 100, 560)},
        {"no dimensions: the whole place", {0, 0}, 1, QRect(0, 0, 800, 560)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QLPreviewCell::previewFrame(QSizeF(800, 600), c.dimensions, c.scale), c.frame);
    }
    const QRect svg = QLPreviewCell::previewFrame(QSizeF(800, 600), {300, 200}, QLPreviewCell::kSVGScale);
    // The centre is taken in floating point because QRect::center() works in whole pixels with
    // inclusive edges and would give (449, 333). Here it is (450, 334), so the expected offset is
    // (50, 34) after rounding to whole pixels.
    EXPECT_EQ(QRectF(svg).center() - QPointF(400, 300), QPointF(50, 34));
}

TEST_F(PreviewCells, TheImageCellShowsSwatchesAndMessages) {
    ImagePreviewCell cell;
    cell.resize(600, 400);

    const std::shared_ptr<Item> colour = placeAsset(*draft, "C0", "Ink", AssetType::color);
    // The colour is an object of its own that points to the asset, so it has to be linked before
    // the cell is configured with the item.
    auto swatch = main().insertNewObject<Color>(Color::entityName);
    swatch->setAsset(colour->asset());
    swatch->update(ColorValue(0.1, 0.1, 0.4, 0.5));
    cell.configure(colour);
    cell.aboutToDisplay();
    EXPECT_EQ(cell.label(), QString::fromStdString(swatch->displayString()));
    EXPECT_EQ(cell.labelColor(), QColor(Qt::white)) << "white on a dark colour";
    EXPECT_EQ(cell.previewRequests(), 0) << "a colour asks for no preview";

    const std::shared_ptr<Item> remote = placeAsset(*draft, "R0", "Remote", AssetType::png);
    remote->asset()->setIsDownloaded(false);
    // The same cell is reused for all three items, so each message must also replace what the item
    // before it left behind.
    cell.configure(remote);
    EXPECT_EQ(cell.label(), QStringLiteral("Downloading..."));

    const std::shared_ptr<Item> bare = makeItem(*draft, "BARE");
    cell.configure(bare);
    EXPECT_EQ(cell.label(), QStringLiteral("Preview unavailable")) << "at once, without a transition";
    EXPECT_TRUE(cell.imageLayer().image().isNull());
}

TEST_F(PreviewCells, TheImageCellKeepsItsPictureAndDropsALateOne) {
    QImage png(40, 20, QImage::Format_ARGB32);
    png.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    png.save(&buffer, "PNG");
    const std::shared_ptr<Item> picture = placeAsset(*draft, "P0", "Red", AssetType::png);
    picture->asset()->setWidth(40);
    picture->asset()->setHeight(20);
    // The file is in the store before the asset is marked as downloaded. An asset without that
    // mark would only get the "Downloading..." label and no picture.
    storeFile(*picture->asset(), bytes.toStdString());
    picture->asset()->setIsDownloaded(true);
    main().save();

    ImagePreviewCell cell;
    cell.resize(600, 400);
    cell.configure(picture);
    cell.aboutToDisplay();
    // The preview arrives asynchronously, so the test runs the event loop and due timers until the
    // image is there. It stops here on a timeout, since the checks below need a loaded picture.
    ASSERT_TRUE(testing::waitRunningDueTimers([&] { return !cell.imageLayer().image().isNull(); }, 30'000));
    const int requests = cell.previewRequests();
    // Configuring with the same item must neither ask for the preview again nor clear the layer,
    // so a repeated call causes no flicker.
    cell.configure(picture);
    EXPECT_EQ(cell.previewRequests(), requests);
    EXPECT_FALSE(cell.imageLayer().image().isNull()) << "the same item keeps its picture";

    // A preview still on its way when the cell moves to another item is dropped.
    const std::shared_ptr<Item> other = placeAsset(*draft, "P1", "Other", AssetType::png);
    other->asset()->setIsDownloaded(false);
    ImagePreviewCell late;
    late.resize(600, 400);
    late.configure(picture);
    late.aboutToDisplay();
    // The request for the first picture is already made when the cell moves on. The new item is
    // not downloaded, so it has no picture of its own and any image found later could only be the
    // late one.
    late.configure(other);
    bool barrier = false;
    // That something does not arrive cannot be waited for directly. A second load of the same
    // asset serves as a marker instead, and the pool and event loop are drained after it before
    // the cell is checked.
    ImageStore::shared().loadPreviewImage(*picture->asset(), Size{100, 100},
                                          [&](std::optional<Image>) { barrier = true; });
    ASSERT_TRUE(testing::waitRunningDueTimers([&] { return barrier; }, 30'000));
    // Whatever the dropped preview set off on the pool or the event loop has run too.
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(60'000));
    // Results posted from pool threads to this thread are delivered only when its events are
    // processed.
    QCoreApplication::processEvents();
    EXPECT_TRUE(late.imageLayer().image().isNull());
    EXPECT_EQ(late.label(), QStringLiteral("Downloading..."));
}

TEST_F(PreviewCells, TheFileViewShowsTextPlaysGIFsAndNamesOtherFiles) {
    // One view is used for all three files, so each call also has to replace the mode and content
    // of the last. The asset may be null, as it is for the text and the binary file.
    FilePreviewView view;
    view.resize(400, 300);

    view.setPreviewItem(nullptr, PreviewItem{writeTemp("notes.txt", "First line\nSecond line"), "notes.txt"});
    EXPECT_EQ(view.mode(), FilePreviewView::Mode::text);
    EXPECT_EQ(view.textView()->toPlainText(), QStringLiteral("First line\nSecond line"));
    EXPECT_TRUE(view.textView()->isReadOnly());
    EXPECT_EQ(view.focusPolicy(), Qt::NoFocus);

    const std::shared_ptr<Item> gif = placeAsset(*draft, "G0", "Spinner", AssetType::gif);
    view.setPreviewItem(gif->asset(), PreviewItem{writeTemp("spinner.gif", twoFrameGIF()), "Spinner"});
    ASSERT_EQ(view.mode(), FilePreviewView::Mode::movie);
    ASSERT_NE(view.movie(), nullptr);
    // Frames are counted from 0, so 1 is the second one. Reaching it proves that the movie is
    // running and not just loaded; the wait ends as soon as it does.
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.movie()->currentFrameNumber() == 1; }, 10'000))
        << "the GIF moves on to its second frame";

    view.setPreviewItem(nullptr, PreviewItem{writeTemp("archive.bin", QByteArray("\x01\x02\x03", 3)), "archive.bin"});
    EXPECT_EQ(view.mode(), FilePreviewView::Mode::icon);
    // Only the start of the caption is fixed, which leaves room for further details after the
    // name.
    EXPECT_TRUE(view.caption().startsWith(QStringLiteral("archive.bin")));
}

TEST_F(PreviewCells, TheTextStyleSampleWrapsAndFollowsOnlyItsAsset) {
    TextStylePreviewCell cell;
    cell.resize(500, 300);
    const std::shared_ptr<Item> first = placeAsset(*draft, "T0", "Body", AssetType::textStyle);
    const std::shared_ptr<Item> second = placeAsset(*draft, "T1", "Title", AssetType::textStyle);
    cell.configure(first);
    ASSERT_NE(cell.sample(), nullptr);
    const QSizeF text = cell.textSize();
    // The sample wraps at the width of the cell less the room kept at the sides, not at the
    // natural width of its text.
    EXPECT_DOUBLE_EQ(cell.sample()->textWidth(), 500 - TextStylePreviewCell::kSideRoom);
    EXPECT_DOUBLE_EQ(cell.textFrame().width(), text.width() + 2);
    EXPECT_EQ(cell.item(), first) << "kept for the preview's markers";

    const int renders = cell.renderCount();
    // The observers are called directly, without changing the asset, so the render count depends
    // on nothing but the key that is passed.
    first->asset()->notifyObservers({{"fileUpdatedAt", Value(1.0)}});
    EXPECT_EQ(cell.renderCount(), renders + 1);
    first->asset()->notifyObservers({{"name", Value(std::string("Other"))}});
    EXPECT_EQ(cell.renderCount(), renders + 1) << "only its three keys";

    cell.configure(second);
    // The count is read again because configuring with another item may itself render. What
    // follows is measured from here.
    const int afterSecond = cell.renderCount();
    first->asset()->notifyObservers({{"isDownloaded", Value(true)}});
    EXPECT_EQ(cell.renderCount(), afterSecond) << "the asset shown before is not heard any more";
    // The second asset must be observed as the first was; otherwise the silence checked above
    // could simply mean that the cell had stopped listening altogether.
    second->asset()->notifyObservers({{"updatedAt", Value(2.0)}});
    EXPECT_EQ(cell.renderCount(), afterSecond + 1);
}

}  // namespace
}  // namespace plimo::app
