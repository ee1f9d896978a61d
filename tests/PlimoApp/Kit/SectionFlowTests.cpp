// A signed-in user against the stand-in service's demo content: the Icons kit opens
// on its first section with its items; Ctrl+E pauses the sync and Ctrl+S resumes it
// and pushes; "Edit Kit…" renames the kit and uploads a cover; a kit without
// sections offers "Add a Section", whose new section opens and reaches the service.
#include <QApplication>
#include <QPointer>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>

#include "Platform/Image/ImageFileType.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoApp/PUIKit/Collection/CellDelegate.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/PUIKit/VQTextField.hpp"
#include "PlimoApp/UI/CollectionViewCells/AssetCell.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitMessageView.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitSectionPage.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitVersionOverview.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/Menus/KitSettingsController.hpp"
#include "PlimoApp/UI/Dashboard/DashboardController.hpp"
#include "PlimoApp/UI/Dashboard/KitController.hpp"
#include "PlimoApp/UI/Dashboard/MenuItem.hpp"
#include "PlimoApp/UI/Menus/InputModalController.hpp"
#include "PlimoApp/UI/Shell/AppDelegate.hpp"
#include "PlimoApp/UI/Shell/PlimoWindowController.hpp"
#include "tests/support/ImageFixtures.hpp"
#include "tests/support/RecordingDestination.hpp"
#include "tests/support/TempDir.hpp"
#include "tests/support/app/AppCloudFlow.hpp"

namespace plimo::app {
namespace {

// The demo user beside a kit of the demo space that has no sections yet.
class SectionFlow : public testing::AppCloudFlow {
protected:
    SectionFlow() : AppCloudFlow({.signedInDemoUser = true}) {}

    // Adds the kit to the service's data under the demo user and keeps its ID, since the tests can
    // open it only by that ID.
    void seedCloud() override {
        emptyKit_ = cloud_.data().addKit(demo_.spaceID, {demoUserID_, kDemoEmail, "Ada"}, "Empty");
    }

    KitController* openKit(const std::string& kitID) { return AppCloudFlow::openKit(kitID, demo_.spaceID); }
    // Gives null while the kit shows no page or one of another type, which lets the tests wait for
    // a page by its type. Ask again after anything that may change the page, as an earlier pointer
    // belongs to the page shown then.
    template <typename T>
    static T* shown(KitController& kit) {
        return dynamic_cast<T*>(kit.contentPageController()->currentPage());
    }

    std::string emptyKit_;
};

TEST_F(SectionFlow, AKitOpensOnItsSectionAndEditModePausesTheSync) {
    KitController* kit = openKit(demo_.iconsKitID);
    ASSERT_NE(kit, nullptr);
    // The page can be there before its items, so both are awaited. Going on with the page alone
    // would leave the grid without cells to check.
    ASSERT_TRUE(waitFor([&] {
        auto* page = shown<KitSectionPage>(*kit);
        return page != nullptr && !page->items().empty();
    })) << "the kit's content arrives with its version's sync";
    KitSectionPage* page = shown<KitSectionPage>(*kit);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->canEdit());
    // The shown asset cells get their thumbnails from the image store once displayed.
    auto* cells = qobject_cast<CellDelegate*>(page->grid()->itemDelegate());
    ASSERT_NE(cells, nullptr);
    // One loaded thumbnail is enough. The cast skips cells that show something other than an
    // asset, and the cells are listed anew on each try because the grid may change them while it
    // waits.
    EXPECT_TRUE(waitFor([&] {
        for (CollectionCell* cell : cells->visibleCells()) {
            if (auto* asset = dynamic_cast<AssetCell*>(cell); asset != nullptr && asset->imageLoaded()) {
                return true;
            }
        }
        return false;
    }));
    EXPECT_TRUE(page->insertPanel()->isVisible());

    // The keys go to the window and not to a widget, so that they take the path of real key
    // presses, on which Qt looks for shortcuts first.
    QWindow* window = page->window()->windowHandle();
    QTest::keyClick(window, Qt::Key_E, Qt::ControlModifier);
    ASSERT_TRUE(page->isEditing());
    // Edit mode and the sync queue are checked as a pair, on entering and on leaving: a queue left
    // suspended after Ctrl+S would hold back later changes.
    const std::shared_ptr<Session> session = dashboard()->session();
    EXPECT_TRUE(session->syncQueue()->isSuspended());

    QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(page->isEditing());
    EXPECT_FALSE(session->syncQueue()->isSuspended());
}

TEST_F(SectionFlow, EditKitRenamesTheKitAndUploadsItsCover) {
    KitController* kit = openKit(demo_.iconsKitID);
    ASSERT_NE(kit, nullptr);
    ASSERT_TRUE(waitFor([&] { return shown<KitSectionPage>(*kit) != nullptr; }));
    MenuItem command(QStringLiteral("Edit Kit…"), MenuAction::editKit);
    // The command is validated before it is performed, in the order a menu does it, so the test
    // also fails if the kit does not offer the command to this user.
    ASSERT_TRUE(kit->validateMenuAction(MenuAction::editKit, command));
    kit->performMenuAction(MenuAction::editKit, command);
    KitSettingsController* settings = nullptr;
    ASSERT_TRUE(waitFor([&] {
        // The settings controller is looked up as a child of the dashboard, because performing the
        // command hands back no pointer to it.
        settings = dashboard()->findChild<KitSettingsController*>();
        return settings != nullptr;
    }));

    // The folder lives until the test ends, so the cover file is still there while the upload is
    // under way.
    const test::TempDir folder;
    const std::filesystem::path cover = folder.path() / "cover.png";
    const std::vector<std::uint8_t> png = test::encodedSolid(ImageFileType::png, 64, 40, 0xff3366ff);
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // whole PNG is on disk before `chooseCover` gets its path.
    std::ofstream(cover, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    ASSERT_TRUE(settings->chooseCover({cover.string()}));
    // Choosing the file does not have to finish the work at once. The state `replace` shows that
    // the new image has been taken up, and confirming comes after that.
    ASSERT_TRUE(waitFor([&] { return settings->imageState() == KitSettingsController::ImageState::replace; }));
    settings->nameField()->setText(QStringLiteral("Icons Renamed"));
    // Forgets the requests made while the kit opened, so that the upload and the rename found
    // below can only come after this point.
    cloud_.clearRecord();
    settings->confirmSelected();

    const std::string coverPath = "/v4/kits/" + demo_.spaceID + "/" + demo_.iconsKitID + "/images/cover";
    ASSERT_TRUE(waitFor([&] { return !cloud_.requests("PUT", coverPath).empty(); }));
    EXPECT_EQ(cloud_.requests("PUT", coverPath).front().headers["content-type"], "image/png");
    // The rename may arrive in a request other than the cover's and in either order, so every
    // recorded body is searched. Requests without JSON, like the image upload, are skipped before
    // `dump` is called.
    ASSERT_TRUE(waitFor([&] {
        for (const auto& request : cloud_.requests()) {
            if (request.json && request.json->dump().find("Icons Renamed") != std::string::npos) {
                return true;
            }
        }
        return false;
    })) << "the renamed kit is pushed";
    // Reads the kit back from the local store as well: the push alone would not show that the app
    // kept the new name.
    EXPECT_EQ(ScopeKit::fetch(demo_.iconsKitID, demo_.spaceID)->name(), "Icons Renamed");
}

TEST_F(SectionFlow, AKitWithoutSectionsOffersToAddOneAndOpensIt) {
    KitController* kit = openKit(emptyKit_);
    ASSERT_NE(kit, nullptr);
    ASSERT_TRUE(waitFor([&] { return shown<KitVersionOverview>(*kit) != nullptr; }));
    KitVersionOverview* overview = shown<KitVersionOverview>(*kit);
    // The overview can be on screen before it knows that the kit has no sections, so the wait is
    // for the message's title and not just for the page.
    ASSERT_TRUE(waitFor([&] { return overview->messageView()->message().title == QStringLiteral("Add a Section"); }));
    // Stands in for the name sheet and calls the completion at once. `addSection` has therefore
    // received its name before it returns, which is why the new page is checked next without
    // waiting.
    overview->setNamePrompt([](const std::function<void(const QString&)>& completion) { completion("Logos"); });
    cloud_.clearRecord();
    overview->addSection();
    ASSERT_NE(shown<KitSectionPage>(*kit), nullptr);
    EXPECT_EQ(shown<KitSectionPage>(*kit)->title(), QStringLiteral("Logos"));
    // The page opens from local data, while the push follows later, so only this part needs a
    // wait. On failure the sync report is added to the message.
    ASSERT_TRUE(waitFor([&] {
        for (const auto& request : cloud_.requests()) {
            if (request.json && request.json->dump().find("Logos") != std::string::npos) {
                return true;
            }
        }
        return false;
    })) << "the new section is pushed\n"
        << syncReport();
}

// The "Add a Section" sheet keeps the keyboard in its field: Tab stays there, so a
// space typed after it goes into the name instead of pressing a button, and Return
// then adds the section, which opens without a complaint in the log.
TEST_F(SectionFlow, TheSectionSheetKeepsTabAndSpaceInItsField) {
    // The recorder is added before the kit opens, so warnings from the whole flow are caught and
    // not just those from the sheet.
    const auto warnings = std::make_shared<test::RecordingDestination>(Logger::Level::warning);
    Logger::addDestination(warnings);
    KitController* kit = openKit(emptyKit_);
    ASSERT_NE(kit, nullptr);
    ASSERT_TRUE(waitFor([&] { return shown<KitVersionOverview>(*kit) != nullptr; }));
    KitVersionOverview* overview = shown<KitVersionOverview>(*kit);
    ASSERT_TRUE(waitFor([&] { return overview->messageView()->message().title == QStringLiteral("Add a Section"); }));
    // Keyboard focus needs an active window. Without this, `QApplication::focusWidget()` could be
    // null and the typed keys would have no receiver.
    QWidget* window = dashboard()->window();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    ASSERT_TRUE(waitFor([&] { return overview->messageView()->primaryButton()->isVisible(); }));
    QTest::mouseClick(overview->messageView()->primaryButton(), Qt::LeftButton);
    InputModalController* sheet = nullptr;
    // The sheet must exist, be visible and have its field focused. Typing as soon as it exists
    // could send the first letters to a widget behind it.
    ASSERT_TRUE(waitFor([&] {
        sheet = window->findChild<InputModalController*>();
        return sheet != nullptr && sheet->isVisible() && sheet->field()->hasFocus();
    }));
    // Becomes null by itself if the sheet is destroyed. It is checked before the sheet's state is
    // read below, so that a sheet closed and deleted by a key fails the test instead of crashing
    // it.
    const QPointer<InputModalController> open(sheet);
    // Sends the key to whatever has the focus now, not to the field by name. If Tab had moved on
    // to a button, the next space would press it, which is what the test has to notice. When
    // `text` is given, `key` is ignored. The assertion leaves only this lambda, not the test.
    const auto typeAtTheFocus = [&](Qt::Key key, const QString& text = QString()) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        if (text.isEmpty()) {
            QTest::keyClick(focused, key);
        } else {
            QTest::keyClicks(focused, text);
        }
    };
    typeAtTheFocus(Qt::Key_unknown, QStringLiteral("Logos"));
    typeAtTheFocus(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), sheet->field()) << "the first Tab stays in the sheet's field";
    // A space is sent after each Tab, first as text and then as a key. Both must land in the
    // field, giving "Logos" with two trailing spaces.
    typeAtTheFocus(Qt::Key_unknown, QStringLiteral(" "));
    typeAtTheFocus(Qt::Key_Tab);
    typeAtTheFocus(Qt::Key_Space);
    ASSERT_FALSE(open.isNull());
    EXPECT_FALSE(sheet->isHidden()) << "a space pressed no button";
    EXPECT_EQ(sheet->field()->text(), QStringLiteral("Logos  "));
    cloud_.clearRecord();
    typeAtTheFocus(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return shown<KitSectionPage>(*kit) != nullptr; }));
    // The field held two trailing spaces when Return was pressed, yet the section's title has
    // none: the name is trimmed on the way.
    EXPECT_EQ(shown<KitSectionPage>(*kit)->title(), QStringLiteral("Logos"));
    (void)Logger::flush(10);
    // Other warnings may appear without failing the test; only a line with this phrase does. The
    // log is flushed first so that lines still waiting are seen too.
    for (const std::string& line : warnings->lines()) {
        EXPECT_EQ(line.find("has not been overriden"), std::string::npos) << line;
    }
}

}  // namespace
}  // namespace plimo::app
