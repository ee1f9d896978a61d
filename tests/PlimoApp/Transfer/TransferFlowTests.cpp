// A signed-in user against the stand-in service's demo content: files and a folder
// imported with File ▸ Import… become items of the shown section (a name already in
// the kit is asked about, and "Skip" with "Apply to all" skips it) and are pushed; a
// double click copies an asset whose PNG the clipboard then offers; an app link, and
// the same link pasted as text, open the item's section with the item selected.
#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "Platform/Defaults/UserDefaults.hpp"
#include "Platform/Image/ImageFileType.hpp"
#include "Platform/Notify/NotificationCenter.hpp"
#include "PlimoCore/AppLink.hpp"
#include "PlimoCore/Config/AppStateNotification.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/ImageStore/ImageStore.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoApp/PUIKit/AlertController.hpp"
#include "PlimoApp/PUIKit/Collection/CellDelegate.hpp"
#include "PlimoApp/PUIKit/ColorPicker/VQColorPicker.hpp"
#include "PlimoApp/PUIKit/LoadingOverlay.hpp"
#include "PlimoApp/PUIKit/NotificationController.hpp"
#include "PlimoApp/PUIKit/OverlayView.hpp"
#include "PlimoApp/PUIKit/Toast.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/PUIKit/VQIconButton.hpp"
#include "PlimoApp/PUIKit/VQView.hpp"
#include "PlimoApp/UI/CollectionViewCells/AssetCell.hpp"
#include "PlimoApp/UI/Dashboard/CommandRouter.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitSectionPage.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/Menus/ColorPanel.hpp"
#include "PlimoApp/UI/Dashboard/DashboardController.hpp"
#include "PlimoApp/UI/Dashboard/DashboardImports.hpp"
#include "PlimoApp/UI/Dashboard/KitController.hpp"
#include "PlimoApp/UI/Dashboard/MenuItem.hpp"
#include "tests/support/ImageFixtures.hpp"
#include "tests/support/RecordingDestination.hpp"
#include "tests/support/TempDir.hpp"
#include "tests/support/app/AppCloudFlow.hpp"
#include "tests/support/cloud/CloudStandIn.hpp"

namespace plimo::app {
namespace {

// Fixture for the transfer tests. A test logs in, usually takes the demo icons section from
// openIcons, writes pictures under files_, feeds them to an ImportPanel and then polls the page's
// items. Imports, syncs and page changes finish later than the calls that start them, so results
// are awaited with waitFor and not read straight after the call.
class TransferFlow : public testing::AppCloudFlow {
protected:
    // The address and password must match what the tests pass to logInAndSync. The user is added
    // before the demo content, which is seeded for that same address, and the ids in demo_ are
    // what openIcons and the app link are built from.
    void seedCloud() override {
        cloud_.addUser("ada@example.com", "secret1", "Ada");
        demo_ = cloud_.seedDemo("ada@example.com");
    }

    // Navigates to the demo icons kit and returns its section page. Null means that the kit never
    // turned up locally or that no section page came up, so callers assert on the result before
    // they use it.
    KitSectionPage* openIcons() {
        std::shared_ptr<ScopeKit> kit;
        // The fetch is repeated because the kit may not be stored locally the moment login
        // returns. The lambda writes to the outer kit, which therefore still holds the fetched
        // object when the wait ends.
        if (!waitFor([&] {
                kit = ScopeKit::fetch(demo_.iconsKitID, demo_.spaceID);
                return kit != nullptr;
            })) {
            return nullptr;
        }
        // If navigation ends on something other than a kit page the cast gives null, and the wait
        // below then finds no page and runs out.
        auto* controller = qobject_cast<KitController*>(dashboard()->navigate(NavPoint::kit(kit)));
        KitSectionPage* page = nullptr;
        // The current page is read again on each pass, so the pointer is that of the page last
        // shown. Waiting for items as well lets a test compare counts against a section that has
        // already loaded its demo content.
        waitFor([&] {
            page = controller ? dynamic_cast<KitSectionPage*>(controller->contentPageController()->currentPage())
                              : nullptr;
            return page != nullptr && !page->items().empty();
        });
        return page;
    }
    // Looks at what the dashboard shows now, without navigating. Null stands for any other page:
    // both casts pass null through, so a page that is not a kit, or a kit whose content is not a
    // section, gives the same answer. The link tests use that null as proof that the section was
    // left.
    KitSectionPage* shownSectionPage() {
        auto* controller = qobject_cast<KitController*>(dashboard()->pageController()->currentPage());
        return controller ? dynamic_cast<KitSectionPage*>(controller->contentPageController()->currentPage()) : nullptr;
    }
    std::filesystem::path writePNG(const std::filesystem::path& path, std::uint32_t color) {
        return writeImage(path, ImageFileType::png, color);
    }
    // Writes a solid picture of 24 by 16 pixels, a size the clipboard test checks again after the
    // copy. Missing parent folders are created, so tests can name nested paths such as
    // more/Gamma.png directly.
    std::filesystem::path writeImage(const std::filesystem::path& path, ImageFileType type, std::uint32_t color) {
        std::filesystem::create_directories(path.parent_path());
        const std::vector<std::uint8_t> bytes = test::encodedSolid(type, 24, 16, color);
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete on disk before its path is returned and a panel can read it.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    // Chooses `names` (relative to `folder`) in the open import panel and presses "Done".
    void choose(ImportPanel& panel, const std::filesystem::path& folder, const QStringList& names) {
        // The folder has to be set before the names, because they are given relative to it.
        panel.setDirectory(QString::fromStdString(folder.string()));
        QStringList quoted;
        for (const QString& name : names) {
            // The name field takes several names as quoted strings parted by spaces, so Alpha.png
            // and more become "Alpha.png" "more". A single name is quoted too, which the field
            // also accepts.
            quoted << QLatin1Char('"') + name + QLatin1Char('"');
        }
        // Found by the object name Qt gives the field in its own file dialog, so the panel has to
        // be that widget dialog and not the platform's native one.
        auto* field = panel.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        // An ASSERT in a helper returns from the helper only, which is why choose is void. The
        // calling test carries on and then fails at its next wait, as nothing was imported.
        ASSERT_NE(field, nullptr);
        field->setText(quoted.join(QLatin1Char(' ')));
        panel.accept();
    }
    // The button is found by its standard role, Open, and not by its label, which the panel shows
    // as "Done".
    static QPushButton* doneButton(ImportPanel& panel) {
        auto* buttons = panel.findChild<QDialogButtonBox*>();
        return buttons != nullptr ? buttons->button(QDialogButtonBox::Open) : nullptr;
    }
    // Takes a fresh snapshot on each call, so waits call it inside their lambda. Items without an
    // asset are left out, while repeated names stay in, which is what lets countOf tell one "Mark"
    // from two. Asset names lack the file extension: Mark.png is listed as "Mark".
    std::vector<std::string> itemNames(KitSectionPage& page) {
        std::vector<std::string> names;
        for (const std::shared_ptr<Item>& item : page.items()) {
            if (const std::shared_ptr<Asset> asset = item->asset()) {
                names.push_back(asset->name());
            }
        }
        return names;
    }
    static long countOf(const std::vector<std::string>& names, const std::string& name) {
        return std::count(names.begin(), names.end(), name);
    }

    test::DemoContent demo_;
    // gtest builds a new fixture object for each TEST_F, so this is a separate TempDir object in
    // each test.
    test::TempDir files_;
};

// The first import puts one "Mark" in the section. The second brings Alpha, Beta and, through the
// folder, Gamma and another Mark, so exactly one of its four files clashes. After "Skip" the
// section must hold one of each name.
TEST_F(TransferFlow, ImportsFilesAndAFolderAskingAboutANameAlreadyThere) {
    logInAndSync(QStringLiteral("ada@example.com"), QStringLiteral("secret1"));
    KitSectionPage* page = openIcons();
    ASSERT_NE(page, nullptr);
    const std::filesystem::path folder = files_.path();
    writePNG(folder / "first" / "Mark.png", 0xff0000ff);

    ImportPanel* panel = dashboard()->imports().importIntoShownSection();
    ASSERT_NE(panel, nullptr);
    choose(*panel, folder / "first", {QStringLiteral("Mark.png")});
    // The first "Mark" must be in the section before the second import starts, or there would be
    // no clash to ask about.
    ASSERT_TRUE(waitFor([&] { return countOf(itemNames(*page), "Mark") == 1; }));

    // Two files and a folder whose second "Mark" differs from the first in content only.
    writePNG(folder / "Alpha.png", 0xff00ff00);
    writePNG(folder / "Beta.png", 0xffff0000);
    writePNG(folder / "more" / "Gamma.png", 0xff00ffff);
    writePNG(folder / "more" / "Mark.png", 0xffffff00);
    panel = dashboard()->imports().importIntoShownSection();
    ASSERT_NE(panel, nullptr);
    choose(*panel, folder, {QStringLiteral("Alpha.png"), QStringLiteral("Beta.png"), QStringLiteral("more")});

    AlertController* alert = nullptr;
    // The question appears some time after the panel closes, so the alert is looked up again on
    // each pass and must also be visible, not merely created.
    ASSERT_TRUE(waitFor([&] {
        alert = dashboard()->findChild<AlertController*>(QStringLiteral("importWarningAlert"));
        return alert != nullptr && alert->isVisible();
    }));
    EXPECT_EQ(alert->titleLabel()->text(), QStringLiteral("Asset with same name found"));
    EXPECT_TRUE(alert->optionContainer()->isVisibleTo(alert)) << "more items are still to come";
    // The option is ticked before the action button is pressed, because pressing the button
    // answers the question and the option has to be part of that answer.
    QTest::mouseClick(alert->optionButton(), Qt::LeftButton);
    // Relies on "Skip" being the first action of this alert. A change in the order of the actions
    // would press another button here.
    QTest::mouseClick(alert->actions().front()->button, Qt::LeftButton);  // "Skip"

    ASSERT_TRUE(waitFor([&] {
        const std::vector<std::string> names = itemNames(*page);
        return countOf(names, "Alpha") == 1 && countOf(names, "Beta") == 1 && countOf(names, "Gamma") == 1;
    }));
    // A skipped file leaves no event to wait for, so the count is checked only once the three new
    // names have arrived.
    EXPECT_EQ(countOf(itemNames(*page), "Mark"), 1);
    // Gamma came in through the folder, so its sync date shows that files found inside a folder
    // are pushed as well as those chosen by name.
    EXPECT_TRUE(waitFor([&] {
        for (const std::shared_ptr<Item>& item : page->items()) {
            if (item->asset() && item->asset()->name() == "Gamma") {
                return item->lastSync().has_value();
            }
        }
        return false;
    })) << "the new items are pushed";
}

// The import panel as a user types in it: Return on a folder's path opens the
// folder, Return on a file imports it, and "Done" with a folder chosen imports the
// folder. A panel opens in the Pictures folder, later in the folder last imported from.
TEST_F(TransferFlow, ReturnOnAFolderOpensItAndOnlyDoneImportsAFolder) {
    logInAndSync(QStringLiteral("ada@example.com"), QStringLiteral("secret1"));
    KitSectionPage* page = openIcons();
    ASSERT_NE(page, nullptr);
    const std::filesystem::path folder = files_.path();
    writePNG(folder / "more" / "Gamma.png", 0xff00ffff);
    writePNG(folder / "kept" / "Delta.png", 0xff0000ff);
    writePNG(folder / "kept" / "Epsilon.png", 0xffff00ff);
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // The Pictures folder need not exist on a test machine, so it is created. The remembered
    // import folder is then removed, as a value left by an earlier import would decide where the
    // panel opens.
    ASSERT_TRUE(QDir().mkpath(pictures));
    Config::standardDefaults()->remove(ImportPanel::kFolderSetting);

    ImportPanel* panel = dashboard()->imports().importIntoShownSection();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->directory().absolutePath(), QDir(pictures).absolutePath()) << "not the working folder";
    auto* field = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(field, nullptr);
    field->setFocus();
    // Typed (the offscreen tests cannot show the name completer's list, which would
    // take the keys).
    field->setText(QString::fromStdString((folder / "more").string()));
    QTest::keyClick(field, Qt::Key_Return);
    // Opening a folder shows in four ways: the panel stays up, no path is chosen, its directory
    // has moved, and the field is empty for the next name.
    EXPECT_TRUE(panel->isVisible()) << "Return opened the folder instead of importing it";
    EXPECT_TRUE(panel->chosenPaths().isEmpty());
    EXPECT_EQ(panel->directory().absolutePath(), QString::fromStdString((folder / "more").string()));
    EXPECT_TRUE(field->text().isEmpty());

    // The bare name is enough because Return has already moved the panel into the folder "more";
    // setDirectory was not called.
    field->setText(QStringLiteral("Gamma.png"));
    // "Done" takes the name once the folder's listing has it.
    ASSERT_TRUE(waitFor([&] { return doneButton(*panel)->isEnabled(); }));
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return countOf(itemNames(*page), "Gamma") == 1; }));

    // The next panel opens where the last import came from; a folder named and
    // confirmed with "Done" is imported whole.
    panel = dashboard()->imports().importIntoShownSection();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->directory().absolutePath(), QString::fromStdString((folder / "more").string()));
    // Back up to the parent folder, since "kept" is a sibling of "more" and is named relative to
    // the panel's directory.
    panel->setDirectory(QString::fromStdString(folder.string()));
    field = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(field, nullptr);
    field->setText(QStringLiteral("kept"));
    QPushButton* done = doneButton(*panel);
    EXPECT_EQ(done->text(), QStringLiteral("Done"));
    ASSERT_TRUE(waitFor([&] { return done->isEnabled(); }));
    QTest::mouseClick(done, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] {
        const std::vector<std::string> names = itemNames(*page);
        return countOf(names, "Delta") == 1 && countOf(names, "Epsilon") == 1;
    }));
}

// Typing a folder's name, its completion listed under the field, and pressing
// Return: the list hands the key to the field past any filter of the dialog's, and
// the folder opens rather than being imported.
TEST_F(TransferFlow, ReturnOnATypedFolderWithItsCompletionListedOpensIt) {
    logInAndSync(QStringLiteral("ada@example.com"), QStringLiteral("secret1"));
    KitSectionPage* page = openIcons();
    ASSERT_NE(page, nullptr);
    const std::filesystem::path folder = files_.path();
    writePNG(folder / "typed" / "Kappa.png", 0xff00ff00);
    writePNG(folder / "other.png", 0xff0000ff);
    // The count is taken before the panel opens and compared after it is rejected, so a stray
    // import of any name would show, not just one of Kappa.
    const std::size_t before = page->items().size();
    ImportPanel* panel = dashboard()->imports().importIntoShownSection();
    ASSERT_NE(panel, nullptr);
    panel->setDirectory(QString::fromStdString(folder.string()));
    // Keyboard focus takes effect only in an active window, so the panel is activated and waited
    // for before the field is focused and typed into.
    panel->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel));
    auto* field = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(field, nullptr);
    ASSERT_NE(field->completer(), nullptr);
    field->setFocus();
    QAbstractItemView* list = field->completer()->popup();
    // The folder's listing comes from a thread of Qt's: type again until it lists.
    ASSERT_TRUE(waitFor([&] {
        // Clearing first keeps a retry from typing "typtyp", which would match nothing. Real key
        // clicks are needed because a completer reacts to edits by the user and not to setText.
        field->clear();
        QTest::keyClicks(field, QStringLiteral("typ"));
        return list->isVisible();
    })) << "the completion list never showed";
    // Completes the name to "typed", the folder's whole name, while the list stays open. The check
    // that follows matters because the next key goes to the list and not to the field.
    QTest::keyClicks(field, QStringLiteral("ed"));
    ASSERT_TRUE(list->isVisible());
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_TRUE(panel->isVisible()) << "Return imported the typed folder";
    EXPECT_EQ(panel->directory().absolutePath(), QString::fromStdString((folder / "typed").string()));
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_TRUE(panel->chosenPaths().isEmpty());
    panel->reject();
    // Lets work already queued by closing the panel run, so that the count below would include an
    // item added by it.
    QCoreApplication::processEvents();
    EXPECT_EQ(page->items().size(), before) << "nothing was imported";
}

// "Done" on a folder covers the section at once with the import's progress, which
// goes when the items are there.
TEST_F(TransferFlow, DoneShowsTheImportsProgressAtOnce) {
    logInAndSync(QStringLiteral("ada@example.com"), QStringLiteral("secret1"));
    KitSectionPage* page = openIcons();
    ASSERT_NE(page, nullptr);
    const std::filesystem::path folder = files_.path() / "many";
    for (int at = 0; at < 40; ++at) {
        // Each file gets its own colour and so its own content. The offset stays in the low 24
        // bits: the last file adds 39 * 97 = 3783, which gives 0xff000ec7, so the top byte is
        // still 0xff.
        writePNG(folder / ("Many " + std::to_string(at) + ".png"), 0xff000000u + static_cast<std::uint32_t>(at) * 97);
    }
    ImportPanel* panel = dashboard()->imports().importIntoShownSection();
    ASSERT_NE(panel, nullptr);
    panel->setDirectory(QString::fromStdString(files_.path().string()));
    auto* field = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(field, nullptr);
    field->setText(QStringLiteral("many"));
    QPushButton* done = doneButton(*panel);
    ASSERT_TRUE(waitFor([&] { return done->isEnabled(); }));
    QTest::mouseClick(done, Qt::LeftButton);
    // Looked up right after the click with no wait in between, so the overlay must already exist
    // when the click returns. It is held in a QPointer because it may be deleted when the import
    // ends; the last wait accepts a deleted overlay as well as a hidden one.
    const QPointer<LoadingOverlay> overlay = page->findChild<LoadingOverlay*>(QStringLiteral("importProgressOverlay"));
    ASSERT_FALSE(overlay.isNull()) << "no sign of the import as the panel closes";
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_DOUBLE_EQ(overlay->opacity(), 1.0) << "drawn whole at once";
    EXPECT_EQ(overlay->titleLabel()->text(), QStringLiteral("Importing assets"));
    ASSERT_TRUE(waitFor([&] { return countOf(itemNames(*page), "Many 39") == 1; }));
    EXPECT_TRUE(waitFor([&] { return overlay.isNull() || !overlay->isVisible(); }))
        << "the progress goes with the import";
}

// A folder imported a second time asks before its files go in again: "Skip" with
// "Apply to all" adds none of them; "Duplicate" adds them all again.
TEST_F(TransferFlow, AFolderImportedTwiceAsksBeforeAddingItsFilesAgain) {
    logInAndSync(QStringLiteral("ada@example.com"), QStringLiteral("secret1"));
    KitSectionPage* page = openIcons();
    ASSERT_NE(page, nullptr);
    // Two files are needed, since the option to apply an answer to all is offered only while
    // another file is still to come, and answer asserts that it is there.
    writePNG(files_.path() / "set" / "Once.png", 0xff112233);
    writePNG(files_.path() / "set" / "Twice.png", 0xff445566);
    ImportPanel* panel = dashboard()->imports().importIntoShownSection();
    ASSERT_NE(panel, nullptr);
    choose(*panel, files_.path(), {QStringLiteral("set")});
    ASSERT_TRUE(waitFor([&] {
        const std::vector<std::string> names = itemNames(*page);
        return countOf(names, "Once") == 1 && countOf(names, "Twice") == 1;
    }));

    // Waits for the alert, ticks the option and presses the action whose title is choice, so it
    // does not depend on the order of the buttons. A title that matches no action is recorded as a
    // failure. It returns nothing because ASSERT needs a void function, here the lambda itself.
    const auto answer = [&](const QString& choice) {
        AlertController* alert = nullptr;
        ASSERT_TRUE(waitFor([&] {
            alert = dashboard()->findChild<AlertController*>(QStringLiteral("importWarningAlert"));
            return alert != nullptr && alert->isVisible();
        })) << "the second import asked nothing";
        // Importing the very same files again brings this question, and not "Asset with same name
        // found", which the first test gets for a file that shares only its name.
        EXPECT_EQ(alert->titleLabel()->text(),
                  QStringLiteral("Do you want to duplicate or reference the copied assets?"));
        ASSERT_TRUE(alert->optionContainer()->isVisibleTo(alert)) << "another file is still to come";
        QTest::mouseClick(alert->optionButton(), Qt::LeftButton);
        for (const std::unique_ptr<AlertAction>& action : alert->actions()) {
            if (action->title == choice) {
                // The alert may be deleted as it closes, so it is watched through a QPointer. Its
                // end is awaited because a later call looks up the same object name and could
                // otherwise pick up this alert while it is still visible.
                const QPointer<AlertController> open(alert);
                QTest::mouseClick(action->button, Qt::LeftButton);
                ASSERT_TRUE(waitAnimating([&] { return open.isNull() || !open->isVisible(); }));
                if (open) {
                    open->setObjectName(QString());  // the next question is another alert
                }
                return;
            }
        }
        ADD_FAILURE() << "no " << choice.toStdString();
    };
    panel = dashboard()->imports().importIntoShownSection();
    ASSERT_NE(panel, nullptr);
    choose(*panel, files_.path(), {QStringLiteral("set")});
    answer(QStringLiteral("Skip"));

    panel = dashboard()->imports().importIntoShownSection();
    ASSERT_NE(panel, nullptr);
    choose(*panel, files_.path(), {QStringLiteral("set")});
    answer(QStringLiteral("Duplicate"));
    // The count of each name goes from 1 after the first import to 1 after "Skip" and 2 after
    // "Duplicate". One answer covers both files, as the option was ticked.
    ASSERT_TRUE(waitFor([&] { return countOf(itemNames(*page), "Twice") == 2; }));
    EXPECT_EQ(countOf(itemNames(*page), "Once"), 2) << "skipped once, added again once";
}

// Imported pictures show as themselves: once pushed, each cell shows its picture and
// the image store holds its thumbnail under the file's new key, also when the
// original got that key before or while its first thumbnail was made.
TEST_F(TransferFlow, ImportedPicturesGetThumbnails) {
    logInAndSync(QStringLiteral("ada@example.com"), QStringLiteral("secret1"));
    KitSectionPage* page = openIcons();
    ASSERT_NE(page, nullptr);
    const auto logged = std::make_shared<test::RecordingDestination>(Logger::Level::error);
    // Registered before the import starts, so that errors logged at any point of it are recorded
    // for the check at the end.
    Logger::addDestination(logged);
    const std::filesystem::path folder = files_.path();
    writeImage(folder / "Flat.png", ImageFileType::png, 0xff2040c0);
    writeImage(folder / "Photo.jpg", ImageFileType::jpeg, 0xffc04020);

    ImportPanel* panel = dashboard()->imports().importIntoShownSection();
    ASSERT_NE(panel, nullptr);
    choose(*panel, folder, {QStringLiteral("Flat.png"), QStringLiteral("Photo.jpg")});

    std::vector<std::shared_ptr<Asset>> assets;
    ASSERT_TRUE(waitFor([&] {
        // Without clearing, matches would add up over the passes: "Flat" alone, seen on two
        // passes, would already make a size of 2.
        assets.clear();
        for (const std::shared_ptr<Item>& item : page->items()) {
            if (item->asset() && (item->asset()->name() == "Flat" || item->asset()->name() == "Photo")) {
                assets.push_back(item->asset());
            }
        }
        return assets.size() == 2;
    }));
    auto* cells = qobject_cast<CellDelegate*>(page->grid()->itemDelegate());
    ASSERT_NE(cells, nullptr);
    // Finds the cell by the identity of its asset and not by name, and tells whether its image
    // layer holds a picture. Only visible cells are searched, so an asset scrolled out of view
    // counts as not shown.
    auto shownPicture = [&](const Asset& asset) {
        for (CollectionCell* cell : cells->visibleCells()) {
            auto* assetCell = dynamic_cast<AssetCell*>(cell);
            const std::shared_ptr<Item> item = assetCell != nullptr ? assetCell->item() : nullptr;
            if (item && item->asset().get() == &asset) {
                return !assetCell->contentView().imageLayer().image().isNull();
            }
        }
        return false;
    };
    for (const std::shared_ptr<Asset>& asset : assets) {
        // The file key is read again on each pass because the push changes it. The thumbnail must
        // therefore be cached under the key the asset has once it is synced and has a file id, and
        // the cell must show a picture in the same pass.
        EXPECT_TRUE(waitFor([&] {
            return asset->lastSync().has_value() && asset->fileID().has_value() &&
                   ImageStore::shared().thumbnailDataCache().data(asset->fileKey()).has_value() && shownPicture(*asset);
        })) << "no thumbnail for "
            << asset->name() << " under " << asset->fileKey();
    }
    (void)Logger::flush(10);
    // Read after the flush, so that entries still queued are included. Only lines containing
    // "thumbnail" fail the test; other errors logged meanwhile do not matter here.
    for (const std::string& line : logged->lines()) {
        EXPECT_EQ(line.find("thumbnail"), std::string::npos) << line;
    }
}

// Insert ▸ Color… makes a colour asset at the end of the section shown, pushed.
TEST_F(TransferFlow, TheColourPanelAddsAColourToTheSectionShown) {
    logInAndSync(QStringLiteral("ada@example.com"), QStringLiteral("secret1"));
    KitSectionPage* page = openIcons();
    ASSERT_NE(page, nullptr);
    auto* insertColor = dashboard()->window()->findChild<QAction*>(QStringLiteral("command_insertColor"));
    ASSERT_NE(insertColor, nullptr);
    insertColor->trigger();
    ColorPanel* panel = nullptr;
    ASSERT_TRUE(waitFor([&] { return (panel = dashboard()->findChild<ColorPanel*>()) != nullptr; }));
    // The colour is set on the shared picker and the name on the panel's own field, both before
    // createSelected makes the asset from them.
    VQColorPicker::shared()->setColor(QColor(255, 0, 0));
    panel->nameField()->setText(QStringLiteral("Alarm"));
    panel->createSelected();

    std::shared_ptr<Item> made;
    ASSERT_TRUE(waitFor([&] {
        // The list is taken once per pass and only its last entry is tested, so the wait succeeds
        // only if the new colour ends the section; the same name further up would not do.
        const std::vector<std::shared_ptr<Item>> items = page->items();
        made = items.empty() ? nullptr : items.back();
        return made && made->asset() && made->asset()->name() == "Alarm";
    })) << "the colour comes last in the section";
    EXPECT_EQ(made->asset()->assetType(), AssetType::color);
    EXPECT_TRUE(waitFor([&] { return made->lastSync().has_value(); })) << "and is pushed";
}

// The File and Insert menus offer their actions only where they have something to
// work on: nothing to import into on the kits page, nothing to export without a
// selected asset.
TEST_F(TransferFlow, TheFileMenuOffersWhatTheShownPageAndSelectionAllow) {
    logInAndSync(QStringLiteral("ada@example.com"), QStringLiteral("secret1"));
    QMenu* file = nullptr;
    QMenu* insert = nullptr;
    // The menus are recognised by their exact title. Entries without a submenu are passed over, as
    // they have no menu to keep.
    for (QAction* entry : dashboard()->window()->findChild<QMenuBar*>()->actions()) {
        if (entry->menu() != nullptr && entry->text() == QStringLiteral("File")) {
            file = entry->menu();
        } else if (entry->menu() != nullptr && entry->text() == QStringLiteral("Insert")) {
            insert = entry->menu();
        }
    }
    ASSERT_NE(file, nullptr);
    ASSERT_NE(insert, nullptr);
    // What the menu offers as it opens.
    const auto offered = [&](QMenu* menu, const char* name) {
        emit menu->aboutToShow();
        auto* action = menu->findChild<QAction*>(QString::fromLatin1(name));
        const bool enabled = action != nullptr && action->isEnabled();
        emit menu->aboutToHide();
        return enabled;
    };
    // One row per command. The three flags are the states expected at the three stages, which the
    // test goes through in that order: kits page, section without a selection, section with one
    // asset selected.
    struct Expected {
        QMenu* menu;
        const char* action;
        bool onKitsPage;
        bool inASection;
        bool withAnAssetSelected;
    };
    // Each row ends in true, so a misspelt or missing command, which offered reports as disabled,
    // fails at the last stage even where false was expected before.
    const Expected table[] = {
        {file, "command_importFiles", false, true, true},
        {insert, "command_insertColor", false, true, true},
        {file, "command_exportAsset", false, false, true},
        {file, "command_printAsset", false, false, true},
        {file, "command_removeSelectedDownloads", false, false, true},
        {file, "command_clearSelectedCaches", false, false, true},
        {file, "command_removeSpaceDownloads", true, true, true},
        {file, "command_removeAllDownloads", true, true, true},
    };
    for (const Expected& row : table) {
        EXPECT_EQ(offered(row.menu, row.action), row.onKitsPage) << row.action << " on the kits page";
    }

    KitSectionPage* page = openIcons();
    ASSERT_NE(page, nullptr);
    page->grid()->clearSelection();
    // The commands may follow the selection with a delay. Export is the marker to wait for because
    // its state differs between the last two stages; the whole table is checked once it has
    // settled.
    ASSERT_TRUE(waitFor([&] { return !offered(file, "command_exportAsset"); }));
    for (const Expected& row : table) {
        EXPECT_EQ(offered(row.menu, row.action), row.inASection) << row.action << " in a section";
    }

    // Takes the first item that has an asset, since a section can also hold items without one, and
    // those would not enable the asset commands.
    std::shared_ptr<Item> asset;
    for (const std::shared_ptr<Item>& item : page->items()) {
        if (!asset && item->asset()) {
            asset = item;
        }
    }
    ASSERT_NE(asset, nullptr);
    page->grid()->selectionModel()->select(page->indexOf(*asset), QItemSelectionModel::ClearAndSelect);
    ASSERT_TRUE(waitFor([&] { return offered(file, "command_exportAsset"); }));
    for (const Expected& row : table) {
        EXPECT_EQ(offered(row.menu, row.action), row.withAnAssetSelected) << row.action << " with an asset selected";
    }
}

// Imports a picture, copies it by double click and toggles its preview, then reaches one demo item
// in three ways: by opening its link, by clicking a notice and by pasting. Before each of these
// the dashboard returns to the kits page and the test waits until no section is shown, so a
// selection left by the step before cannot pass for a new one.
TEST_F(TransferFlow, DoubleClickCopiesAnAssetAndLinksOpenItsItem) {
    logInAndSync(QStringLiteral("ada@example.com"), QStringLiteral("secret1"));
    KitSectionPage* page = openIcons();
    ASSERT_NE(page, nullptr);
    writePNG(files_.path() / "Copied.png", 0xff3366ff);
    ImportPanel* panel = dashboard()->imports().importIntoShownSection();
    ASSERT_NE(panel, nullptr);
    choose(*panel, files_.path(), {QStringLiteral("Copied.png")});
    std::shared_ptr<Item> copied;
    ASSERT_TRUE(waitFor([&] {
        for (const std::shared_ptr<Item>& item : page->items()) {
            // Once pushed: the upload moves the stored file under its new key.
            if (item->asset() && item->asset()->name() == "Copied" && item->asset()->isDownloaded() &&
                item->lastSync()) {
                copied = item;
            }
        }
        return copied != nullptr;
    }));
    const QModelIndex index = page->indexOf(*copied);
    // The cell has to be scrolled into view first, because the double click is sent to the
    // viewport at the centre of the cell's visible rectangle.
    page->grid()->scrollTo(index);
    QTest::mouseDClick(page->grid()->viewport(), Qt::LeftButton, Qt::NoModifier,
                       page->grid()->visualRect(index).center());
    ASSERT_TRUE(
        waitFor([] { return QGuiApplication::clipboard()->mimeData()->hasFormat(QStringLiteral("image/png")); }));
    const QImage pasted = QImage::fromData(QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("image/png")));
    // This is the size writeImage encodes, so the clipboard holds the picture at its full size.
    EXPECT_EQ(pasted.size(), QSize(24, 16));

    // View ▸ Toggle Preview shows the selected asset and closes it again.
    page->grid()->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
    // A menu item built by hand and aimed at the dashboard goes through the command router as a
    // real one would. It is validated once, then triggered twice: the first opens the preview, the
    // second closes it.
    MenuItem preview(QStringLiteral("Toggle Preview"), MenuAction::togglePreview);
    preview.setTarget(dashboard());
    ASSERT_TRUE(dashboard()->commandRouter().validate(preview));
    dashboard()->commandRouter().trigger(preview);
    EXPECT_TRUE(page->isPreviewing());
    dashboard()->commandRouter().trigger(preview);
    EXPECT_FALSE(page->isPreviewing());

    // The link of one of the demo kit's items, opened and then pasted from another page.
    const std::shared_ptr<Item> target = page->items().front();
    const std::string link = "plimo://open?space=" + demo_.spaceID + "&item=" + target->id();
    dashboard()->showAllKits();
    ASSERT_TRUE(waitFor([&] { return shownSectionPage() == nullptr; }));
    dashboard()->openAppLink(*AppLink::fromURL(link));
    // The section page is looked up anew on each pass instead of reusing page, because opening the
    // link may show another page object. The index is likewise asked of the page now shown.
    ASSERT_TRUE(waitFor([&] {
        KitSectionPage* shown = shownSectionPage();
        return shown != nullptr && shown->grid()->selectionModel()->isSelected(shown->indexOf(*target));
    }));

    // A notice of objects the plug-in added links to them from its banner.
    dashboard()->showAllKits();
    ASSERT_TRUE(waitFor([&] { return shownSectionPage() == nullptr; }));
    // The notice carries a parsed AppLink next to its plain string title and message. The banner
    // is built later on the main thread, hence the wait before it is clicked.
    NotificationCenter::defaultCenter().postOnMain(
        AppStateNotification::Name::alertNotification,
        {{AppStateNotification::AlertKey::title, std::string("Added from sketch")},
         {AppStateNotification::AlertKey::message, std::string("1 Sketch Asset was added from sketch to Icons")},
         {AppStateNotification::AlertKey::appLink, *AppLink::fromURL(link)}});
    NotificationController* banner = nullptr;
    ASSERT_TRUE(waitFor([&] {
        banner = dashboard()->findChild<NotificationController*>(QStringLiteral("alertNoticeBanner"));
        return banner != nullptr;
    }));
    QTest::mouseClick(banner->view(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 40));
    ASSERT_TRUE(waitFor([&] {
        KitSectionPage* shown = shownSectionPage();
        return shown != nullptr && shown->grid()->selectionModel()->isSelected(shown->indexOf(*target));
    }));

    dashboard()->showAllKits();
    ASSERT_TRUE(waitFor([&] { return shownSectionPage() == nullptr; }));
    // Setting text replaces the PNG left from the double click, so the paste finds only the link.
    // It is triggered from the kits page, where there is no section to paste into, and must open
    // the item's section itself.
    QGuiApplication::clipboard()->setText(QString::fromStdString(link));
    MenuItem paste(QStringLiteral("Paste"), MenuAction::paste);
    paste.setTarget(dashboard());
    dashboard()->commandRouter().trigger(paste);
    ASSERT_TRUE(waitFor([&] {
        KitSectionPage* shown = shownSectionPage();
        return shown != nullptr && shown->grid()->selectionModel()->isSelected(shown->indexOf(*target));
    }));
}

}  // namespace
}  // namespace plimo::app
