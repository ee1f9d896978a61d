/*
 * Checks asset cells inside a live grid: what they display for each kind of item, when they ask
 * for a thumbnail, and how badges, selection and name editing behave. A test places items in the
 * fixture's draft and passes them to show, which rebuilds the model and lays out the grid;
 * cell(row) then gives the cell bound to that row. The configure callback finds an item by its row
 * number, so items and model rows must stay in step. Input arrives as mouse clicks on the
 * viewport, key presses in the editor or posted notifications, and results are read from the cell,
 * the asset or the shared undo coordinator.
 */
#include <QLineEdit>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTest>
#include <map>
#include <gtest/gtest.h>

#include "Platform/Notify/NotificationCenter.hpp"
#include "PlimoCore/ActionCoordinator/ActionCoordinator.hpp"
#include "PlimoCore/Colors/ColorValue.hpp"
#include "PlimoCore/Import/ImportItem.hpp"
#include "PlimoCore/Models/Catalog/Color.hpp"
#include "PlimoApp/PUIKit/Collection/CellDelegate.hpp"
#include "PlimoApp/PUIKit/FlowGridView.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/VQProgressLayer.hpp"
#include "PlimoApp/UI/CollectionViewCells/AssetCell.hpp"
#include "tests/PlimoApp/Cells/CellGridFixture.hpp"
#include "tests/support/ImageFixtures.hpp"
#include "tests/support/KitFixture.hpp"
#include "tests/support/app/AppTestSupport.hpp"

namespace plimo::app {
namespace {

using Badge = BadgeStack::Badge;
using LoadState = AssetCellContentView::LoadState;

// Ignores the index and the other argument, so the tests' geometry depends on side alone. The grid
// does not see a change of side by itself: relayout has to follow.
class SquareCells : public FlowGridLayoutSource {
public:
    QSize itemSize(const QModelIndex&, int) const override { return {side, side}; }
    int side = 120;
};

// Keeps the clicked badges in order. The answer is false for a type badge and true for the rest,
// and the badge click test relies on that false to let the click go on and select the cell.
class BadgeClicks : public QObject, public AssetCellDelegate {
public:
    bool assetCell(AssetCell&, const Badge& badge, const QPoint&) override {
        clicked.push_back(badge);
        return badge.kind != Badge::Kind::type;
    }
    std::vector<Badge> clicked;
};

// A grid of asset cells over items of the fixture's draft, one per row.
class AssetGrid : public testing::CellGridFixture<AssetCell, SquareCells> {
protected:
    AssetGrid() {
        // The flag is static and so outlives a test: the name visibility test ends with it on.
        // Resetting it here keeps the tests independent of their order.
        AssetCell::setShowTypeBadges(false);
        // Four cells of 120 fill the width of 480 exactly, so a scroll bar taking any of it would
        // push the fourth column to the next line and shift the rows.
        grid.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Reads items and canEdit at the moment a cell is configured, so a test that changes
        // either has to call show afterwards for the cells to pick it up.
        cells->setConfigure([this](CollectionCell& cell, const QModelIndex& index) {
            auto& asset = static_cast<AssetCell&>(cell);
            asset.setDelegate(&clicks);
            asset.configure(items[index.row()], canEdit);
        });
        grid.resize(480, 240);  // 4 columns, 2 lines
        grid.show();
    }
    // The coordinator is shared by the whole process. Without this, a rename's undo step would
    // still be there when another test expects canUndo to be false.
    ~AssetGrid() override { ActionCoordinator::shared().clear(); }

    // The asset's own name is left empty, so the caption falls back to a placeholder. Without a
    // value no Color object is made at all, which is the case of a colour asset that has no
    // colour.
    std::shared_ptr<Item> colorItem(const std::string& id, std::optional<ColorValue> value) {
        std::shared_ptr<Item> item = placeAsset(*draft, id, "", AssetType::color);
        if (value) {
            auto color = main().insertNewObject<Color>(Color::entityName);
            color->setAsset(item->asset());
            color->update(*value);
        }
        return item;
    }
    // In viewport coordinates, so the result depends on the scroll position: work it out after
    // scrolling, not before.
    QPoint centreOf(int row) const { return grid.visualRect(model.index(row, 0)).center(); }

    BadgeClicks clicks;
};

// Rows 1 and 2 both lack a file and differ only in their history. The one synced before waits for
// a download, while the one whose file is marked new has nowhere to get it from and shows an
// error.
TEST_F(AssetGrid, DisplayPathsByWhatTheItemHolds) {
    std::shared_ptr<Item> downloaded = placeAsset(*draft, "png", "Logo", AssetType::png);
    storeFile(*downloaded->asset());
    std::shared_ptr<Item> remote = placeAsset(*draft, "remote", "Remote", AssetType::png);
    remote->setLastSync(at(1));
    std::shared_ptr<Item> missingNew = placeAsset(*draft, "gone", "Gone", AssetType::png);
    missingNew->asset()->setIsFileNew(true);
    std::shared_ptr<Item> note = makeItem(*draft, "note", ItemType::inlineNote);
    std::shared_ptr<Item> colour = colorItem("red", ColorValue(1, 0, 0, 1));
    show({downloaded, remote, missingNew, note, colour});

    struct Case {
        int row;
        const char* name;
        // Empty means that the content has no load state, as for a placeholder; this differs from
        // complete, which a colour reports although it has no file.
        std::optional<LoadState> load;
        bool ring;
        bool placeholderImage;
        bool requested;
    };
    const Case cases[] = {
        {0, "file on disk: thumbnail asked for", LoadState::complete, false, false, true},
        {1, "file elsewhere: pending ring", LoadState::pending, true, false, false},
        {2, "new file missing: placeholder", std::nullopt, false, true, false},
        {3, "a note: placeholder", std::nullopt, false, true, false},
        {4, "colour: swatch, nothing to load", LoadState::complete, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AssetCell& shown = cell(c.row);
        EXPECT_EQ(shown.contentView().loadState(), c.load);
        EXPECT_EQ(shown.contentView().isRingShown(), c.ring);
        // A placeholder is recognised by its size of 200 by 200, so the rows without one must
        // report other dimensions.
        EXPECT_EQ(shown.contentView().dimensions() == QSizeF(200, 200), c.placeholderImage);
        EXPECT_EQ(shown.thumbnailRequest().has_value(), c.requested);
    }
    EXPECT_EQ(cell(0).thumbnailRequest()->identifier, "AssetCell");
    // Nothing in the test sets this code: displaying the cell records the missing file on the
    // asset itself, and the error badge checked next goes with it.
    EXPECT_EQ(missingNew->asset()->syncErrorCode(), SyncError::Code::localAssetFileRemoved);
    EXPECT_EQ(cell(2).contentView().badgeStack().badges(), std::vector{Badge::error()});
    EXPECT_FALSE(cell(3).canEdit());
    EXPECT_TRUE(cell(3).nameValue().isEmpty());
    // A colour without a name of its own is called by its nearest named colour.
    EXPECT_EQ(cell(4).placeholder(), QString::fromStdString(colour->asset()->primaryColor()->colorName()));
    // The comparison above would also hold if colorName itself gave the fallback word, so this
    // rules that out.
    EXPECT_NE(cell(4).placeholder(), QStringLiteral("Unnamed"));
}

// The asset has been synced but has no stored file, so the cell starts as pending. From there
// notices alone move it on, through in progress to complete.
TEST_F(AssetGrid, DownloadNoticesMoveTheRingAndCompleteLoadsTheThumbnail) {
    std::shared_ptr<Item> remote = placeAsset(*draft, "remote", "Remote", AssetType::png);
    remote->setLastSync(at(1));
    show({remote});
    AssetCell& shown = cell(0);
    const std::string key = remote->asset()->fileKey();
    // The checks after each call run without a turn of the event loop, so the cell has to react
    // before post returns.
    auto post = [](const std::string& fileKey, AssetFileNotification::Status status) {
        const Notification notice =
            AssetFileNotification(fileKey, AssetFileNotification::Action::downloadStatusChanged(status)).notification();
        NotificationCenter::defaultCenter().post(notice.name, notice.userInfo);
    };
    // A notice for another file must change nothing: the cell has to compare the notice's key with
    // its own.
    post("another-file", AssetFileNotification::Status::inProgress);
    EXPECT_EQ(shown.contentView().loadState(), LoadState::pending);
    post(key, AssetFileNotification::Status::inProgress);
    EXPECT_EQ(shown.contentView().loadState(), LoadState::inProgress);
    EXPECT_TRUE(shown.contentView().ring()->isSpinning());

    // Must come before the notice, so that the cell finds a file to ask a thumbnail for when it
    // hears that the download is complete.
    storeFile(*remote->asset());  // the download wrote the file
    post(key, AssetFileNotification::Status::complete);
    EXPECT_FALSE(shown.contentView().isRingShown());
    EXPECT_FALSE(shown.contentView().ring()->isSpinning());  // a stopped ring stops turning
    ASSERT_TRUE(shown.thumbnailRequest().has_value());
    EXPECT_EQ(shown.thumbnailRequest()->fileKey, key);
}

// A push gives a new asset's file its file id and moves the file to that name,
// maybe before the thumbnail asked for under the asset's own id was made: the cell
// asks again under the new key, and the picture arrives.
TEST_F(AssetGrid, AFileIDGivenAfterTheRequestAsksAgainUnderTheNewKey) {
    std::shared_ptr<Item> pushed = placeAsset(*draft, "imported", "Imported", AssetType::png);
    // A real encoded picture is needed here, because the test waits for the finished thumbnail and
    // does not stop at the request.
    const test::Bytes png = test::encodedSolid(ImageFileType::png, 40, 30);
    storeFile(*pushed->asset(), std::string(png.begin(), png.end()));
    show({pushed});
    AssetCell& shown = cell(0);
    ASSERT_TRUE(shown.thumbnailRequest().has_value());
    // Until the asset has a file id, its own id serves as the file key.
    EXPECT_EQ(shown.thumbnailRequest()->fileKey, pushed->asset()->id());

    pushed->asset()->updateFileID("F-imported");
    // What the session's contexts tell observers once the upload's answer is saved.
    pushed->asset()->notifyObservers({{"fileID", Value("F-imported")}});
    // The new request need not be there as soon as the observers are told, so the test polls for
    // it. The wait ends once the key matches; 30 seconds is only the upper limit.
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown.thumbnailRequest()->fileKey == "F-imported"; }, 30'000));
    EXPECT_EQ(shown.fileKey(), "F-imported");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shown.contentView().imageLayer().image().isNull(); }, 30'000));
}

TEST_F(AssetGrid, ConfigureLoadsNothingUntilDisplay) {
    std::shared_ptr<Item> downloaded = placeAsset(*draft, "png", "Logo", AssetType::png);
    storeFile(*downloaded->asset());
    // This cell is never put in the grid, so configure is all that happens to it. The file is
    // stored, so a missing file cannot be the reason that no request is made.
    AssetCell lone;
    lone.configure(downloaded, true);
    EXPECT_FALSE(lone.thumbnailRequest().has_value());
    EXPECT_FALSE(lone.imageLoaded());
}

// Calls the completions by hand to control the order of the replies. A reply may set the image
// only if its request is still the cell's current one.
TEST_F(AssetGrid, LateReplyAfterReuseLeavesTheImage) {
    std::shared_ptr<Item> first = placeAsset(*draft, "a", "A", AssetType::png);
    storeFile(*first->asset());
    show({first});
    AssetCell& shown = cell(0);
    // A copy, because loadThumbnail replaces the request held by the cell and the old completion
    // is still needed below.
    const ImageRequest stale = *shown.thumbnailRequest();
    ImageRequest newer = stale;
    shown.loadThumbnail();  // a second request for the same file: the first is now stale
    // The checks ask only whether the image is null, so its look does not matter. Its buffer holds
    // 4 x 4 pixels of four bytes each, 64 bytes in all.
    const Image red = [] {
        std::vector<std::uint8_t> pixels(4 * 4 * 4, 0xFF);
        return Image(4, 4, std::move(pixels));
    }();
    stale.completion(stale, true, red);
    EXPECT_TRUE(shown.contentView().imageLayer().image().isNull());
    // The same image is accepted when the current request delivers it, which shows that the first
    // reply was dropped for being stale and not for its contents.
    shown.thumbnailRequest()->completion(*shown.thumbnailRequest(), true, red);
    EXPECT_FALSE(shown.contentView().imageLayer().image().isNull());

    const ImageRequest current = *shown.thumbnailRequest();
    show({placeAsset(*draft, "b", "B", AssetType::png)});  // the cell goes back to the pool
    // The reference is used after its row is gone, so the cell object has to outlive the row. The
    // new item has no stored file, so no picture of its own can appear in a reused cell and
    // confuse the check.
    current.completion(current, true, red);
    EXPECT_TRUE(shown.contentView().imageLayer().image().isNull());
}

TEST_F(AssetGrid, OnlyAWholePointResizeAsksForANewSize) {
    std::shared_ptr<Item> item = placeAsset(*draft, "a", "A", AssetType::png);
    storeFile(*item->asset());
    show({item});
    AssetCell& shown = cell(0);
    const Rect before = shown.thumbnailRequest()->rect;
    // Applies the frame the cell already has: an unchanged size must leave the requested width as
    // it was.
    shown.applyLayoutAttributes(shown.frame(), false);
    EXPECT_EQ(shown.thumbnailRequest()->rect.width, before.width);
    // From 120 to 121 is the smallest whole step, and it must be enough to make the requested
    // width grow.
    source.side = 121;
    grid.relayout();
    EXPECT_GT(shown.thumbnailRequest()->rect.width, before.width);
}

// The name shows if the cell is selected, if it is highlighted or if the flag is on, so of the
// cases listed only the one with all three off hides it.
TEST_F(AssetGrid, NameVisibilityFollowsSelectionHighlightAndTheFlag) {
    show({placeAsset(*draft, "a", "A", AssetType::png)});
    AssetCell& shown = cell(0);
    struct Case {
        bool selected;
        bool highlighted;
        bool flag;
        bool nameShown;
    };
    const Case cases[] = {
        {false, false, false, false}, {true, false, false, true}, {false, true, false, true},
        {true, true, false, true},    {false, false, true, true}, {false, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.selected << c.highlighted << c.flag);
        // Changing the static flag does not by itself touch a cell already on screen, hence the
        // refresh that follows.
        AssetCell::setShowTypeBadges(c.flag);
        shown.refreshContent();  // as the page's toggle does for the visible cells
        shown.setSelected(c.selected, true);
        shown.setHighlighted(c.highlighted, true);
        // Repeated on purpose: setting the same highlight again must leave the name as it was and
        // not flip it back.
        shown.setHighlighted(c.highlighted, true);
        EXPECT_EQ(!shown.isNameHidden(), c.nameShown);
        // Both states are cleared so that the next case starts from a plain cell; the flag needs
        // no reset, as each case sets it first.
        shown.setSelected(false, true);
        shown.setHighlighted(false, true);
    }
}

// A cell reused for a row further down shows that row's selection, not the look of
// the row it showed before; selecting it later shows its name.
TEST_F(AssetGrid, AReusedCellDropsTheSelectionLookOfTheRowItShowedBefore) {
    std::vector<std::shared_ptr<Item>> shown;
    // At 4 to a line, 400 items make 100 lines, or 12,000 points against a viewport of 240.
    // Scrolled to the end, row 0 is far out of view and its cell is free for reuse.
    for (int at = 0; at < 400; ++at) {
        const std::string id = "a" + std::to_string(at);
        shown.push_back(placeAsset(*draft, id, id, AssetType::png));
    }
    show(std::move(shown));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, centreOf(0));
    ASSERT_TRUE(cell(0).contentView().isSelected());

    grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum());
    // Handles the events the scroll left waiting, so that the cells are bound to their new rows
    // before they are examined.
    QCoreApplication::processEvents();
    for (CollectionCell* visible : cells->visibleCells()) {
        auto& asset = static_cast<AssetCell&>(*visible);
        SCOPED_TRACE(visible->index().row());
        EXPECT_FALSE(asset.contentView().isSelected());
        EXPECT_TRUE(asset.isNameHidden());
    }
    // Rows 396 to 399 form the last line, so 398 is its third cell and in view at the maximum
    // scroll position. Its centre is worked out only now, after the scroll.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, centreOf(398));
    EXPECT_TRUE(cell(398).contentView().isSelected());
    EXPECT_FALSE(cell(398).isNameHidden()) << "a selected asset shows its name";
}

// An error takes the place of the uploading badge, whether or not the item was synced before.
// Without an error, an item never synced shows uploading, and a symbol adds its type badge after
// that. The order in the list counts. The symbol's badge is expected even though the fixture has
// turned the type badge flag off.
TEST_F(AssetGrid, StatusAndTypeBadges) {
    std::shared_ptr<Item> newWithError = placeAsset(*draft, "e", "E", AssetType::png);
    newWithError->setSyncErrorCode(SyncError::Code::localAssetFileRemoved);
    std::shared_ptr<Item> newItem = placeAsset(*draft, "n", "N", AssetType::png);
    std::shared_ptr<Item> syncedSymbol = placeAsset(*draft, "s", "S", AssetType::skSymbol);
    syncedSymbol->setLastSync(at(1));
    std::shared_ptr<Item> newSymbol = placeAsset(*draft, "t", "T", AssetType::skSymbol);
    // A synced colour given another one, as a push from the plug-in does: nothing to
    // upload, so nothing to wait for.
    std::shared_ptr<Item> recoloured = placeAsset(*draft, "c", "C", AssetType::color);
    recoloured->setLastSync(at(1));
    recoloured->asset()->replaceFile(*ImportItem::make(ColorValue(0, 1, 0, 1)));
    // Synced before, then a change of it refused: it waits for nothing, it failed.
    std::shared_ptr<Item> syncedRefused = placeAsset(*draft, "r", "R", AssetType::png);
    syncedRefused->setLastSync(at(1));
    syncedRefused->setSyncErrorCode(SyncError::Code::permissionDenied);
    struct Case {
        const char* name;
        std::shared_ptr<Item> item;
        std::vector<Badge> badges;
    };
    const Case cases[] = {
        {"new with error", newWithError, {Badge::error()}},
        {"new", newItem, {Badge::uploading()}},
        {"synced symbol", syncedSymbol, {Badge::typeBadge(AssetType::skSymbol)}},
        {"new symbol", newSymbol, {Badge::uploading(), Badge::typeBadge(AssetType::skSymbol)}},
        {"synced colour given another colour", recoloured, {}},
        {"synced, then refused", syncedRefused, {Badge::error()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new view for each case, so no badge can be left over from the one before.
        AssetCellContentView view;
        view.configure(*c.item);
        EXPECT_EQ(view.badgeStack().badges(), c.badges);
    }
}

TEST_F(AssetGrid, BadgeClicksGoToTheDelegateByTile) {
    // A symbol that was never synced carries two badges, uploading first and its type second,
    // which gives the two tiles clicked below.
    show({placeAsset(*draft, "t", "T", AssetType::skSymbol)});
    const QPoint origin = grid.visualRect(model.index(0, 0)).topLeft();
    // Content at (2, 2), the stack 2 further in: tiles at x 4-20 and 22-38.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, origin + QPoint(21, 8));  // the gap
    EXPECT_TRUE(clicks.clicked.empty());
    // Offset 10 falls in the first tile (4-20) and 30 in the second (22-38), so the recorded order
    // must match the order of the tiles.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, origin + QPoint(10, 8));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, origin + QPoint(30, 8));
    EXPECT_EQ(clicks.clicked, (std::vector{Badge::uploading(), Badge::typeBadge(AssetType::skSymbol)}));
    // The type badge is the cell's own click: it selected the cell.
    EXPECT_TRUE(grid.selectionModel()->isSelected(model.index(0, 0)));
}

TEST_F(AssetGrid, SwatchesShowAlphaWhiteAndContrast) {
    show({colorItem("half", ColorValue(1, 0, 0, 0.5)), colorItem("white", ColorValue(1, 1, 1, 1)),
          colorItem("grey", ColorValue(0.5, 0.5, 0.5, 1)), colorItem("light", ColorValue(0.9, 0.9, 0.6, 1)),
          colorItem("none", std::nullopt)});
    struct Case {
        int row;
        const char* name;
        bool checkerboard;
        double border;
        QColor label;
    };
    // The checkerboard goes with alpha below 1 and the border with pure white; the light colour of
    // row 3 gets neither. The label is white on the red and the mid grey, and takes the icon
    // colour on the two light swatches.
    const Case cases[] = {
        {0, "translucent", true, 0, Qt::white},
        {1, "pure white", false, 1, style::iconColor()},
        {2, "grey 0.5", false, 0, Qt::white},
        {3, "light", false, 0, style::iconColor()},
        {4, "no colour", false, 0, style::darkTextColor()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AssetCellContentView& view = cell(c.row).contentView();
        EXPECT_EQ(view.showsCheckerboard(), c.checkerboard);
        EXPECT_EQ(view.imageBorderWidth(), c.border);
        // QColor::rgb leaves out the alpha, so only the red, green and blue parts are compared.
        EXPECT_EQ(view.labelColor().rgb(), c.label.rgb());
    }
    EXPECT_FALSE(cell(4).contentView().imageBackground().has_value());
    // The swatch fills the content: the grey of a 0.5 swatch shows in the cell's middle.
    const QImage grey = grid.viewport()->grab(grid.visualRect(model.index(2, 0))).toImage();
    // 0.5 of 255 is 127.5, so about 128 is expected, and the tolerance of 2 allows for rounding on
    // the way to the screen.
    EXPECT_NEAR(grey.pixelColor(20, 40).red(), 128, 2);
    // With no colour to find a near name for, the caption falls back to the word for the type.
    EXPECT_EQ(cell(4).placeholder(), QStringLiteral("Color"));
    // Selected, a colour's caption ends in its type as worded, not in lower case.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, centreOf(2));
    ASSERT_TRUE(cell(2).isSelected());
    EXPECT_EQ(cell(2).nameExtension(), QStringLiteral(" - Color"));
}

// Starts with two named items in rows 0 and 1, so that Tab has one neighbour to move to and then
// none.
class AssetRename : public AssetGrid {
protected:
    AssetRename() {
        first = placeAsset(*draft, "a", "Logo", AssetType::png);
        second = placeAsset(*draft, "b", "Icon", AssetType::png);
        show({first, second});
    }
    // Null while the cell has no line edit open. Ask again after each step, because the field
    // comes and goes with editing.
    QLineEdit* editor(int row) { return qobject_cast<QLineEdit*>(cells->editorOf(cell(row))); }
    // Clicks 10 above the bottom edge, where the name is. For row 0 the frame ends at y 119, so
    // the click lands at y 109. On a cell not yet selected this only selects it; a further click
    // opens the name.
    void clickName(int row) {
        const QRect frame = grid.visualRect(model.index(row, 0));
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, QPoint(frame.center().x(), frame.bottom() - 10));
    }
    std::shared_ptr<Item> first;
    std::shared_ptr<Item> second;
};

TEST_F(AssetRename, ClickTheNameTypeAndReturnRenamesWithUndo) {
    clickName(0);  // selects the cell and shows its name
    ASSERT_FALSE(cell(0).isNameHidden());
    EXPECT_EQ(cell(0).nameExtension(), QStringLiteral(".png"));
    clickName(0);  // the visible name opens for editing
    QLineEdit* field = editor(0);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), QStringLiteral("Logo"));
    EXPECT_TRUE(cell(0).nameExtension().isEmpty());  // the bare name while editing
    // Selects the whole old name, so that the typed text replaces it and is not added to it.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, QStringLiteral("Brand mark"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(first->asset()->name(), "Brand mark");
    EXPECT_EQ(editor(0), nullptr);
    EXPECT_EQ(cell(0).nameValue(), QStringLiteral("Brand mark"));
    // One undo has to bring back the old name, so the whole rename must count as a single step and
    // not one for each key.
    ActionCoordinator::shared().undo();
    EXPECT_EQ(first->asset()->name(), "Logo");
}

TEST_F(AssetRename, UnchangedNameMakesNoUndoStepAndNewlinesAndLengthAreCut) {
    ASSERT_TRUE(cell(0).beginEditingName());
    QTest::keyClick(editor(0), Qt::Key_Return);
    EXPECT_FALSE(ActionCoordinator::shared().canUndo());

    // Opening the field a second time also shows that Return ended the first edit, even though
    // nothing was changed.
    ASSERT_TRUE(cell(0).beginEditingName());
    QLineEdit* field = editor(0);
    field->selectAll();
    // Types 120 characters against a limit of 100: the last 20 are dropped.
    QTest::keyClicks(field, QString(120, QLatin1Char('x')));
    EXPECT_EQ(field->text().size(), 100);
    field->setText(QString());
    field->insert(QStringLiteral("a\nb"));
    // Emits the signal directly with the field's current text. The newline must then be removed
    // outright, giving "ab" and not "a b".
    emit field->textEdited(field->text());
    EXPECT_EQ(field->text(), QStringLiteral("ab"));
}

TEST_F(AssetRename, TabMovesToTheNextNameAndStopsAtTheEnd) {
    ASSERT_TRUE(cell(0).beginEditingName());
    QTest::keyClick(editor(0), Qt::Key_Tab);
    // The next field opens only after a delay, so the test clock is moved on by that amount in
    // place of a real wait. The advance after the second Tab gives a wrongly opened field the same
    // chance to appear.
    testing::testClock().advance(AssetCell::kAdjacentEditDelay);
    EXPECT_EQ(editor(0), nullptr);
    ASSERT_NE(editor(1), nullptr);
    EXPECT_TRUE(cell(1).isEditing());
    QTest::keyClick(editor(1), Qt::Key_Tab);
    testing::testClock().advance(AssetCell::kAdjacentEditDelay);
    EXPECT_EQ(editor(1), nullptr);  // no next cell: editing ends there
    EXPECT_FALSE(cell(1).isEditing());
}

TEST_F(AssetRename, ACellThatMayNotEditOpensNoField) {
    // The constructor has already bound the cells with editing allowed, so show has to run again
    // for the new value to reach them.
    canEdit = false;
    show({first});
    EXPECT_FALSE(cell(0).beginEditingName());
    EXPECT_EQ(editor(0), nullptr);
}

}  // namespace
}  // namespace plimo::app
