// "Recovered": the asset items of a kit's shared draft that belong to no section
// (their section went away), oldest change first, in a grid with the section
// page's cells, never editable. Editors see a blue bar at the bottom: "Drag items
// into sections to organize them". A kit without such items says "This Kit has no
// recovered items.". The page answers select all, the inspector, badges, delete
// (with "edit_content") and zoom. GUI thread only.
#pragma once

#include <memory>

#include "PlimoApp/UI/Dashboard/ContentPage.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitContentPage.hpp"
#include "PlimoApp/UI/Dashboard/MenuAction.hpp"

class QLabel;

namespace plimo {
class KitVersion;
}

namespace plimo::app {

class FetchedResultsModel;
class GallerySource;
class KitMessageView;

class KitOrphansController : public ContentPage, public MenuActionHandler {
    Q_OBJECT

public:
    static const QMargins kSectionInsets;  // left 38, top 0, right 38, bottom 48
    static constexpr int kMaxDisplayScale = kKitMaxDisplayScale;

    explicit KitOrphansController(QWidget* parent = nullptr);
    ~KitOrphansController() override;

    static KitMessage emptyMessage();

    std::shared_ptr<ScopeKit> kit() const { return kit_; }
    std::vector<std::shared_ptr<Item>> items() const;
    QWidget* messageBar() const { return messageBar_.view(); }
    QLabel* messageLabel() const { return messageBar_.label(); }
    KitMessageView* emptyView() const { return emptyView_; }

    void restoreState() override;
    void saveState() override;
    void reloadData() override;
    std::optional<Selectable> object(const QModelIndex& index) const override;
    QSize itemSize(const QModelIndex& index, int lineWidth) const override;
    bool sharesInspectorVisibility() const override { return true; }

    bool validateMenuAction(MenuAction action, MenuItem& item) override;
    void performMenuAction(MenuAction action, MenuItem& item) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showEmptyStateIfNeeded();
    bool hasItems() const;

    std::shared_ptr<ScopeKit> kit_;
    std::shared_ptr<KitVersion> version_;
    FetchedResultsModel* content_ = nullptr;
    KitNoticeBar messageBar_;
    KitMessageView* emptyView_;
    std::unique_ptr<GallerySource> gallery_;
};

}  // namespace plimo::app
