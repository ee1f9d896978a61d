// "Recovered Assets", as the menus name it: the asset items of a kit's shared
// draft that belong to no section (their section went away), oldest change first,
// in a grid with the section page's cells, never editable. Editors see a blue bar
// at the bottom: "Drag items into sections to organize them". A kit without such
// items says "This Kit has no recovered items.". The page answers copy, select
// all, the inspector, badges, delete (with "edit_content") and zoom. GUI thread
// only.
#pragma once

#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitDraftItemsPage.hpp"

namespace plimo::app {

class KitOrphansController : public KitDraftItemsPage {
    Q_OBJECT

public:
    static constexpr int kMaxDisplayScale = kKitMaxDisplayScale;

    explicit KitOrphansController(QWidget* parent = nullptr);
    ~KitOrphansController() override;

    static KitMessage emptyMessage();

    bool validateMenuAction(MenuAction action, MenuItem& item) override;
    void performMenuAction(MenuAction action, MenuItem& item) override;

protected:
    Predicate listedItems(const KitVersion& draft) const override;
    bool showsNotice() const override { return canEditContent(); }
};

}  // namespace plimo::app
