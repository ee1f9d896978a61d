// A user of the demo space against the stand-in service drops a file from the file
// manager onto a section of the kit navigator, which imports it there; and opens a
// kit's "Recently Deleted" page: the items the stand-in trashed are listed, one is restored and
// the stand-in holds it active again, the other is deleted for good after the
// confirmation, and the page ends on its empty state. A restore that lands while
// the confirmation is open keeps that item out of the deletion. The kit pages'
// options button deletes a kit, or removes one from the kit store, after asking.
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Store/ObjectContext.hpp"
#include "PlimoCore/Import/PasteboardItems.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoApp/PUIKit/AlertController.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/Pasteboard/QtPasteboard.hpp"
#include "PlimoApp/UI/CollectionViewCells/FileCutCell.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitMessageView.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitTrashController.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitsController.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/Menus/KitVersionMenu.hpp"
#include "PlimoApp/UI/Dashboard/Inspectors/InspectorController.hpp"
#include "PlimoApp/UI/Dashboard/Inspectors/ItemInspector.hpp"
#include "PlimoApp/UI/Dashboard/KitController.hpp"
#include "PlimoApp/UI/Dashboard/KitNavigator/KitNavigatorColumn.hpp"
#include "tests/support/RecordingMetrics.hpp"
#include "tests/support/app/AppCloudFlow.hpp"
#include "tests/support/app/AppTestSupport.hpp"
#include "tests/support/cloud/DemoSeed.hpp"

namespace plimo::app {
namespace {

class TrashFlow : public testing::AppCloudFlow {
protected:
    TrashFlow() : AppCloudFlow({.signedInDemoUser = true}) {}

    void seedCloud() override {
        // Two pictures of the draft go to the trash at the service: files whose cuts
        // show a thumbnail, whichever order the ids come in.
        const auto isPicture = [&](const nlohmann::json& item) {
            const nlohmann::json asset = cloud_.data().assetJSON(item.value("asset_uuid", std::string()));
            const std::string type = asset.is_object() ? asset.value("type", std::string()) : std::string();
            return item.value("type", "") == "asset" && (type == "PNG" || type == "JPG" || type == "SVG");
        };
        for (const std::string& id : cloud_.data().itemIDs(demo_.brandKitID, 0)) {
            if (trashed_.size() < 2 && isPicture(cloud_.data().itemBody(demo_.brandKitID, 0, id))) {
                cloud_.data().updateItem(demo_.brandKitID, 0, id, {{"status", "trashed"}});
                trashed_.push_back(id);
            }
        }
        before_ = cloud_.data().itemIDs(demo_.brandKitID, 0);
    }

    KitController* kitPage() { return qobject_cast<KitController*>(dashboard()->pageController()->currentPage()); }

    KitTrashController* trashPage() {
        KitController* kit = kitPage();
        return kit != nullptr ? qobject_cast<KitTrashController*>(kit->contentPageController()->currentPage())
                              : nullptr;
    }

    // Opens the kit of `kitID` on its draft, chosen in the version menu when the kit
    // opens at a release.
    void openOnDraft(const std::string& kitID) {
        std::shared_ptr<ScopeKit> found;
        ASSERT_TRUE(waitFor([&] {
            const std::shared_ptr<Scope> space = dashboard()->scope();
            for (const std::shared_ptr<ScopeKit>& kit : space ? space->activeKits() : decltype(space->activeKits()){}) {
                if (kit->kitID() == kitID) {
                    found = kit;
                }
            }
            return found != nullptr;
        }));
        dashboard()->navigate(NavPoint::kit(found));
        ASSERT_TRUE(waitFor([&] { return kitPage() != nullptr && kitPage()->version() != nullptr; }));
        if (kitPage()->version()->versionNumber() != 0) {
            KitVersionMenu* versions = kitPage()->showVersionMenu();
            ASSERT_NE(versions, nullptr);
            ASSERT_NE(versions->draftCell(), nullptr);
            QTest::mouseClick(versions->draftCell(), Qt::LeftButton, {}, QPoint(40, 10));
            ASSERT_TRUE(waitFor([&] { return kitPage()->version()->versionNumber() == 0; }));
            // The version menu slides out on the UI clock; the dashboard's commands wait for it.
            ASSERT_TRUE(waitAnimating([&] { return dashboard()->isFree(); }));
        }
    }

    // Opens the demo kit on its draft, then "Recently Deleted" from the options button's menu.
    void openTrash() {
        openOnDraft(demo_.brandKitID);
        ASSERT_FALSE(HasFatalFailure());
        // The entry shows once the draft's trashed items are here.
        ASSERT_TRUE(waitFor([&] { return kitPage()->version()->trashCount() > 0; }));
        chooseKitOption(QStringLiteral("Recently Deleted"));
        ASSERT_TRUE(waitFor([&] { return trashPage() != nullptr; }));
    }

    // Clicks the shown kit page's options button, then `title` in the menu it opens.
    void chooseKitOption(const QString& title) {
        VQButton* options = nullptr;
        ASSERT_TRUE(waitFor([&] {
            Page* content = kitPage() != nullptr ? kitPage()->contentPageController()->currentPage() : nullptr;
            options = content != nullptr ? content->findChild<VQButton*>(QStringLiteral("kitOptions")) : nullptr;
            return options != nullptr && options->isVisible();
        }));
        QTest::mouseClick(options, Qt::LeftButton);
        QMenu* menu = nullptr;
        ASSERT_TRUE(waitFor([&] {
            menu = options->findChild<QMenu*>();
            return menu != nullptr && menu->isVisible();
        }));
        QAction* entry = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->text() == title) {
                entry = action;
            }
        }
        ASSERT_NE(entry, nullptr) << title.toStdString();
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
    }

    std::vector<std::string> shownIDs() {
        std::vector<std::string> ids;
        for (const std::shared_ptr<Item>& item : trashPage()->items()) {
            ids.push_back(item->id());
        }
        return ids;
    }

    void select(const std::string& id, Qt::KeyboardModifiers modifiers = {}) {
        KitTrashController* page = trashPage();
        const std::vector<std::shared_ptr<Item>> items = page->items();
        for (std::size_t row = 0; row < items.size(); ++row) {
            if (items[row]->id() == id) {
                const QModelIndex index = page->grid()->model()->index(static_cast<int>(row), 0);
                page->grid()->scrollTo(index);
                QTest::mouseClick(page->grid()->viewport(), Qt::LeftButton, modifiers,
                                  page->grid()->visualRect(index).center());
            }
        }
    }

    static AlertController* shownAlert(const QString& name = QStringLiteral("trashDeleteAlert")) {
        return testing::shownAlert(name);
    }
    static void choose(AlertController& alert, const QString& title) { testing::clickAlertAction(alert, title); }

    // Opens the trash and selects both trashed items with a click and a Ctrl-click.
    void openTrashWithBothSelected() {
        ASSERT_EQ(trashed_.size(), 2U);
        openTrash();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(waitFor([&] { return shownIDs().size() == 2; }));
        select(trashed_[0]);
        select(trashed_[1], Qt::ControlModifier);
        ASSERT_TRUE(waitFor([&] { return trashPage()->deleteButton()->title() == QStringLiteral("Delete 2 items"); }));
    }

    std::string cloudStatus(const std::string& id) {
        return cloud_.data().itemBody(demo_.brandKitID, 0, id).value("status", std::string());
    }

    static bool waitForIdleSync() {
        return waitFor([] { return !Session::current()->isSyncing(); });
    }

    std::vector<std::string> trashed_;
    std::vector<std::string> before_;  // the draft's items at the service before the test
};

// The trashed asset's file cuts show its picture when the user opens the inspector
// beside the selection (Ctrl+Alt+I: the page opens with the column hidden).
TEST_F(TrashFlow, TheInspectorShowsTheTrashedAssetsFileCuts) {
    openTrash();
    KitTrashController* page = trashPage();
    ASSERT_TRUE(waitFor([&] { return shownIDs().size() == 2; }));
    if (!page->isInspectorHidden()) {  // the column hidden first, as the user hides it
        QTest::keyClick(page->grid(), Qt::Key_I, Qt::ControlModifier | Qt::AltModifier);
    }
    ASSERT_TRUE(page->isInspectorHidden());
    select(trashed_[0]);
    QTest::keyClick(page->grid(), Qt::Key_I, Qt::ControlModifier | Qt::AltModifier);
    ItemInspector* panel = nullptr;
    std::optional<int> cuts;
    ASSERT_TRUE(waitFor([&] {
        testing::testClock().advance(ItemSelection::kChangeDelay);
        panel = qobject_cast<ItemInspector*>(page->inspector()->currentController());
        cuts = panel != nullptr ? panel->sectionIndex(InspectorSection::Identifier::alternateCuts) : std::nullopt;
        return cuts.has_value() && !page->isInspectorHidden();
    })) << "the inspector shows the selected asset with its file cuts";
    const auto tilesShowThePicture = [&] {
        const int count = panel->listView()->rowCount(*cuts);
        for (int row = 0; row < count; ++row) {
            const auto* tile = qobject_cast<const FileCutCell*>(panel->listView()->cellForRow({*cuts, row}));
            if (tile == nullptr || tile->image().isNull()) {
                return false;
            }
        }
        return count > 0;
    };
    EXPECT_TRUE(waitAnimating(tilesShowThePicture));
}

TEST_F(TrashFlow, TrashedItemsAreRestoredOrDeletedForGood) {
    ASSERT_EQ(trashed_.size(), 2U);
    openTrash();
    KitTrashController* page = trashPage();
    ASSERT_TRUE(waitFor([&] { return shownIDs().size() == 2; }));
    EXPECT_EQ(page->title(), QStringLiteral("Recently Deleted"));
    EXPECT_TRUE(page->messageBar()->isVisible());
    EXPECT_TRUE(page->messageLabel()->text().startsWith(QStringLiteral("Assets shown here")));
    ASSERT_NE(page->deleteButton(), nullptr);
    EXPECT_EQ(page->deleteButton()->title(), QStringLiteral("Delete All"));
    EXPECT_FALSE(page->restoreButton()->isEnabled());

    // One selected: restore it; it leaves the page and the service holds it active.
    select(trashed_[0]);
    ASSERT_TRUE(waitFor([&] { return page->deleteButton()->title() == QStringLiteral("Delete 1 item"); }));
    EXPECT_TRUE(page->restoreButton()->isEnabled());
    ASSERT_TRUE(waitForIdleSync());
    QTest::mouseClick(page->restoreButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return shownIDs() == std::vector<std::string>{trashed_[1]}; }));
    ASSERT_TRUE(waitFor([&] { return cloudStatus(trashed_[0]) == "active"; })) << cloudStatus(trashed_[0]);

    // The other: deleted for good after the confirmation.
    ASSERT_TRUE(waitForIdleSync());
    select(trashed_[1]);
    ASSERT_TRUE(waitFor([&] { return page->deleteButton()->title() == QStringLiteral("Delete 1 item"); }));
    QTest::mouseClick(page->deleteButton(), Qt::LeftButton);
    AlertController* alert = shownAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->titleLabel()->text(), QStringLiteral("Delete 1 items permanently?"));
    choose(*alert, QStringLiteral("Delete"));
    ASSERT_TRUE(waitFor([&] { return shownIDs().empty(); }));
    ASSERT_TRUE(waitFor([&] { return cloudStatus(trashed_[1]) == "deleted" || cloudStatus(trashed_[1]).empty(); }))
        << cloudStatus(trashed_[1]);
    ASSERT_TRUE(waitFor([&] { return page->emptyView()->isVisible(); }));
    EXPECT_EQ(page->emptyView()->message(), KitTrashController::emptyMessage());
    if (page->inspector()->isVisibleTo(page)) {
        EXPECT_EQ(page->emptyView()->geometry().right() + 1, page->inspector()->x())
            << "the empty state is centred beside the inspector, not under it";
    }
}

TEST_F(TrashFlow, AConfirmedDeletionSkipsItemsRestoredMeanwhile) {
    ASSERT_EQ(trashed_.size(), 2U);
    openTrash();
    KitTrashController* page = trashPage();
    ASSERT_TRUE(waitFor([&] { return shownIDs().size() == 2; }));
    page->grid()->selectAll();
    ASSERT_TRUE(waitFor([&] { return page->deleteButton()->title() == QStringLiteral("Delete 2 items"); }));
    AlertController* alert = page->confirmDelete();
    ASSERT_NE(alert, nullptr);
    // While it asks, the first item comes back (as a sync or another window would do it).
    const std::shared_ptr<Item> restored = page->items().front();
    const std::shared_ptr<Item> kept = page->items().back();
    restored->restore();
    Session::current()->saveMainMOC();
    choose(*alert, QStringLiteral("Delete"));
    ASSERT_TRUE(waitFor([&] { return shownIDs().empty(); }));
    EXPECT_EQ(restored->trashStatus(), TrashStatus::active);
    EXPECT_EQ(kept->trashStatus(), TrashStatus::deleted);
}

TEST_F(TrashFlow, ConfirmingADeletionAfterASyncRemovedAnItemDeletesTheRest) {
    openTrashWithBothSelected();
    ASSERT_FALSE(HasFatalFailure());
    KitTrashController* page = trashPage();
    QTest::mouseClick(page->deleteButton(), Qt::LeftButton);
    AlertController* alert = shownAlert();
    ASSERT_NE(alert, nullptr);
    // While it asks, a sync removes the first item's row, as it does for an item the
    // service no longer has.
    const std::shared_ptr<ObjectContext> background = Session::current()->backgroundMOC();
    background->performAndWait([&] {
        background->deleteObject(*Item::fetch(trashed_[0], 0, background.get()));
        background->save();
    });
    ASSERT_TRUE(waitFor([&] { return shownIDs() == std::vector<std::string>{trashed_[1]}; }));
    choose(*alert, QStringLiteral("Delete"));
    ASSERT_TRUE(waitFor([&] { return shownIDs().empty(); }));
    ASSERT_TRUE(waitFor([&] { return cloudStatus(trashed_[1]) == "deleted" || cloudStatus(trashed_[1]).empty(); }))
        << cloudStatus(trashed_[1]);
}

TEST_F(TrashFlow, CopyCopiesEveryItemSelected) {
    openTrashWithBothSelected();
    ASSERT_FALSE(HasFatalFailure());
    KitTrashController* page = trashPage();
    // Copy is offered once a file to copy has arrived.
    ASSERT_TRUE(waitFor([&] {
        const std::vector<std::shared_ptr<Item>> shown = page->items();
        return std::all_of(shown.begin(), shown.end(), [](const std::shared_ptr<Item>& item) {
            return item->asset() != nullptr && item->asset()->isDownloaded();
        });
    }));
    // The right-click menu of a selected item keeps the selection and offers Copy.
    const std::vector<std::shared_ptr<Item>> items = page->items();
    const QModelIndex second = page->grid()->model()->index(items.front()->id() == trashed_[1] ? 0 : 1, 0);
    const QPoint at = page->grid()->visualRect(second).center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, page->grid()->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(page->grid()->viewport(), &click);
    QMenu* menu = page->shownContextMenu();
    ASSERT_NE(menu, nullptr);
    QAction* copy = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->text() == QStringLiteral("Copy")) {
            copy = action;
        }
    }
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(copy->isEnabled());
    copy->trigger();
    menu->close();
    std::vector<std::string> copied;
    for (const std::shared_ptr<Item>& item :
         pasteboardItems(QtPasteboard::general()).value_or(std::vector<std::shared_ptr<Item>>{})) {
        copied.push_back(item->id());
    }
    std::sort(copied.begin(), copied.end());
    std::vector<std::string> expected = trashed_;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(copied, expected);
}

TEST_F(TrashFlow, DeleteAllClearsTheTrashAfterAsking) {
    openTrash();
    KitTrashController* page = trashPage();
    ASSERT_TRUE(waitFor([&] { return shownIDs().size() == 2; }));
    QTest::mouseClick(page->deleteButton(), Qt::LeftButton);
    AlertController* alert = shownAlert();
    ASSERT_NE(alert, nullptr);
    choose(*alert, QStringLiteral("Delete all"));
    ASSERT_TRUE(waitFor([&] { return shownIDs().empty(); }));
    for (const std::string& id : trashed_) {
        ASSERT_TRUE(waitFor([&] { return cloudStatus(id) != "trashed"; })) << id;
    }
}

// The same user and demo, at the kit navigator.
using NavigatorDropFlow = TrashFlow;

TEST_F(NavigatorDropFlow, AFileDroppedOntoANavigatorSectionIsImportedThere) {
    openTrash();  // the kit page, on its draft
    KitController* kit = kitPage();
    kit->goTo(SubNavPoint(KitNavPoint::version(kit->kit()->draft())), false);
    KitNavigatorColumn* column = kit->column();
    // The draft's content may still be landing: its headings rebuild the column's rows,
    // whose new widgets show and take their place only on a later turn of the event
    // loop. Aim once the pull is over and the Photography header is shown where the
    // drop will go.
    ASSERT_TRUE(waitForIdleSync());
    int photography = -1;
    QPoint at;
    ASSERT_TRUE(waitFor([&] {
        photography = -1;
        for (std::size_t index = 0; index < column->sectionHeaders().size(); ++index) {
            if (column->sectionHeaders()[index]->textField()->text() == QStringLiteral("Photography")) {
                photography = static_cast<int>(index);
            }
        }
        if (photography < 0 || column->insertHeader() == nullptr || !column->headerAt(photography)->isVisible()) {
            return false;
        }
        column->content()->layout()->activate();
        at = column->sectionFrame(photography).center();
        return column->sectionIndexAt(at) == photography;
    }));

    QImage picture(30, 20, QImage::Format_ARGB32);
    picture.fill(QColor(12, 200, 90));
    const QString path = QDir::temp().filePath(QStringLiteral("plimo-dropped-sunrise.png"));
    ASSERT_TRUE(picture.save(path, "PNG"));
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(path)});
    test::RecordingMetrics metrics;
    QDragEnterEvent enter(at, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(column->content(), &enter);
    EXPECT_TRUE(column->headerAt(photography)->isDropTarget());
    QDropEvent drop(at, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(column->content(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_FALSE(column->headerAt(photography)->isDropTarget());
    const test::RecordingMetrics::Event added{"Added assets", {{"target", "Section Navigator"}}};
    const std::vector<test::RecordingMetrics::Event> events = metrics.events();
    EXPECT_NE(std::find(events.begin(), events.end(), added), events.end());

    // The stand-in ends up with a new asset item in that section.
    const std::shared_ptr<Section> section = column->model().section(photography);
    ASSERT_TRUE(section);
    ASSERT_TRUE(waitFor([&] {
        for (const std::string& id : cloud_.data().itemIDs(demo_.brandKitID, 0)) {
            const nlohmann::json body = cloud_.data().itemBody(demo_.brandKitID, 0, id);
            if (body.value("section_uuid", std::string()) == section->id() &&
                std::find(before_.begin(), before_.end(), id) == before_.end()) {
                return true;
            }
        }
        return false;
    })) << "the dropped file reaches the section at the service";
    QFile::remove(path);
}

// The same user and demo, with a kit from the kit store, at the options button of
// the kits' pages: the kit menu's removal entries reach the dashboard's questions.
class KitOptionsFlow : public TrashFlow {
protected:
    void seedCloud() override {
        TrashFlow::seedCloud();
        storeKitID_ = test::addDemoStoreKit(cloud_.data(), demo_, {demoUserID_, kDemoEmail, "Ada"});
    }

    std::string storeKitID_;
};

TEST_F(KitOptionsFlow, DeleteKitFromTheOptionsButtonDeletesTheKitAfterAsking) {
    openOnDraft(demo_.brandKitID);
    ASSERT_FALSE(HasFatalFailure());
    // Once the draft's own pull is over: a deletion made while it runs may be undone by
    // what it brings (a matter of the store's merge rules, not of this menu).
    ASSERT_TRUE(waitForIdleSync());
    chooseKitOption(QStringLiteral("Delete Kit"));
    AlertController* alert = nullptr;
    ASSERT_TRUE(waitFor([&] { return (alert = shownAlert(QStringLiteral("deleteKitAlert"))) != nullptr; }));
    EXPECT_EQ(alert->titleLabel()->text(), QStringLiteral("Are you sure you want to delete this Kit?"));
    choose(*alert, QStringLiteral("Delete Kit"));
    EXPECT_TRUE(waitFor([&] { return homePage<KitsController>() != nullptr; }))
        << "the space's kit list replaces the deleted kit's page";
    EXPECT_TRUE(waitFor([&] {
        return cloud_.data().kitAsSeenBy(demo_.brandKitID, demoUserID_).value("status", "") == "deleted";
    })) << "the deletion reaches the service";
}

TEST_F(KitOptionsFlow, RemoveKitFromSpaceFromTheOptionsButtonAsksTheService) {
    openOnDraft(storeKitID_);
    ASSERT_FALSE(HasFatalFailure());
    chooseKitOption(QStringLiteral("Remove Kit From Space"));
    AlertController* alert = nullptr;
    ASSERT_TRUE(waitFor([&] { return (alert = shownAlert(QStringLiteral("removePurchaseAlert"))) != nullptr; }));
    choose(*alert, QStringLiteral("Remove Kit"));
    EXPECT_TRUE(waitFor([&] {
        return !cloud_.requests("DELETE", "/v4/kits/" + demo_.spaceID + "/" + storeKitID_).empty();
    })) << "the removal reaches the service";
}

}  // namespace
}  // namespace plimo::app
