// The kit search page: the items of one kit version on this machine that match the
// title bar's search field, searched again at every change of the field through
// the framework's search predicate (words against names, tags and colour names,
// "-word" exclusions, "a, b" alternatives, "type:"/"kind:" and "orientation:"
// filters). The matches show grouped by section with a header each (see
// SearchResultsModel); the first one is selected, so the inspector shows it.
//
// The page is made for the kit page's "KitSearchController" descriptions, whose info
// "query" holds the text: restoring runs it, saving stores the field's text there
// and drops the results. "Kit Search" is counted once per showing. Return with a
// blank field goes back a page; cancelling goes back too. With nothing found the
// page says so and offers "Search all Kits" (the space search for the text).
// GUI thread only; the fetch runs on the session's main context.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "PlimoApp/PUIKit/AppCustomizations/SearchItem.hpp"
#include "PlimoApp/UI/CollectionViewCells/EmptyCell.hpp"
#include "PlimoApp/UI/Dashboard/ContentPage.hpp"
#include "PlimoApp/UI/Dashboard/MenuAction.hpp"

namespace plimo {
class KitVersion;
class ManagedObject;
class ScopeKit;
}  // namespace plimo

namespace plimo::app {

class CellDelegate;
class FetchedResultsModel;
class GallerySource;
class SearchResultsModel;
class PageController;

class KitSearchController : public ContentPage,
                            public SearchItemDelegate,
                            public MenuActionHandler,
                            public EmptyCellDelegate {
    Q_OBJECT

public:
    static constexpr int kHeaderHeight = 40;
    static constexpr int kHeaderTitleInset = 40;
    static constexpr double kFocusDelay = 0.01;
    static const QMargins kSectionInsets;  // left 38, top 0, right 38, bottom 48

    explicit KitSearchController(QWidget* parent = nullptr);
    ~KitSearchController() override;

    std::shared_ptr<ScopeKit> kit() const { return kit_; }
    std::shared_ptr<KitVersion> version() const { return version_; }
    SearchItem* searchItem() const { return searchItem_.get(); }
    SearchResultsModel* results() const { return results_; }

    // Searches the version for `text` as typed: the title becomes `Results for "text"`,
    // the grid shows the matches (none for a blank text) and selects the first.
    void performSearch(const QString& text);

    void restoreState() override;
    void saveState() override;
    void didBecomeCurrent() override;
    // Holds no place of its own (a section, an item): the kit page, which offers
    // every destination to its page first, goes there itself.
    bool goTo(const SubNavPoint&, bool) override { return false; }
    std::optional<Selectable> object(const QModelIndex& index) const override;
    bool sharesInspectorVisibility() const override { return true; }
    QSize itemSize(const QModelIndex& index, int lineWidth) const override;
    Kind kind(const QModelIndex& index) const override;
    // The base menu, with "Set as Kit Cover" for one selected cover candidate when
    // the kit grants "edit".
    QMenu* contextMenu() override;

    void searchItemDidChangeText(SearchItem& item, const QString& text) override;
    void searchItemDidPressReturn(SearchItem& item) override;
    void searchItemDidCancel(SearchItem& item) override;
    void searchItemWillCancel(SearchItem&) override {}

    // "Search all Kits": the space search of the kit's space for the field's text.
    void emptyCell(EmptyCell& cell, VQButton& primaryButton) override;

    bool validateMenuAction(MenuAction action, MenuItem& item) override;
    void performMenuAction(MenuAction action, MenuItem& item) override;

private:
    void showResults(bool selectFirst);
    void prefetchMatches(const std::vector<std::shared_ptr<ManagedObject>>& matches);
    void configureCell(CollectionCell& cell);
    PageController* hostPages() const;

    std::shared_ptr<ScopeKit> kit_;
    std::shared_ptr<KitVersion> version_;
    std::shared_ptr<SearchItem> searchItem_;
    std::shared_ptr<Toolbar::Item> optionsItem_;
    std::shared_ptr<Toolbar::Item> shareItem_;
    bool firstSearch_ = true;
    FetchedResultsModel* content_ = nullptr;  // the matches; none without a search
    SearchResultsModel* results_;
    CellDelegate* cells_ = nullptr;
    std::unique_ptr<GallerySource> gallery_;
};

}  // namespace plimo::app
