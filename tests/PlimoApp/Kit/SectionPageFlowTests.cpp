// A signed-in user of the demo space on a section of the "Brand Basics" draft, with
// real widgets against the stand-in service: the page follows the kit's edit rights
// as the service withdraws and grants them (after asking first while reordering);
// View ▸ Reload and File ▸ Clear Caches of the selection load a download that went
// meanwhile; removing the space's downloads works beside the window, not in it;
// Return renames the one selected asset; leaving a section closes its preview, in
// which Ctrl+E does not start reordering; the section's and its items' links; Edit
// Tags on several assets; and "Share Kit" of a legacy local kit.
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Store/ObjectContext.hpp"
#include "PlimoCore/Errors/SyncError.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoApp/PUIKit/AlertController.hpp"
#include "PlimoApp/PUIKit/Collection/CellDelegate.hpp"
#include "PlimoApp/PUIKit/Toolbar.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/PUIKit/VQTextField.hpp"
#include "PlimoApp/UI/CollectionViewCells/AssetCell.hpp"
#include "PlimoApp/UI/CollectionViewCells/InlineNoteCell.hpp"
#include "PlimoApp/UI/Dashboard/CommandRouter.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/InsertPanel.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/Menus/KitAccessController.hpp"
#include "PlimoApp/UI/Dashboard/Inspectors/MultiItemInspector.hpp"
#include "PlimoApp/UI/Dashboard/KitNavigator/KitNavigatorColumn.hpp"
#include "PlimoApp/UI/Dashboard/MenuItem.hpp"
#include "PlimoApp/UI/Dashboard/PreviewView.hpp"
#include "tests/PlimoApp/Inspectors/BrandBasicsFlow.hpp"
#include "tests/support/BusyContext.hpp"
#include "tests/support/RecordingBrowser.hpp"
#include "tests/support/TempDir.hpp"
#include "tests/support/app/AppTestSupport.hpp"

namespace plimo::app {
namespace {

// Holds the steps the tests share: opening the section, changing rights through the service, using
// menu commands and probing what the page allows. The probes that open an editor close it again,
// so they can be repeated within one test.
class SectionPageFlow : public testing::BrandBasicsFlow {
protected:
    // The "Logos" section of the draft in the active window, the inspector hidden.
    void openLogos() {
        openSection("Logos", "Badge", true);
        // A failed assertion inside a helper only returns from that helper. The callers therefore
        // check `HasFatalFailure` after each such call, or they would go on with a page that never
        // opened.
        ASSERT_FALSE(HasFatalFailure());
        sectionPage()->setInspectorHidden(true, false);
        QWidget* window = dashboard()->window();
        // The window is made active before the grid takes the focus. In an inactive window the
        // grid would not receive it, and tests that type at the focus widget would fail.
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        sectionPage()->grid()->setFocus();
    }

    std::int64_t userID() { return cloud_.user(kDemoEmail)->id; }
    // The service gives the user exactly `permissions` on the brand kit, and the
    // user's next sync brings them; waits until the kit page has them.
    void setRights(const nlohmann::json& permissions, bool canEdit) {
        // The service changes first and the sync follows, so the pull finds the new rights. In the
        // other order the wait could run out with the old ones still in place.
        cloud_.data().setKitMemberPermissions(demo_.brandKitID, userID(), permissions);
        Session::current()->sync();
        ASSERT_TRUE(waitFor([&] { return kitPage()->canEdit() == canEdit; })) << syncReport();
        // `canEdit` may change before the widgets have followed. Running the pending events lets
        // them catch up before a test looks at them.
        QCoreApplication::processEvents();
    }
    // The reader's list lacks both `edit` and `edit_content`, which the editor's list below has;
    // the callers expect `canEdit` to be false with this one and true with the other.
    static nlohmann::json readerRights() { return {"view", "view_all_content", "change_own_status"}; }
    static nlohmann::json editorRights() { return {"view", "edit", "view_all_content", "edit_content"}; }

    // The menu bar's command `name` and whether its menu offers it as it opens.
    QAction* command(const QString& name) { return dashboard()->window()->findChild<QAction*>(name); }
    bool offered(const QString& name) {
        QAction* action = command(name);
        // Looks through the direct entries of each menu. A command inside a submenu is not found
        // and counts as not offered, as does a name that matches no action.
        for (QAction* entry : dashboard()->window()->findChild<QMenuBar*>()->actions()) {
            if (entry->menu() != nullptr && entry->menu()->actions().contains(action)) {
                // Menus refresh their commands as they open, so the signal is sent without showing
                // a menu. The state is read before `aboutToHide`, which may change it again.
                emit entry->menu()->aboutToShow();
                const bool enabled = action->isEnabled();
                emit entry->menu()->aboutToHide();
                return enabled;
            }
        }
        return false;
    }
    // Chooses the command `name` from its menu, as offered.
    void choose(const QString& name) {
        // If the command is not offered, this returns without triggering it and marks the test as
        // failed, so a test cannot pass by way of a command the user could not choose.
        ASSERT_TRUE(offered(name)) << name.toStdString();
        command(name)->trigger();
    }

    CollectionCell* cellAt(int row) {
        // Scrolls first, because a row outside the visible part may have no cell. If none appears
        // in time, a failure is recorded and null returned, so callers have to allow for null.
        sectionPage()->grid()->scrollTo(index(row));
        auto* cells = qobject_cast<CellDelegate*>(sectionPage()->grid()->itemDelegate());
        CollectionCell* cell = nullptr;
        EXPECT_TRUE(waitFor([&] {
            cell = cells != nullptr ? cells->cellForIndex(index(row)) : nullptr;
            return cell != nullptr;
        }));
        return cell;
    }
    int noteRow() {
        for (int row = 0; row < sectionPage()->grid()->model()->rowCount(); ++row) {
            // Rows without an item are passed over. The result is -1 if the section has no note.
            if (itemAt(row) && itemAt(row)->itemType() == ItemType::inlineNote) {
                return row;
            }
        }
        return -1;
    }
    // Double-clicks the note, which edits it where the user may; whether it opened
    // (it is closed again with Escape).
    bool noteOpensForEditing() {
        auto* note = dynamic_cast<InlineNoteCell*>(cellAt(noteRow()));
        if (note == nullptr) {
            return false;
        }
        FlowGridView* grid = sectionPage()->grid();
        // The cell's content rectangle is relative to the cell, so the row's corner in the
        // viewport is added. With the row at (40, 200) and the content's centre at (100, 30), the
        // click lands at (140, 230).
        const QPoint text = grid->visualRect(index(noteRow())).topLeft() + note->contentRect().center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, text);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, text);
        const bool editing = note->isEditingText();
        // Escape is sent only if the editor opened. Left open, it would keep the keyboard and
        // disturb the next probe.
        if (editing) {
            QTest::keyClick(note->editor(), Qt::Key_Escape);
        }
        return editing;
    }
    // Whether a file dragged in from the file manager over the grid would be taken.
    bool takesDroppedFiles() {
        // Only the path goes into the drag data; no `Logo.png` is written, since the question is
        // answered before anything is dropped.
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString((files_.path() / "Logo.png").string()))});
        QWidget* viewport = sectionPage()->grid()->viewport();
        const QPoint at = sectionPage()->grid()->visualRect(index(rowOf("Badge"))).center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // Enter, move and leave are sent in the order of a real drag. The answer is read from the
        // move, which has a position among the rows, and the leave ends the drag without a drop.
        QCoreApplication::sendEvent(viewport, &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &move);
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(viewport, &leave);
        // Both conditions count: an event can be accepted while its action is still
        // `Qt::IgnoreAction`, and then no file would be taken.
        return move.isAccepted() && move.dropAction() != Qt::IgnoreAction;
    }
    // Return on the grid with the asset `name` alone selected; whether its cell then
    // edits its name (left again with Escape).
    bool returnRenames(const std::string& name) {
        // The plain click makes this asset the only one selected, also when an earlier probe
        // selected another. Return with several selected renames none.
        click(rowOf(name));
        auto* cell = dynamic_cast<AssetCell*>(cellAt(rowOf(name)));
        QTest::keyClick(sectionPage()->grid(), Qt::Key_Return);
        QCoreApplication::processEvents();
        const bool editing = cell != nullptr && cell->isEditing();
        if (editing) {
            // While the name is edited the focus is in its editor and not in the grid, so Escape
            // goes to the focus widget. The name stays as it was, and the next probe can find the
            // row by it.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        }
        return editing;
    }

    int downloadsOf(const std::shared_ptr<Asset>& asset) {
        // Counts requests and not files, so a second download of the same asset shows. Tests take
        // the number before an action and compare it with the number after.
        return static_cast<int>(cloud_.requests("GET", "/v4/assets/" + asset->id() + "/download").size());
    }
    // The asset `name` of the page, once its file is here.
    std::shared_ptr<Asset> downloaded(const std::string& name) {
        std::shared_ptr<Asset> asset;
        EXPECT_TRUE(waitFor([&] {
            // The row is looked up on every try, since items can arrive or move while waiting, and
            // -1 is caught before `itemAt`. After a timeout the last asset seen is returned,
            // possibly null, with a failure recorded.
            const int row = rowOf(name);
            asset = row >= 0 ? itemAt(row)->asset() : nullptr;
            return asset != nullptr && asset->isDownloaded();
        }));
        return asset;
    }

    test::TempDir files_;
};

TEST_F(SectionPageFlow, EditRightsWithdrawnAndGrantedReachTheShownSection) {
    openLogos();
    ASSERT_FALSE(HasFatalFailure());
    struct Offer {
        const char* name;
        std::function<bool()> offered;
    };
    // Each offer is a function and not a stored value, so the same five questions are asked afresh
    // in each of the three states.
    const Offer offers[] = {
        {"the insert panel", [&] { return sectionPage()->insertPanel()->isAttached(); }},
        {"Edit > Delete of a selected asset",
         [&] {
             // Delete depends on the selection, so the asset is selected again each time; the
             // other probes click elsewhere.
             click(rowOf("Badge"));
             return offered(QStringLiteral("command_delete"));
         }},
        {"files dropped in", [&] { return takesDroppedFiles(); }},
        {"editing the note", [&] { return noteOpensForEditing(); }},
        {"Return renaming an asset", [&] { return returnRenames("Letterhead"); }},
    };
    // All offers are checked in each state, as the expectation does not stop the loop. The message
    // names both the offer and the state.
    const auto expectOffers = [&](bool expected, const char* state) {
        for (const Offer& offer : offers) {
            EXPECT_EQ(offer.offered(), expected) << offer.name << ", " << state;
        }
    };
    expectOffers(true, "as the kit opens");
    // Goes from allowed to refused and back. The last step shows that the page restores its
    // controls, which a page that only ever removed them would fail.
    setRights(readerRights(), false);
    ASSERT_FALSE(HasFatalFailure());
    expectOffers(false, "once the right to edit is withdrawn");
    setRights(editorRights(), true);
    ASSERT_FALSE(HasFatalFailure());
    expectOffers(true, "once it is granted again");
}

TEST_F(SectionPageFlow, RightsWithdrawnWhileReorderingAreToldBeforeTheSectionChanges) {
    openLogos();
    ASSERT_FALSE(HasFatalFailure());
    QTest::mouseClick(sectionPage()->insertPanel()->editItem().button(), Qt::LeftButton);
    ASSERT_TRUE(sectionPage()->isEditing());
    // Reordering holds the sync back: the new rights come from a pull that was
    // already under way, which writes them on the background context.
    const std::shared_ptr<ObjectContext> background = Session::current()->backgroundMOC();
    // The kit is fetched again in the background context and changed there, on that context's own
    // queue. Saving is what carries the change to the window's objects, and the wait below is for
    // its arrival.
    background->performAndWait([&] {
        ScopeKit::fetch(demo_.brandKitID, demo_.spaceID, background.get())->setPermissions("view");
        background->save();
    });
    ASSERT_TRUE(waitFor([&] { return !kitPage()->canEdit(); }));
    AlertController* alert = nullptr;
    // The assignment inside the condition keeps the alert that ended the wait, so it does not have
    // to be looked up again.
    ASSERT_TRUE(waitFor(
        [&] { return (alert = testing::shownAlert(QStringLiteral("editPermissionRevokedAlert"))) != nullptr; }));
    EXPECT_EQ(alert->titleLabel()->text(), QStringLiteral("Edit permission revoked"));
    EXPECT_TRUE(sectionPage()->insertPanel()->isAttached()) << "nothing changes before the user has read it";
    testing::clickAlertAction(*alert, QStringLiteral("Okay"));
    // Confirming the alert ends the reordering and takes the panel away at once, so nothing is
    // awaited here. The note is tried last, to show that the content itself is read-only too.
    EXPECT_FALSE(sectionPage()->isEditing());
    EXPECT_FALSE(sectionPage()->insertPanel()->isAttached());
    EXPECT_FALSE(noteOpensForEditing());
}

TEST_F(SectionPageFlow, ReloadAndClearingCachesLoadADownloadThatWentMeanwhile) {
    openLogos();
    ASSERT_FALSE(HasFatalFailure());
    // Both commands must lead to the same result. The second pass starts from the file the first
    // one brought back.
    for (const char* name : {"command_reload", "command_clearSelectedCaches"}) {
        SCOPED_TRACE(name);
        const std::shared_ptr<Asset> badge = downloaded("Badge");
        ASSERT_NE(badge, nullptr);
        click(rowOf("Badge"));
        // Taken before the file is removed, so that the removal itself cannot hide a download. If
        // the count is 1 here, it has to be exactly 2 afterwards.
        const int downloads = downloadsOf(badge);
        // The file goes behind the page's back, as a clean-up of the store would.
        badge->removeFile();
        // Saves the removal before the command is chosen, so the command acts on an asset already
        // stored as not downloaded.
        Session::current()->saveMainMOC();
        choose(QString::fromLatin1(name));
        EXPECT_TRUE(waitFor([&] { return badge->isDownloaded() && downloadsOf(badge) == downloads + 1; }))
            << downloadsOf(badge) << " downloads";
    }
}

TEST_F(SectionPageFlow, RemovingTheSpacesDownloadsRunsBesideTheWindow) {
    openLogos();
    ASSERT_FALSE(HasFatalFailure());
    const std::shared_ptr<Asset> badge = downloaded("Badge");
    ASSERT_NE(badge, nullptr);
    // Keeps the path itself, because the asset's own `fileURL` may change once the file is
    // removed.
    const std::filesystem::path file = *badge->fileURL();
    const int downloads = downloadsOf(badge);
    {
        // The context that removes the files is busy: the window must not wait for it.
        test::BusyContext busy(*Session::current()->backgroundMOC());
        // The alert is expected right after the command, without a wait: even asking must not
        // depend on the busy context.
        choose(QStringLiteral("command_removeSpaceDownloads"));
        AlertController* alert = testing::shownAlert(QStringLiteral("removeSpaceDownloadsAlert"));
        ASSERT_NE(alert, nullptr);
        testing::clickAlertAction(*alert, QStringLiteral("Continue"));
        // What the window's thread was handed before this has run once this runs.
        bool drained = false;
        // The main queue runs its blocks in order, so this one is a marker behind any work the
        // command queued there. Without it, the file could still exist only because that work had
        // not run yet.
        DispatchQueue::main().async([&drained] { drained = true; });
        ASSERT_TRUE(waitFor([&] { return drained; }));
        EXPECT_TRUE(std::filesystem::exists(file)) << "nothing is removed on the window's thread";
        EXPECT_TRUE(badge->isDownloaded());
    }
    // Gone once the context is free, then the page loads what it shows again.
    EXPECT_TRUE(waitFor([&] { return downloadsOf(badge) == downloads + 1 && badge->isDownloaded(); }))
        << downloadsOf(badge) << " downloads";
}

TEST_F(SectionPageFlow, ReturnRenamesTheOneSelectedAsset) {
    openLogos();
    ASSERT_FALSE(HasFatalFailure());
    // The row is kept as a number because the asset can no longer be found by its old name after
    // the rename.
    const int row = rowOf("Letterhead");
    click(row);
    QTest::keyClick(sectionPage()->grid(), Qt::Key_Return);
    auto* cell = dynamic_cast<AssetCell*>(cellAt(row));
    ASSERT_NE(cell, nullptr);
    ASSERT_TRUE(cell->isEditing());
    // The name's editor takes the typed letters. The result is exactly "Masthead", with nothing
    // left of "Letterhead", so editing starts with the old name selected.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Masthead"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(itemAt(row)->asset()->name(), "Masthead");

    // With two selected, Return renames neither.
    click(rowOf("Badge"));
    // Ctrl adds to the selection where a plain click would replace it. The row is found by the new
    // name, which also shows that the list has taken it up.
    click(rowOf("Masthead"), Qt::ControlModifier);
    QTest::keyClick(sectionPage()->grid(), Qt::Key_Return);
    for (const char* name : {"Badge", "Masthead"}) {
        EXPECT_FALSE(dynamic_cast<AssetCell*>(cellAt(rowOf(name)))->isEditing()) << name;
    }
}

TEST_F(SectionPageFlow, LeavingASectionClosesItsPreview) {
    openLogos();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(downloaded("Badge"), nullptr);
    click(rowOf("Badge"));
    // Space on the grid opens the preview of the selected asset. The download was awaited first so
    // that the file is there to be shown.
    QTest::keyClick(sectionPage()->grid(), Qt::Key_Space);
    ASSERT_TRUE(sectionPage()->isPreviewing());
    // Ctrl+E, which starts reordering, does nothing over the preview.
    QTest::keyClick(sectionPage()->previewView(), Qt::Key_E, Qt::ControlModifier);
    EXPECT_FALSE(sectionPage()->isEditing());

    // The share button is the toolbar's last item. The page and its toolbar are asked for on each
    // call, as the section changes between the checks.
    const auto shareEnabled = [&] {
        const std::shared_ptr<Toolbar::Item>& share = sectionPage()->toolbar()->items.back();
        return share->view() != nullptr && share->view()->isEnabled();
    };
    // A preview view may be kept hidden or not exist at all, and both are fine. The page's own
    // state must say closed as well.
    const auto showsNoPreview = [&] {
        return !sectionPage()->isPreviewing() &&
               (sectionPage()->previewView() == nullptr || !sectionPage()->previewView()->isVisible());
    };
    KitNavigatorSectionHeader* photography = nullptr;
    // The navigator's headers are searched by their text, as it is the header itself that has to
    // be clicked.
    for (KitNavigatorSectionHeader* header : kitPage()->column()->sectionHeaders()) {
        if (header->textField()->text() == QStringLiteral("Photography")) {
            photography = header;
        }
    }
    ASSERT_NE(photography, nullptr);
    QTest::mouseClick(photography, Qt::LeftButton, {}, QPoint(30, 10));
    // The title is compared too, because the old page may still be showing, and the null check
    // covers a moment without a section page.
    ASSERT_TRUE(waitFor([&] { return sectionPage() != nullptr && sectionPage()->title() == "Photography"; }));
    EXPECT_TRUE(showsNoPreview()) << "in Photography";
    EXPECT_TRUE(shareEnabled()) << "in Photography";

    // Goes back through the menu command, to show that the preview does not reopen with the
    // section it was opened in.
    choose(QStringLiteral("command_go_back"));
    ASSERT_TRUE(waitFor([&] { return sectionPage() != nullptr && sectionPage()->title() == "Logos"; }));
    EXPECT_TRUE(showsNoPreview()) << "back in Logos";
    EXPECT_TRUE(shareEnabled()) << "back in Logos";
}

TEST_F(SectionPageFlow, LinksNameTheSectionOrTheFirstSelectedItem) {
    openLogos();
    ASSERT_FALSE(HasFatalFailure());
    // Takes the place of the system's browser while it lives and records the links, so it must
    // exist before the first command is triggered.
    const test::RecordingBrowser browser;
    const std::shared_ptr<Section> logos = sectionPage()->section();
    const std::shared_ptr<ScopeKit> kit = sectionPage()->kit();
    // Sends the action through the command router, as a menu would, and reads the link where the
    // action leaves it: the last address opened for `openInBrowser`, the clipboard for
    // `copyShareLink`.
    const auto linkOf = [&](MenuAction action) {
        MenuItem item(QStringLiteral("link"), action);
        item.setTarget(dashboard());
        EXPECT_TRUE(dashboard()->commandRouter().validate(item));
        dashboard()->commandRouter().trigger(item);
        return action == MenuAction::openInBrowser ? QUrl(QString::fromStdString(browser.opened().back()))
                                                   : QUrl(QGuiApplication::clipboard()->text());
    };

    // Clearing the selection makes the link name the section. The pending events are run so that
    // the page knows of it before the commands are validated.
    sectionPage()->grid()->clearSelection();
    QCoreApplication::processEvents();
    for (const MenuAction action : {MenuAction::openInBrowser, MenuAction::copyShareLink}) {
        const QUrl section = linkOf(action);
        // A section's link ends in its ID, and the version of this draft is written as `v=0`.
        EXPECT_TRUE(section.path().endsWith(QStringLiteral("/") + QString::fromStdString(logos->id())))
            << section.toString().toStdString();
        EXPECT_EQ(QUrlQuery(section).queryItemValue(QStringLiteral("v")), QStringLiteral("0"));
    }

    const std::shared_ptr<Item> letterhead = itemAt(rowOf("Letterhead"));
    click(rowOf("Letterhead"));
    for (const MenuAction action : {MenuAction::openInBrowser, MenuAction::copyShareLink}) {
        const QUrl item = linkOf(action);
        // An item's link carries its ID in the path after `/a/`. The kit, the space and the
        // version follow as `k`, `s` and `v`, since the path check covers the item alone.
        EXPECT_TRUE(item.path().contains(QStringLiteral("/a/") + QString::fromStdString(letterhead->id())))
            << item.toString().toStdString();
        const QUrlQuery query(item);
        EXPECT_EQ(query.queryItemValue(QStringLiteral("k")), QString::fromStdString(kit->kitID()));
        EXPECT_EQ(query.queryItemValue(QStringLiteral("s")), QString::fromStdString(demo_.spaceID));
        EXPECT_EQ(query.queryItemValue(QStringLiteral("v")), QStringLiteral("0"));
        // The token has to be in the link exactly when the kit has one: a missing token and a
        // needless one both fail.
        EXPECT_EQ(query.hasQueryItem(QStringLiteral("kit_token")), kit->accessToken().has_value());
    }
}

TEST_F(SectionPageFlow, EditTagsOfSeveralAssetsTypesIntoTheirSharedTagField) {
    openLogos();
    ASSERT_FALSE(HasFatalFailure());
    click(rowOf("Badge"));
    click(rowOf("Letterhead"), Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&] {
        // The selection reports a change only after `kChangeDelay` on the test's clock. The clock
        // is moved inside the wait, since the delay may start only after the first try.
        testing::testClock().advance(ItemSelection::kChangeDelay);
        return sectionPage()->itemSelection().count() == 2;
    }));
    // The inspector was hidden when the section opened, so the command has to show it before it
    // can put the focus in the tag field.
    choose(QStringLiteral("command_edit_tags"));
    EXPECT_FALSE(sectionPage()->isInspectorHidden());
    ASSERT_TRUE(waitFor([&] {
        testing::testClock().advance(ItemSelection::kChangeDelay);
        auto* field = qobject_cast<VQTextField*>(QApplication::focusWidget());
        // The placeholder made for 2 assets tells the shared field from the tag field of a single
        // one.
        return field != nullptr && field->placeholderText() == MultiItemInspector::tagInputPlaceholder(2);
    }));

    // Without the right to edit, nothing offers it.
    setRights(readerRights(), false);
    ASSERT_FALSE(HasFatalFailure());
    // Selecting one asset rules out an empty selection as the reason why the command is missing.
    click(rowOf("Badge"));
    EXPECT_FALSE(offered(QStringLiteral("command_edit_tags")));
}

TEST_F(SectionPageFlow, ShareKitOfALegacyLocalKitOffersTheCloudInstead) {
    openLogos();
    ASSERT_FALSE(HasFatalFailure());
    const std::shared_ptr<ScopeKit> kit = sectionPage()->kit();
    // Sets the state on the local kit alone; the service knows nothing of it. Saving the main
    // context publishes it before the button is clicked.
    kit->setSyncErrorCode(SyncError::Code::legacyLocalKit);
    Session::current()->saveMainMOC();
    auto* share = qobject_cast<VQButton*>(sectionPage()->findChild<VQButton*>(QStringLiteral("shareKit")));
    ASSERT_NE(share, nullptr);
    QTest::mouseClick(share, Qt::LeftButton);
    AlertController* alert = nullptr;
    ASSERT_TRUE(
        waitFor([&] { return (alert = testing::shownAlert(QStringLiteral("legacyLocalKitAlert"))) != nullptr; }));
    // The alert must take the place of the sharing panel, not open along with it.
    EXPECT_EQ(dashboard()->findChild<KitAccessController*>(), nullptr) << "no sharing panel";
    testing::clickAlertAction(*alert, QStringLiteral("Add to Plimo Cloud"));
    // Accepting the offer clears the error code at once, so it is read without a wait.
    EXPECT_EQ(kit->syncErrorCode(), SyncError::Code::none);
}

}  // namespace
}  // namespace plimo::app
