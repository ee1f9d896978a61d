#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitOrphansController.hpp"

#include <QLabel>
#include <QScrollBar>
#include <algorithm>
#include <system_error>

#include "Platform/Store/Predicate.hpp"
#include "PlimoCore/ActionCoordinator/ActionCoordinator.hpp"
#include "PlimoCore/ActionCoordinator/ActionDeleteItems.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoApp/Misc/ItemSelection.hpp"
#include "PlimoApp/PUIKit/FetchedResultsModel.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/GallerySource.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitMessageView.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitPageDescription.hpp"
#include "PlimoApp/UI/Dashboard/MenuItem.hpp"
#include "PlimoApp/UI/Dashboard/TitleBar.hpp"

namespace plimo::app {

const QMargins KitOrphansController::kSectionInsets = QMargins(38, 0, 38, 48);

namespace {

constexpr int kOrphansBarHeight = 21;  // an 11-point line with 4 above and below

}  // namespace

KitOrphansController::KitOrphansController(QWidget* parent)
    : ContentPage(parent),
      messageBar_(new QWidget(this)),
      messageLabel_(new QLabel(QStringLiteral("Drag items into sections to organize them"), messageBar_)),
      emptyView_(new KitMessageView(this)),
      gallery_(std::make_unique<GallerySource>()) {
    setObjectName(QStringLiteral("kitOrphans"));
    setTitle(QStringLiteral("Recovered"));
    installKitItemCells(
        *this,
        [this](const QModelIndex& index) {
            return content_ != nullptr && index.isValid()
                       ? std::static_pointer_cast<Item>(content_->object(index.row()))
                       : nullptr;
        },
        [] { return false; });
    grid()->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid()->setSectionInsets(kSectionInsets);
    contentTitleView()->setHorizontalInsets(kSectionInsets.left(), kSectionInsets.right());
    messageBar_->setObjectName(QStringLiteral("recoveredHint"));
    messageBar_->setAutoFillBackground(true);
    QPalette palette = messageBar_->palette();
    palette.setColor(QPalette::Window, style::infoColor());
    messageBar_->setPalette(palette);
    QFont font;
    font.setPixelSize(11);
    messageLabel_->setFont(font);
    messageLabel_->setStyleSheet(QStringLiteral("color: white;"));
    messageBar_->hide();
    emptyView_->hide();
}

KitOrphansController::~KitOrphansController() = default;

KitMessage KitOrphansController::emptyMessage() {
    return {QStringLiteral("empty_trash"), QStringLiteral("This Kit has no recovered items."), QString(), std::nullopt,
            std::nullopt};
}

std::vector<std::shared_ptr<Item>> KitOrphansController::items() const {
    std::vector<std::shared_ptr<Item>> shown;
    if (content_ != nullptr) {
        for (const std::shared_ptr<ManagedObject>& object : content_->objects()) {
            shown.push_back(std::static_pointer_cast<Item>(object));
        }
    }
    return shown;
}

bool KitOrphansController::hasItems() const { return content_ != nullptr && content_->rowCount() > 0; }

void KitOrphansController::restoreState() {
    const auto* description = dynamic_cast<const KitPageDescription*>(pageDescription().get());
    kit_ = description != nullptr ? description->kit() : nullptr;
    // Whatever version the place names, the draft's items are the ones listed.
    version_ = kit_ ? kit_->draft() : nullptr;
    if (content_ != nullptr) {
        grid()->setModel(nullptr);
        content_->deleteLater();
        content_ = nullptr;
    }
    const std::shared_ptr<Session> session = Session::current();
    if (version_ && session) {
        FetchRequest request(std::string(Item::entityName), equal("version", version_->objectID()) &&
                                                                isNil("sectionID") &&
                                                                equal("status", Value(std::string("active"))) &&
                                                                equal("type", Value(std::string("asset"))));
        request.sortDescriptors = {SortDescriptor{"updatedAt", true}};
        content_ = new FetchedResultsModel(*session, std::move(request), this);
        connect(content_, &FetchedResultsModel::didChangeContent, this, &KitOrphansController::showEmptyStateIfNeeded);
        grid()->setModel(content_);
    }
    messageBar_->setVisible(kit_ && kit_->can(KitPermission::editContent));
    messageBar_->raise();
    grid()->verticalScrollBar()->setValue(0);
    showEmptyStateIfNeeded();
    updateTitleVisibility(false);
    ContentPage::restoreState();
}

void KitOrphansController::saveState() {
    if (content_ != nullptr) {
        grid()->setModel(nullptr);
        content_->deleteLater();
        content_ = nullptr;
    }
    ContentPage::saveState();
}

void KitOrphansController::reloadData() {
    grid()->viewport()->update();
    ContentPage::reloadData();
}

void KitOrphansController::showEmptyStateIfNeeded() {
    if (!hasItems()) {
        emptyView_->configure(emptyMessage());
        emptyView_->show();
        emptyView_->raise();
        messageBar_->raise();
        titleBar()->raise();
    } else {
        emptyView_->hide();
    }
}

void KitOrphansController::resizeEvent(QResizeEvent* event) {
    ContentPage::resizeEvent(event);
    messageBar_->setGeometry(0, height() - kOrphansBarHeight, width(), kOrphansBarHeight);
    messageLabel_->setGeometry(12, 4, std::max(0, width() - 24), kOrphansBarHeight - 8);
    emptyView_->setGeometry(0, kTitleBarHeight, width(), std::max(0, height() - kTitleBarHeight));
}

QSize KitOrphansController::itemSize(const QModelIndex& index, int) const {
    const std::shared_ptr<ManagedObject> shown = content_ != nullptr ? content_->object(index.row()) : nullptr;
    if (index.row() == 0) {
        gallery_->updateAssetSize(*grid());
    }
    return gallery_->size(shown ? static_cast<Item*>(shown.get()) : nullptr, index, *grid()).size.toSize();
}

std::optional<Selectable> KitOrphansController::object(const QModelIndex& index) const {
    const std::shared_ptr<ManagedObject> shown =
        content_ != nullptr && index.isValid() ? content_->object(index.row()) : nullptr;
    if (!kit_ || !shown) {
        return std::nullopt;
    }
    return Selectable{Selectable::Kind::item, kit_, version_, std::static_pointer_cast<Item>(shown), {}};
}

bool KitOrphansController::validateMenuAction(MenuAction action, MenuItem& item) {
    const int scale = Session::preferredDisplayScale();
    switch (action) {
    case MenuAction::selectAll:
    case MenuAction::toggleBadges: return hasItems();
    case MenuAction::toggleInspector:
        item.setText(isInspectorHidden() ? QStringLiteral("Show inspector") : QStringLiteral("Hide Inspector"));
        return !isInspectorHidden() || hasItems();
    case MenuAction::delete_: return !itemSelection().isEmpty() && kit_ && kit_->can(KitPermission::editContent);
    case MenuAction::zoomIn: return hasItems() && scale < kMaxDisplayScale;
    case MenuAction::zoomOut: return hasItems() && scale > 1;
    default: return false;
    }
}

void KitOrphansController::performMenuAction(MenuAction action, MenuItem&) {
    switch (action) {
    case MenuAction::selectAll: grid()->selectAll(); return;
    case MenuAction::toggleInspector: toggleInspector(); return;
    case MenuAction::toggleBadges: toggleBadges(); return;
    case MenuAction::delete_:
        if (itemSelection().isEmpty() || !kit_ || !kit_->can(KitPermission::editContent)) {
            return;
        }
        try {
            ActionCoordinator::shared().run(std::shared_ptr<Action>(makeDeleteItemsAction(itemSelection())));
        } catch (const std::system_error& error) {
            log::debug(std::string("Recovered items: nothing to delete: ") + error.what());
        }
        return;
    case MenuAction::zoomIn:
    case MenuAction::zoomOut: {
        const int scale = Session::preferredDisplayScale();
        const int next = std::clamp(scale + (action == MenuAction::zoomIn ? 1 : -1), 1, kMaxDisplayScale);
        if (next != scale) {
            Session::setPreferredDisplayScale(next);
            grid()->relayout();
        }
        return;
    }
    default: return;
    }
}

}  // namespace plimo::app
