// The base of the kit pages that list asset items of the kit's shared draft outside
// its sections (the recovered items, the recently deleted ones): the items a
// subclass's predicate picks, oldest change first, in a grid with the section page's
// cells, never editable; the blue notice bar along the bottom; the full-page
// message when there is nothing to list. The draft is the one listed whatever
// version the place names. GUI thread only.
#pragma once

#include <memory>
#include <vector>

#include "Platform/Store/Predicate.hpp"
#include "PlimoApp/UI/Dashboard/ContentPage.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitContentPage.hpp"
#include "PlimoApp/UI/Dashboard/MenuAction.hpp"

namespace plimo {
class KitVersion;
}

namespace plimo::app {

class FetchedResultsModel;
class GallerySource;
class KitMessageView;

class KitDraftItemsPage : public ContentPage, public MenuActionHandler {
    Q_OBJECT

public:
    static const QMargins kSectionInsets;  // left 38, top 0, right 38, bottom 48

    ~KitDraftItemsPage() override;

    std::shared_ptr<ScopeKit> kit() const { return kit_; }
    std::shared_ptr<KitVersion> version() const { return version_; }
    // The items listed, in their order.
    std::vector<std::shared_ptr<Item>> items() const;
    QWidget* messageBar() const { return messageBar_.view(); }
    QLabel* messageLabel() const { return messageBar_.label(); }
    KitMessageView* emptyView() const { return emptyView_; }

    void restoreState() override;
    void saveState() override;
    void reloadData() override;
    // Holds no place of its own (a section, an item): the kit page, which offers
    // every destination to its page first, goes there itself.
    bool goTo(const SubNavPoint&, bool) override { return false; }
    std::optional<Selectable> object(const QModelIndex& index) const override;
    QSize itemSize(const QModelIndex& index, int lineWidth) const override;
    bool sharesInspectorVisibility() const override { return true; }

protected:
    KitDraftItemsPage(QWidget* parent, const QString& noticeName, const QString& notice, KitMessage empty);

    // Which items of `draft` the page lists.
    virtual Predicate listedItems(const KitVersion& draft) const = 0;
    // Whether the notice bar shows for the kit now shown.
    virtual bool showsNotice() const = 0;
    // The list changed (after the page showed its empty state, if it has to).
    virtual void contentDidChange() {}

    std::shared_ptr<Item> itemAt(const QModelIndex& index) const;
    bool hasItems() const;
    bool canEditContent() const;
    FetchedResultsModel* content() const { return content_; }
    // The commands every such page answers alike: copy (the selection, once it holds
    // an asset), select all, the inspector, badges and zoom. None: not one of them.
    std::optional<bool> validateCommonAction(MenuAction action, MenuItem& item);
    bool performCommonAction(MenuAction action);

    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void dropContent();
    // The notice bar along the bottom and the empty state, up to the inspector column
    // while it shows.
    void layOutBesideInspector();
    void showEmptyStateIfNeeded();

    std::shared_ptr<ScopeKit> kit_;
    std::shared_ptr<KitVersion> version_;
    FetchedResultsModel* content_ = nullptr;
    KitNoticeBar messageBar_;
    KitMessageView* emptyView_;
    KitMessage empty_;
    std::unique_ptr<GallerySource> gallery_;
};

}  // namespace plimo::app
