// The kits page of a space's home: one card per kit of the space that is active for
// the user, "My Favorites" before "Other" (headers only while both have kits),
// each by name. The toolbar's search narrows the cards by name, ignoring case and
// accents; "Plimo Store" and "Create Kit" show only while the space grants them
// and follow changes of its permissions. A double click, or Return on a selected
// card, opens the kit; a right click or a card's options button opens the kit's
// menu. With no kit, or no match, one empty state fills the page.
//
// The cards follow the session's library: kits that a sync or a star changes move,
// appear or disappear by themselves. The space comes from the page's
// HomePageDescription each time the page is shown. GUI thread only.
#pragma once

#include <QMargins>
#include <QStringList>
#include <memory>

#include "PlimoApp/PUIKit/AppCustomizations/SearchItem.hpp"
#include "PlimoApp/UI/CollectionViewCells/EmptyCell.hpp"
#include "PlimoApp/UI/CollectionViewCells/KitCell.hpp"
#include "PlimoApp/UI/Dashboard/ContentPage.hpp"
#include "PlimoApp/UI/Dashboard/MenuAction.hpp"

namespace plimo {
class Scope;
class ScopeKit;
}  // namespace plimo

namespace plimo::app {

class CellDelegate;
class ImageLoading;
class KitsListModel;
class StoreChangeWatch;

class KitsController : public ContentPage,
                       public MenuActionHandler,
                       public SearchItemDelegate,
                       public EmptyCellDelegate,
                       public KitCellDelegate {
    Q_OBJECT

public:
    static constexpr int kCardSize = 220;
    static constexpr int kHeaderHeight = 50;
    static constexpr int kMaxContentWidth = 900;

    // The grid's columns, spacing and section insets for a page `width` wide.
    struct ColumnLayout {
        int columns = 1;
        int columnSpacing = 8;
        QMargins insets;
    };
    // Cards of 220 in at most min(width − 100, 900), 16 apart and centred; at least
    // one column. Without any kit one column spans the page with no top or bottom inset.
    static ColumnLayout layoutColumns(double width, bool hasSections);

    // `images` loads the covers; none: the shared image store.
    explicit KitsController(ImageLoading* images = nullptr, QWidget* parent = nullptr);
    ~KitsController() override;

    std::shared_ptr<Scope> scope() const { return scope_.lock(); }

    // The names of the kits shown, in order; headers and the empty state left out.
    QStringList kitNames() const;
    // The section headers shown, in order.
    QStringList sectionTitles() const;
    KitsListModel& listModel() const { return *model_; }
    CellDelegate& cellDelegate() const { return *cells_; }
    SearchItem& searchItem();
    // The toolbar's button items now ("Plimo Store", "Create Kit"), in order.
    QStringList toolbarButtonTitles() const;
    const ColumnLayout& columnLayout() const { return layout_; }

    // Opens the kit of `index`'s card; nothing for other rows.
    void openKit(const QModelIndex& index);
    // The place of the first selected card's kit, or the space's home without one.
    NavPoint selectionNavPoint() const;

    void reloadData() override;
    void restoreState() override;
    void saveState() override;
    bool goTo(const SubNavPoint&, bool) override { return false; }
    std::optional<Selectable> object(const QModelIndex& index) const override;
    QMenu* contextMenu() override;

    FlowGridLayoutSource::Kind kind(const QModelIndex& index) const override;
    QSize itemSize(const QModelIndex& index, int lineWidth) const override;

    bool validateMenuAction(MenuAction action, MenuItem& item) override;
    void performMenuAction(MenuAction action, MenuItem& item) override;

    void searchItemDidChangeText(SearchItem& item, const QString& text) override;
    void searchItemDidPressReturn(SearchItem& item) override;
    void searchItemDidCancel(SearchItem& item) override;
    void searchItemWillCancel(SearchItem&) override {}
    void emptyCell(EmptyCell& cell, VQButton& primaryButton) override;
    void kitCell(KitCell& cell, VQButton& optionsButton) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class ScopeWatch;

    void search(const QString& text);
    void updateToolbarItems();
    void applyColumnLayout();
    void configureCell(CollectionCell& cell, const QModelIndex& index);
    std::shared_ptr<ScopeKit> selectedKit() const;
    void selectRow(int row);
    // The kit's menu ("Copy Share Link", "Open in Browser"), or none without a kit.
    QMenu* kitMenu(const std::shared_ptr<ScopeKit>& kit);
    void confirmDelete(const std::shared_ptr<ScopeKit>& kit);

    std::weak_ptr<Scope> scope_;
    KitsListModel* model_;
    CellDelegate* cells_;
    std::unique_ptr<StoreChangeWatch> watch_;
    std::shared_ptr<ScopeWatch> scopeWatch_;
    std::shared_ptr<SearchItem> searchItem_;
    std::shared_ptr<Toolbar::Item> storeItem_;
    std::shared_ptr<Toolbar::Item> createKitItem_;
    ColumnLayout layout_;
};

}  // namespace plimo::app
