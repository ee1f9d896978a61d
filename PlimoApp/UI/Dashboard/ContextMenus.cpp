/*
 * Builds the dashboard's context menus, for a selection, a colour's formats, an item in trouble
 * and a kit, and carries out many of their entries. An ActionMenuItem runs a closure from this
 * code, while MenuItem and PMMenuItem entries name an action for a receiver elsewhere. Closures
 * run some time after the menu was built: those that change or delete an item hold it weakly and
 * look at its state again, while the copy entries keep their item or colour alive. Functions that
 * return a null menu mean that there is nothing to offer.
 */
#include "PlimoApp/UI/Dashboard/ContextMenus.hpp"

#include <QAction>
#include <QPointer>
#include <algorithm>
#include <exception>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Pasteboard/PasteboardItem.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Errors/SyncError.hpp"
#include "PlimoCore/ImageStore/ImageStore.hpp"
#include "PlimoCore/Import/ItemPasteboardItem.hpp"
#include "PlimoCore/Import/SVGTextPasteboardItem.hpp"
#include "PlimoCore/Link.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Color.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoCore/Session/Metrics.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoCore/Utilities/FileKey.hpp"
#include "PlimoApp/Extensions/RevealInFolder.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/Misc/ItemSelection.hpp"
#include "PlimoApp/Misc/NavPoint.hpp"
#include "PlimoApp/Misc/PMMenuItem.hpp"
#include "PlimoApp/PUIKit/AlertController.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/ActionMenuItem.hpp"
#include "PlimoApp/PUIKit/Toast.hpp"
#include "PlimoApp/Pasteboard/QtPasteboard.hpp"
#include "PlimoApp/UI/Dashboard/AssetExportPanel.hpp"
#include "PlimoApp/UI/Dashboard/CommandRouter.hpp"
#include "PlimoApp/UI/Dashboard/DashboardController.hpp"
#include "PlimoApp/UI/Dashboard/MenuItem.hpp"

namespace plimo::app {
namespace {

constexpr double kCopiedFormatToastSeconds = 3;

std::unique_ptr<QMenu> makeContextMenu(const QString& name) {
    auto menu = std::make_unique<QMenu>();
    menu->setObjectName(name);
    return menu;
}

// A copy of `writer` alone on the clipboard.
void writeOneToClipboard(std::shared_ptr<PasteboardWriter> writer) {
    QtPasteboard& pasteboard = QtPasteboard::general();
    pasteboard.clearContents();
    std::vector<PasteboardItem> items;
    items.push_back(PasteboardItem::promising(std::move(writer)));
    (void)pasteboard.writeItems(std::move(items));
}

void copyItemInCut(const std::shared_ptr<Item>& item, FileCutType cut) {
    std::shared_ptr<ItemPasteboardItem> writer = ItemPasteboardItem::make(item, cut);
    // The clipboard is cleared only in writeOneToClipboard(), so when no writer can be made for
    // this cut, its former contents stay.
    if (!writer) {
        return;
    }
    Metrics::track("Copied Assets", {{"type", std::string(rawValue(cut))}});
    log::debug("Copied asset as " + std::string(name(cut)));
    writeOneToClipboard(std::move(writer));
}

void copySVGCode(const std::shared_ptr<Item>& item) {
    if (std::shared_ptr<SVGTextPasteboardItem> writer = SVGTextPasteboardItem::make(item)) {
        writeOneToClipboard(std::move(writer));
    }
}

void presentNotDownloadedAlert() {
    DashboardController* dashboard = DashboardController::current();
    if (dashboard == nullptr) {
        return;
    }
    auto* alert =
        new AlertController(QStringLiteral("File not available"), StyledText("This asset has not been downloaded yet"),
                            std::nullopt, QStringLiteral("Okay"));
    alert->setObjectName(QStringLiteral("fileNotAvailableAlert"));
    alert->present(dashboard);
}

// The item when it is still there and still carries a sync error (its own or its asset's).
std::shared_ptr<Item> stillFailed(const std::weak_ptr<Item>& weak) {
    std::shared_ptr<Item> item = weak.lock();
    // The object can outlive its place in the store, held by some other owner; without a managed
    // object context it counts as gone.
    if (!item || item->managedObjectContext() == nullptr || !item->isRecovered()) {
        return nullptr;
    }
    return item;
}

// A failed save is logged and goes no further, so the callers carry on with the changes in memory.
// Catching here also keeps the exception from passing out through a menu action into Qt's event
// handling.
void saveItemContext(Item& item) {
    if (ObjectContext* context = item.managedObjectContext()) {
        try {
            context->save();
        } catch (const std::exception& error) {
            log::error("Error saving item [" + std::string(error.what()) + "]");
        }
    }
}

// Clears the error on the item and on its asset, since either one can mark the item as failed. An
// asset whose file is new has to be uploaded; for anything else the item's changes are pushed,
// which is why it is marked as having updates.
void retrySync(const std::weak_ptr<Item>& weak) {
    const std::shared_ptr<Item> item = stillFailed(weak);
    if (!item) {
        return;
    }
    const std::shared_ptr<Asset> asset = item->asset();
    item->setSyncErrorCode(SyncError::Code::none);
    item->setHasUpdates(true);
    if (asset) {
        asset->setSyncErrorCode(SyncError::Code::none);
    }
    if (asset && asset->isFileNew()) {
        // This path returns before Session::pushCurrent(), so the cleared errors are saved here,
        // ahead of queueing the upload.
        saveItemContext(*item);
        if (const std::shared_ptr<Session> session = Session::current()) {
            session->queueUpload(*item);
        }
        return;
    }
    Session::pushCurrent();
}

// Gives the item its own copy of an asset it may not refer to, then uploads that copy. The copy is
// made in the space that the item's version belongs to.
void createAsNew(const std::weak_ptr<Item>& weak) {
    const std::shared_ptr<Item> item = stillFailed(weak);
    // Each lookup passes a null on to the next, so the check of `space` below also covers a
    // missing item and a missing version.
    const std::shared_ptr<KitVersion> version = item ? item->version() : nullptr;
    const std::shared_ptr<Scope> space = version ? version->scope() : nullptr;
    const std::shared_ptr<Asset> asset = item ? item->asset() : nullptr;
    if (!space || !asset) {
        return;
    }
    std::shared_ptr<Asset> copy;
    try {
        copy = asset->duplicate(*space);
    } catch (const std::exception& error) {
        log::error("Error detaching asset [" + std::string(error.what()) + "]",
                   Logger::Extra(nlohmann::json{{"asset", item->assetID().value_or("nil")}}));
        // Nothing on the item has changed yet: it keeps its asset and its error code, and the
        // entry can be tried again.
        return;
    }
    // The pointer and the stored identifier name the same asset and have to change together.
    item->setAsset(copy);
    item->setAssetID(copy->id());
    saveItemContext(*item);
    item->setSyncErrorCode(SyncError::Code::none);
    if (const std::shared_ptr<Session> session = Session::current()) {
        session->queueUpload(*item);
    }
}

// With `requireError` the item must still be failed at the moment of the click, so one that synced
// while the menu was open is not deleted. Without it, being in the store is enough.
void deleteFailedItem(const std::weak_ptr<Item>& weak, bool requireError) {
    const std::shared_ptr<Item> item = requireError ? stillFailed(weak) : weak.lock();
    if (!item || item->managedObjectContext() == nullptr) {
        return;
    }
    item->deletePermanently();
    Session::pushCurrent();  // saves the deletion and sends it
}

QAction* addNote(QMenu& menu, const QString& title) {
    auto* note = new PMMenuItem(title, nullptr, std::nullopt, nullptr, &menu);
    menu.addAction(note);
    return note;
}

// The entry has an action name but no target, so it does nothing by itself here.
QAction* addCheckForUpdates(QMenu& menu, const QString& title) {
    auto* check = new PMMenuItem(title, nullptr, QByteArrayLiteral("checkForUpdates"), nullptr, &menu);
    menu.addAction(check);
    return check;
}

std::unique_ptr<QMenu> newerVersionMenu() {
    std::unique_ptr<QMenu> menu = makeContextMenu(QStringLiteral("newerVersionMenu"));
    addNote(*menu, QStringLiteral("This asset was created with a newer version of Plimo"));
    menu->addSeparator();
    addCheckForUpdates(*menu, QStringLiteral("Check for updates"));
    return menu;
}

std::unique_ptr<QMenu> fileRemovedMenu(const std::shared_ptr<Item>& item) {
    std::unique_ptr<QMenu> menu = makeContextMenu(QStringLiteral("fileRemovedMenu"));
    addNote(*menu, QStringLiteral("This file was removed from your computer"));
    menu->addSeparator();
    // A weak pointer lets the item go while the menu is open; the entry then finds nothing and
    // does nothing.
    const std::weak_ptr<Item> weak = item;
    menu->addAction(new ActionMenuItem(
        QStringLiteral("Remove From Plimo"), [weak](ActionMenuItem&) { deleteFailedItem(weak, false); }, menu.get()));
    return menu;
}

QString failedSyncExplanation(const Item& item, SyncError::Code code) {
    switch (code) {
    case SyncError::Code::permissionDenied: return QStringLiteral("You no longer have permission to edit this kit");
    case SyncError::Code::deprecatedAction:
        return QStringLiteral("Could not be saved with this version of Plimo.\nPlease update to continue.");
    case SyncError::Code::kitMetaOutdated: return QStringLiteral("This Kit has been deleted");
    case SyncError::Code::groupMetaOutdated:
        // The section's name is used while the item still has a section; otherwise the text below,
        // without a name, has to do.
        if (const std::shared_ptr<Section> section = item.section()) {
            return QStringLiteral("The section '%1' has been deleted").arg(toQString(section->name()));
        }
        return QStringLiteral("This group has been deleted");
    case SyncError::Code::assetReferenceDenied: return QStringLiteral("Permission to create reference denied");
    case SyncError::Code::fileTooBig: return QStringLiteral("This asset file is too big. (>20MB)");
    case SyncError::Code::localAssetFileRemoved: return QStringLiteral("File not found for upload");
    // Codes without a text of their own end here, and so does `none`.
    default: return QStringLiteral("Upload Failed");
    }
}

std::unique_ptr<QMenu> failedSyncMenu(const std::shared_ptr<Item>& item) {
    SyncError::Code code = item->syncErrorCode();
    // The item's own code comes first and its asset's code is the fallback. An item with `none`
    // whose asset has `fileTooBig` is explained as too big, while an item with `permissionDenied`
    // keeps that explanation whatever its asset says.
    if (code == SyncError::Code::none) {
        const std::shared_ptr<Asset> asset = item->asset();
        code = asset ? asset->syncErrorCode() : SyncError::Code::none;
    }
    std::unique_ptr<QMenu> menu = makeContextMenu(QStringLiteral("failedSyncMenu"));
    // A menu entry shows one line: an explanation with a line break takes one entry a line.
    for (const QString& line : failedSyncExplanation(*item, code).split(QLatin1Char('\n'))) {
        // The text for `deprecatedAction`, for one, becomes two notes.
        addNote(*menu, line);
    }
    menu->addSeparator();
    const std::weak_ptr<Item> weak = item;
    menu->addAction(new ActionMenuItem(
        QStringLiteral("Retry..."), [weak](ActionMenuItem&) { retrySync(weak); }, menu.get()));
    // A copy helps only where the reference to the existing asset was refused; for other errors
    // the entry is left out.
    if (code == SyncError::Code::assetReferenceDenied) {
        menu->addAction(new ActionMenuItem(
            QStringLiteral("Create as new"), [weak](ActionMenuItem&) { createAsNew(weak); }, menu.get()));
    }
    if (code == SyncError::Code::deprecatedAction) {
        addCheckForUpdates(*menu, QStringLiteral("Check for updates..."));
    }
    menu->addAction(new ActionMenuItem(
        QStringLiteral("Delete Permanently"), [weak](ActionMenuItem&) { deleteFailedItem(weak, true); }, menu.get()));
    return menu;
}

}  // namespace

// QMenu::insertAction() appends when the action to insert before is null. In a menu of three
// actions, index 1 inserts before the second, while -1 and 3 both append.
void insertMenuAction(QMenu& menu, int index, QAction* action) {
    const QList<QAction*> actions = menu.actions();
    menu.insertAction(index >= 0 && index < actions.size() ? actions.at(index) : nullptr, action);
}

// A single item gets entries by the state of its asset, several items get a count and at most one
// Copy entry, and both share the link entries that follow. An empty selection returns an empty
// result without a menu.
SelectionContextMenu selectionContextMenu(const ItemSelection& selection) {
    std::size_t count = 0;
    selection.forEach([&count](const auto&, const auto&) {
        ++count;
        return true;
    });
    if (count == 0) {
        return {};
    }
    std::unique_ptr<QMenu> menu = makeContextMenu(QStringLiteral("selectionMenu"));
    const std::shared_ptr<Item> first = selection.firstItem();
    if (count == 1 && first) {
        if (const std::shared_ptr<Asset> asset = first->asset()) {
            // A colour has no file to wait for, so it can be copied without a download.
            if (asset->assetType() == AssetType::color || asset->isDownloaded()) {
                menu->addAction(new MenuItem(QStringLiteral("Copy"), MenuAction::copy, std::nullopt, menu.get()));
                // No submenu comes back for a colour asset without a primary colour, for example;
                // the entry is then left out rather than shown empty.
                if (std::unique_ptr<QMenu> copyAs = copyAsMenu(first)) {
                    auto* entry =
                        new PMMenuItem(QStringLiteral("Copy as..."), nullptr, std::nullopt, nullptr, menu.get());
                    // QAction::setMenu() does not take ownership, so the submenu gets the menu as
                    // its parent before release() gives up the pointer. Its window flags are
                    // passed along because setParent() with a parent alone resets them, and the
                    // submenu would no longer be a popup window.
                    copyAs->setParent(menu.get(), copyAs->windowFlags());
                    entry->setMenu(copyAs.release());
                    entry->setEnabled(true);  // a submenu opens whatever its entry's action
                    menu->addAction(entry);
                }
            } else {
                addNote(*menu, QStringLiteral("downloading..."));
            }
        }
    } else if (count > 1) {
        auto* line = menu->addAction(QStringLiteral("%1 assets selected").arg(count));
        line->setEnabled(false);
        // One downloaded asset is enough to offer Copy. The walk ends at the first one found, so
        // the entry is added once however many are downloaded.
        selection.forEach([&menu](const auto&, const std::shared_ptr<Item>& item) {
            const std::shared_ptr<Asset> asset = item->asset();
            if (asset && asset->isDownloaded()) {
                menu->addAction(new MenuItem(QStringLiteral("Copy"), MenuAction::copy, std::nullopt, menu.get()));
                return false;
            }
            return true;
        });
    }
    // Taken before the separator is added, and one more to step over it. With "Copy" and "Copy
    // as..." in the menu the separator lands at index 2 and the result is 3, the place of "Copy
    // Share Link", so an action inserted there opens the group below the separator.
    const int insertionIndex = static_cast<int>(menu->actions().size()) + 1;
    menu->addSeparator();
    menu->addAction(
        new MenuItem(QStringLiteral("Copy Share Link"), MenuAction::copyShareLink, std::nullopt, menu.get()));
    menu->addAction(
        new MenuItem(QStringLiteral("Open in Browser"), MenuAction::openInBrowser, std::nullopt, menu.get()));
    if (count == 1 && first && developerEntriesShown()) {
        // The entries reveal and clear an asset's file and its previews: an asset
        // without a file (a colour) has none to show.
        if (const std::shared_ptr<Asset> asset = first->asset(); asset && asset->hasFile()) {
            menu->addSeparator();
            addDebugOptions(asset, *menu);
        }
    }
    return {std::move(menu), insertionIndex};
}

// Returns null without an item, an asset or a downloaded file. Colours branch off before the
// download check, as their formats come from the colour itself.
std::unique_ptr<QMenu> copyAsMenu(const std::shared_ptr<Item>& item) {
    const std::shared_ptr<Asset> asset = item ? item->asset() : nullptr;
    if (!asset) {
        return nullptr;
    }
    if (asset->assetType() == AssetType::color) {
        const std::shared_ptr<Color> color = asset->primaryColor();
        return color ? colorFormatMenu(color) : nullptr;
    }
    if (!asset->isDownloaded()) {
        return nullptr;
    }
    std::unique_ptr<QMenu> menu = makeContextMenu(QStringLiteral("copyAsMenu"));
    const std::vector<FileCutType> cuts = asset->availableCuts();
    for (const FileCutType cut : cuts) {
        menu->addAction(new ActionMenuItem(
            toQString(name(cut)), [item, cut](ActionMenuItem&) { copyItemInCut(item, cut); }, menu.get()));
    }
    // Either sign will do: the asset is an SVG itself, or SVG is among the cuts it can be had in.
    if (asset->assetType() == AssetType::svg || std::find(cuts.begin(), cuts.end(), FileCutType::svg) != cuts.end()) {
        menu->addSeparator();
        menu->addAction(new ActionMenuItem(
            QStringLiteral("SVG Code"), [item](ActionMenuItem&) { copySVGCode(item); }, menu.get()));
    }
    menu->addSeparator();
    menu->addAction(new ActionMenuItem(
        QStringLiteral("Export"),
        [asset](ActionMenuItem&) {
            // The dashboard is looked up on the click, not when the menu is built. Without one, or
            // when no panel can be made for the asset, the entry does nothing.
            if (DashboardController* dashboard = DashboardController::current()) {
                if (AssetExportPanel* panel = AssetExportPanel::make(asset, dashboard->window())) {
                    panel->open();
                }
            }
        },
        menu.get()));
    return menu;
}

// Each entry is titled with the colour's value in that format, so the menu doubles as a display of
// the values, while the toast names the format.
std::unique_ptr<QMenu> colorFormatMenu(const std::shared_ptr<Color>& color) {
    std::unique_ptr<QMenu> menu = makeContextMenu(QStringLiteral("colorFormatMenu"));
    for (const ColorFormat format : {ColorFormat::Hex, ColorFormat::RGB, ColorFormat::HSB, ColorFormat::HSL}) {
        menu->addAction(new ActionMenuItem(
            toQString(color->string(format)),
            [color, format](ActionMenuItem&) {
                (void)color->copyToPasteboard(format, QtPasteboard::general());
                // The copy has been made by now; without a dashboard only the toast is left out.
                if (DashboardController* dashboard = DashboardController::current()) {
                    auto* toast = new Toast(QStringLiteral("Copied ") + toQString(name(format)), Toast::Option::bold);
                    toast->setObjectName(QStringLiteral("copiedFormatToast"));
                    toast->show(dashboard, kCopiedFormatToastSeconds);
                }
            },
            menu.get()));
    }
    return menu;
}

// A build with NDEBUG asks the configuration; a build without it shows the entries whatever the
// configuration says.
bool developerEntriesShown() {
#ifdef NDEBUG
    return Config::isDebugMode();
#else
    return true;
#endif
}

void addDebugOptions(const std::shared_ptr<Asset>& asset, QMenu& menu) {
    menu.addAction(new ActionMenuItem(
        QStringLiteral("Show Original in File Manager"),
        [asset](ActionMenuItem&) {
            // Asked on the click, since the download may finish or the file may go after the menu
            // was built. A downloaded asset that gives no path gets the same alert as one not
            // downloaded.
            const std::optional<std::filesystem::path> file = asset->isDownloaded() ? asset->fileURL() : std::nullopt;
            if (file) {
                revealInFolder(*file);
            } else {
                presentNotDownloadedAlert();
            }
        },
        &menu));
    menu.addAction(new ActionMenuItem(
        QStringLiteral("Show Preview in File Manager"),
        [asset](ActionMenuItem&) {
            const std::string key = asset->fileKey();
            // The key names a file in the cache folder; one that could leave it shows nothing.
            if (asset->isDownloaded() && isSafeFileKey(key)) {
                revealInFolder(ImageStore::thumbnailCacheURL() / key);
            } else if (!asset->isDownloaded()) {
                presentNotDownloadedAlert();
            }
        },
        &menu));
    menu.addAction(new ActionMenuItem(
        QStringLiteral("Clear image caches"),
        [asset](ActionMenuItem&) {
            asset->clearCaches();
            log::debug("Removed asset caceh");
        },
        &menu));
}

// The order of the checks matters. Types this version does not know come first, whatever their
// sync state. A removed file comes before the general failure menu, which would offer a retry with
// no file to send. Null means that the item has no error to show.
std::unique_ptr<QMenu> errorContextMenu(const std::shared_ptr<Item>& item) {
    if (!item) {
        return nullptr;
    }
    if (item->itemType() == ItemType::unknown) {
        return newerVersionMenu();
    }
    const std::shared_ptr<Asset> asset = item->asset();
    if (asset && !isValid(asset->assetType())) {
        return newerVersionMenu();
    }
    // Only the asset's code is looked at here; an item that carries this code alone goes on to the
    // failure menu, which has a text for it.
    if (asset && asset->syncErrorCode() == SyncError::Code::localAssetFileRemoved) {
        return fileRemovedMenu(item);
    }
    if (!item->isRecovered()) {
        return nullptr;
    }
    return failedSyncMenu(item);
}

// Returns a menu in every case, empty when there is no kit. Without a version it ends with the
// link entries; with version number 0 it offers the deleted and recovered assets instead; any
// other version gets neither.
std::unique_ptr<QMenu> kitContextMenu(const std::shared_ptr<ScopeKit>& kit,
                                      const std::shared_ptr<KitVersion>& version) {
    std::unique_ptr<QMenu> menu = makeContextMenu(QStringLiteral("kitContextMenu"));
    if (!kit) {
        return menu;
    }
    // The closures below may run after the dashboard is gone; a QPointer is null by then, where a
    // plain pointer would dangle.
    const QPointer<DashboardController> dashboard = DashboardController::current();
    if (kit->can(KitPermission::edit)) {
        menu->addAction(new MenuItem(QStringLiteral("Edit Kit"), MenuAction::editKit, std::nullopt, menu.get()));
    }
    // The two entries exclude each other: a purchased kit can only be removed, which takes the
    // manage permission, and any other kit can only be deleted, which takes the delete permission.
    if (!kit->isPurchased() && kit->can(KitPermission::delete_)) {
        menu->addAction(new PMMenuItem(QStringLiteral("Delete Kit"), dashboard.data(),
                                       QByteArrayLiteral("menuAction_deleteKit"), kit, menu.get()));
    } else if (kit->isPurchased() && kit->can(KitPermission::manage)) {
        menu->addAction(new PMMenuItem(QStringLiteral("Remove Kit From Space"), dashboard.data(),
                                       QByteArrayLiteral("menuAction_removePurchase"), kit, menu.get()));
    }
    if (version) {
        if (version->versionNumber() != 0) {
            return menu;
        }
        // QMenu hides a separator at its end by default, so none shows when both counts below are
        // zero.
        menu->addSeparator();
        // The helper refers to locals and is used up before this function returns. The closure
        // inside it copies the kit, the dashboard pointer and the place, because it runs later.
        const auto addPlace = [&menu, &kit, dashboard](const QString& title, KitNavPoint place) {
            menu->addAction(new ActionMenuItem(
                title,
                [kit, dashboard, place](ActionMenuItem&) {
                    if (dashboard) {
                        dashboard->navigate(NavPoint::kit(kit, place));
                    }
                },
                menu.get()));
        };
        if (version->trashCount() > 0) {
            addPlace(QStringLiteral("Recently Deleted"), KitNavPoint::recentlyDeleted());
        }
        if (version->orphanCount() > 0) {
            addPlace(QStringLiteral("Recovered Assets"), KitNavPoint::orphanedItems());
        }
        return menu;
    }
    menu->addSeparator();
    menu->addAction(new ActionMenuItem(
        QStringLiteral("Copy Share Link"),
        [kit](ActionMenuItem&) { (void)Link::share(kit).copy(QtPasteboard::general()); }, menu.get()));
    menu->addAction(new ActionMenuItem(
        QStringLiteral("Open in Browser"), [kit](ActionMenuItem&) { (void)Link::web(kit).open(); }, menu.get()));
    return menu;
}

// Without a current dashboard the request is dropped, not kept for later.
void navigateDashboard(const NavPoint& point) {
    if (DashboardController* dashboard = DashboardController::current()) {
        dashboard->navigate(point);
    }
}

}  // namespace plimo::app
