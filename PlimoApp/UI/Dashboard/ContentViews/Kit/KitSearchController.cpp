/*
 * Runs a text search over the items of one kit version and shows the matches in a grid, grouped by
 * section. Text reaches performSearch() from the stored page description or from the title bar
 * field; it replaces content_, the live fetch, and showResults() turns the fetched objects into
 * the rows of results_, which the grid displays. Later changes in the fetch go through
 * showResults() again, without touching selection or scroll position. restoreState() has to set
 * the kit and version before a search can run, and saveState() writes the text back to the
 * description and drops the matches.
 */
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitSearchController.hpp"

#include <QMenu>
#include <QPalette>
#include <QPointer>
#include <QScrollBar>
#include <algorithm>

#include "Platform/Store/FetchRequest.hpp"
#include "Platform/Store/ObjectContext.hpp"
#include "Platform/Store/Prefetch.hpp"
#include "Platform/Store/StoreError.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Session/Metrics.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/PUIKit/Collection/CellDelegate.hpp"
#include "PlimoApp/PUIKit/FetchedResultsModel.hpp"
#include "PlimoApp/PUIKit/Icons.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/ActionMenuItem.hpp"
#include "PlimoApp/PUIKit/UIClock.hpp"
#include "PlimoApp/PUIKit/VQTextField.hpp"
#include "PlimoApp/UI/CollectionViewCells/HeaderFooterView.hpp"
#include "PlimoApp/UI/Dashboard/CommandRouter.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/GallerySource.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitContentPage.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitPageDescription.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Search/SearchResultsModel.hpp"
#include "PlimoApp/UI/Dashboard/ContextMenus.hpp"
#include "PlimoApp/UI/Dashboard/DashboardController.hpp"
#include "PlimoApp/UI/Dashboard/MenuItem.hpp"
#include "PlimoApp/UI/Dashboard/PageController.hpp"
#include "PlimoApp/UI/Dashboard/TitleBar.hpp"

namespace plimo::app {

// Shared by the gallery, by showResults() when it fits the grid's insets, and by the large title,
// which takes the left and right values so that it lines up with the rows.
const QMargins KitSearchController::kSectionInsets = QMargins(38, 0, 38, 48);

namespace {

using KitSearchRow = SearchResultsModel::RowKind;

QString kitSearchTitle(const QString& text) { return QStringLiteral("Results for \"%1\"").arg(text); }

}  // namespace

KitSearchController::KitSearchController(QWidget* parent)
    : ContentPage(parent),
      searchItem_(std::make_shared<SearchItem>(24)),
      results_(new SearchResultsModel(this)),
      gallery_(std::make_unique<GallerySource>()) {
    setObjectName(QStringLiteral("kitSearch"));
    searchItem_->identifier = QStringLiteral("search");
    searchItem_->setDelegate(this);
    cells_ = installKitItemCells(
        *this, [this](const QModelIndex& index) { return results_->item(index.row()); }, [] { return false; },
        [this](CollectionCell& cell) { configureCell(cell); },
        [this](const QModelIndex& index) {
            // Header and state rows use the two cell classes registered just below; item rows are
            // left to the kit item cells.
            switch (results_->rowKind(index.row())) {
            case KitSearchRow::header: return QString::fromLatin1(HeaderFooterView::kReuseIdentifier);
            case KitSearchRow::state: return QString::fromLatin1(EmptyCell::kReuseIdentifier);
            case KitSearchRow::item: return QString();
            }
            return QString();
        });
    EmptyCell::registerIn(*cells_);
    cells_->registerClass<HeaderFooterView>(QString::fromLatin1(HeaderFooterView::kReuseIdentifier));
    grid()->setModel(results_);
    grid()->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid()->setSectionInsets(QMargins());  // none around the state cell; see showResults()
    // The gallery gets the full insets at once, while the grid starts with none.
    gallery_->setSectionInsets(QMarginsF(kSectionInsets));
    contentTitleView()->setHorizontalInsets(kSectionInsets.left(), kSectionInsets.right());
}

// The toolbar's item list shares ownership of the search item, so the item can outlive this page;
// without this it would go on calling a destroyed delegate.
KitSearchController::~KitSearchController() { searchItem_->setDelegate<KitSearchController>(nullptr); }

// Walks up the parent widgets to the nearest PageController. The result is null while the page
// sits in none, so callers check it before going back a page.
PageController* KitSearchController::hostPages() const {
    for (QWidget* up = parentWidget(); up != nullptr; up = up->parentWidget()) {
        if (auto* pages = qobject_cast<PageController*>(up)) {
            return pages;
        }
    }
    return nullptr;
}

// --- Showing

void KitSearchController::restoreState() {
    // A description of another type, or none, leaves kit and version null; performSearch() then
    // returns at once and object() yields nothing.
    const auto* description = dynamic_cast<const KitPageDescription*>(pageDescription().get());
    kit_ = description != nullptr ? description->kit() : nullptr;
    version_ = description != nullptr ? description->version() : nullptr;
    setTitle(QStringLiteral("Results ") + (kit_ ? toQString(kit_->name()) : QString()));
    const std::optional<QVariant> query =
        description != nullptr ? description->value(KitPageDescription::kQueryKey) : std::nullopt;
    if (query && query->typeId() == QMetaType::QString) {
        searchItem_->setText(query->toString());
        // Searches for the text as the field now holds it, which is also what saveState() stores.
        performSearch(searchItem_->textField()->text());
    } else {
        // No stored text: the rows are rebuilt without starting a search or counting one.
        showResults(false);
    }
    // Reads kit_ at the time of the call, so the two toolbar items can be made once and still
    // follow the kit when the page is restored with another description.
    const auto currentKit = [this] { return kit_; };
    if (!optionsItem_) {
        optionsItem_ = makeKitOptionsItem(currentKit);
        shareItem_ = makeShareKitItem(currentKit);
    }
    toolbar()->items = {Toolbar::makeFlexibleSpace(), searchItem_, optionsItem_, shareItem_};
    toolbar()->reloadItems();
    ContentPage::restoreState();
    ContentPage::reloadData();
}

void KitSearchController::saveState() {
    // The next restore is a new showing, whose first search is counted again.
    firstSearch_ = true;
    if (const std::shared_ptr<PageDescription> description = pageDescription()) {
        description->setValue(QVariant(searchItem_->textField()->text()), KitPageDescription::kQueryKey);
    }
    ContentPage::saveState();
    // A page put aside keeps no results: showing it again searches from the stored text.
    if (content_ != nullptr) {
        content_->deleteLater();
        content_ = nullptr;
    }
    results_->setGroups({});
}

void KitSearchController::didBecomeCurrent() {
    // The page may be gone when the timer fires, so the callback holds a guarded pointer and
    // checks it first.
    QPointer<KitSearchController> self(this);
    UIClock::current().singleShot(kFocusDelay, this, [self] {
        if (!self) {
            return;
        }
        VQTextField* field = self->searchItem_->textField();
        field->setFocus(Qt::OtherFocusReason);
        // With the cursor at the end, further typing extends the restored text: after "red" the
        // cursor is at 3.
        field->setCursorPosition(static_cast<int>(field->text().size()));
        self->grid()->relayout();
    });
}

// --- Searching

void KitSearchController::performSearch(const QString& text) {
    // Without a version the title, the rows and the count of searches stay as they were.
    if (!version_) {
        return;
    }
    setTitle(kitSearchTitle(text));
    if (firstSearch_) {
        Metrics::track("Kit Search");
        firstSearch_ = false;
    }
    if (content_ != nullptr) {
        // Deletion waits for the event loop, since this can run while the old model is still in
        // use further up the call stack. A late signal from the old model does no more than
        // rebuild the rows from content_, because showResults() reads that member and not the
        // sender.
        content_->deleteLater();
        content_ = nullptr;
    }
    const std::shared_ptr<Session> session = Session::current();
    // An invalid version, like a text that yields no predicate, leaves content_ null;
    // showResults() then lists no matches.
    std::optional<Predicate> predicate =
        version_->isValid() ? Item::searchPredicate(*version_, toStdString(text)) : std::nullopt;
    if (predicate && session) {
        FetchRequest request(std::string(Item::entityName), std::move(predicate));
        request.sortDescriptors = Item::defaultSortDescriptors();
        // A failed fetch leaves the model empty (logged by the model): the page then
        // says nothing matched.
        content_ = new FetchedResultsModel(*session, std::move(request), this);
        // Later changes of the matches (a sync, an edit elsewhere) regroup the rows.
        connect(content_, &FetchedResultsModel::didChangeContent, this, [this] { showResults(false); });
        // A match that changed (its section arrived with the kit's content) may move group.
        connect(content_, &QAbstractItemModel::dataChanged, this, [this] { showResults(false); });
    }
    // A new search starts from the top with its first match selected, whereas the two connections
    // above pass false to leave the user's place alone.
    showResults(true);
}

// Rebuilds the rows from content_, or empties them when there is no fetch. With `selectFirst` the
// old selection is dropped, the first match selected and the grid scrolled to the top; otherwise
// it stops after the relayout.
void KitSearchController::showResults(bool selectFirst) {
    std::vector<std::shared_ptr<Item>> items;
    if (content_ != nullptr) {
        prefetchMatches(content_->objects());
        for (const std::shared_ptr<ManagedObject>& object : content_->objects()) {
            if (auto item = std::dynamic_pointer_cast<Item>(object)) {
                items.push_back(std::move(item));
            }
        }
    }
    // The selection belongs to the previous matches, so it is cleared before their rows are
    // replaced.
    if (selectFirst) {
        itemSelection().removeAll();
        grid()->clearSelection();
    }
    results_->setGroups(SearchResultsModel::groupedBySection(items));
    // Has to follow setGroups(), as the insets depend on whether there are results to show.
    fitSearchSectionInsets(*results_, *grid(), kSectionInsets);
    // The large title scrolls above results only: the state cell fills the grid.
    QWidget* leading = results_->hasResults() ? contentTitleView() : nullptr;
    // Sets the leading view only on a change between results and none, not at every keystroke.
    if (grid()->leadingView() != leading) {
        grid()->setLeadingView(leading);
    }
    grid()->relayout();
    if (!selectFirst) {
        return;
    }
    if (const int first = results_->firstItemRow(); first >= 0) {
        const QModelIndex index = results_->index(first);
        grid()->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
        // NoUpdate moves the current index without altering the selection just made, so keyboard
        // movement starts from the first match.
        grid()->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    }
    grid()->verticalScrollBar()->setValue(0);
}

void KitSearchController::prefetchMatches(const std::vector<std::shared_ptr<ManagedObject>>& matches) {
    // The matches come from one fetch, so the context of the first serves for them all.
    ObjectContext* context = matches.empty() ? nullptr : matches.front()->managedObjectContext();
    if (context == nullptr) {
        return;
    }
    // Grouping reads each match's section and the grid each shown match's asset:
    // read those the context lacks in a few queries rather than one per match.
    try {
        // A failure while reading sections leaves the loop, so the assets are then not prefetched
        // either.
        for (const std::string_view key : {"section", "asset"}) {
            prefetchToOne(*context, matches, key);
        }
    } catch (const StoreError& error) {
        // Each match then reads its own when asked.
        log::debug(std::string("Kit search: reading the matches' sections and assets failed: ") + error.what());
    }
}

// --- Rows and cells

FlowGridLayoutSource::Kind KitSearchController::kind(const QModelIndex& index) const {
    return searchRowKind(*results_, *gallery_, index, *grid());
}

QSize KitSearchController::itemSize(const QModelIndex& index, int lineWidth) const {
    return searchRowSize(*results_, *gallery_, index, *grid(), lineWidth, kHeaderHeight);
}

// Gives the selection its object for a row. An invalid index, a row without an item (a header,
// say) or a page without a kit gives nothing, so such rows cannot be selected as items.
std::optional<Selectable> KitSearchController::object(const QModelIndex& index) const {
    std::shared_ptr<Item> shown = index.isValid() ? results_->item(index.row()) : nullptr;
    if (!kit_ || !shown) {
        return std::nullopt;
    }
    return Selectable{Selectable::Kind::item, kit_, version_, std::move(shown), {}};
}

void KitSearchController::configureCell(CollectionCell& cell) {
    if (auto* header = dynamic_cast<HeaderFooterView*>(&cell)) {
        header->titleLabel()->setText(results_->data(cell.index(), Qt::DisplayRole).toString());
        header->setTitleInset(kHeaderTitleInset);
        header->cellView()->setAutoFillBackground(true);
        QPalette palette = header->cellView()->palette();
        // Qt fills an auto-filled background with the palette's Window colour; 0.98 makes it white
        // and almost opaque.
        palette.setColor(QPalette::Window, QColor::fromRgbF(1, 1, 1, 0.98));
        header->cellView()->setPalette(palette);
        header->layoutContent();
    } else if (auto* empty = dynamic_cast<EmptyCell*>(&cell)) {
        // Trimmed, so a field with nothing but spaces counts as blank and gets the invitation to
        // search, while " cat " reads as No results for 'cat'.
        const QString search = searchItem_->textField()->text().trimmed();
        const QImage image = iconImage(QStringLiteral("empty_search"), QSize(48, 48), devicePixelRatioF());
        if (!search.isEmpty()) {
            empty->configure(image, QStringLiteral("No results for '%1'").arg(search),
                             QStringLiteral("Check for typos or try more generic search terms"), std::nullopt);
            empty->setButtonTitle(QStringLiteral("Search all Kits"));
            // A press on the button arrives in emptyCell().
            empty->setDelegate(this);
        } else {
            empty->configure(image,
                             QStringLiteral("Search in ") + (kit_ ? toQString(kit_->name()) : QStringLiteral("Kit")),
                             std::nullopt, std::nullopt);
            // Removes the button title that the other branch may have given this same cell
            // earlier.
            empty->setButtonTitle(std::nullopt);
        }
    }
}

// --- The field

void KitSearchController::searchItemDidChangeText(SearchItem&, const QString& text) { performSearch(text); }

// Each change of the field has already searched, so Return starts no search: it moves the focus to
// the matches. With a blank field it goes back one page, from cursor 3 to 2 for instance, or does
// nothing when there is no earlier page.
void KitSearchController::searchItemDidPressReturn(SearchItem& item) {
    PageController* pages = hostPages();
    if (item.textField()->text().trimmed().isEmpty()) {
        if (pages != nullptr && pages->previousPage()) {
            pages->goTo(pages->cursor() - 1, true);
        }
        return;
    }
    grid()->setFocus(Qt::OtherFocusReason);
}

// Goes back even when the field holds text. With no earlier page, the focus moves to the grid and
// the first match, if there is one, is selected.
void KitSearchController::searchItemDidCancel(SearchItem&) {
    PageController* pages = hostPages();
    if (pages != nullptr && pages->previousPage()) {
        pages->goTo(pages->cursor() - 1, false);
        return;
    }
    grid()->setFocus(Qt::OtherFocusReason);
    if (const int first = results_->firstItemRow(); first >= 0) {
        grid()->selectionModel()->select(results_->index(first), QItemSelectionModel::ClearAndSelect);
    }
}

void KitSearchController::emptyCell(EmptyCell&, VQButton&) {
    DashboardController* dashboard = DashboardController::current();
    // The kit supplies the scope to search in, so without one there is nowhere to navigate.
    if (!kit_ || dashboard == nullptr) {
        return;
    }
    dashboard->navigate(NavPoint::search(kit_->scope(), SearchNavPoint{toStdString(searchItem_->textField()->text())}));
}

// --- Menus

QMenu* KitSearchController::contextMenu() {
    SelectionContextMenu built = selectionContextMenu(itemSelection());
    if (!built.menu || !kit_) {
        return nullptr;
    }
    QMenu* menu = built.menu.release();
    // The window flags are passed along because setParent() with a parent alone resets them, and
    // the menu would no longer be a popup. The page now owns the menu, which also deletes itself
    // on closing.
    menu->setParent(this, menu->windowFlags());
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const std::shared_ptr<Item> chosen = itemSelection().firstItem();
    if (built.insertionIndex >= 1 && chosen) {
        // The menu entries hold weak references, so an open menu keeps neither kit nor item alive;
        // if either is gone when the entry is chosen, nothing happens.
        const std::weak_ptr<ScopeKit> kit = kit_;
        const std::weak_ptr<Item> item = chosen;
        insertMenuAction(*menu, built.insertionIndex,
                         new ActionMenuItem(
                             QStringLiteral("Show in Kit"),
                             [kit, item](ActionMenuItem&) {
                                 const std::shared_ptr<ScopeKit> shown = kit.lock();
                                 if (const std::shared_ptr<Item> target = item.lock(); shown && target) {
                                     navigateDashboard(NavPoint::kit(shown, KitNavPoint::item(target)));
                                 }
                             },
                             menu));
        const std::shared_ptr<Asset> asset = chosen->asset();
        // `chosen` is just the first item of the selection, hence the separate check that exactly
        // one is selected.
        if (kit_->can(KitPermission::edit) && itemSelection().count() == 1 && asset && asset->isKitCoverCandidate()) {
            const std::weak_ptr<Asset> cover = asset;
            // One place further on, since "Show in Kit" took the insertion index: with an index of
            // 2 the entries go to 2 and 3.
            insertMenuAction(*menu, built.insertionIndex + 1,
                             new ActionMenuItem(
                                 QStringLiteral("Set as Kit Cover"),
                                 [kit, cover](ActionMenuItem&) { setKitCover(kit.lock(), cover.lock()); }, menu));
        }
    }
    if (DashboardController* dashboard = DashboardController::current()) {
        // Runs after the insertions, so the added entries are in the menu when it is validated.
        dashboard->commandRouter().validateMenu(*menu);
    }
    return menu;
}

// Tells whether an action is available now, and for the inspector also sets the entry's wording.
// Actions not listed are refused.
bool KitSearchController::validateMenuAction(MenuAction action, MenuItem& item) {
    const bool hasResults = !!results_->hasResults();
    switch (action) {
    case MenuAction::copy: return itemSelection().assetCount() > 0;
    case MenuAction::selectAll:
    case MenuAction::toggleBadges: return hasResults;
    // An open preview can be closed even when no asset is selected any more.
    case MenuAction::togglePreview: return isPreviewing() || itemSelection().assetCount() > 0;
    case MenuAction::toggleInspector:
        item.setText(isInspectorHidden() ? QStringLiteral("Show inspector") : QStringLiteral("Hide Inspector"));
        // A visible inspector can be hidden at any time, but a hidden one can be shown only while
        // there are results.
        return !isInspectorHidden() || hasResults;
    case MenuAction::openInBrowser:
    case MenuAction::copyShareLink: return !itemSelection().isEmpty();
    case MenuAction::search: return true;
    default: return false;
    }
}

void KitSearchController::performMenuAction(MenuAction action, MenuItem&) {
    switch (action) {
    case MenuAction::copy: itemSelection().copy(); return;
    case MenuAction::selectAll: selectSearchGroup(*results_, *grid()); return;
    case MenuAction::togglePreview: togglePreview(); return;
    case MenuAction::toggleInspector: toggleInspector(); return;
    case MenuAction::toggleBadges: toggleBadges(); return;
    case MenuAction::openInBrowser:
    // Without a kit a null item is passed on, even if something is selected.
    case MenuAction::copyShareLink: openOrCopyItemLink(action, kit_ ? itemSelection().firstItem() : nullptr); return;
    case MenuAction::search: searchItem_->textField()->setFocus(Qt::ShortcutFocusReason); return;
    default: return;
    }
}

}  // namespace plimo::app
