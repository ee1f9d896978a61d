// Screen cases of the grid cells: asset cells (fitted and covering pictures,
// swatches, the placeholder, rings, selection, the name and each badge set), asset
// cells in a grid at grid scales 1, 3 and 6, the loading cell at 80 and 24, the
// empty cell's variants, and the headers, footer and button cells at rest and lit.
#include <QLabel>
#include <QPainter>
#include <QStandardItemModel>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "PlimoApp/PUIKit/Collection/CellDelegate.hpp"
#include "PlimoApp/PUIKit/Collection/CollectionCell.hpp"
#include "PlimoApp/PUIKit/FlowGridView.hpp"
#include "PlimoApp/PUIKit/IconGeometry.hpp"
#include "PlimoApp/PUIKit/Icons.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/Toolbar.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/PUIKit/VQIconButton.hpp"
#include "PlimoApp/PUIKit/VQTextField.hpp"
#include "PlimoApp/UI/CollectionViewCells/AssetCell.hpp"
#include "PlimoApp/UI/CollectionViewCells/AssetCellContentView.hpp"
#include "PlimoApp/UI/CollectionViewCells/BasicCell.hpp"
#include "PlimoApp/UI/CollectionViewCells/BasicHeaderView.hpp"
#include "PlimoApp/UI/CollectionViewCells/ButtonCell.hpp"
#include "PlimoApp/UI/CollectionViewCells/ButtonFooterView.hpp"
#include "PlimoApp/UI/CollectionViewCells/EmptyCell.hpp"
#include "PlimoApp/UI/CollectionViewCells/HeaderFooterView.hpp"
#include "PlimoApp/UI/CollectionViewCells/LoadingCell.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/GallerySource.hpp"
#include "tools/screens/CellBoard.hpp"
#include "tools/screens/ScreenCase.hpp"

namespace plimo::app::screens {
namespace {

// A picture standing for a thumbnail: a landscape with a sun, `size` pixels.
QImage sampleThumbnail(QSize size) {
    // Everything scales with `size`, but both radii of the sun come from the height, so it stays a
    // circle in a wide picture. At 400 by 240 its centre is (280, 72) with a radius of 36, and the
    // ground starts at y = 156 and is 84 high.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(120, 170, 220));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(255, 210, 90));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(size.width() * 0.7, size.height() * 0.3), size.height() * 0.15, size.height() * 0.15);
    painter.setBrush(QColor(80, 150, 90));
    painter.drawRect(QRectF(0, size.height() * 0.65, size.width(), size.height() * 0.35));
    return image;
}

// One asset cell's look without a store behind it: the content view set up by
// `setUp`, and the name as the cell draws it when shown.
struct AssetTile {
    QString name;
    QString extension;
    bool nameShown = false;
    bool selected = false;
    // Called once, in the board's constructor, after the view has its first layout and before its
    // selection and name band are set.
    std::function<void(AssetCellContentView&)> setUp;
};

// Painted cells side by side, each `side` points square with 8 between them.
class AssetTileBoard : public QWidget {
public:
    // Builds one content view per tile, in the same order, so that an index into `tiles_` also
    // finds its view. The views are finished here; painting only reads them.
    AssetTileBoard(std::vector<AssetTile> tiles, int side) : tiles_(std::move(tiles)), side_(side) {
        for (AssetTile& tile : tiles_) {
            auto view = std::make_unique<AssetCellContentView>(this);
            const QRectF bounds(0, 0, side_, side_);
            // The first layout gives the view its bounds before setUp(), which may call
            // layoutImageLayer(); the second takes in what setUp() changed. The content lies 2
            // inside the bounds, so a 140-point tile has 136 by 136 for it.
            view->layout(bounds, bounds.adjusted(2, 2, -2, -2));
            tile.setUp(*view);
            view->layout(bounds, bounds.adjusted(2, 2, -2, -2));
            view->setSelected(tile.selected);
            view->setNameBandHidden(!tile.nameShown);
            views_.push_back(std::move(view));
        }
        setAutoFillBackground(true);
        setPalette(QPalette(Qt::white));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        for (std::size_t i = 0; i < tiles_.size(); ++i) {
            painter.save();
            // Tiles form a single row that never wraps. With a side of 140, tile 5 starts at 8 + 5
            // * 148 = 748 and ends at 888. The restore() below undoes the shift; without it the
            // offsets would add up from tile to tile.
            painter.translate(8 + static_cast<int>(i) * (side_ + 8), 8);
            views_[i]->paint(painter, devicePixelRatioF());
            if (tiles_[i].nameShown) {
                // Painted after the view, so the text lies over its band. The rectangle keeps 2
                // free at the sides and 3 below: for a side of 140 it runs from 2 to 138 across
                // and from 121 to 137 down. assetRenaming() repeats these numbers for its field.
                AssetCell::paintName(painter, QRectF(2, side_ - 3 - 16, side_ - 4, 16), tiles_[i].name,
                                     tiles_[i].extension);
            }
            painter.restore();
        }
    }

private:
    // Same length and order as `views_`: paintEvent() reads both with one index.
    std::vector<AssetTile> tiles_;
    std::vector<std::unique_ptr<AssetCellContentView>> views_;
    int side_;
};

// The order matters: the image layer is laid out from the dimensions, so these come first.
// `pixels` is the asset's own size, which for a covering picture differs from the size of the
// thumbnail.
void showPicture(AssetCellContentView& view, QSize pixels, bool cover) {
    view.setDimensions(QSizeF(pixels), cover);
    view.layoutImageLayer();
    // The store crops covering thumbnails to the cell's square.
    view.setImage(sampleThumbnail(cover ? QSize(300, 300) : pixels));
}

std::unique_ptr<QWidget> assetLooks() {
    // The first two tiles share the dimensions 400 by 240, so they differ only in fitting against
    // covering. The swatches pass the same colour to the swatch and its label, and the label's
    // text is written by hand: it must be changed together with the colour.
    std::vector<AssetTile> tiles = {
        {"Landscape", ".png", false, false,
         [](AssetCellContentView& v) {
             showPicture(v, {400, 240}, false);
         }},
        {"Cover", ".jpg", false, false,
         [](AssetCellContentView& v) {
             showPicture(v, {400, 240}, true);
         }},
        {"Plimo Orange", " - Color", true, false,
         [](AssetCellContentView& v) {
             v.showColorSwatch(QColor(255, 97, 97));
             v.showColorLabel(QColor(255, 97, 97), QStringLiteral("#FF6161"));
         }},
        {"Shade", " - Color", false, false,
         [](AssetCellContentView& v) {
             // The components match the label below: 0.2 * 255 = 51, 0.4 * 255 = 102 and 1 * 255 =
             // 255, with an alpha of one half.
             const QColor half = QColor::fromRgbF(0.2F, 0.4F, 1, 0.5F);
             v.showColorSwatch(half);
             v.showColorLabel(half, QStringLiteral("rgba(51, 102, 255, 0.5)"));
         }},
        {"White", " - Color", false, false,
         [](AssetCellContentView& v) {
             // White on the board's white background, so the picture shows whether the swatch
             // still has a visible edge.
             v.showColorSwatch(Qt::white);
             v.showColorLabel(QColor(Qt::white), QStringLiteral("#FFFFFF"));
         }},
        {"", "", false, false, [](AssetCellContentView& v) { v.showPlaceholderImage(); }},
    };
    auto board = std::make_unique<AssetTileBoard>(std::move(tiles), 140);
    return board;
}

std::unique_ptr<QWidget> assetStates() {
    using LoadState = AssetCellContentView::LoadState;
    using Badge = BadgeStack::Badge;
    std::vector<AssetTile> tiles = {
        {"Pending", ".png", false, false,
         [](AssetCellContentView& v) {
             // No image is set here or in the next tile: the dimensions alone give the load state
             // a frame to be drawn for.
             v.setDimensions(QSizeF(400, 240), false);
             v.layoutImageLayer();
             v.setLoadState(LoadState::pending, false);
         }},
        {"Loading", ".png", false, false,
         [](AssetCellContentView& v) {
             v.setDimensions(QSizeF(400, 240), false);
             v.layoutImageLayer();
             v.setLoadState(LoadState::inProgress, false);
         }},
        {"Selected with a long name in the middle", ".svg", true, true,
         [](AssetCellContentView& v) {
             // The name is far longer than the others, so this tile also shows how paintName()
             // fits it into the band, here over a selected cell.
             showPicture(v, {300, 300}, false);
         }},
        {"Uploading", ".png", true, false,
         [](AssetCellContentView& v) {
             showPicture(v, {300, 200}, false);
             v.badgeStack().setBadges({Badge::uploading()});
         }},
        {"Error", ".png", true, false,
         [](AssetCellContentView& v) {
             showPicture(v, {300, 200}, false);
             v.badgeStack().setBadges({Badge::error()});
         }},
        {"Symbol", ".sketch", true, false,
         [](AssetCellContentView& v) {
             showPicture(v, {300, 200}, false);
             // Two badges at once, to show their order and spacing in the stack; the tiles before
             // have one each.
             v.badgeStack().setBadges({Badge::uploading(), Badge::typeBadge(AssetType::skSymbol)});
         }},
    };
    return std::make_unique<AssetTileBoard>(std::move(tiles), 140);
}

// A field over the name band of a cell being renamed.
std::unique_ptr<QWidget> assetRenaming() {
    // The name is shown but empty: the view keeps its name band while no text is painted under the
    // field.
    std::vector<AssetTile> tiles = {{"", "", true, true, [](AssetCellContentView& v) {
                                         showPicture(v, {300, 200}, false);
                                     }}};
    auto board = std::make_unique<AssetTileBoard>(std::move(tiles), 160);
    auto* field = new VQTextField(board.get());
    field->setFrame(false);
    field->setAlignment(Qt::AlignCenter);
    field->setBackgroundColor(style::fillColor());
    field->setText(QStringLiteral("Brand mark"));
    // The name rectangle of paintEvent(), moved by the board's margin of 8: x = 10, y = 8 + 160 -
    // 19 = 149, 156 wide and 16 high. A change to the side, the margin or that rectangle must be
    // made here too, or the field slips off the band.
    field->setGeometry(8 + 2, 8 + 160 - 3 - 16, 160 - 4, 16);
    return board;
}

// Squares as the gallery layout sizes them for a 900-wide page at `scale`.
std::unique_ptr<QWidget> assetGrid(int scale) {
    // The 76 is taken off the page's width before the layout's rule is applied, so the side is
    // worked out for 824 points.
    const double side = GallerySource::assetSide(900 - 76, scale);
    const int count = 12;
    std::vector<AssetTile> tiles;
    for (int i = 0; i < count; ++i) {
        // Only the second tile is selected and named. The widths cycle through 300, 340 and 380,
        // and tiles 3, 7 and 11, counted from 0, are covering. `i` is captured by value because
        // the function runs later, in the board's constructor, when the loop is over.
        tiles.push_back({QStringLiteral("Asset %1").arg(i + 1), ".png", i == 1, i == 1, [i](AssetCellContentView& v) {
                             showPicture(v, {300 + 40 * (i % 3), 220}, i % 4 == 3);
                         }});
    }
    // The cast drops the fraction, so a tile is never larger than the layout would make it. Twelve
    // tiles need 12 * side + 96 points in width, so the 1700 registered for scale 1 holds sides up
    // to 133.
    auto board = std::make_unique<AssetTileBoard>(std::move(tiles), static_cast<int>(side));
    return board;
}

std::unique_ptr<QWidget> loadingCells() {
    auto board = std::make_unique<CellBoard>();
    auto large = std::make_unique<LoadingCell>();
    // Called by hand, as addPainted() only sets the frame and stores the cell.
    large->didDisplay();
    board->addPainted(std::move(large), QRect(0, 0, 200, 200));
    auto small = std::make_unique<LoadingCell>();
    // The first cell keeps its default loader size; this one is changed before it is displayed.
    small->setLoaderSize(QSizeF(24, 24));
    small->didDisplay();
    board->addPainted(std::move(small), QRect(200, 0, 200, 200));
    return board;
}

std::unique_ptr<QWidget> emptyCell(bool full) {
    auto board = std::make_unique<CellBoard>();
    auto cell = std::make_unique<EmptyCell>();
    if (full) {
        // The last text has two spaces at either end, so the picture shows whether the cell trims
        // them.
        cell->configure(iconImage(QStringLiteral("empty_search"), QSize(64, 64), 2), QStringLiteral("No kits yet"),
                        QStringLiteral("Kits hold your team's design assets, in sections."),
                        QStringLiteral("  Ask the space's owner for access.  "));
        cell->setButtonTitle(QStringLiteral("Create Kit"));
    } else {
        // A null image and no texts leave the title alone, in the same frame as the full variant,
        // so the two pictures show how the layout closes up.
        cell->configure(QImage(), QStringLiteral("Nothing in this section"), std::nullopt, std::nullopt);
        cell->setButtonTitle(std::nullopt);
    }
    // Added as a widget and not painted: the cell's view becomes a child of the board and draws
    // itself.
    board->addWidget(std::move(cell), QRect(0, 0, 560, 360));
    return board;
}

std::unique_ptr<QWidget> headersAndRows() {
    auto board = std::make_unique<CellBoard>();
    auto header = std::make_unique<HeaderFooterView>();
    header->titleLabel()->setText(QStringLiteral("My Favorites"));
    header->toolbar()->items = {Toolbar::makeFlexibleSpace(), Toolbar::makeButtonItem(QStringLiteral("Create Kit"))};
    // `items` is a plain member, so assigning it tells the toolbar nothing; this call makes it
    // take up the new items.
    header->toolbar()->reloadItems();
    board->addWidget(std::move(header), QRect(0, 0, 480, 70));

    auto basic = std::make_unique<BasicHeaderView>();
    basic->titleLabel()->setText(QStringLiteral("Versions"));
    basic->accessoryButton()->setIcon(VQIconType::add, false);
    board->addWidget(std::move(basic), QRect(0, 80, 480, 40));

    // From here `y` runs down the board: the rows lie at 130 and 166, the footer at 202 and the
    // first line of buttons at 242.
    int y = 130;
    for (const bool lit : {false, true}) {
        auto row = std::make_unique<BasicCell>();
        row->setTitle(lit ? QStringLiteral("Lit row") : QStringLiteral("Row at rest"));
        row->setAccessoryIcon(VQIconType::angleRight);
        row->setHighlighted(lit, false);
        board->addPainted(std::move(row), QRect(0, y, 480, 32));
        y += 36;
    }
    auto footer = std::make_unique<ButtonFooterView>();
    footer->button()->setTitle(QStringLiteral("Show Code"));
    board->addWidget(std::move(footer), QRect(0, y, 480, 30));
    y += 40;
    int x = 0;
    for (const PMButtonStyle style :
         {PMButtonStyle::primary, PMButtonStyle::secondary, PMButtonStyle::cancel, PMButtonStyle::subtle}) {
        // Each style is drawn at rest and then lit, so the two states stand side by side.
        for (const bool lit : {false, true}) {
            auto button = std::make_unique<ButtonCell>();
            button->setStyle(style);
            button->setText(QStringLiteral("Button"));
            button->setHighlighted(lit, false);
            board->addPainted(std::move(button), QRect(x, y, 110, 50));
            x += 120;
            // Four buttons fit on a line, at 0, 120, 240 and 360; the step to 480 passes 400 and
            // wraps. That makes two styles per line, at 242 and 302, and the last line ends at
            // 352, inside the case's height of 420.
            if (x > 400) {
                x = 0;
                y += 60;
            }
        }
    }
    return board;
}

// Only the functions are stored during static initialisation; no widget is built until a case's
// `make` is called, which matters because Qt needs its application object before any widget. The
// lambdas fix the argument of assetGrid() and emptyCell(), as `make` takes none. The boards do not
// size themselves, so a change to the tile count or side needs a new size here: six tiles of 140
// end at 888 of 900.
const ScreenCaseRegistrar cellsRegistrar({
    {QStringLiteral("cells"), QStringLiteral("asset-pictures-swatches-placeholder"), QSize(900, 160), assetLooks},
    {QStringLiteral("cells"), QStringLiteral("asset-rings-selection-badges"), QSize(900, 160), assetStates},
    {QStringLiteral("cells"), QStringLiteral("asset-renaming"), QSize(180, 180), assetRenaming},
    {QStringLiteral("cells"), QStringLiteral("asset-grid-scale-1"), QSize(1700, 180), [] { return assetGrid(1); }},
    {QStringLiteral("cells"), QStringLiteral("asset-grid-scale-3"), QSize(2300, 210), [] { return assetGrid(3); }},
    {QStringLiteral("cells"), QStringLiteral("asset-grid-scale-6"), QSize(2900, 260), [] { return assetGrid(6); }},
    {QStringLiteral("cells"), QStringLiteral("loading-80-and-24"), QSize(400, 200), loadingCells},
    {QStringLiteral("cells"), QStringLiteral("empty-with-everything"), QSize(560, 360), [] { return emptyCell(true); }},
    {QStringLiteral("cells"), QStringLiteral("empty-title-only"), QSize(560, 360), [] { return emptyCell(false); }},
    {QStringLiteral("cells"), QStringLiteral("headers-rows-footer-buttons"), QSize(480, 420), headersAndRows},
});

}  // namespace
}  // namespace plimo::app::screens
