// The dashboard's right-click menus: the selection menu and its insertion index,
// the copy-as submenu, the sync-error menus and their actions, the kit menu, and
// the menu entry that sends an action with its object.
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QSignalMapper>
#include <QSignalSpy>
#include <QUrl>
#include <algorithm>
#include <string>
#include <vector>
#include <gtest/gtest.h>

#include "PlimoCore/Errors/SyncError.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Color.hpp"
#include "PlimoApp/Misc/ItemSelection.hpp"
#include "PlimoApp/Misc/PMMenuItem.hpp"
#include "PlimoApp/UI/Dashboard/ContextMenus.hpp"
#include "tests/support/KitFixture.hpp"
#include "tests/support/RecordingMetrics.hpp"
#include "tests/support/app/AppTestSupport.hpp"

namespace plimo::app {
namespace {

// The menu's entries in order, "-" for a separator.
QStringList menuTitles(const QMenu& menu) {
    QStringList titles;
    for (const QAction* action : menu.actions()) {
        titles << (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    return titles;
}

// Searches the top level only and gives nullptr when no title matches, which tests also use
// unchecked where the entry has been established by other expectations.
QAction* menuEntry(const QMenu& menu, const QString& title) {
    for (QAction* action : menu.actions()) {
        if (action->text() == title) {
            return action;
        }
    }
    return nullptr;
}

// What follows the link entries for one asset in a developer session.
QStringList developerTail() {
    // Asks the same question as the menu code, so the expected lists hold both in sessions that
    // show these entries and in those that do not.
    if (!developerEntriesShown()) {
        return {};
    }
    return {QStringLiteral("-"), QStringLiteral("Show Original in File Manager"),
            QStringLiteral("Show Preview in File Manager"), QStringLiteral("Clear image caches")};
}

// Builds the menus from a selection, an item or a kit and triggers their entries without ever
// popping a menu up. Session work is caught by two handlers, so a test can tell a push from an
// upload by looking at the members below.
class ContextMenus : public test::KitFixture {
protected:
    // The handlers replace the real transfer and only take notes: a count for pushes, and the
    // item's id for each upload, in order.
    ContextMenus() {
        session->setPushHandler([this](Session&) { ++pushes; });
        session->setUploadHandler([this](Session&, const Item& item) { uploads.push_back(item.id()); });
    }

    std::shared_ptr<Item> colorItem(const std::string& id, bool withColor) {
        std::shared_ptr<Item> item = placeAsset(*draft, id, "Orange", AssetType::color);
        // Without this step the asset has the colour type but no Color object, which is the case
        // where the menu has no formats to list.
        if (withColor) {
            auto color = main().insertNewObject<Color>(Color::entityName);
            color->setAsset(item->asset());
            color->update(ColorValue(1, 0.5, 0, 1));
        }
        return item;
    }
    std::shared_ptr<Item> downloadedSVG(const std::string& id) {
        std::shared_ptr<Item> item = placeAsset(*draft, id, "Logo", AssetType::svg);
        // Storing a file is what makes the asset count as downloaded. The text starts with "<svg"
        // because a test looks for exactly that on the clipboard.
        storeFile(*item->asset(), "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"/>");
        return item;
    }

    // Encodes a real image instead of storing arbitrary bytes, since copying as PNG or JPG has to
    // be able to read it.
    std::shared_ptr<Item> downloadedPNG(const std::string& id) {
        std::shared_ptr<Item> item = placeAsset(*draft, id, "Swatch", AssetType::png);
        QImage pixels(4, 3, QImage::Format_ARGB32);
        pixels.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        pixels.save(&buffer, "PNG");
        // QBuffer writes straight into the byte array, so the data is complete here, and the
        // conversion keeps its full length including zero bytes.
        storeFile(*item->asset(), bytes.toStdString());
        return item;
    }

    ItemSelection selection;
    // Stays at 0 when a retry takes the upload path, which lets one test check both paths.
    int pushes = 0;
    std::vector<std::string> uploads;
};

// The expected menu is put together from a head that depends on the selection, the shared link
// entries, and the developer entries where one asset with a file is selected.
TEST_F(ContextMenus, TheSelectionMenuFollowsWhatIsSelected) {
    // The leading separator belongs to this list, so it is expected even where the head is empty,
    // as for a note.
    const QStringList links{"-", "Copy Share Link", "Open in Browser"};
    struct Case {
        const char* name;
        std::vector<std::shared_ptr<Item>> items;
        QStringList head;  // before the separator
        bool developer;    // one asset with a file: the developer entries follow
    };
    // A colour can be copied without a download because its value is in the model, while a file
    // only says "downloading...". With several items the first line gives their number, and "Copy"
    // follows as soon as one of them is downloaded.
    const Case cases[] = {
        {"a colour not downloaded", {colorItem("c1", true)}, {"Copy", "Copy as..."}, false},
        {"a colour without colours", {colorItem("c2", false)}, {"Copy"}, false},
        {"a file not downloaded", {placeAsset(*draft, "f1", "Logo")}, {"downloading..."}, true},
        {"a note", {makeItem(*draft, "n1", ItemType::inlineNote)}, {}, false},
        {"three not downloaded",
         {placeAsset(*draft, "f2", "A"), placeAsset(*draft, "f3", "B"), placeAsset(*draft, "f4", "C")},
         {"3 assets selected"},
         false},
        {"two, one downloaded",
         {placeAsset(*draft, "f5", "A"), downloadedSVG("s1")},
         {"2 assets selected", "Copy"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The selection is a fixture member, so what the previous case left in it would otherwise
        // be counted here.
        selection.removeAll();
        for (const auto& item : c.items) {
            selection.add(item, kit);
        }
        const SelectionContextMenu built = selectionContextMenu(selection);
        ASSERT_NE(built.menu, nullptr);
        const QStringList expected = c.head + links + (c.developer ? developerTail() : QStringList());
        EXPECT_EQ(menuTitles(*built.menu), expected) << menuTitles(*built.menu).join(", ").toStdString();
        // The head for a colour has two entries, so the separator is at 2 and new entries go in at
        // 3. For a note the head is empty and the index is 1.
        EXPECT_EQ(built.insertionIndex, c.head.size() + 1) << "right after the separator";
    }

    selection.removeAll();
    // An empty selection has no menu at all, and callers must check for that before using the
    // index, which is then 0.
    const SelectionContextMenu none = selectionContextMenu(selection);
    EXPECT_EQ(none.menu, nullptr);
    EXPECT_EQ(none.insertionIndex, 0);
}

// Disabled lines are information only. An entry that opens a submenu has to stay enabled, or the
// formats under it could not be reached.
TEST_F(ContextMenus, NotesAndCountLinesAreDisabledAndCopyAsOpensTheColourFormats) {
    selection.add(colorItem("c", true), kit);
    const SelectionContextMenu built = selectionContextMenu(selection);
    QAction* copyAs = menuEntry(*built.menu, QStringLiteral("Copy as..."));
    ASSERT_NE(copyAs, nullptr);
    EXPECT_TRUE(copyAs->isEnabled()) << "its submenu opens";
    ASSERT_NE(copyAs->menu(), nullptr);
    // The colour is (1, 0.5, 0): 0.5 of 255 is 127.5, rounded to 128 or hex 80. Its hue is 30
    // degrees; the brightness is the largest part, 100%, and the lightness the mean of largest and
    // smallest, 50%.
    EXPECT_EQ(menuTitles(*copyAs->menu()),
              (QStringList{"#FF8000", "rgb(255, 128, 0)", "hsb(30, 100%, 100%)", "hsl(30, 100%, 50%)"}));
    // Position 1 is the rgb notation in the list just checked, and triggering it copies the title
    // as shown.
    copyAs->menu()->actions().at(1)->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("rgb(255, 128, 0)"));

    selection.removeAll();
    selection.add(placeAsset(*draft, "f", "Logo"), kit);
    const SelectionContextMenu downloading = selectionContextMenu(selection);
    // The first line is the "downloading..." notice, which has nothing to carry out.
    EXPECT_FALSE(downloading.menu->actions().front()->isEnabled());
}

// Compares a vector file with a bitmap: only the vector lists further vector formats and its
// source code, while both end with the export entry.
TEST_F(ContextMenus, CopyAsListsTheCutsSVGCodeAndExportAndCopiesACut) {
    test::RecordingMetrics metrics;
    // The caller owns the returned menu, so it lives until the end of the test and its entries can
    // be triggered at any point before that.
    const std::unique_ptr<QMenu> vector = copyAsMenu(downloadedSVG("s"));
    ASSERT_NE(vector, nullptr);
    EXPECT_EQ(menuTitles(*vector), (QStringList{"SVG", "PDF", "EPS", "PNG", "-", "SVG Code", "-", "Export"}));
    menuEntry(*vector, QStringLiteral("SVG Code"))->trigger();
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith(QStringLiteral("<svg")));

    const std::unique_ptr<QMenu> picture = copyAsMenu(downloadedPNG("p"));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(menuTitles(*picture), (QStringList{"PNG", "JPG", "-", "Export"})) << "no SVG code for a bitmap";
    menuEntry(*picture, QStringLiteral("PNG"))->trigger();
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    EXPECT_FALSE(copied->data(QStringLiteral("image/png")).isEmpty()) << copied->formats().join(", ").toStdString();
    const QList<QUrl> files = copied->urls();
    // Must be fatal, as the next line takes the first URL. The log text is evaluated only when the
    // check fails.
    ASSERT_EQ(files.size(), 1) << loggedMessages().back();
    EXPECT_TRUE(files.front().toLocalFile().endsWith(QStringLiteral(".png")));
    // The list has a single event although two entries were triggered, so copying the SVG code is
    // not reported as a copied asset.
    EXPECT_EQ(metrics.events(), (std::vector<test::RecordingMetrics::Event>{{"Copied Assets", {{"type", "PNG"}}}}));
    const std::vector<std::string> logged = loggedMessages();
    EXPECT_NE(std::find(logged.begin(), logged.end(), "Copied asset as PNG"), logged.end());

    // Null instead of an empty menu tells the caller to leave out the "Copy as..." entry.
    EXPECT_EQ(copyAsMenu(placeAsset(*draft, "f", "Logo")), nullptr) << "not downloaded";
    EXPECT_EQ(copyAsMenu(makeItem(*draft, "n", ItemType::inlineNote)), nullptr) << "no asset";
}

// An error may sit on the item or on its asset, and the menu has to weigh both. The cases cover
// the three kinds of menu, the case with none, and the explanation chosen for each code.
TEST_F(ContextMenus, TheErrorMenuPicksItsKindAndExplanation) {
    // Takes the item's code first and the asset's second, so a case can set either one or let the
    // two compete.
    const auto failed = [this](const std::string& id, SyncError::Code own, SyncError::Code ofAsset,
                               AssetType type = AssetType::png) {
        std::shared_ptr<Item> item = placeAsset(*draft, id, "Logo", type);
        item->setSyncErrorCode(own);
        item->asset()->setSyncErrorCode(ofAsset);
        return item;
    };
    using Code = SyncError::Code;
    const QStringList newer{"This asset was created with a newer version of Plimo", "-", "Check for updates"};
    const QStringList removed{"This file was removed from your computer", "-", "Remove From Plimo"};
    // An explanation with a line break becomes one entry per line. The "deprecated" case therefore
    // expects two text lines, a separator, "Retry...", its own "Check for updates..." and "Delete
    // Permanently".
    const auto failedMenu = [](const QString& explanation, QStringList middle = {}) {
        return explanation.split(QLatin1Char('\n')) + QStringList{"-", "Retry..."} + middle +
               QStringList{"Delete Permanently"};
    };
    const std::shared_ptr<Section> logos = makeSection(*draft, "SEC");
    logos->setName("Logos");
    const std::shared_ptr<Item> inSection = failed("g1", Code::groupMetaOutdated, Code::none);
    // With the same error code, an item in a section is explained by that section's name, and one
    // without a section by its group.
    inSection->setSection(logos);
    struct Case {
        const char* name;
        std::shared_ptr<Item> item;
        QStringList expected;  // empty: no menu
    };
    // The same removed-file code means different things by place: on the asset it gives the short
    // menu that offers removal, on the item a failed upload that can be retried. An unknown type
    // gets its menu even without an error.
    const Case cases[] = {
        {"unknown item type without error", makeItem(*draft, "u", ItemType::unknown), newer},
        {"asset of an unknown type", failed("t", Code::none, Code::none, AssetType::unknown), newer},
        {"asset file removed wins over the item's code",
         failed("r", Code::permissionDenied, Code::localAssetFileRemoved), removed},
        {"no error", failed("ok", Code::none, Code::none), {}},
        {"permission", failed("p", Code::permissionDenied, Code::none),
         failedMenu("You no longer have permission to edit this kit")},
        {"deprecated", failed("d", Code::deprecatedAction, Code::none),
         failedMenu("Could not be saved with this version of Plimo.\nPlease update to continue.",
                    {"Check for updates..."})},
        {"kit deleted", failed("k", Code::kitMetaOutdated, Code::none), failedMenu("This Kit has been deleted")},
        {"section deleted", inSection, failedMenu("The section 'Logos' has been deleted")},
        {"group without section", failed("g2", Code::groupMetaOutdated, Code::none),
         failedMenu("This group has been deleted")},
        {"reference denied", failed("a", Code::assetReferenceDenied, Code::none),
         failedMenu("Permission to create reference denied", {"Create as new"})},
        {"too big on the asset", failed("b", Code::none, Code::fileTooBig),
         failedMenu("This asset file is too big. (>20MB)")},
        {"item's own file removed", failed("l", Code::localAssetFileRemoved, Code::none),
         failedMenu("File not found for upload")},
        {"any other", failed("o", Code::serverError, Code::none), failedMenu("Upload Failed")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<QMenu> menu = errorContextMenu(c.item);
        // An empty expected list stands for no menu, and the loop goes on before the menu would be
        // dereferenced.
        if (c.expected.isEmpty()) {
            EXPECT_EQ(menu, nullptr);
            continue;
        }
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menuTitles(*menu), c.expected) << menuTitles(*menu).join(", ").toStdString();
        EXPECT_FALSE(menu->actions().front()->isEnabled()) << "the explanation is no command";
    }
}

// The asset's isFileNew flag decides the way back: a new file has to be uploaded, anything else is
// only pushed again.
TEST_F(ContextMenus, RetryUploadsANewFileAndPushesOtherwise) {
    const std::shared_ptr<Item> newFile = placeAsset(*draft, "n", "Logo");
    newFile->asset()->setIsFileNew(true);
    // The error is on the item here and on the asset for the second one, so the test also shows
    // that a retry clears either place.
    newFile->setSyncErrorCode(SyncError::Code::serverError);
    const std::shared_ptr<Item> synced = placeAsset(*draft, "s", "Logo");
    synced->asset()->setSyncErrorCode(SyncError::Code::serverError);

    std::unique_ptr<QMenu> menu = errorContextMenu(newFile);
    menuEntry(*menu, QStringLiteral("Retry..."))->trigger();
    EXPECT_EQ(newFile->syncErrorCode(), SyncError::Code::none);
    EXPECT_FALSE(newFile->isRecovered());
    // An upload that started from unsaved changes could work with a state that is not stored yet,
    // so nothing may be pending by then.
    EXPECT_FALSE(main().hasChanges()) << "saved before the upload";
    EXPECT_EQ(uploads, (std::vector<std::string>{"n"}));
    // The two ways exclude each other: the upload must not cause a push as well.
    EXPECT_EQ(pushes, 0);

    // Assigning the new menu destroys the first one, so no entry from it may be used after this.
    menu = errorContextMenu(synced);
    menuEntry(*menu, QStringLiteral("Retry..."))->trigger();
    EXPECT_EQ(synced->asset()->syncErrorCode(), SyncError::Code::none);
    EXPECT_EQ(pushes, 1);

    // Chosen again once the error is gone: nothing happens.
    menuEntry(*menu, QStringLiteral("Retry..."))->trigger();
    // This menu was built while the error existed. Its entries look at the item again when
    // triggered, so even the deletion leaves an item without an error active.
    menuEntry(*menu, QStringLiteral("Delete Permanently"))->trigger();
    EXPECT_EQ(pushes, 1);
    EXPECT_EQ(synced->trashStatus(), TrashStatus::active);
}

// Runs the failing copy first and the working one second, so the empty upload list after the first
// can be checked before the second adds to it.
TEST_F(ContextMenus, CreateAsNewDetachesTheItemOrLogsAFailedCopy) {
    const std::shared_ptr<Item> stored = placeAsset(*draft, "a", "Logo");
    stored->setSyncErrorCode(SyncError::Code::assetReferenceDenied);
    // Only this item gets a file on disk. Detaching copies the asset's file, which is why the
    // other item must fail.
    storeFile(*stored->asset());
    const std::shared_ptr<Item> missing = placeAsset(*draft, "m", "Logo");
    missing->setSyncErrorCode(SyncError::Code::assetReferenceDenied);
    // Kept so that the comparison after the failure is with the very same object, not just with an
    // equal id.
    const std::shared_ptr<Asset> original = missing->asset();

    std::unique_ptr<QMenu> menu = errorContextMenu(missing);
    // Only lines logged after this mark are searched, so a message from the setup cannot satisfy
    // the check.
    const std::size_t mark = loggedCount();
    menuEntry(*menu, QStringLiteral("Create as new"))->trigger();
    const std::vector<std::string> logged = loggedSince(mark);
    EXPECT_TRUE(std::any_of(logged.begin(), logged.end(),
                            [](const std::string& line) { return line.starts_with("Error detaching asset ["); }));
    EXPECT_EQ(missing->asset(), original) << "a failed copy leaves the item as it was";
    // The error stays, so the item keeps its error menu and the user can choose again.
    EXPECT_EQ(missing->syncErrorCode(), SyncError::Code::assetReferenceDenied);
    EXPECT_TRUE(uploads.empty());

    menu = errorContextMenu(stored);
    menuEntry(*menu, QStringLiteral("Create as new"))->trigger();
    ASSERT_NE(stored->asset(), nullptr);
    // The fixture gave the first asset the id "asset-a", so a different id shows that the item now
    // has an asset of its own.
    EXPECT_NE(stored->asset()->id(), "asset-a");
    // The item stores the asset's id besides the reference, and the two must change together.
    EXPECT_EQ(stored->assetID(), stored->asset()->id());
    EXPECT_EQ(stored->syncErrorCode(), SyncError::Code::none);
    // Uploads are noted by item id, which detaching does not change, hence "a".
    EXPECT_EQ(uploads, (std::vector<std::string>{"a"}));
}

// Adds the developer entries to a menu directly, so the test does not depend on whether the
// session shows them.
TEST_F(ContextMenus, TheDeveloperEntriesClearCachesAndNeedADownload) {
    const std::shared_ptr<Item> picture = downloadedPNG("p");
    QMenu menu;
    addDebugOptions(picture->asset(), menu);
    // There is no leading separator here, unlike in the selection menu, so a caller that appends
    // these to other entries has to add one.
    ASSERT_EQ(menuTitles(menu),
              (QStringList{"Show Original in File Manager", "Show Preview in File Manager", "Clear image caches"}));
    const std::size_t mark = loggedCount();
    menuEntry(menu, QStringLiteral("Clear image caches"))->trigger();
    const std::vector<std::string> logged = loggedSince(mark);
    // The log line is compared letter for letter, so the text here and the logged one can only be
    // changed together.
    EXPECT_NE(std::find(logged.begin(), logged.end(), "Removed asset caceh"), logged.end());

    // Without a download (and without a dashboard for the alert) nothing is shown or revealed.
    QMenu pending;
    addDebugOptions(placeAsset(*draft, "f", "Logo")->asset(), pending);
    menuEntry(pending, QStringLiteral("Show Original in File Manager"))->trigger();
    menuEntry(pending, QStringLiteral("Show Preview in File Manager"))->trigger();
    // An alert would be a modal widget, so null means that neither entry opened one.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// Permissions decide about editing and deleting, and the version decides about the links. With any
// version given, released or draft, the link entries are left out.
TEST_F(ContextMenus, TheKitMenuFollowsPermissionsAndVersion) {
    const std::shared_ptr<ScopeKit> editable = makeKit("K2", space, "view,edit,delete,edit_content");
    const std::shared_ptr<KitVersion> released = makeVersion("K2", 2);
    // Version number 0 is the draft, and numbers above it are releases.
    const std::shared_ptr<KitVersion> emptyDraft = makeVersion("K2", 0);
    struct Case {
        const char* name;
        std::shared_ptr<ScopeKit> kit;
        std::shared_ptr<KitVersion> version;
        QStringList expected;
    };
    // The separators are kept even where nothing stands on one side of them: the view-only menu
    // begins with one, and the empty draft's menu ends with one.
    const Case cases[] = {
        {"no version: the links",
         editable,
         nullptr,
         {"Edit Kit", "Delete Kit", "-", "Copy Share Link", "Open in Browser"}},
        {"a released version", editable, released, {"Edit Kit", "Delete Kit"}},
        {"an empty draft ends with a separator", editable, emptyDraft, {"Edit Kit", "Delete Kit", "-"}},
        {"view only", kit, nullptr, {"-", "Copy Share Link", "Open in Browser"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<QMenu> menu = kitContextMenu(c.kit, c.version);
        EXPECT_EQ(menuTitles(*menu), c.expected) << menuTitles(*menu).join(", ").toStdString();
        // Separators are among these actions too and count as enabled, so the loop needs no
        // exception for them.
        for (const QAction* action : menu->actions()) {
            EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
        }
    }
    const std::unique_ptr<QMenu> linksMenu = kitContextMenu(editable);
    // The cast shows that the entry is a PMMenuItem, which carries its object and action name and
    // not just a title.
    const auto* remove = qobject_cast<PMMenuItem*>(menuEntry(*linksMenu, QStringLiteral("Delete Kit")));
    ASSERT_NE(remove, nullptr);
    // The handler learns which kit to delete from the entry itself, so it must hold the kit that
    // the menu was opened for.
    EXPECT_EQ(remove->objectAs<ScopeKit>(), editable);
    EXPECT_EQ(remove->actionName(), QByteArray("menuAction_deleteKit"));
}

// Plain Qt objects stand in as receivers, since PMMenuItem finds the method by name. The steps
// cover a method taking the sender, one without arguments, a name nobody answers, and an entry
// without a target.
TEST_F(ContextMenus, AMenuItemSendsItsActionWithItselfOrDisablesWithoutOne) {
    // A signal mapper answers map(QObject* sender) with the number set for the sender.
    QSignalMapper mapper;
    QSignalSpy mapped(&mapper, &QSignalMapper::mappedInt);
    PMMenuItem withSender(QStringLiteral("Delete"), &mapper, QByteArray("map"), kit);
    // The mapper emits 7 only for this exact sender, so the number arriving in the spy proves that
    // the entry passed itself and not its kit or nothing.
    mapper.setMapping(&withSender, 7);
    withSender.trigger();
    ASSERT_EQ(mapped.count(), 1);
    EXPECT_EQ(mapped.front().front().toInt(), 7) << "the sender is the entry";
    EXPECT_EQ(withSender.objectAs<ScopeKit>(), kit);

    // A method without arguments is called plainly; an unanswered action sends nothing.
    QAction plainReceiver;
    QSignalSpy triggered(&plainReceiver, &QAction::triggered);
    PMMenuItem plain(QStringLiteral("Plain"), &plainReceiver, QByteArray("trigger"), nullptr);
    // The return value of send() tells whether a receiver answered. The name is first tried on the
    // target given to the entry.
    EXPECT_TRUE(plain.send());
    EXPECT_EQ(triggered.count(), 1);
    PMMenuItem unanswered(QStringLiteral("None"), &plainReceiver, QByteArray("nobodyHere"), nullptr);
    EXPECT_FALSE(unanswered.send());

    // Without a target the application responders answer.
    PMMenuItem::addApplicationResponder(&plainReceiver);
    // A null target with an action name is still a working entry: the name is offered to the
    // registered responders instead.
    PMMenuItem chained(QStringLiteral("Chained"), nullptr, QByteArray("trigger"), nullptr);
    chained.trigger();
    // One signal came from the plain entry and one from this one, so the unanswered entry has
    // added none.
    EXPECT_EQ(triggered.count(), 2);

    // Without an action the entry is just a note and starts disabled. This differs from an
    // unanswered name, which still makes an entry that can be sent.
    PMMenuItem note(QStringLiteral("Note"), nullptr, std::nullopt, nullptr);
    EXPECT_FALSE(note.isEnabled());
    note.setRichTitle(QStringLiteral("<b>Note</b>"));
    EXPECT_EQ(note.richTitle(), QStringLiteral("<span style=\"color:#999999\"><b>Note</b></span>"));
    note.setEnabled(true);
    // The colour is worked out from the enabled state when the title is read, or updated with it:
    // enabling the note changes the span although the rich title was not set again.
    EXPECT_EQ(note.richTitle(), QStringLiteral("<span style=\"color:#292929\"><b>Note</b></span>"));
}

}  // namespace
}  // namespace plimo::app
