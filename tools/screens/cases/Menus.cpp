// The right-click menus: the selection menu of one downloaded vector file and its
// "Copy as..." submenu, the three sync-error menus, and the menu of a kit's draft
// with recently deleted and recovered items.
#include <QMenu>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "PlimoCore/Errors/SyncError.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoApp/Misc/ItemSelection.hpp"
#include "PlimoApp/UI/Dashboard/ContextMenus.hpp"
#include "tools/screens/ScreenCase.hpp"

namespace plimo::app::screens {
namespace {

// Each builder makes items in the store of one session, passes them to the app's own menu
// functions and hands back the QMenu as a plain widget, never popping it up. The session, kit and
// draft are made once and kept for the program's run, so an item added by one case stays linked to
// the draft while later cases are built. The table at the end holds functions, not widgets, so a
// menu is built only when its case is called.
const QSize kMenuScreenSize{480, 230};

struct MenusLibrary {
    std::shared_ptr<Session> session;
    std::shared_ptr<ScopeKit> kit;
    std::shared_ptr<KitVersion> draft;
};

// The function-local static is filled on the first call, not at program load, and the returned
// reference gives the cases the same session, kit and draft.
MenusLibrary& menusLibrary() {
    static MenusLibrary made = [] {
        ensureScreensConfig();
        MenusLibrary library;
        library.session = makeScreensSession();
        ObjectContext& context = *library.session->mainMOC();
        auto space = makeScreensSpace(context, "S1", "Studio");
        library.kit = makeScreensKit(context, space, "K1", "Brand Basics");
        library.kit->setPermissions("view,edit,delete,edit_content");
        library.draft = context.insertNewObject<KitVersion>(KitVersion::entityName);
        // Kit ID "K1", scope ID "S1" and version number 0 are written again by value in menusItem,
        // so a change here has to be made there too.
        library.draft->setKitID("K1");
        library.draft->setVersionNumber(0);
        library.draft->setVersionIdentifier("0.0");
        library.draft->setScopeID("S1");
        library.draft->setStatus("active");
        return library;
    }();
    return made;
}

// Asks the context for a new asset and a new item on each call, without looking for earlier ones
// of the same ID. The item is tied to the draft twice, by kit ID with version number and by the
// object itself. For "Wordmark" the asset gets the ID "asset-Wordmark".
std::shared_ptr<Item> menusItem(const std::string& id, AssetType type, const std::string& status = "active") {
    MenusLibrary& library = menusLibrary();
    ObjectContext& context = *library.session->mainMOC();
    auto asset = context.insertNewObject<Asset>(Asset::entityName);
    asset->setID("asset-" + id);
    asset->setScopeID("S1");
    asset->setType(rawValue(type));
    asset->setName(id);
    auto item = context.insertNewObject<Item>(Item::entityName);
    item->setID(id);
    item->setKitID("K1");
    item->setVersionNumber(0);
    item->setVersion(library.draft);
    item->setStatus(status);
    item->setType("asset");
    item->setAsset(asset);
    item->setAssetID(asset->id());
    return item;
}

// A menu shown as a picture (its size fitted to its entries).
std::unique_ptr<QWidget> shownMenu(std::unique_ptr<QMenu> menu) {
    menu->adjustSize();
    return menu;
}

std::unique_ptr<QMenu> downloadedSelectionMenu() {
    const std::shared_ptr<Item> item = menusItem("Wordmark", AssetType::svg);
    // Without a path neither the file nor the downloaded flag is set, and the menu is then built
    // for an asset that is not downloaded.
    if (const std::optional<std::filesystem::path> path = item->asset()->fileURL()) {
        // An ofstream creates the file but not its folders, so these have to exist first. The
        // temporary stream closes at the end of its statement, which leaves the file complete
        // before the menu is built.
        std::filesystem::create_directories(path->parent_path());
        std::ofstream(*path) << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\"/>";
        item->asset()->setIsDownloaded(true);
    }
    ItemSelection selection;
    selection.add(item, menusLibrary().kit);
    return std::move(selectionContextMenu(selection).menu);
}

// Returns the first submenu found as a menu of its own. If no entry has one, the whole selection
// menu is returned instead.
std::unique_ptr<QWidget> copyAsCase() {
    std::unique_ptr<QMenu> menu = downloadedSelectionMenu();
    for (QAction* action : menu->actions()) {
        if (action->menu() != nullptr) {
            std::unique_ptr<QMenu> submenu(action->menu());
            // Unparenting keeps the outer menu, destroyed on return, from deleting the submenu
            // that the unique_ptr now owns. The flags are passed along because setParent with one
            // argument would reset them and the menu would lose its popup type.
            submenu->setParent(nullptr, submenu->windowFlags());
            action->setMenu(static_cast<QMenu*>(nullptr));
            return shownMenu(std::move(submenu));
        }
    }
    return shownMenu(std::move(menu));
}

// Feeds the menu from three inputs: the item's type word, the item's own code and its asset's
// code. Both codes go into the ID, so cases with different codes get different items.
std::unique_ptr<QWidget> errorCase(const std::string& typeWord, SyncError::Code own, SyncError::Code ofAsset) {
    const std::shared_ptr<Item> item =
        menusItem("failed-" + std::to_string(static_cast<int>(own)) + "-" + std::to_string(static_cast<int>(ofAsset)),
                  AssetType::png);
    item->setType(typeWord);  // a word this version does not know reads as unknown
    item->setSyncErrorCode(own);
    item->asset()->setSyncErrorCode(ofAsset);
    return shownMenu(errorContextMenu(item));
}

std::unique_ptr<QWidget> draftKitCase() {
    // The returned pointers are not needed, as the menu is given only the kit and the draft and
    // the items are linked to the latter.
    menusItem("trashed", AssetType::png, "trashed");
    menusItem("recovered", AssetType::png);  // in no section
    MenusLibrary& library = menusLibrary();
    return shownMenu(kitContextMenu(library.kit, library.draft));
}

// Built during static initialisation, before main has made a QApplication, so the entries must
// stay functions: a widget created here would abort the program.
const ScreenCaseRegistrar menusRegistrar({
    {QStringLiteral("menus"), QStringLiteral("selection"), kMenuScreenSize,
     [] { return shownMenu(downloadedSelectionMenu()); }},
    {QStringLiteral("menus"), QStringLiteral("selection-copy-as"), kMenuScreenSize, copyAsCase},
    {QStringLiteral("menus"), QStringLiteral("error-failed-sync"), kMenuScreenSize,
     [] { return errorCase("asset", SyncError::Code::deprecatedAction, SyncError::Code::none); }},
    {QStringLiteral("menus"), QStringLiteral("error-newer-version"), kMenuScreenSize,
     [] { return errorCase("prototype", SyncError::Code::none, SyncError::Code::none); }},
    {QStringLiteral("menus"), QStringLiteral("error-file-removed"), kMenuScreenSize,
     [] { return errorCase("asset", SyncError::Code::none, SyncError::Code::localAssetFileRemoved); }},
    {QStringLiteral("menus"), QStringLiteral("kit-draft"), kMenuScreenSize, draftKitCase},
    // The options button of the list of a kit's versions: the kit's links.
    {QStringLiteral("menus"), QStringLiteral("kit-options-versions"), kMenuScreenSize,
     [] { return shownMenu(kitContextMenu(menusLibrary().kit)); }},
});

}  // namespace
}  // namespace plimo::app::screens
