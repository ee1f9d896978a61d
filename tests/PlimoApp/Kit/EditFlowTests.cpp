// A signed-in editor changes the demo kit's draft section with real widgets: files
// dropped between two items land there and reach the service; in edit mode a
// dragged item moves and its new place is pushed, a heading too, which also moves
// onto another section in the navigator; drags of headings, notes and text styles
// show their cards; Insert… ▸ Heading from the right-click menu adds a heading that
// is typed and pushed; the replace overlay's chooser, and Ctrl+V while it is up,
// give an asset a new file; "Set as Kit Cover" reaches the service; a new user
// rewrites the brand kit's note and heading and installs its text style's font.
// Also the menu's entries, the command titles, the paste anchor and the reorder
// hint.
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDate>
#include <QDrag>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QPixmap>
#include <QRegularExpression>
#include <QTest>
#include <QTextCursor>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>

#include "Platform/Image/ImageFileType.hpp"
#include "Platform/Pasteboard/MemoryPasteboard.hpp"
#include "PlimoCore/Errors/SyncError.hpp"
#include "PlimoCore/Import/PasteboardItems.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Color.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/Catalog/ItemType.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoCore/Models/Content/FontDescription.hpp"
#include "PlimoCore/Models/General/AssetType.hpp"
#include "PlimoCore/Models/General/PasteboardType.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoApp/Extensions/ColorConversion.hpp"
#include "PlimoApp/PUIKit/AlertController.hpp"
#include "PlimoApp/PUIKit/Collection/CellDelegate.hpp"
#include "PlimoApp/PUIKit/ColorPicker/ColorPickerMenu.hpp"
#include "PlimoApp/PUIKit/ColorPicker/VQColorPicker.hpp"
#include "PlimoApp/PUIKit/FlowGridView.hpp"
#include "PlimoApp/PUIKit/ImageLayer.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/MenuController.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/ModalController.hpp"
#include "PlimoApp/PUIKit/NotificationController.hpp"
#include "PlimoApp/PUIKit/ThemeManager.hpp"
#include "PlimoApp/PUIKit/Toast.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/PUIKit/VQTextField.hpp"
#include "PlimoApp/Pasteboard/QtPasteboard.hpp"
#include "PlimoApp/UI/CollectionViewCells/AssetCell.hpp"
#include "PlimoApp/UI/CollectionViewCells/BadgeStack.hpp"
#include "PlimoApp/UI/CollectionViewCells/InlineNoteCell.hpp"
#include "PlimoApp/UI/CollectionViewCells/TextStyleCell.hpp"
#include "PlimoApp/UI/CollectionViewCells/TextStyleStatus.hpp"
#include "PlimoApp/UI/Dashboard/CommandRouter.hpp"
#include "PlimoApp/UI/Dashboard/ContentPageTransfer.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/DropOverlay.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitMessageView.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitSectionPage.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/ReplaceDropController.hpp"
#include "PlimoApp/UI/Dashboard/ContextMenus.hpp"
#include "PlimoApp/UI/Dashboard/GlobalNavigator/NavigatorController.hpp"
#include "PlimoApp/UI/Dashboard/KitController.hpp"
#include "PlimoApp/UI/Dashboard/KitNavigator/KitNavigatorColumn.hpp"
#include "PlimoApp/UI/Dashboard/KitNavigator/KitNavigatorModel.hpp"
#include "PlimoApp/UI/Dashboard/KitNavigator/PageNavigatorCell.hpp"
#include "PlimoApp/UI/Dashboard/MenuItem.hpp"
#include "PlimoApp/UI/Panels/FontPanel/FontPanel.hpp"
#include "tests/support/ImageFixtures.hpp"
#include "tests/support/RecordingMetrics.hpp"
#include "tests/support/SpawnSelf.hpp"
#include "tests/support/TempDir.hpp"
#include "tests/support/TestFonts.hpp"
#include "tests/support/app/AppCloudFlow.hpp"
#include "tests/support/app/AppTestSupport.hpp"
#include "tests/support/cloud/CloudStandIn.hpp"

namespace plimo::app {
namespace {

// Sends a drag of `data` over `target` to `at` and drops it, as Qt's drag loop does;
// the drop's answer (false when the move was refused).
bool dragAndDropOnto(QWidget& target, QMimeData& data, QPoint at,
                     Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction) {
    // The events are sent by hand in the order Qt's drag loop keeps: enter, move, then drop or
    // leave. They point at the caller's `data` without owning it, and sendEvent() returns once the
    // target has handled the event, so the answer can be read straight away.
    QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &enter);
    QDragMoveEvent move(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &move);
    // A refused move ends the drag with a leave instead of a drop, which gives the target the
    // chance to clear what it set up on the enter, such as an overlay or an insertion bar.
    if (!move.isAccepted()) {
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(&target, &leave);
        return false;
    }
    QDropEvent drop(QPointF(at), actions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &drop);
    return drop.isAccepted();
}

// How far pressAndDrag() moves the mouse after the press.
const QPoint kDragMove(30, 0);

// Presses the mouse on the grid's row `row` at `inCell` and moves it by kDragMove,
// far enough to start a drag, then lets go.
void pressAndDrag(FlowGridView& grid, int row, QPoint inCell) {
    // visualRect() is in viewport coordinates and follows the scrolling, so `inCell` counts from
    // the cell's top left corner as it stands now: (40, 20) in a cell at (12, 200) presses at (52,
    // 220).
    const QPoint start = grid.visualRect(grid.model()->index(row, 0)).topLeft() + inCell;
    QTest::mousePress(grid.viewport(), Qt::LeftButton, Qt::NoModifier, start);
    const QPoint end = start + kDragMove;
    // The event is built by hand to carry the left button as held: in a move event the changed
    // button is NoButton, and the held state goes into the buttons argument. The 30 points to the
    // right are beyond Qt's usual start distance of 10.
    QMouseEvent move(QEvent::MouseMove, QPointF(end), grid.viewport()->mapToGlobal(QPointF(end)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(grid.viewport(), &move);
    // The drag has run inside the move above, so the release comes after it and leaves no button
    // pressed for the next call.
    QTest::mouseRelease(grid.viewport(), Qt::LeftButton, Qt::NoModifier, end);
}

// Opens the icon kit's draft for a signed-in demo user and waits until it can be edited. The
// helpers work on the page shown at the moment. What the service holds is read from cloud_ and
// trails the page, so a test checks the page first and then waits for the service.
class EditFlow : public testing::AppCloudFlow {
protected:
    EditFlow() : AppCloudFlow({.signedInDemoUser = true}) {}

    // The extra section is added on the service's side and has to reach the app before it can be
    // shown. Its id is kept for openEmptySection(), and 0 is the draft's version number.
    void seedCloud() override { emptySectionID_ = cloud_.data().addSection(demo_.iconsKitID, 0, "Later"); }

    void SetUp() override {
        AppCloudFlow::SetUp();
        // An ASSERT in the base SetUp() only leaves that function, so a failure there has to be
        // asked for here before the kit is opened.
        if (HasFatalFailure()) {
            return;
        }
        kit_ = openKit(demo_.iconsKitID, demo_.spaceID);
        ASSERT_NE(kit_, nullptr);
        // Two asset rows are the least the tests can work with: they drag from rows.front() to
        // rows.back(), which would be the same item if there were just one.
        ASSERT_TRUE(waitFor([&] { return page() != nullptr && page()->canEdit() && assetRows().size() >= 2; }))
            << "the kit's draft arrives with its sync";
        // A fixed size makes the layout independent of the window's default size, and
        // leftOfAPair() needs room for two cells side by side. The events are processed first so
        // the grid has its new width when relayout() places the cells.
        page()->window()->resize(1200, 900);
        QCoreApplication::processEvents();
        page()->grid()->relayout();
    }

    void TearDown() override {
        // The drag runner is static, while the tests' lambdas refer to their own locals. It is
        // cleared here so that it does not outlive the test that set it.
        ContentPageTransfer::setDragRunner(nullptr);
        ContentPageTransfer::setDragEndReader(nullptr);
        AppCloudFlow::TearDown();
    }

    // Asked for anew on each call, since going to another section can put another page in place.
    // Null when the current page shows something other than a section.
    KitSectionPage* page() { return dynamic_cast<KitSectionPage*>(kit_->contentPageController()->currentPage()); }
    QWidget* viewport() { return page()->grid()->viewport(); }

    // The rows that show asset cells (not full-width), in order.
    std::vector<int> assetRows() {
        std::vector<int> rows;
        const std::vector<std::shared_ptr<Item>> items = page()->items();
        for (std::size_t row = 0; row < items.size(); ++row) {
            // Both conditions count: an item can be an asset and still be laid out across the
            // whole width, and such a row does not suit the tests that drop beside a cell.
            if (items[row]->itemType() == ItemType::asset &&
                page()->kind(page()->grid()->model()->index(static_cast<int>(row), 0)) ==
                    FlowGridLayoutSource::Kind::item) {
                rows.push_back(static_cast<int>(row));
            }
        }
        return rows;
    }
    // Two cells side by side on one line: the left one's row.
    int leftOfAPair() {
        const std::vector<int> rows = assetRows();
        for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
            const QRect left = page()->grid()->itemFrame(page()->grid()->model()->index(rows[i], 0));
            const QRect right = page()->grid()->itemFrame(page()->grid()->model()->index(rows[i + 1], 0));
            // Neighbours in `rows` may have a heading between them, or sit on two lines of the
            // grid, so both the row numbers and the tops are compared. Of asset rows 2, 3 and 5
            // just 2 and 3 can be a pair, and only when their tops agree.
            if (rows[i + 1] == rows[i] + 1 && left.top() == right.top()) {
                return rows[i];
            }
        }
        return -1;
    }
    QPoint viewportPoint(int row, double fractionX) {
        const QRect frame = page()->grid()->visualRect(page()->grid()->model()->index(row, 0));
        // The fraction picks the half of the cell a drop lands in: for a cell that starts at x =
        // 100 and is 200 wide, 0.75 gives x = 250, in the right half, which means after this cell.
        return QPoint(frame.left() + static_cast<int>(frame.width() * fractionX), frame.center().y());
    }
    void select(int row) {
        // ClearAndSelect drops what was selected before, so commands see this row alone. The
        // selection model is changed directly, without a mouse event.
        page()->grid()->selectionModel()->select(page()->grid()->model()->index(row, 0),
                                                 QItemSelectionModel::ClearAndSelect);
    }
    // The item of the section's SVG file, which the replace tests give a new file.
    std::vector<std::shared_ptr<Item>>::const_iterator findSVG(const std::vector<std::shared_ptr<Item>>& items) {
        // The iterator points into the vector passed in, so a caller keeps its own copy of the
        // items and gets the row by subtracting begin(). end() means the section has no SVG file.
        return std::find_if(items.begin(), items.end(), [](const auto& item) {
            return item->asset() && item->asset()->assetType() == AssetType::svg;
        });
    }

    // Replaces the file of the item at `row` as a user does: "Replace file", then the
    // overlay's chooser picks a 32 × 32 SVG square of `colour`; waits until the
    // overlay has closed.
    void replaceThroughTheChooser(int row, const char* colour) {
        // The replace command acts on the selection, so the row is selected first. Validating the
        // entry is also what sets its title: "Replace file" becomes "Replace file..." for an asset
        // with a file.
        select(row);
        MenuItem replace(QStringLiteral("Replace file"), MenuAction::replaceFile);
        EXPECT_TRUE(page()->validateMenuAction(MenuAction::replaceFile, replace));
        EXPECT_EQ(replace.text(), QStringLiteral("Replace file..."));
        dashboard()->commandRouter().trigger(replace);
        ReplaceDropController* overlay = page()->replaceController();
        // This ASSERT and the one on the chooser only leave the helper. A caller that would go
        // wrong without the replacement has to check HasFailure() after the call.
        ASSERT_NE(overlay, nullptr);
        EXPECT_TRUE(overlay->isVisible());
        const std::filesystem::path file = files_.path() / "replacement.svg";
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // on disk before the chooser picks it.
        std::ofstream(file) << R"(<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32">)"
                            << R"(<rect width="32" height="32" fill=")" << colour << R"("/></svg>)";
        QTest::mouseClick(overlay->chooseFilesButton(), Qt::LeftButton);
        QFileDialog* chooser = overlay->chooser();
        ASSERT_NE(chooser, nullptr);
        EXPECT_EQ(chooser->windowTitle(), QStringLiteral("Import Assets"));
        chooser->selectFile(QString::fromStdString(file.string()));
        // QFileDialog::accept() is a protected slot, so it is called by name through the
        // meta-object.
        QMetaObject::invokeMethod(chooser, "accept");
        EXPECT_TRUE(waitFor([&] { return page()->replaceController() == nullptr; })) << "the overlay closes";
    }

    // Shows the seeded empty section ("Later") of the icon kit's draft.
    void openEmptySection() {
        std::shared_ptr<Section> empty;
        // The section was added on the service's side, so the fetch is repeated until the app has
        // it too. Callers check HasFatalFailure() afterwards, since an ASSERT here does not end
        // the test.
        ASSERT_TRUE(waitFor([&] {
            empty = Section::fetch(emptySectionID_, 0);
            return empty != nullptr;
        }));
        kit_->goTo(SubNavPoint(KitNavPoint::section(empty)), false);
        // The old page may stay up for a while after goTo(), so the wait ends only when the page
        // shows this very Section object and allows editing.
        ASSERT_TRUE(waitFor([&] { return page() != nullptr && page()->section() == empty && page()->canEdit(); }));
        QCoreApplication::processEvents();
    }

    // Sends a drag of `data` over the grid to `at` and drops it; the drop's answer.
    bool dragAndDrop(QMimeData& data, QPoint at, Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction) {
        return dragAndDropOnto(*viewport(), data, at, actions);
    }

    // Right-clicks the row and answers the menu that opened.
    QMenu* rightClick(int row) {
        // The middle of the cell. The event carries the place twice: in viewport coordinates for
        // the row, and in screen coordinates for the menu.
        const QPoint at = viewportPoint(row, 0.5);
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(viewport(), &click);
        return page()->shownContextMenu();
    }
    static QStringList titles(const QMenu& menu) {
        QStringList shown;
        for (const QAction* action : menu.actions()) {
            // Separators have no text to compare, so each becomes "-" and a whole menu can be
            // checked as one list, groups included.
            shown << (action->isSeparator() ? QStringLiteral("-") : action->text());
        }
        return shown;
    }
    static QAction* actionTitled(const QMenu& menu, const QString& title) {
        // Looks through this menu's own entries only. For an entry of a submenu the submenu is
        // passed, as the test of "Insert..." does.
        for (QAction* action : menu.actions()) {
            if (action->text() == title) {
                return action;
            }
        }
        return nullptr;
    }

    // Whether the grid shows `item` right after `before`.
    bool sitsRightAfter(const std::shared_ptr<Item>& item, const std::shared_ptr<Item>& before) {
        const std::vector<std::shared_ptr<Item>> items = page()->items();
        const auto at = std::find(items.begin(), items.end(), item);
        // The first comparison keeps `at - 1` from stepping before the list, the second covers an
        // item the grid does not show. In an empty list begin() and end() are the same, so the
        // first one already answers false.
        return at != items.begin() && at != items.end() && *(at - 1) == before;
    }
    // Presses the item of `row`, drags it right of the last asset cell and lets the
    // drag drop it there, as a hand does with the mouse; `during` runs as the drag
    // starts. Whether the grid took the drop.
    bool dragBehindTheLast(int row, const std::function<void()>& during = nullptr) {
        // The target row is taken before the drag, while the rows still have their old numbers.
        const int last = assetRows().back();
        bool dropped = false;
        // The runner takes the place of QDrag's own blocking loop: it is called during the mouse
        // move below, delivers the drop to the same grid and reports the action as the loop would.
        // So `dropped` already holds the answer when this function returns.
        ContentPageTransfer::setDragRunner([&](QDrag& drag) {
            if (during) {
                during();
            }
            dropped = dragAndDrop(*drag.mimeData(), viewportPoint(last, 0.9), Qt::MoveAction);
            return dropped ? Qt::MoveAction : Qt::IgnoreAction;
        });
        const QPoint from = viewportPoint(row, 0.5);
        QTest::mousePress(viewport(), Qt::LeftButton, Qt::NoModifier, from);
        // A hand moves a little before the drag starts; then the drag takes the release,
        // as a desktop's drag does: the grid never sees it.
        QTest::mouseMove(viewport(), from + QPoint(1, 1));
        // Three times Qt's start distance, so the second move starts the drag whatever distance
        // the desktop sets.
        QTest::mouseMove(viewport(), from + QPoint(QApplication::startDragDistance() * 3, 0));
        return dropped;
    }
    // Keys sent to the window, as the menu bar's shortcuts take them.
    void keyToWindow(Qt::Key key, Qt::KeyboardModifiers modifiers) {
        // Window shortcuts fire in the active window, so the window is activated and waited for
        // before the key is sent. The ASSERT leaves just this helper when the window does not
        // become active.
        QWidget* window = page()->window();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window->windowHandle(), key, modifiers);
    }
    bool redButtonShown() {
        VQButton* button = dashboard()->navigator()->syncErrorButton();
        return button != nullptr && button->isVisible();
    }

    double serviceOrder(const std::string& itemID) {
        // -1.0 means that the item or its `display_order` is missing. A moved item the service
        // does not have therefore does not compare as greater than one with a place of 0 or more,
        // and a wait for the new order goes on.
        const nlohmann::json body = cloud_.data().itemBody(demo_.iconsKitID, 0, itemID);
        return body.is_object() ? body.value("display_order", -1.0) : -1.0;
    }
    bool serviceHas(const std::string& itemID) {
        // Edits go to the draft, so version 0 is the one to ask for.
        const std::vector<std::string> ids = cloud_.data().itemIDs(demo_.iconsKitID, 0);
        return std::find(ids.begin(), ids.end(), itemID) != ids.end();
    }

    test::TempDir files_;
    std::string emptySectionID_;
    KitController* kit_ = nullptr;
};

TEST_F(EditFlow, AFileDroppedBetweenTwoItemsLandsThereAndIsPushed) {
    const int left = leftOfAPair();
    ASSERT_GE(left, 0);
    // The neighbour is kept as an item, not as a row number, because the drop pushes it one row
    // down.
    const std::shared_ptr<Item> before = page()->items()[static_cast<std::size_t>(left + 1)];
    const std::filesystem::path file = files_.path() / "dropped-square.png";
    const test::Bytes png = test::encodedSolid(ImageFileType::png, 24, 24, 0xff2266aa);
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(file.string()))});

    // The right half of the left cell: the bar at its right edge, the file before its neighbour.
    ASSERT_TRUE(dragAndDrop(data, viewportPoint(left, 0.75)));
    std::shared_ptr<Item> added;
    // The item takes its name from the file without the ending, and that is how it is found here.
    // Its place is checked in the same pass, so an item that is there but not yet in front of the
    // neighbour keeps the wait going.
    ASSERT_TRUE(waitFor([&] {
        const std::vector<std::shared_ptr<Item>> items = page()->items();
        const auto found =
            std::find_if(items.begin(), items.end(), [](const auto& item) { return item->name() == "dropped-square"; });
        if (found == items.end()) {
            return false;
        }
        added = *found;
        return found + 1 != items.end() && *(found + 1) == before;
    })) << "the new item sits just before the neighbour";
    EXPECT_FALSE(page()->insertionBar()->isVisible()) << "the bar goes with the drop";
    // The page can show the item before the service has it, so the push is waited for apart.
    EXPECT_TRUE(waitFor([&] { return serviceHas(added->id()); }));
}

// Starts the drag through the page's transfer instead of the mouse, so this test covers the drop,
// the new order and its push without depending on how a press is read.
TEST_F(EditFlow, InEditModeADraggedItemMovesAndItsOrderIsPushed) {
    const std::vector<int> rows = assetRows();
    const std::shared_ptr<Item> moved = page()->items()[static_cast<std::size_t>(rows.front())];
    const std::shared_ptr<Item> last = page()->items()[static_cast<std::size_t>(rows.back())];
    page()->enterEditMode();
    select(rows.front());
    bool dropped = false;
    ContentPageTransfer::setDragRunner([&](QDrag& drag) {
        // Right of the last cell: after it.
        dropped = dragAndDrop(*drag.mimeData(), viewportPoint(rows.back(), 0.9), Qt::MoveAction);
        return dropped ? Qt::MoveAction : Qt::IgnoreAction;
    });
    // The runner is called inside beginDrag(), so `dropped` can be checked on the next line.
    ASSERT_TRUE(page()->transfer().beginDrag(page()->indexOf(*moved), Qt::NoModifier));
    ASSERT_TRUE(dropped);
    ASSERT_TRUE(waitFor([&] { return sitsRightAfter(moved, last); })) << "the item follows the last cell";
    // Leaving edit mode is what sends the new order, so the service is looked at only after this
    // call.
    page()->exitEditMode();
    EXPECT_TRUE(waitFor([&] { return serviceOrder(moved->id()) > serviceOrder(last->id()); }))
        << serviceOrder(moved->id()) << " vs " << serviceOrder(last->id());
}

// After reordering, a plain click selects the clicked item alone: the inspector and
// Delete act on it only.
TEST_F(EditFlow, AfterReorderingAPlainClickSelectsOnlyTheClickedItem) {
    const std::vector<int> rows = assetRows();
    ASSERT_GE(rows.size(), 2U);
    const std::shared_ptr<Item> moved = page()->items()[static_cast<std::size_t>(rows.front())];
    // The second asset is the one to click since it is not the one being dragged. Even when it is
    // also the last cell, the moved item has to end up behind it.
    const std::shared_ptr<Item> clicked = page()->items()[static_cast<std::size_t>(rows[1])];
    QWidget* window = page()->window();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window->windowHandle(), Qt::Key_E, Qt::ControlModifier);
    ASSERT_TRUE(page()->isEditing());

    // The first item is pressed, dragged behind the last one and dropped there.
    ContentPageTransfer::setDragRunner([&](QDrag& drag) {
        const bool dropped = dragAndDrop(*drag.mimeData(), viewportPoint(rows.back(), 0.9), Qt::MoveAction);
        return dropped ? Qt::MoveAction : Qt::IgnoreAction;
    });
    const QPoint from = viewportPoint(rows.front(), 0.5);
    QTest::mousePress(viewport(), Qt::LeftButton, Qt::NoModifier, from);
    // A hand moves a little before the drag starts; then the drag takes the release,
    // as a desktop's drag does: the grid never sees it.
    QTest::mouseMove(viewport(), from + QPoint(1, 1));
    QTest::mouseMove(viewport(), from + QPoint(QApplication::startDragDistance() * 3, 0));
    // Before the drag the moved item comes first, so its row passing the clicked item's row shows
    // that the drop has taken effect.
    ASSERT_TRUE(waitFor([&] { return page()->indexOf(*moved).row() > page()->indexOf(*clicked).row(); }))
        << "the item moved behind the other";

    QTest::mouseClick(page()->insertPanel()->editItem().button(), Qt::LeftButton);  // "Done"
    ASSERT_FALSE(page()->isEditing());
    // The move shifted the rows, so the index is asked for again. The scrolling comes before
    // visualRect(), which gives the cell's place at that moment; a click at an outdated place
    // would hit another cell.
    const QModelIndex target = page()->indexOf(*clicked);
    page()->grid()->scrollTo(target);
    QTest::mouseClick(viewport(), Qt::LeftButton, Qt::NoModifier, page()->grid()->visualRect(target).center());

    const QModelIndexList selected = page()->grid()->selectionModel()->selectedIndexes();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.front(), target);
    EXPECT_EQ(page()->itemSelection().items(kit_->kit()->kitID()), std::vector<std::shared_ptr<Item>>{clicked})
        << "the inspector and Delete act on the clicked item alone";
}

// A drag held a moment turns edit mode on, and it stays after the drop: the bar
// along the section says so until Done, which sends what was moved meanwhile.
TEST_F(EditFlow, ADragHeldAMomentLeavesEditModeOnWithItsBarUntilDone) {
    const std::vector<int> rows = assetRows();
    const std::shared_ptr<Item> moved = page()->items()[static_cast<std::size_t>(rows.front())];
    const std::shared_ptr<Item> last = page()->items()[static_cast<std::size_t>(rows.back())];
    const auto editBar = [&] { return page()->findChild<QWidget*>(QStringLiteral("sectionEditBar")); };
    bool editingWhileHeld = false;
    // The callback runs inside the drag, before the drop. It moves the test clock 0.05 s past the
    // hold delay and notes whether edit mode came on while the item was still held.
    ASSERT_TRUE(dragBehindTheLast(rows.front(), [&] {
        testing::testClock().advance(KitSectionPage::kReorderEditModeDelay + 0.05);
        editingWhileHeld = page()->isEditing();
    }));
    ASSERT_TRUE(editingWhileHeld);
    ASSERT_TRUE(waitFor([&] { return sitsRightAfter(moved, last); })) << "the item follows the last cell";

    EXPECT_TRUE(page()->isEditing()) << "the mode stays after the drop";
    QWidget* bar = editBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    const QLabel* said = bar->findChild<QLabel*>();
    ASSERT_NE(said, nullptr);
    EXPECT_TRUE(said->text().contains(QStringLiteral("Done (Ctrl+S)"))) << said->text().toStdString();
    // QRect::right() is the last column inside the rectangle, not the one after it. A panel at x =
    // 0 that is 60 wide has right() = 59, so a bar that touches it starts at 60. In the same way
    // the bottom() of a bar at the foot of a page 900 high is 899.
    EXPECT_EQ(bar->geometry().left(), page()->insertPanel()->geometry().right() + 1) << "beside the panel's Done";
    EXPECT_EQ(bar->geometry().bottom(), page()->height() - 1) << "along the bottom of the section";
    // The moved item was the first asset, so with its push held back the service still places it
    // before the last one. The same comparison turns round after Ctrl+S.
    EXPECT_LT(serviceOrder(moved->id()), serviceOrder(last->id())) << "nothing is sent before Done";

    keyToWindow(Qt::Key_S, Qt::ControlModifier);  // "Done"
    EXPECT_FALSE(page()->isEditing());
    EXPECT_FALSE(bar->isVisible());
    EXPECT_TRUE(waitFor([&] { return serviceOrder(moved->id()) > serviceOrder(last->id()); }))
        << serviceOrder(moved->id()) << " vs " << serviceOrder(last->id());

    // Ctrl+E shows the same bar.
    keyToWindow(Qt::Key_E, Qt::ControlModifier);
    EXPECT_TRUE(page()->isEditing());
    EXPECT_TRUE(bar->isVisible());
}

// The edit flow on screens of two device pixels per point. The ratio is the whole
// program's, so a test of it started at ratio 1 runs again in a process of its own
// at ratio 2 and passes when it passes there.
class EditFlowOn2xScreen : public EditFlow {
protected:
    void SetUp() override {
        // In the parent process the child's result is what counts: the test is started again under
        // its full name with QT_SCALE_FACTOR=2, and a failure there fails this one. In the child
        // the ratio is 2, so this branch is passed over and the real set-up runs.
        if (qApp->devicePixelRatio() < 2) {
            const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
            EXPECT_TRUE(
                test::passesInChild(std::string(test->test_suite_name()) + "." + test->name(), {"QT_SCALE_FACTOR=2"}));
            delegated_ = true;
            return;
        }
        EditFlow::SetUp();
    }
    void TearDown() override {
        // The base SetUp() did not run in the parent, so its TearDown() must not run either.
        if (!delegated_) {
            EditFlow::TearDown();
        }
    }

    // Set when the child process did the work. A test body has to check it first, because kit_ is
    // still null then and page() goes through it.
    bool delegated_ = false;
};

// A thumbnail's drag picture is the thumbnail at the size its cell shows it in
// points, drawn with the screen's pixels, not at its pixel size.
TEST_F(EditFlowOn2xScreen, AThumbnailsDragPictureHasTheSizeItShowsAt) {
    if (delegated_) {
        return;
    }
    ASSERT_EQ(page()->grid()->devicePixelRatioF(), 2.0);
    FlowGridView* grid = page()->grid();
    auto* cells = qobject_cast<CellDelegate*>(grid->itemDelegate());
    AssetCell* shown = nullptr;
    int row = -1;
    // A row out of view may have no cell, so each candidate is scrolled to before its cell is
    // asked for. A thumbnail counts once it is loaded and its layer holds an image; until then the
    // search goes round again.
    ASSERT_TRUE(waitFor([&] {
        for (const int candidate : assetRows()) {
            grid->scrollTo(grid->model()->index(candidate, 0));
            auto* cell = dynamic_cast<AssetCell*>(cells->cellForIndex(grid->model()->index(candidate, 0)));
            if (cell != nullptr && cell->imageLoaded() && !cell->contentView().imageLayer().image().isNull()) {
                shown = cell;
                row = candidate;
                return true;
            }
        }
        return false;
    })) << "a thumbnail arrives";
    const QSizeF frame = shown->contentView().imageLayer().frame().size();
    ASSERT_GT(shown->contentView().imageLayer().image().width(), frame.width()) << "a 2x thumbnail has more pixels";
    QPixmap picture;
    // The picture is copied out while the drag is alive. IgnoreAction then ends the drag without a
    // change.
    ContentPageTransfer::setDragRunner([&](QDrag& drag) {
        picture = drag.pixmap();
        return Qt::IgnoreAction;
    });
    // Centre minus top left turns the cell's middle into the offset that pressAndDrag() expects.
    pressAndDrag(*grid, row,
                 grid->visualRect(grid->model()->index(row, 0)).center() -
                     grid->visualRect(grid->model()->index(row, 0)).topLeft());
    ASSERT_FALSE(picture.isNull()) << "the drag shows a picture";
    // With a frame 100 points wide, a picture of 200 pixels that carries ratio 2 measures 100
    // points again. The same pixels at ratio 1 would show twice as wide as the cell's thumbnail.
    EXPECT_EQ(picture.deviceIndependentSize().toSize(), frame.toSize());
    EXPECT_EQ(picture.devicePixelRatio(), 2.0);
}

// The service withdrew the right to edit before the reorder reached it: the refused
// items show the error badge, the left column its red button, and the section stops
// offering edits once the refusal is in, without a sync asked for.
TEST_F(EditFlow, AReorderRefusedForAWithdrawnRightShowsAsRefusedAndEndsEditing) {
    const std::vector<int> rows = assetRows();
    const std::shared_ptr<Item> moved = page()->items()[static_cast<std::size_t>(rows.front())];
    const std::shared_ptr<Item> last = page()->items()[static_cast<std::size_t>(rows.back())];
    const double servedOrder = serviceOrder(moved->id());
    // A sync still under way could bring the new rights before the reorder is made, and the page
    // would then not enter edit mode. Waiting until none runs lets the refusal come from the push.
    ASSERT_TRUE(waitFor([&] { return !Session::current()->isSyncing(); }));
    // The new list leaves out the right to edit. The page has not heard of it yet, which is why it
    // still lets the user reorder below.
    cloud_.data().setKitMemberPermissions(demo_.iconsKitID, demoUserID_,
                                          nlohmann::json::array({"view", "view_all_content"}));

    keyToWindow(Qt::Key_E, Qt::ControlModifier);
    ASSERT_TRUE(page()->isEditing());
    ASSERT_TRUE(dragBehindTheLast(rows.front()));
    keyToWindow(Qt::Key_S, Qt::ControlModifier);  // "Done" sends the new order
    ASSERT_FALSE(page()->isEditing());

    EXPECT_TRUE(waitFor([&] { return moved->syncErrorCode() == SyncError::Code::permissionDenied; })) << syncReport();
    EXPECT_TRUE(waitFor([&] { return !page()->canEdit() && !page()->insertPanel()->isAttached(); }))
        << "the section stops offering edits";
    EXPECT_TRUE(waitFor([&] { return redButtonShown(); }));
    // An exact list: the error badge and nothing beside it.
    const std::vector<BadgeStack::Badge> refused{BadgeStack::Badge::error()};
    EXPECT_TRUE(waitFor([&] { return testing::shownBadges(*page()->grid(), page()->indexOf(*moved)) == refused; }));
    const std::unique_ptr<QMenu> menu = errorContextMenu(moved);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->actions().front()->text(), QStringLiteral("You no longer have permission to edit this kit"));
    // Compared with the value read before the drag, so this also rules out that the service took
    // the move and reported an error as well.
    EXPECT_EQ(serviceOrder(moved->id()), servedOrder) << "the service kept its order";
    // A later sync that has nothing to send keeps the refusal in sight.
    Session::current()->sync();
    ASSERT_TRUE(waitFor([&] { return !Session::current()->isSyncing(); }));
    EXPECT_TRUE(redButtonShown());
}

TEST_F(EditFlow, OutsideEditModeTheOwnItemsAreNotTakenBack) {
    const std::vector<int> rows = assetRows();
    select(rows.front());
    // Starts as true, so the check below fails if the runner is not called. beginDrag() itself
    // still succeeds: the item may be dragged, but its own grid refuses it outside edit mode.
    bool dropped = true;
    ContentPageTransfer::setDragRunner([&](QDrag& drag) {
        dropped = dragAndDrop(*drag.mimeData(), viewportPoint(rows.back(), 0.9), Qt::MoveAction);
        return Qt::IgnoreAction;
    });
    ASSERT_TRUE(page()->transfer().beginDrag(page()->grid()->model()->index(rows.front(), 0), Qt::NoModifier));
    EXPECT_FALSE(dropped);
    EXPECT_FALSE(page()->isEditing());
}

TEST_F(EditFlow, InsertHeadingFromTheMenuIsTypedAndPushed) {
    const int row = assetRows().front();
    QMenu* menu = rightClick(row);
    ASSERT_NE(menu, nullptr);
    QAction* insert = actionTitled(*menu, QStringLiteral("Insert..."));
    ASSERT_NE(insert, nullptr);
    ASSERT_NE(insert->menu(), nullptr);
    // The filter keeps just the entries named here, each matched whole. Entries with other names
    // may stand between them without breaking the test, while the order of these and the one
    // separator is fixed.
    EXPECT_EQ(titles(*insert->menu()).filter(QRegularExpression("^(File|Color|-|Heading|Inline Note)$")),
              (QStringList{"File", "Color", "-", "Heading", "Inline Note"}));
    QAction* heading = actionTitled(*insert->menu(), QStringLiteral("Heading"));
    ASSERT_NE(heading, nullptr);
    // Kept before the trigger: the new heading goes in front of this item, which then moves down a
    // row.
    const std::shared_ptr<Item> clicked = page()->items()[static_cast<std::size_t>(row)];
    heading->trigger();
    menu->close();

    InlineNoteCell* cell = nullptr;
    // The new item's id is not known here, so it is found through the visible cell whose text is
    // being edited.
    ASSERT_TRUE(waitFor([&] {
        auto* cells = qobject_cast<CellDelegate*>(page()->grid()->itemDelegate());
        for (CollectionCell* shown : cells->visibleCells()) {
            if (auto* note = dynamic_cast<InlineNoteCell*>(shown); note != nullptr && note->isEditingText()) {
                cell = note;
                return true;
            }
        }
        return false;
    })) << "the new heading opens for typing";
    const std::shared_ptr<Item> created = cell->item();
    const std::vector<std::shared_ptr<Item>> items = page()->items();
    const auto at = std::find(items.begin(), items.end(), created);
    ASSERT_NE(at, items.end());
    EXPECT_EQ(*(at + 1), clicked) << "inserted before the clicked item";
    // The kit navigator lists the new heading under its section and follows its text.
    const auto navigatorShows = [&](const QString& text) {
        const std::vector<KitHeaderCell*>& headings = kit_->column()->headingCells();
        // Reads the titles that the navigator's heading cells show, so it tests the display and
        // not the stored item.
        return std::any_of(headings.begin(), headings.end(),
                           [&](const KitHeaderCell* heading) { return heading->text() == text; });
    };
    EXPECT_TRUE(waitFor([&] { return navigatorShows(QStringLiteral("Heading")); }));
    // The heading starts out as "Heading". The service has to end up with exactly "Outlines", so
    // the typing must replace that first text and not add to it.
    QTest::keyClicks(cell->editor(), QStringLiteral("Outlines"));
    QTest::keyClick(cell->editor(), Qt::Key_Return);
    EXPECT_TRUE(waitFor([&] {
        // The item or its `data` may still be missing when the service is asked, so the lookups
        // have defaults and the wait simply goes on.
        const nlohmann::json body = cloud_.data().itemBody(demo_.iconsKitID, 0, created->id());
        return body.is_object() &&
               body.value("data", nlohmann::json::object()).value("content", std::string()) == "Outlines";
    }));
    EXPECT_TRUE(waitFor([&] { return navigatorShows(QStringLiteral("Outlines")); }))
        << "the navigator shows the typed heading";
    EXPECT_FALSE(navigatorShows(QStringLiteral("Heading")));
}

TEST_F(EditFlow, TheItemMenuOffersTheEditorsEntries) {
    const std::vector<int> rows = assetRows();
    // The first call clears the old selection and the second adds to it, which leaves two rows
    // selected. The right click then falls on one of them, and the menu has to be for both.
    page()->grid()->selectionModel()->select(page()->grid()->model()->index(rows[0], 0),
                                             QItemSelectionModel::ClearAndSelect);
    page()->grid()->selectionModel()->select(page()->grid()->model()->index(rows[1], 0), QItemSelectionModel::Select);
    QMenu* menu = rightClick(rows[0]);
    ASSERT_NE(menu, nullptr);
    // The selection menu (with "Copy" once a file is downloaded), then the editor's
    // entries. Opening validates the command entries: two items have no single file
    // to replace.
    const QStringList shown = titles(*menu);
    EXPECT_EQ(shown.front(), QStringLiteral("2 assets selected"));
    // The part before the first separator is left out, because whether it holds "Copy" depends on
    // a download that may not be done. From there on the whole menu is fixed, separators included.
    EXPECT_EQ(shown.mid(shown.indexOf(QStringLiteral("-"))),
              (QStringList{"-", "Copy Share Link", "Open in Browser", "-", "Background Color", "Replace...", "-",
                           "Group 2 items", "-", "Delete", "-"}))
        << shown.join(", ").toStdString();
    EXPECT_FALSE(actionTitled(*menu, QStringLiteral("Replace..."))->isEnabled());
    EXPECT_TRUE(actionTitled(*menu, QStringLiteral("Delete"))->isEnabled());
    menu->close();
    // One item names its place, but on its own kit's page "Show in Kit" would only
    // show this page again.
    select(rows[0]);
    QMenu* one = rightClick(rows[0]);
    ASSERT_NE(one, nullptr);
    EXPECT_FALSE(titles(*one).contains(QStringLiteral("Show in Kit"))) << titles(*one).join(", ").toStdString();
    one->close();

    // One colour asset: the replace command is a colour change.
    const std::vector<std::shared_ptr<Item>> items = page()->items();
    const auto colour = std::find_if(items.begin(), items.end(), [](const auto& item) {
        return item->asset() && item->asset()->assetType() == AssetType::color;
    });
    ASSERT_NE(colour, items.end());
    select(static_cast<int>(colour - items.begin()));
    // Validation answers whether the command may run and also rewrites the entry's title for the
    // selection: a colour gives "Change color...", one item gives "Group 1 item" in the singular,
    // and no selection gives "Group items" with the answer false.
    MenuItem replace(QStringLiteral("Replace file"), MenuAction::replaceFile);
    EXPECT_TRUE(page()->validateMenuAction(MenuAction::replaceFile, replace));
    EXPECT_EQ(replace.text(), QStringLiteral("Change color..."));
    MenuItem group(QStringLiteral("Group"), MenuAction::groupItems);
    EXPECT_TRUE(page()->validateMenuAction(MenuAction::groupItems, group));
    EXPECT_EQ(group.text(), QStringLiteral("Group 1 item"));
    page()->grid()->selectionModel()->clearSelection();
    EXPECT_FALSE(page()->validateMenuAction(MenuAction::groupItems, group));
    EXPECT_EQ(group.text(), QStringLiteral("Group items"));
}

TEST_F(EditFlow, APasteGoesAfterTheLastSelectedItemOrToTheEnd) {
    const std::vector<std::shared_ptr<Item>> items = page()->items();
    // The anchor is the item the paste goes in front of, and null means the end of the section.
    // With rows 0 and 1 selected it is items[2], so at least three items are needed.
    ASSERT_GE(items.size(), 3U);
    EXPECT_EQ(page()->pasteAnchor(), nullptr) << "nothing selected: the end";
    page()->grid()->selectionModel()->select(page()->grid()->model()->index(0, 0), QItemSelectionModel::Select);
    page()->grid()->selectionModel()->select(page()->grid()->model()->index(1, 0), QItemSelectionModel::Select);
    EXPECT_EQ(page()->pasteAnchor(), items[2]);
    // Nothing follows the last item, so the anchor is null again, the same answer as for no
    // selection.
    select(static_cast<int>(items.size()) - 1);
    EXPECT_EQ(page()->pasteAnchor(), nullptr) << "the last item selected: the end";
}

TEST_F(EditFlow, ReplaceFileThroughTheChooserUploadsTheNewFile) {
    const std::vector<std::shared_ptr<Item>> items = page()->items();
    const auto svg = findSVG(items);
    ASSERT_NE(svg, items.end());
    const std::shared_ptr<Asset> asset = (*svg)->asset();
    // The asset may have been uploaded before, so the count is compared with its earlier value and
    // not with zero.
    const int uploadsBefore = cloud_.data().fileUploads(asset->id());
    replaceThroughTheChooser(static_cast<int>(svg - items.begin()), "#00aa00");
    // The asset has the new file's width as soon as the overlay has closed, while the upload may
    // still be to come.
    EXPECT_EQ(asset->width(), 32);
    EXPECT_TRUE(waitFor([&] { return cloud_.data().fileUploads(asset->id()) > uploadsBefore; }));
}

// The file a replacement takes the place of goes to the Trash under the asset's
// name ("Arrow.svg"), not under the file id that named it in the library.
TEST_F(EditFlow, AReplacedFileGoesToTheTrashUnderTheAssetsName) {
    const std::vector<std::shared_ptr<Item>> items = page()->items();
    const auto svg = findSVG(items);
    ASSERT_NE(svg, items.end());
    const std::shared_ptr<Asset> asset = (*svg)->asset();
    // The test follows the old file itself, so it has to be downloaded first. Its path and size
    // are noted before the replacement, because fileURL() may name another file afterwards.
    ASSERT_TRUE(waitFor([&] { return asset->isDownloaded() && asset->fileURL().has_value(); }));
    const std::filesystem::path oldFile = *asset->fileURL();
    ASSERT_TRUE(std::filesystem::exists(oldFile));
    const std::uintmax_t oldSize = std::filesystem::file_size(oldFile);
    // The desktop Trash keeps a file under Trash/files and a record of the same name, plus
    // ".trashinfo", under Trash/info. Both parts are removed below, since either one left behind
    // can keep the name taken.
    const std::filesystem::path trash = std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "Trash" / "files";
    const std::filesystem::path named = trash / (asset->defaultExportName() + ".svg");
    // An entry of that name left by an earlier test would make the Trash number this one.
    std::filesystem::remove(named);
    std::filesystem::remove(trash.parent_path() / "info" / (named.filename().string() + ".trashinfo"));

    replaceThroughTheChooser(static_cast<int>(svg - items.begin()), "#0000aa");
    // The helper may have stopped early, and the wait below would then only run into its time
    // limit.
    ASSERT_FALSE(HasFailure());

    // Gone from the library and present in the Trash are waited for together, so a file that was
    // merely copied there does not pass.
    EXPECT_TRUE(waitFor([&] { return !std::filesystem::exists(oldFile) && std::filesystem::exists(named); })) << named;
    if (std::filesystem::exists(named)) {
        // The size noted before the replacement tells the old file from the new one, which belongs
        // to an asset of the same name.
        EXPECT_EQ(std::filesystem::file_size(named), oldSize) << "the old file itself";
    }
    EXPECT_FALSE(std::filesystem::exists(trash / oldFile.filename())) << "not under the file id";
}

TEST_F(EditFlow, TheReplaceOverlayCompletesOnceAndNeverOnCancel) {
    // One counter serves both overlays: it must still be 0 after the cancelled one and be 1 after
    // the dropped one.
    int completions = 0;
    auto* cancelled = new ReplaceDropController();
    cancelled->show(dashboard(), [&](std::shared_ptr<AssetImport>) { ++completions; });
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QStringLiteral("/nonexistent.png"))});
    // The events are sent one at a time, since the outline has to be looked at while the drag
    // still hovers; dragAndDropOnto() would go straight on to the drop.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(cancelled, &enter);
    EXPECT_TRUE(cancelled->isDropZoneAnimating()) << "the outline marches while a drag hovers";
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(cancelled, &leave);
    EXPECT_FALSE(cancelled->isDropZoneAnimating());
    QTest::mouseClick(cancelled->cancelButton(), Qt::LeftButton);
    EXPECT_TRUE(cancelled->isClosed());
    EXPECT_EQ(completions, 0);

    auto* dropped = new ReplaceDropController();
    dropped->show(dashboard(), [&](std::shared_ptr<AssetImport>) { ++completions; });
    QDragEnterEvent enterAgain(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(dropped, &enterAgain);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(dropped, &drop);
    dropped->finish(nullptr);  // a late second answer does nothing
    // The drop had already given its answer when finish() was called, so the count stays at 1
    // instead of going to 2.
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(dropped->isClosed());
    EXPECT_FALSE(dropped->isDropZoneAnimating()) << "the animation stops with the overlay";
}

TEST_F(EditFlow, SetAsKitCoverReachesTheService) {
    const std::vector<std::shared_ptr<Item>> items = page()->items();
    const auto png = std::find_if(items.begin(), items.end(), [](const auto& item) {
        return item->asset() && item->asset()->isKitCoverCandidate();
    });
    ASSERT_NE(png, items.end());
    QMenu* menu = rightClick(static_cast<int>(png - items.begin()));
    ASSERT_NE(menu, nullptr);
    QAction* cover = actionTitled(*menu, QStringLiteral("Set as Kit Cover"));
    ASSERT_NE(cover, nullptr);
    cover->trigger();
    menu->close();
    EXPECT_TRUE(waitFor([&] {
        // The `images` object may come without a cover or with a null one, and neither counts: the
        // key has to be there and hold a value.
        const nlohmann::json kit = cloud_.data().kitAsSeenBy(demo_.iconsKitID, demoUserID_);
        return kit.is_object() && kit.value("images", nlohmann::json::object()).contains("cover") &&
               !kit["images"]["cover"].is_null();
    })) << cloud_.data().kitAsSeenBy(demo_.iconsKitID, demoUserID_).dump();
}

TEST_F(EditFlow, TheReorderHintShowsThenEntersEditModeWhileTheDragLasts) {
    const std::vector<int> rows = assetRows();
    select(rows.front());
    const QModelIndex pressed = page()->grid()->model()->index(rows.front(), 0);
    bool hiddenAtFirst = false;
    bool shownAfterAFifth = false;
    bool editingAfterHold = false;
    ContentPageTransfer::setDragRunner([&](QDrag&) {
        // The test clock moves when the test advances it, which makes each stage exact: at 0 s the
        // hint exists but is hidden, at 0.25 s it shows and edit mode is still off, and 1.1 s
        // later, at 1.35 s, edit mode is on.
        hiddenAtFirst = page()->reorderHint() != nullptr && !page()->reorderHint()->isDisplayed();
        testing::testClock().advance(0.25);
        shownAfterAFifth = page()->reorderHint() != nullptr && page()->reorderHint()->isDisplayed() &&
                           page()->reorderHint()->titleLabel()->text() == QStringLiteral("Press E to reorder") &&
                           !page()->isEditing();
        testing::testClock().advance(1.1);
        editingAfterHold = page()->isEditing();
        return Qt::IgnoreAction;
    });
    ASSERT_TRUE(page()->transfer().beginDrag(pressed, Qt::NoModifier));
    EXPECT_TRUE(hiddenAtFirst) << "made at the drag's start, not yet shown";
    EXPECT_TRUE(shownAfterAFifth);
    EXPECT_TRUE(editingAfterHold) << "held for 1.3 s, the drag enters edit mode";
    // The next part checks for a late change into edit mode, so it has to begin with the mode off.
    page()->exitEditMode();

    // A drag over before its hint shows: the hint goes with it, no late edit mode.
    ContentPageTransfer::setDragRunner([&](QDrag&) { return Qt::IgnoreAction; });
    ASSERT_TRUE(page()->transfer().beginDrag(pressed, Qt::NoModifier));
    EXPECT_EQ(page()->reorderHint(), nullptr);
    // Two seconds are more than the 1.35 s that were enough above, so a timer left over from the
    // ended drag would have fired by now.
    testing::testClock().advance(2);
    EXPECT_FALSE(page()->isEditing());

    // E during a drag enters edit mode at once; without a drag it does nothing here.
    QTest::keyClick(page()->grid(), Qt::Key_E);
    EXPECT_FALSE(page()->isEditing());
    bool editingOnE = false;
    ContentPageTransfer::setDragRunner([&](QDrag&) {
        // The key is sent from inside the drag and the clock is not advanced, so it must be the
        // key and not the hold that turns edit mode on.
        QTest::keyClick(page()->grid(), Qt::Key_E);
        editingOnE = page()->isEditing();
        return Qt::IgnoreAction;
    });
    ASSERT_TRUE(page()->transfer().beginDrag(pressed, Qt::NoModifier));
    EXPECT_TRUE(editingOnE);
}

TEST_F(EditFlow, AnEmptySectionOffersPasteAndTakesDropsAtItsEnd) {
    openEmptySection();
    ASSERT_FALSE(HasFatalFailure());

    const QPoint at(300, 300);
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(viewport(), &click);
    QMenu* menu = page()->shownContextMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(titles(*menu), QStringList{QStringLiteral("Paste")});
    menu->close();

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/first.png"))});
    // The events are sent one by one instead of through dragAndDrop(), because the drop target and
    // the insertion bar have to be checked between the move and the end of the drag.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport(), &move);
    EXPECT_TRUE(move.isAccepted());
    EXPECT_EQ(move.dropAction(), Qt::CopyAction);
    // With no item to drop beside, the target is the section as a whole.
    EXPECT_EQ(page()->dropTarget().kind, SectionDropTarget::Kind::general);
    ASSERT_NE(page()->insertionBar(), nullptr);
    EXPECT_TRUE(page()->insertionBar()->isVisible());
    EXPECT_EQ(page()->insertionBar()->width(), page()->insertionBar()->height()) << "a square at the empty cell";
    // The two heights can be compared only in one coordinate system, so the title's lower edge is
    // taken to screen coordinates and from there into the viewport's.
    EXPECT_GE(
        page()->insertionBar()->y(),
        viewport()
            ->mapFromGlobal(page()->contentTitleView()->mapToGlobal(QPoint(0, page()->contentTitleView()->height())))
            .y())
        << "where the first item goes, below the section's title";
    // The middle pixel lies away from the edges, so smoothing there does not change the colour
    // that is compared.
    const QImage bar = page()->insertionBar()->grab().toImage();
    EXPECT_EQ(bar.pixelColor(bar.width() / 2, bar.height() / 2).rgb(),
              ThemeManager::shared().current()->primaryColor().rgb())
        << "coloured from the section's first drag on";
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(viewport(), &leave);
    EXPECT_FALSE(page()->insertionBar()->isVisible());
}

// The empty section's message covers the grid: what the pointer does over it (a
// tile dropped from the insert panel, a right-click) goes to the grid under it, as
// Qt hands mouse and drag events to the widget under the pointer.
TEST_F(EditFlow, AnEmptySectionTakesANoteDroppedOnItsMessage) {
    openEmptySection();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(page()->emptyView()->isVisible());

    QWidget* window = page()->window();
    const QPoint message = page()->emptyView()->mapTo(window, page()->emptyView()->rect().center());
    // childAt() passes over widgets that are transparent for mouse events, so it gives the widget
    // that really gets the pointer. That may be the viewport or a child inside it.
    QWidget* under = window->childAt(message);
    ASSERT_TRUE(under == viewport() || viewport()->isAncestorOf(under))
        << (under ? under->metaObject()->className() : "nothing") << " takes the pointer over the message";

    const QPoint at = viewport()->mapFrom(window, message);
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, viewport()->mapToGlobal(at));
    // Sent to the widget found and not simply to the viewport, so the event takes the way a real
    // click over the message would take.
    QCoreApplication::sendEvent(under, &click);
    QMenu* menu = page()->shownContextMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(titles(*menu), QStringList{QStringLiteral("Paste")});
    menu->close();

    // The mime data belongs to the test and lives until its end, past the drop that reads it.
    const std::unique_ptr<QMimeData> note = makeDragInsertData(CatalogCreationType::inlineNote);
    ASSERT_TRUE(dragAndDrop(*note, at));
    ASSERT_TRUE(waitFor([&] {
        const std::vector<std::shared_ptr<Item>> items = page()->items();
        return items.size() == 1 && items.front()->itemType() == ItemType::inlineNote;
    }));
}

TEST_F(EditFlow, PastedDesignToolDataIsSentBackWithThePlaceWrittenIn) {
    // Made before the paste, so the event the paste reports is among those it records.
    test::RecordingMetrics metrics;
    const std::vector<std::shared_ptr<Item>> items = page()->items();
    // With row 0 selected the paste goes in front of items[1], and that item's id is what has to
    // be written in below.
    select(0);
    const std::string sketch = R"({"layers":[{"id":"L1"}]})";
    MemoryPasteboard pasteboard;
    PasteboardItem data;
    data.setData(PasteboardType::sketchPlugin, PasteboardItem::Data(sketch.begin(), sketch.end()));
    PasteboardItem file = PasteboardItem::withString("/tmp/also-here.png");
    // Two items go onto the clipboard and one comes back: the plug-in data is rewritten with its
    // place, and the file path is no longer there.
    ASSERT_TRUE(pasteboard.writeItems({data, file}));

    page()->performPaste(pasteboard);
    const std::vector<PasteboardItem> after = pasteboard.items();
    ASSERT_EQ(after.size(), 1U) << "only the design tool data stays";
    const std::optional<nlohmann::json> written = after.front().propertyList(PasteboardType::sketchPlugin);
    ASSERT_TRUE(written && written->is_object());
    EXPECT_EQ(written->value("kit_uuid", std::string()), demo_.iconsKitID);
    EXPECT_EQ(written->value("section_uuid", std::string()), page()->section()->id());
    EXPECT_EQ(written->value("item_uuid", std::string()), items.size() > 1 ? items[1]->id() : std::string());
    const std::vector<test::RecordingMetrics::Event> events = metrics.events();
    EXPECT_NE(std::find(events.begin(), events.end(), test::RecordingMetrics::Event{"Paste", {{"contents", "Sketch"}}}),
              events.end());

    // Data that is no JSON object leaves the clipboard as it was.
    const std::string broken = "[1,2]";
    PasteboardItem bad;
    bad.setData(PasteboardType::sketchPlugin, PasteboardItem::Data(broken.begin(), broken.end()));
    pasteboard.clearContents();
    ASSERT_TRUE(pasteboard.writeItems({bad}));
    page()->performPaste(pasteboard);
    ASSERT_EQ(pasteboard.items().size(), 1U);
    EXPECT_EQ(pasteboard.items().front().string(PasteboardType::sketchPlugin), std::optional<std::string>(broken));
}

// The brand kit: a released version beside a draft of four sections (headings, files,
// a colour and a text style).
class BrandEditFlow : public testing::AppCloudFlow {
protected:
    BrandEditFlow() : AppCloudFlow({.signedInDemoUser = true}) {}

    void SetUp() override {
        AppCloudFlow::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        kit_ = openKit(demo_.brandKitID, demo_.spaceID);
        ASSERT_NE(kit_, nullptr);
        // Unlike EditFlow, this fixture waits for no section here: a test opens the one it needs
        // with openSection(). The size is set beforehand, so the pages are laid out in it.
        kit_->window()->resize(1200, 900);
        brand_ = ScopeKit::fetch(demo_.brandKitID, demo_.spaceID);
    }

    // An alert shown anywhere, by its name.
    static AlertController* shownAlert(const QString& objectName) {
        // The alert's parent is not known here, so the widgets of the whole application are
        // searched. Hidden ones are passed over, since a closed alert may not be deleted yet.
        for (QWidget* widget : QApplication::allWidgets()) {
            if (auto* alert = qobject_cast<AlertController*>(widget);
                alert != nullptr && alert->isVisible() && widget->objectName() == objectName) {
                return alert;
            }
        }
        return nullptr;
    }

    KitSectionPage* page() { return dynamic_cast<KitSectionPage*>(kit_->contentPageController()->currentPage()); }

    // After a paste of copied items: waits for the question whether to duplicate or
    // reference them, which may come after another sheet has gone, on a later turn of
    // the loop, or for `pasted` when none is asked; answers "Duplicate". Returns the
    // question's title ("" when none was asked).
    QString duplicateWhenAsked(const std::function<bool()>& pasted) {
        AlertController* alert = nullptr;
        // The wait ends on whichever comes first. The alert is looked for before pasted() is
        // asked, and the assignment inside the condition keeps the pointer for the answer below.
        // If it is still null afterwards, the paste went through without a question.
        EXPECT_TRUE(waitFor([&] {
            return (alert = shownAlert(QStringLiteral("duplicateOrReferenceAlert"))) != nullptr || pasted();
        })) << "neither the question nor the paste came";
        if (alert == nullptr) {
            return {};
        }
        const QString title = alert->titleLabel()->text();
        testing::clickAlertAction(*alert, QStringLiteral("Duplicate"));
        return title;
    }

    // Shows the section named `name` of `version` and waits for its items.
    KitSectionPage* openSection(const std::string& name, std::int64_t version = 0) {
        std::shared_ptr<Section> section;
        if (version == 0) {
            // The draft's content comes with its own sync, once it is shown.
            kit_->goTo(SubNavPoint(KitNavPoint::version(brand_->draft())), false);
        }
        // The ids come from the service's list and are looked up in the local store, which may not
        // have them before a sync. The version is part of the lookup, as the draft and a released
        // version can both hold a section of the same name.
        EXPECT_TRUE(waitFor([&] {
            for (const std::string& id : cloud_.data().sectionIDs(demo_.brandKitID, version)) {
                if (std::shared_ptr<Section> found = Section::fetch(id, version); found && found->name() == name) {
                    section = found;
                }
            }
            return section != nullptr;
        })) << name;
        if (!section) {
            return nullptr;
        }
        // The wait includes a non-empty item list, because rowOf() right after it would otherwise
        // find nothing. It therefore suits sections with content and would not end for an empty
        // one.
        kit_->goTo(SubNavPoint(KitNavPoint::section(section)), false);
        EXPECT_TRUE(
            waitFor([&] { return page() != nullptr && page()->section() == section && !page()->items().empty(); }));
        return page();
    }

    int rowOf(const std::function<bool(const Item&)>& match) {
        const std::vector<std::shared_ptr<Item>> items = page()->items();
        const auto found = std::find_if(items.begin(), items.end(), [&](const auto& item) { return match(*item); });
        // -1 means no match, which a caller has to rule out before it uses the row as an index.
        return found == items.end() ? -1 : static_cast<int>(found - items.begin());
    }
    void select(int row, bool adding = false) {
        page()->grid()->selectionModel()->select(
            page()->grid()->model()->index(row, 0),
            adding ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect);
    }
    void perform(MenuAction action, std::optional<QVariantMap> info = std::nullopt) {
        // The command goes through the router as a menu entry's would, so the page on show and its
        // selection decide what it acts on. `info` carries the value of commands that take one,
        // such as a background colour.
        MenuItem item(QStringLiteral("command"), action, std::move(info));
        dashboard()->commandRouter().trigger(item);
    }
    static bool isAssetOfType(const Item& item, AssetType type) {
        // Headings and notes may have no asset, hence the check before the type is read.
        return item.asset() && item.asset()->assetType() == type;
    }

    std::shared_ptr<ScopeKit> brand_;
    KitController* kit_ = nullptr;
};

TEST_F(BrandEditFlow, ReplaceOnATextStyleOpensTheFontPanelToUpdateIt) {
    ASSERT_NE(openSection("Colour & Type"), nullptr);
    const int row = rowOf([](const Item& item) { return isAssetOfType(item, AssetType::textStyle); });
    ASSERT_GE(row, 0);
    select(row);
    MenuItem replace(QStringLiteral("Replace file"), MenuAction::replaceFile);
    EXPECT_TRUE(page()->validateMenuAction(MenuAction::replaceFile, replace));
    EXPECT_EQ(replace.text(), QStringLiteral("Replace font..."));
    dashboard()->commandRouter().trigger(replace);
    ASSERT_NE(dashboard()->modalController(), nullptr);
    auto* panel = qobject_cast<FontPanel*>(dashboard()->modalController()->contentController());
    ASSERT_NE(panel, nullptr) << "the font panel opens";
    // The panel's action is a variant. It has to hold Update here, with the asset of the selected
    // row, so that confirming the panel changes this text style.
    ASSERT_TRUE(std::holds_alternative<FontPanel::Update>(panel->action()));
    EXPECT_EQ(std::get<FontPanel::Update>(panel->action()).asset,
              page()->items()[static_cast<std::size_t>(row)]->asset());
}

// What a new user does first with the demo's brand kit: rewrites its note and its
// first heading in place, and installs the font of its text style from the card.
TEST_F(BrandEditFlow, ANewUserEditsTheNoteAndHeadingAndInstallsTheTextStylesFont) {
    // The test needs a font from the test set; on a system without it the test is skipped, not
    // failed.
    if (!test::TestFonts::use().available()) {
        GTEST_SKIP() << "fonts-dejavu-core is not installed";
    }
    ASSERT_NE(openSection("Logos"), nullptr);
    FlowGridView* grid = page()->grid();
    auto* cells = qobject_cast<CellDelegate*>(grid->itemDelegate());
    ASSERT_NE(cells, nullptr);
    // Scrolls first and then waits, since a row out of view may have no cell. The lambda reads
    // `grid` and `cells` by reference, so once they are set to the next section's page below, it
    // works on that page.
    const auto shownCell = [&](int row) -> CollectionCell* {
        const QModelIndex index = grid->model()->index(row, 0);
        grid->scrollTo(index);
        CollectionCell* cell = nullptr;
        EXPECT_TRUE(waitFor([&] { return (cell = cells->cellForIndex(index)) != nullptr; })) << row;
        return cell;
    };
    const auto serviceContent = [&](const std::string& id) {
        const nlohmann::json data = cloud_.data().itemBody(demo_.brandKitID, 0, id).value("data", nlohmann::json());
        return data.is_object() ? data.value("content", std::string()) : std::string();
    };

    // The note: a click selects it, Return opens its Markdown, the typed words go to
    // its end and Escape keeps them.
    const int noteRow = rowOf([](const Item& item) { return item.itemType() == ItemType::inlineNote; });
    ASSERT_GE(noteRow, 0);
    const std::shared_ptr<Item> note = page()->items()[static_cast<std::size_t>(noteRow)];
    auto* noteCell = dynamic_cast<InlineNoteCell*>(shownCell(noteRow));
    ASSERT_NE(noteCell, nullptr);
    grid->setFocus();
    // The cell is larger than its card, so the click aims at the middle of contentRect(), which
    // counts from the cell's top left corner.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                      grid->visualRect(noteCell->index()).topLeft() + noteCell->contentRect().center());
    // The grid has the focus and the click has selected the note, so Return sent to the grid opens
    // the note's editor.
    QTest::keyClick(grid, Qt::Key_Return);
    ASSERT_TRUE(noteCell->isEditingText());
    InlineNoteEditor* noteEditor = noteCell->editor();
    ASSERT_NE(noteEditor, nullptr);
    // The cursor goes to the end first, so the typed words follow the Markdown that is there. They
    // begin with a space of their own, which separates them from "only." in the text expected
    // below.
    noteEditor->moveCursor(QTextCursor::End);
    QTest::keyClicks(noteEditor, QStringLiteral(" Ask the team first."));
    QTest::keyClick(noteEditor, Qt::Key_Escape);
    const std::string noteText = "Use the **badge** on light backgrounds only. Ask the team first.";
    // The item has its new text as soon as the editor closes. The service follows with the push,
    // so that one is waited for.
    EXPECT_EQ(note->content(), std::optional<std::string>(noteText));
    EXPECT_TRUE(waitFor([&] { return serviceContent(note->id()) == noteText; })) << serviceContent(note->id());

    // The first heading: a double click opens it, Return ends it.
    const int headingRow = rowOf(
        [](const Item& item) { return item.itemType() == ItemType::heading && item.content() == "Primary marks"; });
    ASSERT_GE(headingRow, 0);
    const std::shared_ptr<Item> heading = page()->items()[static_cast<std::size_t>(headingRow)];
    auto* headingCell = dynamic_cast<InlineNoteCell*>(shownCell(headingRow));
    ASSERT_NE(headingCell, nullptr);
    const QPoint headingAt = grid->visualRect(headingCell->index()).topLeft() + headingCell->contentRect().center();
    // The single click selects the row, as the first click of a hand does, and the double click
    // then opens the editor.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, headingAt);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, headingAt);
    ASSERT_TRUE(headingCell->isEditingText());
    ASSERT_NE(headingCell->editor(), nullptr);
    // The editor opens with the old heading in it, so the whole text is selected for the typing to
    // replace.
    headingCell->editor()->selectAll();
    QTest::keyClicks(headingCell->editor(), QStringLiteral("Logo marks"));
    QTest::keyClick(headingCell->editor(), Qt::Key_Return);
    EXPECT_FALSE(headingCell->isEditingText());
    EXPECT_EQ(heading->content(), std::optional<std::string>("Logo marks"));
    EXPECT_TRUE(waitFor([&] { return serviceContent(heading->id()) == "Logo marks"; }))
        << serviceContent(heading->id());

    // The text style: its card fetches the font, which this system does not have;
    // "Install" installs it.
    ASSERT_NE(openSection("Colour & Type"), nullptr);
    // The other section may have a page of its own, so the grid and its delegate are fetched again
    // before a cell is asked for.
    grid = page()->grid();
    cells = qobject_cast<CellDelegate*>(grid->itemDelegate());
    ASSERT_NE(cells, nullptr);
    const int styleRow = rowOf([](const Item& item) { return isAssetOfType(item, AssetType::textStyle); });
    ASSERT_GE(styleRow, 0);
    const std::shared_ptr<Asset> style = page()->items()[static_cast<std::size_t>(styleRow)]->asset();
    auto* card = dynamic_cast<TextStyleCell*>(shownCell(styleRow));
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(waitFor([&] { return card->installStatus() == TextStyleStatus::ready; }))
        << "the font arrives and is not installed yet";
    // mid(0, 2) compares the first two texts of the toolbar and leaves the others open.
    EXPECT_EQ(card->toolbarTexts().mid(0, 2), (QStringList{QStringLiteral("Not installed \u2022"), "Install"}));
    QTest::mouseClick(card->installButton(), Qt::LeftButton);
    // Checked without a wait: the font is installed by the time the click returns.
    EXPECT_EQ(card->installStatus(), TextStyleStatus::installed);
    EXPECT_EQ(card->toolbarTexts().front(), QStringLiteral("Installed"));
    ASSERT_TRUE(style->fontDescription().has_value());
    EXPECT_TRUE(style->fontDescription()->isInstalled()) << "fontconfig lists it";
    // Takes the font out again, so that a later run finds the card at "Not installed" as this one
    // did.
    EXPECT_TRUE(style->uninstallFont().ok());
}

TEST_F(BrandEditFlow, ReplaceOnAColourPicksTheNewColourAndPushesIt) {
    ASSERT_NE(openSection("Colour & Type"), nullptr);
    const int row = rowOf([](const Item& item) { return isAssetOfType(item, AssetType::color); });
    ASSERT_GE(row, 0);
    const std::shared_ptr<Asset> asset = page()->items()[static_cast<std::size_t>(row)]->asset();
    select(row);
    MenuItem replace(QStringLiteral("Replace file"), MenuAction::replaceFile);
    EXPECT_TRUE(page()->validateMenuAction(MenuAction::replaceFile, replace));
    EXPECT_EQ(replace.text(), QStringLiteral("Change color..."));
    dashboard()->commandRouter().trigger(replace);
    auto* menu = page()->window()->findChild<MenuController*>(QStringLiteral("replaceColorMenu"));
    ASSERT_NE(menu, nullptr) << "the colour pop-up opens from the cell";
    auto* picker = qobject_cast<ColorPickerMenu*>(menu->contentController());
    ASSERT_NE(picker, nullptr);

    // The user types a pure blue into the picker's hex field and confirms with Done.
    VQTextField* hex = VQColorPicker::shared()->hexField();
    // The picker is shared, so its field may still hold an earlier colour. Selecting the text
    // first makes the six typed digits the whole value, and Return takes them over before Done is
    // clicked.
    hex->selectAll();
    QTest::keyClicks(hex, QStringLiteral("0000FF"));
    QTest::keyClick(hex, Qt::Key_Return);
    QTest::mouseClick(picker->doneButton(), Qt::LeftButton);
    EXPECT_EQ(toQColor(asset->primaryColor()->color()).name(), QStringLiteral("#0000ff"));
    // The service keeps each channel as sent: a number, or the text of one.
    const auto channel = [](const nlohmann::json& colour, const char* key) {
        // A missing channel, or one of another kind, gives -1. That is more than 100 away from
        // each value expected below, so it cannot pass for one.
        const nlohmann::json value = colour.value(key, nlohmann::json());
        return value.is_string() ? std::stod(value.get<std::string>()) : value.is_number() ? value.get<double>() : -1;
    };
    // Pure blue has red and green at 0 and blue at its full value, which makes hue 240, saturation
    // 100 and brightness 100. Half a unit either way leaves room for rounding.
    EXPECT_TRUE(waitFor([&] {
        const nlohmann::json colours = cloud_.data().assetJSON(asset->id()).value("colors", nlohmann::json::array());
        return !colours.empty() && std::abs(channel(colours[0], "hue") - 240) < 0.5 &&
               std::abs(channel(colours[0], "saturation") - 100) < 0.5 &&
               std::abs(channel(colours[0], "brightness") - 100) < 0.5;
    })) << cloud_.data().assetJSON(asset->id()).dump();
}

// Headings and notes move like assets: in edit mode the first heading is dragged
// just past the last asset below it, then out of edit mode onto another section in
// the kit's navigator; the service ends up with both moves.
TEST_F(BrandEditFlow, AHeadingDraggedBelowAnAssetAndOntoAnotherSectionMovesThere) {
    ASSERT_NE(openSection("Logos"), nullptr);
    const auto isFirstHeading = [](const Item& item) {
        return item.itemType() == ItemType::heading && item.content() == "Primary marks";
    };
    const int headingRow = rowOf(isFirstHeading);
    const int epsRow = rowOf([](const Item& item) { return isAssetOfType(item, AssetType::eps); });
    ASSERT_GE(headingRow, 0);
    // The heading has to start above the EPS file, or finding it behind that file later would
    // prove nothing.
    ASSERT_GT(epsRow, headingRow);
    const std::shared_ptr<Item> heading = page()->items()[static_cast<std::size_t>(headingRow)];
    const std::shared_ptr<Item> eps = page()->items()[static_cast<std::size_t>(epsRow)];
    // One button carries both "Reorder" and "Done", so this click enters edit mode and the same
    // click further down leaves it.
    QTest::mouseClick(page()->insertPanel()->editItem().button(), Qt::LeftButton);
    ASSERT_TRUE(page()->isEditing()) << "\"Reorder\" turns edit mode on";

    FlowGridView* grid = page()->grid();
    bool dropped = false;
    ContentPageTransfer::setDragRunner([&](QDrag& drag) {
        // The right half of the EPS cell: after it, before the note.
        const QRect target = grid->visualRect(grid->model()->index(epsRow, 0));
        dropped = dragAndDropOnto(*grid->viewport(), *drag.mimeData(),
                                  QPoint(target.left() + target.width() * 3 / 4, target.center().y()), Qt::MoveAction);
        return dropped ? Qt::MoveAction : Qt::IgnoreAction;
    });
    pressAndDrag(*grid, headingRow, QPoint(40, 20));
    ASSERT_TRUE(dropped) << "the heading's drag is taken back by its own grid";
    ASSERT_TRUE(waitFor([&] {
        const std::vector<std::shared_ptr<Item>> items = page()->items();
        const auto at = std::find(items.begin(), items.end(), heading);
        return at != items.begin() && at != items.end() && *(at - 1) == eps;
    })) << "the heading follows the EPS file";
    QTest::mouseClick(page()->insertPanel()->editItem().button(), Qt::LeftButton);
    ASSERT_FALSE(page()->isEditing()) << "\"Done\" saves and pushes";
    const auto serviceOrder = [&](const std::shared_ptr<Item>& item) {
        const nlohmann::json body = cloud_.data().itemBody(demo_.brandKitID, 0, item->id());
        return body.is_object() ? body.value("display_order", -1.0) : -1.0;
    };
    EXPECT_TRUE(waitFor([&] { return serviceOrder(heading) > serviceOrder(eps); }));
    // A change made while a push runs waits for the next push.
    ASSERT_TRUE(waitFor([] { return !Session::current()->isSyncing(); }));

    // Onto "Photography" in the navigator: the heading leaves the section shown.
    KitNavigatorColumn* column = kit_->column();
    int photography = -1;
    for (int index = 0; index < column->model().sectionCount(); ++index) {
        if (column->model().section(index)->name() == "Photography") {
            photography = index;
        }
    }
    ASSERT_GE(photography, 0);
    // Noted before the drag, as the service names an item's section by its id and not by its
    // title.
    const std::string photographyID = column->model().section(photography)->id();
    dropped = false;
    ContentPageTransfer::setDragRunner([&](QDrag& drag) {
        // The drop goes to the column's content widget this time, in the middle of the section's
        // frame, and not to the grid the drag came from.
        dropped = dragAndDropOnto(*column->content(), *drag.mimeData(), column->sectionFrame(photography).center());
        return dropped ? Qt::MoveAction : Qt::IgnoreAction;
    });
    // Edit mode is off by now: moving to another section does not need it, unlike reordering
    // within the grid. The row is looked up again because the first drag moved the heading.
    pressAndDrag(*grid, page()->indexOf(*heading).row(), QPoint(40, 20));
    ASSERT_TRUE(dropped) << "the navigator takes the heading";
    EXPECT_TRUE(waitFor([&] {
        const std::vector<std::shared_ptr<Item>> items = page()->items();
        return std::find(items.begin(), items.end(), heading) == items.end();
    })) << "gone from Logos";
    EXPECT_TRUE(waitFor([&] {
        const nlohmann::json body = cloud_.data().itemBody(demo_.brandKitID, 0, heading->id());
        return body.is_object() && body.value("section_uuid", std::string()) == photographyID;
    }));
}

// A drag of a heading, a note or a text style shows the item's card, without the
// selection's border, hanging right of and below the pointer: held where it was
// pressed, a card as wide as the grid hid the navigator's section it was dragged to.
TEST_F(BrandEditFlow, DragsOfHeadingsNotesAndTextStylesShowTheirCards) {
    struct Case {
        const char* name;
        const char* section;
        std::function<bool(const Item&)> match;
    };
    const Case cases[] = {
        {"heading", "Logos", [](const Item& item) { return item.itemType() == ItemType::heading; }},
        {"note", "Logos", [](const Item& item) { return item.itemType() == ItemType::inlineNote; }},
        {"text style", "Colour & Type", [](const Item& item) { return isAssetOfType(item, AssetType::textStyle); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases lie in two sections, so the section is opened in each round, and the page, its
        // grid and its delegate are read after that.
        ASSERT_NE(openSection(c.section), nullptr);
        const int row = rowOf(c.match);
        ASSERT_GE(row, 0);
        FlowGridView* grid = page()->grid();
        grid->scrollTo(grid->model()->index(row, 0));
        QCoreApplication::processEvents();
        auto* cells = qobject_cast<CellDelegate*>(grid->itemDelegate());
        CollectionCell* cell = cells->cellForIndex(grid->model()->index(row, 0));
        ASSERT_NE(cell, nullptr);
        // The card: a note's rounded container, a text style's inside its selection ring.
        QRect card;
        if (auto* note = qobject_cast<InlineNoteCell*>(cell)) {
            card = note->contentRect();
        } else {
            // A text style fills its cell up to the selection ring, so the card is the cell
            // without the ring on each side. If the ring were 2 wide, a cell of 200 × 100 would
            // have a card of 196 × 96.
            ASSERT_NE(qobject_cast<TextStyleCell*>(cell), nullptr);
            const int ring = TextStyleCell::kSelectionWidth;
            card = QRect(QPoint(), cell->frame().size()).adjusted(ring, ring, -ring, -ring);
        }
        QPixmap picture;
        QPoint hotSpot;
        ContentPageTransfer::setDragRunner([&](QDrag& drag) {
            picture = drag.pixmap();
            hotSpot = drag.hotSpot();
            return Qt::IgnoreAction;
        });
        // The press lies inside the card, 30 to the right of its corner and 12 below. Counted from
        // the cell's corner instead, it could fall on the band above a note's card.
        const QPoint pressed = card.topLeft() + QPoint(30, 12);
        pressAndDrag(*grid, row, pressed);
        ASSERT_FALSE(picture.isNull()) << "the drag shows a picture";
        EXPECT_TRUE(cell->isSelected()) << "the drag selected the item";
        EXPECT_EQ(picture.deviceIndependentSize().toSize(), card.size());
        // The hot spot is the pointer's place within the picture, and a negative one puts the
        // whole picture away from it: with an offset of 10, the picture's corner would be 10 to
        // the right of the pointer and 10 below it.
        EXPECT_EQ(hotSpot, QPoint(-ContentPageTransfer::kCardPictureOffset, -ContentPageTransfer::kCardPictureOffset))
            << "beside the pointer, not under it";
        const QImage image = picture.toImage();
        // The left edge at half height is where a selection border would run and where rounded
        // corners do not reach. A pixel there that is not transparent means that the picture is
        // cut to the card.
        const QColor edge = image.pixelColor(0, image.height() / 2);
        EXPECT_NE(edge.rgb(), ThemeManager::shared().current()->primaryColor().rgb()) << "no selection border";
        EXPECT_GT(edge.alpha(), 0) << "the card itself, not the room around it";
        int dark = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // Fully transparent pixels are left out, since they can read as black and would
                // then count as text. Lightness goes from 0 to 255, so a value below 100 takes in
                // dark strokes on a light card.
                dark += image.pixelColor(x, y).alpha() > 0 && image.pixelColor(x, y).lightness() < 100 ? 1 : 0;
            }
        }
        EXPECT_GT(dark, 20) << "its text shows";
    }
}

TEST_F(BrandEditFlow, GroupingMovesTheSelectionUnderANewHeadingBeforeTheNextOne) {
    ASSERT_NE(openSection("Logos"), nullptr);
    const int pdf = rowOf([](const Item& item) { return isAssetOfType(item, AssetType::pdf); });
    ASSERT_GE(pdf, 0);
    const std::shared_ptr<Item> moved = page()->items()[static_cast<std::size_t>(pdf)];
    select(pdf);
    perform(MenuAction::groupItems);
    ASSERT_TRUE(waitFor([&] {
        const std::vector<std::shared_ptr<Item>> items = page()->items();
        const auto at = std::find(items.begin(), items.end(), moved);
        // Each neighbour is read only after the ends of the list are ruled out. The expected run
        // is the new heading "Heading", then the moved file, then the heading "Coming next".
        return at != items.begin() && at != items.end() && at + 1 != items.end() &&
               (*(at - 1))->itemType() == ItemType::heading &&
               (*(at - 1))->content() == std::optional<std::string>("Heading") &&
               (*(at + 1))->content() == std::optional<std::string>("Coming next");
    })) << "the new heading and the item sit just before the next heading";

    // The background submenu's values reach the selected file item.
    const int svg = rowOf([](const Item& item) { return isAssetOfType(item, AssetType::svg); });
    select(svg);
    const std::shared_ptr<Item> shaded = page()->items()[static_cast<std::size_t>(svg)];
    // The map carries the colour to the command. The second call below has no map and so no
    // colour, and that is what clears the background.
    perform(MenuAction::assetBackground, QVariantMap{{MenuItem::kAssetBackgroundKey, QStringLiteral("#999999")}});
    EXPECT_EQ(shaded->backgroundColor(), std::optional<std::string>("#999999"));
    perform(MenuAction::assetBackground);
    EXPECT_EQ(shaded->backgroundColor(), std::nullopt) << "Light (Default) clears it";
}

// Edit ▸ Copy (Ctrl+C) puts every selected item on the clipboard, headings too, in
// the section's order, and records "Copied Assets"; a selection with nothing to
// write leaves the clipboard as it was. What was copied pastes into another section.
TEST_F(BrandEditFlow, CopyWritesEverySelectedItemAndKeepsTheClipboardWhenThereIsNothingToWrite) {
    ASSERT_NE(openSection("Logos"), nullptr);
    // An item of a kind this build does not know, which has nothing to write.
    cloud_.data().addTextItem(demo_.brandKitID, 0, page()->section()->id(), "poll", "Which badge?");
    kit_->runSync(false);
    // The item was made on the service's side, so the page is watched until the sync has brought
    // its row.
    ASSERT_TRUE(waitFor([&] { return rowOf([](const Item& item) { return item.type() == "poll"; }) >= 0; }));
    const std::shared_ptr<Item> heading = page()->items()[static_cast<std::size_t>(rowOf([](const Item& item) {
        return item.itemType() == ItemType::heading && item.content() == std::optional<std::string>("Primary marks");
    }))];
    const std::shared_ptr<Item> svg = page()->items()[static_cast<std::size_t>(
        rowOf([](const Item& item) { return isAssetOfType(item, AssetType::svg); }))];
    QWidget* window = page()->window();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // With Ctrl as the modifier a click adds to the selection, without it the click starts a new
    // one. The events are processed after the scrolling, so the cell is in place when its card is
    // measured.
    const auto click = [&](const std::shared_ptr<Item>& item, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        FlowGridView* grid = page()->grid();
        const QModelIndex index = grid->model()->index(page()->indexOf(*item).row(), 0);
        grid->scrollTo(index);
        QCoreApplication::processEvents();
        // A text row takes clicks on its card, not on the band above it.
        auto* cells = qobject_cast<CellDelegate*>(grid->itemDelegate());
        auto* note = qobject_cast<InlineNoteCell*>(cells->cellForIndex(index));
        const QPoint at = note != nullptr ? grid->visualRect(index).topLeft() + note->contentRect().center()
                                          : grid->visualRect(index).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, modifiers, at);
    };
    const auto copy = [&] { QTest::keyClick(window->windowHandle(), Qt::Key_C, Qt::ControlModifier); };
    const auto copied = [] {
        return pasteboardItems(QtPasteboard::general()).value_or(std::vector<std::shared_ptr<Item>>{});
    };
    // Recording starts here, and the count goes with the copies below: 1 after the first, 2 after
    // the second, and still 2 after the one that has nothing to write.
    const test::RecordingMetrics metrics;
    const auto copiedAssetsEvents = [&] {
        const std::vector<test::RecordingMetrics::Event> events = metrics.events();
        return std::count_if(events.begin(), events.end(),
                             [](const auto& event) { return event.name == "Copied Assets"; });
    };

    // The file is clicked first and the heading second, the reverse of the order expected, so a
    // copy in the order of the clicks would fail.
    click(svg);
    click(heading, Qt::ControlModifier);
    copy();
    EXPECT_EQ(copied(), (std::vector<std::shared_ptr<Item>>{heading, svg})) << "in the section's order";
    EXPECT_EQ(copiedAssetsEvents(), 1);

    click(heading);
    copy();
    EXPECT_EQ(copied(), std::vector<std::shared_ptr<Item>>{heading});
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Primary marks")) << "a heading gives its text";
    EXPECT_EQ(copiedAssetsEvents(), 2);

    // A known text is put on the clipboard first, so a copy that cleared or replaced it would
    // show.
    QApplication::clipboard()->setText(QStringLiteral("kept"));
    click(page()->items()[static_cast<std::size_t>(rowOf([](const Item& item) { return item.type() == "poll"; }))]);
    copy();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("kept")) << "nothing to write, nothing replaced";
    EXPECT_EQ(copiedAssetsEvents(), 2);

    // The clipboard holds "kept" by now, so the two items are selected and copied again for the
    // paste.
    click(svg);
    click(heading, Qt::ControlModifier);
    copy();
    const std::string svgName = svg->name();
    ASSERT_NE(openSection("Photography"), nullptr);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window->windowHandle(), Qt::Key_V, Qt::ControlModifier);
    // Looks at the last two places, so what the section held before does not matter. The pasted
    // items are not the originals, so they are recognised by their content and name.
    const auto landed = [&] {
        const std::vector<std::shared_ptr<Item>> items = page()->items();
        return items.size() >= 2 && items[items.size() - 2]->content() == std::optional<std::string>("Primary marks") &&
               items.back()->name() == svgName;
    };
    duplicateWhenAsked(landed);
    EXPECT_TRUE(waitFor(landed)) << "the heading and the file land at the end, in their order";
}

TEST_F(BrandEditFlow, CopiedItemsPasteIntoAnotherSectionAsDuplicates) {
    ASSERT_NE(openSection("Logos"), nullptr);
    const int svg = rowOf([](const Item& item) { return isAssetOfType(item, AssetType::svg); });
    ASSERT_GE(svg, 0);
    const std::string name = page()->items()[static_cast<std::size_t>(svg)]->name();
    select(svg);
    perform(MenuAction::copy);
    ASSERT_NE(openSection("Photography"), nullptr);
    const auto pastedCount = [&] {
        const std::vector<std::shared_ptr<Item>> items = page()->items();
        // The pasted item is not the original one, so it is counted by name. The count has to be 0
        // before the paste, or a match afterwards would prove nothing.
        return std::count_if(items.begin(), items.end(), [&](const auto& item) { return item->name() == name; });
    };
    ASSERT_EQ(pastedCount(), 0);
    perform(MenuAction::paste);
    // The question need not come, so its title is checked only when there was one. Either way the
    // paste has to end with one copy.
    if (const QString asked = duplicateWhenAsked([&] { return pastedCount() == 1; }); !asked.isEmpty()) {
        EXPECT_EQ(asked, QStringLiteral("Do you want to duplicate or reference the copied assets?"));
    }
    ASSERT_TRUE(waitFor([&] { return pastedCount() == 1; })) << "the copy lands in the section";
    const std::vector<std::shared_ptr<Item>> items = page()->items();
    EXPECT_EQ(items.back()->name(), name) << "nothing selected: at the end";
    const std::string id = items.back()->id();
    // The copy has to be known to the service under its own id, so this waits for the push and not
    // just for the row on the page.
    EXPECT_TRUE(waitFor([&] { return cloud_.data().itemBody(demo_.brandKitID, 0, id).is_object(); }));
}

// A picture pasted from another program is named after its source's address when
// the clipboard carries one, else after the moment it arrived.
TEST_F(BrandEditFlow, APastedPictureIsNamedAfterItsSourceOrTheMoment) {
    ASSERT_NE(openSection("Photography"), nullptr);
    const auto pictureBytes = [](std::uint32_t argb) {
        const test::Bytes png = test::encodedSolid(ImageFileType::png, 12, 8, argb);
        return QByteArray(reinterpret_cast<const char*>(png.data()), static_cast<qsizetype>(png.size()));
    };
    const auto pasteAndWait = [&](QMimeData* data) -> std::shared_ptr<Item> {
        const std::size_t before = page()->items().size();
        // The clipboard takes ownership of the mime data, which is why the callers create it with
        // new and do not delete it.
        QGuiApplication::clipboard()->setMimeData(data);
        page()->grid()->setFocus();
        QTest::keyClick(page()->grid(), Qt::Key_V, Qt::ControlModifier);
        EXPECT_TRUE(waitFor([&] { return page()->items().size() == before + 1; }));
        return page()->items().size() == before + 1 ? page()->items().back() : nullptr;
    };

    auto* fromBrowser = new QMimeData;
    fromBrowser->setData(QStringLiteral("image/png"), pictureBytes(0xffff0000));
    fromBrowser->setUrls({QUrl(QStringLiteral("https://example.com/shots/Team%20Photo.png?size=large"))});
    const std::shared_ptr<Item> named = pasteAndWait(fromBrowser);
    ASSERT_NE(named, nullptr);
    // From "Team%20Photo.png?size=large" the query is left out, the ending is cut off and %20 is
    // read as a space, which gives "Team Photo".
    EXPECT_EQ(named->asset()->name(), "Team Photo");

    auto* bare = new QMimeData;
    bare->setData(QStringLiteral("image/png"), pictureBytes(0xff0000ff));
    const std::shared_ptr<Item> dated = pasteAndWait(bare);
    ASSERT_NE(dated, nullptr);
    const QString name = QString::fromStdString(dated->asset()->name());
    // The start is compared, up to and including today's date; what follows it in the name is left
    // open.
    EXPECT_TRUE(name.startsWith(QStringLiteral("Pasted image ") + QDate::currentDate().toString(Qt::ISODate)))
        << name.toStdString();
}

TEST_F(BrandEditFlow, PastingIntoAReleasedVersionOffersTheDraft) {
    // Version 1 is the released one, so openSection() goes to its section without showing the
    // draft first.
    KitSectionPage* released = openSection("Logos", 1);
    ASSERT_NE(released, nullptr);
    EXPECT_FALSE(released->canEdit());
    released->performPaste();
    // The alert is up when performPaste() returns, so it is looked for without a wait.
    AlertController* alert = shownAlert(QStringLiteral("releasedVersionPasteAlert"));
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->titleLabel()->text(), QStringLiteral("Oopsy, you can't do that here"));
    const auto open = std::find_if(alert->actions().begin(), alert->actions().end(),
                                   [](const auto& action) { return action->title == QStringLiteral("Open draft"); });
    ASSERT_NE(open, alert->actions().end());
    QTest::mouseClick((*open)->button, Qt::LeftButton);
    // Version 0 is the draft. Landing on it is not enough: the page also has to be editable, which
    // the released one was not.
    EXPECT_TRUE(waitFor([&] {
        return page() != nullptr && page()->section() && page()->section()->versionNumber() == 0 && page()->canEdit();
    })) << "the shared draft shows";
}

TEST_F(BrandEditFlow, DropsOnAReleasedVersionAreRefusedAndSaySo) {
    KitSectionPage* released = openSection("Logos", 1);
    ASSERT_NE(released, nullptr);
    QWidget* viewport = released->grid()->viewport();
    // A point over the second item of the section, so the drag hovers over content, where an
    // editable page would offer a place.
    const QPoint at = released->grid()->visualRect(released->grid()->model()->index(1, 0)).center();
    // Sends no leave, unlike dragAndDropOnto() after a refusal, so the overlay can be looked at
    // while the drag still hovers. The caller has to end the drag itself.
    const auto dragOver = [&](QMimeData& data) {
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &enter);
        QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &move);
        return move.isAccepted();
    };
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/logo.svg"))});
    EXPECT_FALSE(dragOver(files));
    ASSERT_NE(released->dropOverlay(), nullptr);
    EXPECT_TRUE(released->dropOverlay()->isVisible());
    EXPECT_EQ(released->dropOverlay()->titleLabel()->text(), QStringLiteral("Released Version"));
    EXPECT_EQ(released->dropOverlay()->detailLabel()->text(), QStringLiteral("Open the shared draft to make changes"));
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(viewport, &leave);
    EXPECT_FALSE(released->dropOverlay()->isVisible());

    // An insert tile is refused without the overlay.
    const std::unique_ptr<QMimeData> tile = makeDragInsertData(CatalogCreationType::heading);
    EXPECT_FALSE(dragOver(*tile));
    EXPECT_FALSE(released->dropOverlay()->isVisible());
    // Qt remembers the widget that took the enter until a leave or drop.
    QDragLeaveEvent end;
    QCoreApplication::sendEvent(viewport, &end);
}

TEST_F(EditFlow, ANewNoteGoesBeforeASelectedAssetAndAfterASelectedNote) {
    const std::vector<std::shared_ptr<Item>> items = page()->items();
    const auto note = std::find_if(items.begin(), items.end(),
                                   [](const auto& item) { return item->itemType() == ItemType::inlineNote; });
    ASSERT_NE(note, items.end());
    const int asset = assetRows().front();
    select(asset);
    // insertionPoint() gives the item that the new one goes in front of: a selected asset itself,
    // but for a selected note the item after it, or null when the note is the last one.
    EXPECT_EQ(page()->insertionPoint(CatalogCreationType::inlineNote), items[static_cast<std::size_t>(asset)]);
    const int noteRow = static_cast<int>(note - items.begin());
    select(noteRow);
    const std::shared_ptr<Item> next =
        noteRow + 1 < static_cast<int>(items.size()) ? items[static_cast<std::size_t>(noteRow + 1)] : nullptr;
    EXPECT_EQ(page()->insertionPoint(CatalogCreationType::inlineNote), next);
    page()->grid()->selectionModel()->select(page()->grid()->model()->index(asset, 0), QItemSelectionModel::Select);
    // The call throws for a selection it cannot answer, so a command has to be validated first;
    // the menu entry below is refused for the same two rows.
    EXPECT_THROW((void)page()->insertionPoint(CatalogCreationType::inlineNote), std::runtime_error);
    MenuItem insert(QStringLiteral("Insert Note"), MenuAction::insertNote);
    EXPECT_FALSE(page()->validateMenuAction(MenuAction::insertNote, insert)) << "two selected: no single place";
}

// While the replace overlay is up, Ctrl+V in the window (which the menu bar's Paste
// takes) gives the asset the file on the clipboard; the section gets nothing new.
// The Edit menu offers Paste for it, but not the commands of the page under it. A
// banner that comes up meanwhile changes none of that.
TEST_F(EditFlow, CtrlVOnTheReplaceOverlayReplacesTheFileAndAddsNothing) {
    const std::vector<std::shared_ptr<Item>> items = page()->items();
    const auto svg = findSVG(items);
    ASSERT_NE(svg, items.end());
    const std::shared_ptr<Asset> asset = (*svg)->asset();
    const std::size_t serviceItemsBefore = cloud_.data().itemIDs(demo_.iconsKitID, 0).size();
    QWidget* window = dashboard()->window();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QMenu* edit = nullptr;
    // The window's own Edit menu is found by its title, because the state of its real entries is
    // what has to fit the overlay.
    for (QAction* entry : window->findChild<QMenuBar*>()->actions()) {
        if (entry->menu() != nullptr && entry->text() == QStringLiteral("Edit")) {
            edit = entry->menu();
        }
    }
    ASSERT_NE(edit, nullptr);
    struct Case {
        const char* name;
        bool banner;
        int width;
    };
    // The widths differ, 40 in the first round and 60 in the second, so asset->width() shows that
    // this round's file arrived and not the one before it.
    const Case cases[] = {{"the overlay alone", false, 40}, {"a banner over the overlay", true, 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int uploadsBefore = cloud_.data().fileUploads(asset->id());
        select(static_cast<int>(svg - items.begin()));
        MenuItem replace(QStringLiteral("Replace file"), MenuAction::replaceFile);
        dashboard()->commandRouter().trigger(replace);
        ReplaceDropController* overlay = page()->replaceController();
        ASSERT_NE(overlay, nullptr);
        if (c.banner) {
            // News that needs no answer comes up in its corner while the overlay asks.
            auto* banner = new NotificationController(QStringLiteral("Kit cover updated"));
            banner->show(false);
            ASSERT_TRUE(banner->isVisible());
        }

        // Emitting aboutToShow() makes the menu check its entries as if it were opened, without a
        // pop-up on the screen that would take the keyboard. aboutToHide() ends that state before
        // the keys are sent.
        emit edit->aboutToShow();
        EXPECT_TRUE(edit->findChild<QAction*>(QStringLiteral("command_paste"))->isEnabled());
        EXPECT_FALSE(edit->findChild<QAction*>(QStringLiteral("command_copy"))->isEnabled()) << "the overlay blocks";
        emit edit->aboutToHide();

        const std::filesystem::path file = files_.path() / (std::string(c.name) + ".svg");
        std::ofstream(file) << R"(<svg xmlns="http://www.w3.org/2000/svg" width=")" << c.width
                            << R"(" height="20"><rect width="40" height="20" fill="#0000aa"/></svg>)";
        auto* clipboard = new QMimeData;
        clipboard->setUrls({QUrl::fromLocalFile(QString::fromStdString(file.string()))});
        QApplication::clipboard()->setMimeData(clipboard);
        // A change made while a push runs waits for the next push; the old file is in
        // place first, so the upload that follows is the replacement's.
        ASSERT_TRUE(waitFor([&] { return !Session::current()->isSyncing() && asset->isDownloaded(); }));
        // The key goes to the widget that has the focus, as a typed key does, or to the window
        // itself when none has it.
        QWidget* keys = window->focusWidget() != nullptr ? window->focusWidget() : window;
        QTest::keyClick(keys, Qt::Key_V, Qt::ControlModifier);
        ASSERT_TRUE(waitFor([&] { return page()->replaceController() == nullptr; })) << "the overlay takes the paste";
        EXPECT_EQ(asset->width(), c.width);
        EXPECT_TRUE(waitFor([&] { return cloud_.data().fileUploads(asset->id()) > uploadsBefore; }));
        // Checked on both sides: a paste that reached the section as well would show as one more
        // item on the page or at the service.
        EXPECT_EQ(page()->items().size(), items.size()) << "nothing added to the section";
        EXPECT_EQ(cloud_.data().itemIDs(demo_.iconsKitID, 0).size(), serviceItemsBefore);
    }
}

TEST_F(EditFlow, AnOverlayPasteWithoutOneFileLeavesTheAssetAlone) {
    const std::vector<std::shared_ptr<Item>> items = page()->items();
    const auto svg = findSVG(items);
    ASSERT_NE(svg, items.end());
    const std::string hash = (*svg)->asset()->fileHash();
    // The replacement is started on the page directly, without a menu entry, as the way in does
    // not matter here. The hash noted before it shows at the end whether the asset still has its
    // old file.
    page()->replaceAsset(page()->indexOf(**svg));
    ReplaceDropController* overlay = page()->replaceController();
    ASSERT_NE(overlay, nullptr);
    // An empty clipboard has no file to take and is handled like one with several: the overlay
    // closes, and the alert about multiple files comes up.
    MemoryPasteboard empty;
    overlay->paste(empty);
    EXPECT_TRUE(overlay->isClosed());
    // The alert may come up on a later turn of the loop and its parent is not known here, so the
    // application's widgets are searched again until a visible one has its name.
    EXPECT_TRUE(waitFor([] {
        for (QWidget* widget : QApplication::allWidgets()) {
            if (widget->objectName() == QStringLiteral("replaceMultipleFilesAlert") && widget->isVisible()) {
                return true;
            }
        }
        return false;
    })) << "Multiple files found";
    EXPECT_EQ((*svg)->asset()->fileHash(), hash);
}

}  // namespace
}  // namespace plimo::app
