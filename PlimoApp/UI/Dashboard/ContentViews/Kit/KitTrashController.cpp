/*
 * Runs the page that lists a kit's trashed assets, where they can be restored or deleted for good.
 * restoreState builds the toolbar, and each change of selection leads to updateToolbarState, which
 * counts the selected items afresh. Deleting goes through confirmDelete, whose alert calls
 * deleteItems or deleteAll only once the user agrees. Restoring and deleting both change the items
 * first, then save and push, then refetch the list.
 */
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitTrashController.hpp"

#include <QItemSelectionModel>
#include <QLabel>
#include <QScrollBar>
#include <algorithm>
#include <system_error>

#include "Platform/Store/ObjectContext.hpp"
#include "Platform/Store/Predicate.hpp"
#include "Platform/Store/StoreError.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/General/LifecycleStatus.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoApp/PUIKit/AlertController.hpp"
#include "PlimoApp/PUIKit/FetchedResultsModel.hpp"
#include "PlimoApp/PUIKit/Toast.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/UI/Dashboard/ContentPageTransfer.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/GallerySource.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitMessageView.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitPageDescription.hpp"
#include "PlimoApp/UI/Dashboard/DashboardController.hpp"
#include "PlimoApp/UI/Dashboard/KitController.hpp"
#include "PlimoApp/UI/Dashboard/MenuItem.hpp"
#include "PlimoApp/UI/Dashboard/PageController.hpp"
#include "PlimoApp/UI/Dashboard/TitleBar.hpp"

namespace plimo::app {

namespace {

// The width set here is only a minimum. Done and Restore are then fixed to that width by the
// caller, while Delete stays free to grow with the count in its title.
VQButton* makeTrashToolbarButton(const QString& objectName, PMButtonStyle style, const QString& title) {
    auto* button = new VQButton;
    button->setObjectName(objectName);
    button->apply(style);
    button->setTitle(title);
    button->setTitlePadding(6);
    button->setFixedHeight(KitTrashController::kButtonHeight);
    button->setMinimumWidth(KitTrashController::kButtonWidth);
    return button;
}

}  // namespace

KitTrashController::KitTrashController(QWidget* parent)
    : KitDraftItemsPage(parent, QStringLiteral("trashNotice"),
                        QStringLiteral("Assets shown here will be permanently deleted from this Kit after 30 days."),
                        emptyMessage()) {
    setObjectName(QStringLiteral("kitTrash"));
    setTitle(QStringLiteral("Recently Deleted"));
    contentTitleView()->setHorizontalInsets(36, 36);
}

KitTrashController::~KitTrashController() = default;

VQButton* KitTrashController::doneButton() const { return doneButton_; }
VQButton* KitTrashController::restoreButton() const { return restoreButton_; }
VQButton* KitTrashController::deleteButton() const { return deleteButton_; }

KitMessage KitTrashController::emptyMessage() {
    return {QStringLiteral("empty_trash"), QStringLiteral("This Kit has no recently deleted items."), QString(),
            std::nullopt, std::nullopt};
}

// A count of 0 stands for no selection, in which case confirmDelete offers to clear the whole
// trash. So 0 gives "Delete All", 1 gives "Delete 1 item" and 3 gives "Delete 3 items".
QString KitTrashController::deleteTitle(int count) {
    if (count <= 0) {
        return QStringLiteral("Delete All");
    }
    return count == 1 ? QStringLiteral("Delete 1 item") : QStringLiteral("Delete %1 items").arg(count);
}

// Indexes that map to no item are skipped, so the result can be shorter than the selection. The
// list is a copy that holds its items, so callers may change them while looping.
std::vector<std::shared_ptr<Item>> KitTrashController::selectedItems() const {
    std::vector<std::shared_ptr<Item>> selected;
    for (const QModelIndex& index : grid()->selectionModel()->selectedIndexes()) {
        if (const std::shared_ptr<Item> item = itemAt(index)) {
            selected.push_back(item);
        }
    }
    return selected;
}

bool KitTrashController::selectionHasAsset() const {
    const std::vector<std::shared_ptr<Item>> selected = selectedItems();
    return std::any_of(selected.begin(), selected.end(), [](const auto& shown) { return shown->asset() != nullptr; });
}

// --- Showing

Predicate KitTrashController::listedItems(const KitVersion& draft) const {
    // All three conditions must hold, so trashed items of another type do not match.
    return equal("version", draft.objectID()) && equal("status", Value(std::string(rawValue(TrashStatus::trashed)))) &&
           equal("type", Value(std::string("asset")));
}

void KitTrashController::restoreState() {
    KitDraftItemsPage::restoreState();
    if (QItemSelectionModel* selection = grid()->selectionModel()) {
        // restoreState can run more than once on the same page. The unique connection keeps a
        // second run from calling the slot twice per change, and it needs a member function here,
        // since Qt cannot compare lambdas.
        connect(selection, &QItemSelectionModel::selectionChanged, this, &KitTrashController::updateToolbarState,
                Qt::UniqueConnection);
    }
    makeToolbarItems();
    // Those who may not edit the kit's content only leave the page.
    toolbar()->items = canEditContent()
                           ? std::vector<std::shared_ptr<Toolbar::Item>>{doneItem_, restoreItem_, deleteItem_}
                           : std::vector<std::shared_ptr<Toolbar::Item>>{doneItem_};
    toolbar()->reloadItems();
    // The signal reports only later changes, so the state at the time of showing is set by hand.
    updateToolbarState();
}

void KitTrashController::makeToolbarItems() {
    // doneItem_ marks that all three items exist, so later calls keep the same buttons.
    if (doneItem_) {
        return;
    }
    // The callbacks hold a QPointer, which turns null when the page is destroyed, so a late click
    // does nothing.
    QPointer<KitTrashController> self(this);
    doneButton_ = makeTrashToolbarButton(QStringLiteral("trashDone"), PMButtonStyle::secondary, QStringLiteral("Done"));
    doneButton_->setFixedWidth(kButtonWidth);
    doneItem_ = std::make_shared<Toolbar::Item>(doneButton_, std::nullopt, [self](Toolbar::Item&) {
        if (self) {
            self->goBack();
        }
    });
    restoreButton_ =
        makeTrashToolbarButton(QStringLiteral("trashRestore"), PMButtonStyle::primary, QStringLiteral("Restore"));
    restoreButton_->setFixedWidth(kButtonWidth);
    restoreItem_ = std::make_shared<Toolbar::Item>(restoreButton_, std::nullopt, [self](Toolbar::Item&) {
        if (self) {
            self->restoreSelected();
        }
    });
    // Its first title shows only until the selection is first counted.
    deleteButton_ =
        makeTrashToolbarButton(QStringLiteral("trashDelete"), PMButtonStyle::primary, QStringLiteral("Delete all"));
    deleteItem_ = std::make_shared<Toolbar::Item>(deleteButton_, std::nullopt, [self](Toolbar::Item&) {
        if (self) {
            self->confirmDelete();
        }
    });
}

void KitTrashController::itemsSelected(const QModelIndexList& indexes) {
    ContentPage::itemsSelected(indexes);
    // The selection signal may lead to the same update. Running it twice does no harm, because it
    // counts anew each time.
    updateToolbarState();
}

void KitTrashController::itemsDeselected(const QModelIndexList& indexes) {
    ContentPage::itemsDeselected(indexes);
    updateToolbarState();
}

void KitTrashController::updateToolbarState() {
    // The selection can change before makeToolbarItems has run, when there are no buttons to
    // update.
    if (!deleteButton_ || !restoreButton_) {
        return;
    }
    const int count = static_cast<int>(selectedItems().size());
    // Delete needs only a non-empty list, since without a selection it acts on the whole trash.
    // With 5 items listed and none selected, Delete is enabled as "Delete All" and Restore is
    // disabled.
    deleteButton_->setEnabled(hasItems());
    restoreButton_->setEnabled(count > 0);
    deleteButton_->setTitle(deleteTitle(count));
    // The new title may need another width, so the button is resized before the toolbar reloads.
    deleteButton_->adjustSize();
    toolbar()->reloadItems();
}

// --- Restoring and deleting

void KitTrashController::saveAndPush() {
    if (const std::shared_ptr<Session> session = Session::current()) {
        session->saveMainMOC();
        session->push();
    }
}

void KitTrashController::restoreSelected() {
    // Asked again here, because the toolbar's items were chosen back in restoreState.
    if (!canEditContent()) {
        return;
    }
    int failed = 0;
    for (const std::shared_ptr<Item>& item : selectedItems()) {
        try {
            item->restore();
        } catch (const std::system_error& error) {
            // A failure is counted and the loop goes on. If 2 of 5 items fail, the other 3 are
            // still restored and saved, and the toast names 2.
            ++failed;
            log::debug(std::string("Recently Deleted: could not restore an item: ") + error.what());
        }
    }
    saveAndPush();
    if (failed > 0) {
        auto* toast = new Toast(failed == 1 ? QStringLiteral("1 item could not be restored")
                                            : QStringLiteral("%1 items could not be restored").arg(failed),
                                Toast::Option::error);
        toast->show(this, ContentPageTransfer::kToastSeconds);
    }
    if (content() != nullptr) {
        content()->refetch();
    }
}

// Deletes nothing itself. It returns the alert it presented, or null when there is no dashboard to
// present it on.
AlertController* KitTrashController::confirmDelete() {
    DashboardController* dashboard = DashboardController::current();
    if (dashboard == nullptr) {
        return nullptr;
    }
    const std::vector<std::shared_ptr<Item>> selected = selectedItems();
    AlertController* alert = nullptr;
    QPointer<KitTrashController> self(this);
    if (!selected.empty()) {
        // The items asked about, by identity: a sync or a restore while the alert is
        // open must not turn the confirmation onto other items.
        std::vector<ObjectID> asked;
        for (const std::shared_ptr<Item>& item : selected) {
            asked.push_back(item->objectID());
        }
        alert = new AlertController(
            QStringLiteral("Delete %1 items permanently?").arg(selected.size()),
            StyledText(std::string("The selected items will be deleted permanently. This cannot be undone.")), {},
            QStringLiteral("Cancel"));
        alert->addAction(QStringLiteral("Delete"), AlertAction::Style::primary, [self, asked](AlertAction&, bool) {
            if (self) {
                self->deleteItems(asked);
            }
        });
    } else {
        alert =
            new AlertController(QStringLiteral("Clear trash?"),
                                StyledText(std::string("All items will be deleted permanently. This cannot be undone")),
                                {}, QStringLiteral("Cancel"));
        // No identities are captured here, unlike above. deleteAll reads the list when the user
        // confirms, so it covers what the page holds then.
        alert->addAction(QStringLiteral("Delete all"), AlertAction::Style::primary, [self](AlertAction&, bool) {
            if (self) {
                self->deleteAll();
            }
        });
    }
    alert->setObjectName(QStringLiteral("trashDeleteAlert"));
    alert->present(dashboard);
    return alert;
}

// Both answers to the alert end here. Session and permission are checked at this point, after the
// user has confirmed, and each identity is looked up again in the main context.
void KitTrashController::deleteItems(const std::vector<ObjectID>& objectIDs) {
    const std::shared_ptr<Session> session = Session::current();
    if (!session || !canEditContent()) {
        return;
    }
    const std::shared_ptr<ObjectContext> context = session->mainMOC();
    for (const ObjectID& id : objectIDs) {
        std::shared_ptr<Item> item;
        try {
            // The cast gives null for an object that is not an Item, which the check below skips.
            item = std::dynamic_pointer_cast<Item>(context->existingObject(id));
        } catch (const StoreError& error) {
            // A sync removed the row while the question was open: nothing left to delete.
            log::debug(std::string("Recently Deleted: an item to delete is gone: ") + error.what());
            continue;
        }
        // An item restored while the alert was open is no longer trashed and is kept. If 3 were
        // asked about, 1 was restored and 1 is gone, only 1 is deleted.
        if (item && item->isValid() && item->trashStatus() == TrashStatus::trashed) {
            item->deletePermanently();
        }
    }
    saveAndPush();
    if (content() != nullptr) {
        content()->refetch();
    }
    updateToolbarState();
}

// The identities are gathered before the first deletion, so the loop in deleteItems does not
// depend on a list that shrinks under it.
void KitTrashController::deleteAll() {
    std::vector<ObjectID> trashed;
    for (const std::shared_ptr<Item>& item : items()) {
        trashed.push_back(item->objectID());
    }
    deleteItems(trashed);
}

// Climbs from the parent widget to the nearest PageController and moves it back one page, for
// example from cursor 3 to 2. Without such an ancestor or a previous page, nothing happens.
void KitTrashController::goBack() {
    auto* pages = qobject_cast<PageController*>(parentWidget());
    for (QWidget* up = parentWidget(); pages == nullptr && up != nullptr; up = up->parentWidget()) {
        pages = qobject_cast<PageController*>(up);
    }
    if (pages != nullptr && pages->previousPage()) {
        pages->goTo(pages->cursor() - 1, false);
    }
}

// --- Commands

bool KitTrashController::validateMenuAction(MenuAction action, MenuItem& item) {
    // Any value returned is final, even false. Only an empty optional passes the action on to the
    // switch.
    if (const std::optional<bool> common = validateCommonAction(action, item)) {
        return *common;
    }
    switch (action) {
    // Stays enabled during a preview, so that it can be closed whatever is selected.
    case MenuAction::togglePreview: return isPreviewing() || selectionHasAsset();
    case MenuAction::delete_: return !selectedItems().empty() && canEditContent();
    default: return false;
    }
}

void KitTrashController::performMenuAction(MenuAction action, MenuItem&) {
    if (performCommonAction(action)) {
        return;
    }
    switch (action) {
    case MenuAction::togglePreview: togglePreview(); return;
    case MenuAction::delete_:
        // An empty selection must stop here, because confirmDelete would take it as a request to
        // clear the whole trash. Unlike the toolbar button, the menu command deletes only selected
        // items.
        if (!selectedItems().empty()) {
            confirmDelete();
        }
        return;
    default: return;
    }
}

}  // namespace plimo::app
