/*
 * Checks the sizes a gallery gives its items: first the pure function that turns a row width and a
 * scale into the side of an asset square, then whole items measured against a live grid. The grid
 * supplies the usable width and, through its cell delegate, the cell that may be editing the
 * item's text. Item and row are passed separately, so the same item can be measured in different
 * places.
 */
#include <QStandardItemModel>
#include <gtest/gtest.h>

#include "PlimoApp/PUIKit/Collection/CellDelegate.hpp"
#include "PlimoApp/PUIKit/Collection/CollectionCell.hpp"
#include "PlimoApp/PUIKit/FlowGridView.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/GallerySource.hpp"
#include "tests/support/KitFixture.hpp"

namespace plimo::app {
namespace {

using Style = GallerySource::ItemStyle;

// The table lists frame widths, and the 76 points of insets are taken off before the call. The
// results match equal columns with gaps of 4, rounded down: 1000 at scale 3 leaves 924, five
// columns and four gaps, and (924 − 16) / 5 = 181.6 gives 181.
TEST(GallerySourceSide, WorkedWidthsAndScales) {
    struct Case {
        double frameWidth;
        int scale;
        double side;
    };
    const Case cases[] = {
        {1000, 1, 128}, {1000, 3, 181}, {1000, 6, 228},
        {800, 3, 178},  {528, 3, 224},  {528, 6, 223},  // (452 - 4) / 440 × 220 is just below 224 in doubles
        {527, 3, 147},  {400, 3, 160},  {400, 6, 324},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.frameWidth << " at " << c.scale);
        EXPECT_EQ(GallerySource::assetSide(c.frameWidth - 76, c.scale), c.side);
    }
    // Narrow below 452, wide from 452 on.
    EXPECT_EQ(GallerySource::assetSide(451.9, 3), std::floor(((451.9 - 8) / 390) * 130));
    // One step across the limit changes the column count: 451.9 gives three columns, 443.9 / 3
    // rounded down to 147, while 452 gives two, (452 − 4) / 2 = 224.
    EXPECT_EQ(GallerySource::assetSide(452, 3), 224);
}

TEST(GallerySourceSide, NoColumnFitsGivesOneColumnOrNothing) {
    EXPECT_EQ(GallerySource::assetSide(100, 6), 100);  // narrower than one cell: one cell as wide as the row
    EXPECT_EQ(GallerySource::assetSide(0, 3), 0);
    EXPECT_EQ(GallerySource::assetSide(-20, 3), 0);
    // Ordered comparisons with NaN are false, so a plain check for a width of zero or less would
    // let it through.
    EXPECT_EQ(GallerySource::assetSide(std::nan(""), 3), 0);
}

// Stands for a text cell whose editor is open.
class EditingCell : public CollectionCell {
public:
    bool isEditingText() const override { return editing; }
    bool editing = false;
};

class OneSize : public FlowGridLayoutSource {
public:
    QSize itemSize(const QModelIndex&, int) const override { return {50, 50}; }
};

class GallerySizes : public test::KitFixture {
protected:
    GallerySizes() {
        for (int row = 0; row < 3; ++row) {
            model.appendRow(new QStandardItem(QString::number(row)));
        }
        grid.setLayoutSource(&layout);
        cells = new CellDelegate(&grid);
        cells->registerClass<EditingCell>(QStringLiteral("Text"));
        // 576 less the 76 points of insets leaves a row width of 500, the figure the tests below
        // expect.
        grid.resize(576, 400);
        grid.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        grid.show();
        grid.setModel(&model);
    }
    // The counter gives each item its own id, so several items can live in one draft.
    std::shared_ptr<Item> textItem(ItemType type, const std::string& text) {
        std::shared_ptr<Item> item = makeItem(*draft, "t" + std::to_string(++made), type);
        item->setContent(text);
        return item;
    }
    // The row's model data plays no part in the item passed in. The index only says which place is
    // meant and which cell stands there.
    Style sizeAt(Item* item, int row) { return source.size(item, model.index(row, 0), grid); }

    QStandardItemModel model;
    OneSize layout;
    FlowGridView grid;
    CellDelegate* cells = nullptr;
    GallerySource source;
    int made = 0;
};

// An inset of 240 on the right comes off as well: 576 − 76 − 240 = 260.
TEST_F(GallerySizes, UsableWidthLeavesOutInsetsAndTheInspector) {
    EXPECT_EQ(source.usableWidth(grid), 576 - 76);
    grid.setContentInsets(0, 240);
    EXPECT_EQ(source.usableWidth(grid), 576 - 76 - 240);
}

TEST_F(GallerySizes, NoItemIsAZeroFlowingItemAndAssetsAreSquares) {
    EXPECT_EQ(sizeAt(nullptr, 0), (Style{Style::Kind::flowing, QSizeF(0, 0)}));
    source.setAssetSize(QSizeF(150, 150));
    std::shared_ptr<Item> png = placeAsset(*draft, "p", "P", AssetType::png);
    EXPECT_EQ(sizeAt(png.get(), 0), (Style{Style::Kind::flowing, QSizeF(150, 150)}));
}

// The same heading is measured at two rows, so the text height cancels out and the difference is
// exactly the gap of 64.
TEST_F(GallerySizes, HeadingsGetTheirGapOnlyAfterTheFirstPlace) {
    std::shared_ptr<Item> heading = textItem(ItemType::heading, "# Buttons");
    const Style first = sizeAt(heading.get(), 0);
    const Style second = sizeAt(heading.get(), 1);
    EXPECT_EQ(first.kind, Style::Kind::spanning);
    EXPECT_EQ(first.size.width(), 500);
    EXPECT_GT(first.size.height(), 2);
    EXPECT_EQ(second.size.height(), first.size.height() + 64);
}

// The resting heights are measured before the flag is set, so a height remembered from that call
// must not swallow the extra 36. The cells of all rows are marked as editing, which shows that the
// heading is left out because of its type.
TEST_F(GallerySizes, AnEditedNoteGetsRoomBelowAndAHeadingDoesNot) {
    std::shared_ptr<Item> note = textItem(ItemType::inlineNote, "A note about buttons");
    std::shared_ptr<Item> heading = textItem(ItemType::heading, "Heading");
    const double resting = sizeAt(note.get(), 1).size.height();
    const double headingResting = sizeAt(heading.get(), 0).size.height();
    for (CollectionCell* cell : cells->visibleCells()) {
        static_cast<EditingCell*>(cell)->editing = true;
    }
    EXPECT_EQ(sizeAt(note.get(), 1).size.height(), resting + 36);
    EXPECT_EQ(sizeAt(heading.get(), 0).size.height(), headingResting);
}

TEST_F(GallerySizes, MeasuredHeightsAreReusedPerWidth) {
    std::shared_ptr<Item> note = textItem(ItemType::inlineNote, std::string(60, 'w') + " words that wrap when narrow");
    const double wide = sizeAt(note.get(), 1).size.height();
    EXPECT_EQ(sizeAt(note.get(), 1).size.height(), wide);
    EXPECT_EQ(source.cachedHeightCount(), 1u);
    // The usable width falls from 500 to 200 − 76 = 124, so the text needs more lines. The height
    // for the old width stays in the cache, hence two entries.
    grid.resize(200, 400);
    EXPECT_GT(sizeAt(note.get(), 1).size.height(), wide);
    EXPECT_EQ(source.cachedHeightCount(), 2u);
}

TEST_F(GallerySizes, TextStylesFlowAtRowWidthWithRoomForTheirName) {
    std::shared_ptr<Item> named = placeAsset(*draft, "s1", "Body", AssetType::textStyle);
    // A name of spaces counts as no name, so this item gets no room for one.
    std::shared_ptr<Item> blank = placeAsset(*draft, "s2", "   ", AssetType::textStyle);
    const Style namedStyle = sizeAt(named.get(), 0);
    const Style blankStyle = sizeAt(blank.get(), 0);
    EXPECT_EQ(namedStyle.kind, Style::Kind::flowing);
    EXPECT_EQ(namedStyle.size.width(), 500);
    // The name only adds height when the asset carries a text style: 76 instead of 48, so 28 more.
    // The branch keeps the test valid for either kind of asset.
    if (named->asset()->textStyle()) {
        EXPECT_EQ(namedStyle.size.height() - blankStyle.size.height(), 76 - 48);
    } else {
        EXPECT_EQ(namedStyle.size.height(), blankStyle.size.height());  // bare fonts: 48 either way
    }
}

}  // namespace
}  // namespace plimo::app
