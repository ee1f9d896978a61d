/*
 * Shows a live query over a kit's draft in a grid. restoreState reads the kit from the page
 * description, builds the model from the subclass's listedItems and hands it to the grid;
 * saveState takes the model away again. In between, content_ is what itemAt, items and hasItems
 * read. A change reported by the model first updates the empty message and then reaches the
 * subclass through contentDidChange. Menu commands are split into a validate and a perform half,
 * which a subclass consults from its own handlers.
 */
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitDraftItemsPage.hpp"

#include <QEvent>
#include <QLabel>
#include <QScrollBar>
#include <algorithm>

#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoApp/PUIKit/FetchedResultsModel.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/GallerySource.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitMessageView.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitPageDescription.hpp"
#include "PlimoApp/UI/Dashboard/KitController.hpp"
#include "PlimoApp/UI/Dashboard/MenuItem.hpp"
#include "PlimoApp/UI/Dashboard/TitleBar.hpp"

namespace plimo::app {

const QMargins KitDraftItemsPage::kSectionInsets = QMargins(38, 0, 38, 48);

KitDraftItemsPage::KitDraftItemsPage(QWidget* parent, const QString& noticeName, const QString& notice,
                                     KitMessage empty)
    : ContentPage(parent),
      messageBar_(this, noticeName, notice),
      emptyView_(new KitMessageView(this)),
      empty_(std::move(empty)),
      gallery_(std::make_unique<GallerySource>()) {
    KitController::makeFlowLayout().apply(*grid());
    installKitItemCells(
        *this, [this](const QModelIndex& index) { return itemAt(index); }, [] { return false; });
    grid()->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid()->setSectionInsets(kSectionInsets);
    emptyView_->hide();
    // The inspector slides in and out: the notice bar and the empty state follow its edge.
    inspector()->installEventFilter(this);
}

KitDraftItemsPage::~KitDraftItemsPage() = default;

// Null without a model or for an invalid index, so callers must check. The cast is unchecked and
// relies on the request in restoreState fetching Item entities.
std::shared_ptr<Item> KitDraftItemsPage::itemAt(const QModelIndex& index) const {
    return content_ != nullptr && index.isValid() ? std::static_pointer_cast<Item>(content_->object(index.row()))
                                                  : nullptr;
}

std::vector<std::shared_ptr<Item>> KitDraftItemsPage::items() const {
    std::vector<std::shared_ptr<Item>> shown;
    if (content_ != nullptr) {
        for (const std::shared_ptr<ManagedObject>& object : content_->objects()) {
            shown.push_back(std::static_pointer_cast<Item>(object));
        }
    }
    return shown;
}

bool KitDraftItemsPage::hasItems() const { return content_ != nullptr && content_->rowCount() > 0; }

bool KitDraftItemsPage::canEditContent() const { return kit_ && kit_->can(KitPermission::editContent); }

// The grid lets go of the model before the model is scheduled for deletion, so it is not left
// pointing at a dead one. content_ becomes null at once, which makes hasItems false and items
// empty until restoreState builds a new model.
void KitDraftItemsPage::dropContent() {
    if (content_ != nullptr) {
        grid()->setModel(nullptr);
        content_->deleteLater();
        content_ = nullptr;
    }
}

// The order matters: kit_ and version_ are set first because listedItems takes the draft and
// showsNotice may ask for the kit's permissions. Without a kit, a draft or a session no model is
// built and the page falls through to its empty message.
void KitDraftItemsPage::restoreState() {
    const auto* description = dynamic_cast<const KitPageDescription*>(pageDescription().get());
    kit_ = description != nullptr ? description->kit() : nullptr;
    // Whatever version the place names, the draft's items are the ones listed.
    version_ = kit_ ? kit_->draft() : nullptr;
    dropContent();
    const std::shared_ptr<Session> session = Session::current();
    if (version_ && session) {
        FetchRequest request(std::string(Item::entityName), listedItems(*version_));
        // Ascending by updatedAt: an item changed on Monday comes before one changed on Tuesday.
        request.sortDescriptors = {SortDescriptor{"updatedAt", true}};
        content_ = new FetchedResultsModel(*session, std::move(request), this);
        connect(content_, &FetchedResultsModel::didChangeContent, this, [this] {
            showEmptyStateIfNeeded();
            contentDidChange();
        });
        grid()->setModel(content_);
    }
    messageBar_.view()->setVisible(showsNotice());
    layOutBesideInspector();
    grid()->verticalScrollBar()->setValue(0);
    showEmptyStateIfNeeded();
    updateTitleVisibility(false);
    ContentPage::restoreState();
}

void KitDraftItemsPage::saveState() {
    dropContent();
    ContentPage::saveState();
}

// Repaints without fetching again; changes to the list itself arrive through didChangeContent.
void KitDraftItemsPage::reloadData() {
    grid()->viewport()->update();
    ContentPage::reloadData();
}

// The raises run from back to front: the message covers the grid, then the notice bar and the
// title bar go above the message so that it does not hide them.
void KitDraftItemsPage::showEmptyStateIfNeeded() {
    if (!hasItems()) {
        emptyView_->configure(empty_);
        emptyView_->show();
        emptyView_->raise();
        messageBar_.view()->raise();
        titleBar()->raise();
    } else {
        emptyView_->hide();
    }
}

// Watches the inspector's moves as well as show and hide, so the layout follows it during a slide.
// The event is passed on to the base and not consumed here.
bool KitDraftItemsPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == inspector() &&
        (event->type() == QEvent::Move || event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
        layOutBesideInspector();
    }
    return ContentPage::eventFilter(watched, event);
}

void KitDraftItemsPage::layOutBesideInspector() {
    // The usable width ends at the inspector's left edge, capped at the page's own width. On a
    // page 1000 wide, an inspector at x 760 gives 760, one still at x 1040 gives 1000, and a
    // hidden one gives 1000.
    const int right = inspector()->isVisibleTo(this) ? std::min(width(), inspector()->x()) : width();
    messageBar_.place(*this, right);
    emptyView_->setGeometry(0, kTitleBarHeight, right, std::max(0, height() - kTitleBarHeight));
}

void KitDraftItemsPage::resizeEvent(QResizeEvent* event) {
    ContentPage::resizeEvent(event);
    layOutBesideInspector();
}

QSize KitDraftItemsPage::itemSize(const QModelIndex& index, int) const {
    // The asset size is refreshed for row 0 only, not for each cell; other rows use what the last
    // row 0 call left in gallery_.
    if (index.row() == 0) {
        gallery_->updateAssetSize(*grid());
    }
    return gallery_->size(itemAt(index).get(), index, *grid()).size.toSize();
}

std::optional<Selectable> KitDraftItemsPage::object(const QModelIndex& index) const {
    const std::shared_ptr<Item> shown = itemAt(index);
    if (!kit_ || !shown) {
        return std::nullopt;
    }
    return Selectable{Selectable::Kind::item, kit_, version_, shown, {}};
}

// An empty optional means the command is not a common one and the subclass decides; false means it
// is common but disabled now. For the inspector command this also rewrites the menu item's text.
std::optional<bool> KitDraftItemsPage::validateCommonAction(MenuAction action, MenuItem& item) {
    switch (action) {
    case MenuAction::copy: return itemSelection().assetCount() > 0;
    case MenuAction::selectAll:
    case MenuAction::toggleBadges: return hasItems();
    case MenuAction::toggleInspector:
        item.setText(isInspectorHidden() ? QStringLiteral("Show inspector") : QStringLiteral("Hide Inspector"));
        // A visible inspector can be hidden even when the list is empty, but a hidden one can be
        // shown only when there are items.
        return !isInspectorHidden() || hasItems();
    case MenuAction::zoomIn:
    case MenuAction::zoomOut: return hasItems() && !isPreviewing() && canStepGridScale(action);
    default: return std::nullopt;
    }
}

// Returns whether the command was handled here, not whether it changed anything. The conditions of
// validateCommonAction are not checked again.
bool KitDraftItemsPage::performCommonAction(MenuAction action) {
    switch (action) {
    case MenuAction::copy: itemSelection().copy(); return true;
    case MenuAction::selectAll: grid()->selectAll(); return true;
    case MenuAction::toggleInspector: toggleInspector(); return true;
    case MenuAction::toggleBadges: toggleBadges(); return true;
    case MenuAction::zoomIn:
    case MenuAction::zoomOut:
        (void)stepDisplayScale(action == MenuAction::zoomIn ? 1 : -1, kKitMaxDisplayScale);
        return true;
    default: return false;
    }
}

}  // namespace plimo::app
