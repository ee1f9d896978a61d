// "Recently Deleted": the trashed asset items of a kit's shared draft, trashed
// longest ago first, in a grid with the section page's cells, never editable.
// Every member sees the blue notice "Assets shown here will be permanently deleted
// from this Kit after 30 days." along the bottom; an empty trash says "This Kit has
// no recently deleted items.".
//
// The title bar holds "Done" (one page back) and, for those who may edit the kit's
// content, "Restore" (the selected items go back where they were) and the delete
// button, "Delete All" without a selection and "Delete N item(s)" with one. Both
// deletions ask first; a confirmed deletion acts on the items selected when it
// asked that are still in the trash. Restored and deleted items are saved and
// pushed at once. The page answers copy, select all, preview, the inspector,
// badges, delete and zoom. GUI thread only.
#pragma once

#include <QPointer>
#include <memory>
#include <vector>

#include "Platform/Store/ObjectID.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitDraftItemsPage.hpp"

namespace plimo::app {

class AlertController;
class VQButton;

class KitTrashController : public KitDraftItemsPage {
    Q_OBJECT

public:
    static constexpr int kButtonWidth = 86;
    static constexpr int kButtonHeight = 24;

    explicit KitTrashController(QWidget* parent = nullptr);
    ~KitTrashController() override;

    static KitMessage emptyMessage();
    // The delete button's title for `count` selected items.
    static QString deleteTitle(int count);

    VQButton* doneButton() const;
    VQButton* restoreButton() const;
    VQButton* deleteButton() const;

    // Takes the selected items out of the trash; one that cannot come back stays and
    // a toast says how many stayed.
    void restoreSelected();
    // Asks before deleting the selected items, or all of them without a selection.
    AlertController* confirmDelete();
    // Deletes for good the items of `objectIDs` that are still in the trash.
    void deleteItems(const std::vector<ObjectID>& objectIDs);
    void deleteAll();
    // One page back in the kit page's history, when there is one.
    void goBack();
    void updateToolbarState();

    void restoreState() override;
    bool validateMenuAction(MenuAction action, MenuItem& item) override;
    void performMenuAction(MenuAction action, MenuItem& item) override;

protected:
    Predicate listedItems(const KitVersion& draft) const override;
    bool showsNotice() const override { return true; }
    void contentDidChange() override { updateToolbarState(); }
    void itemsSelected(const QModelIndexList& indexes) override;
    void itemsDeselected(const QModelIndexList& indexes) override;

private:
    bool selectionHasAsset() const;
    std::vector<std::shared_ptr<Item>> selectedItems() const;
    void makeToolbarItems();
    void saveAndPush();

    QPointer<VQButton> doneButton_;
    QPointer<VQButton> restoreButton_;
    QPointer<VQButton> deleteButton_;
    std::shared_ptr<Toolbar::Item> doneItem_;
    std::shared_ptr<Toolbar::Item> restoreItem_;
    std::shared_ptr<Toolbar::Item> deleteItem_;
};

}  // namespace plimo::app
