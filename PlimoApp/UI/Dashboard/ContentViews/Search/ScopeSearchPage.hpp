// The space search: a search field with suggestions in a bar at the top, and the
// service's matches below it, one group per kit with the kit's name and, above 25
// matches, "View all N" (the kit's own search for the query). The first match is
// selected, so the inspector shows it. Without matches one state cell fills the
// grid: "Search all kits", loading, "No results for '...'", "Search unavailable"
// (no connection) or "There was a problem searching. Try again".
//
// Suggestions: each edit restarts a 0.1 s timer on the UI clock; when it fires while
// the field is still being edited and its trimmed text is not empty, the service is
// asked, and its answer (terms, then filters) is shown only when the field still
// holds exactly the text asked. Picking a term searches its token (metric "Used
// Search Suggestion"); picking the typed text searches it. Clearing the field
// clears the results.
//
// Every search carries a number: a later search, or a clearing, voids the replies
// of earlier ones. Replies reach the page only while it lives. The page keeps its
// query and results while it is put aside and shown again for the same space; for
// another space it starts empty. GUI thread only.
#pragma once

#include <QPointer>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "PlimoCore/Errors/SyncError.hpp"
#include "PlimoCore/Models/Catalog/Search.hpp"
#include "PlimoApp/PUIKit/UIClock.hpp"
#include "PlimoApp/PUIKit/VQSuggestionField.hpp"
#include "PlimoApp/UI/Dashboard/ContentPage.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Search/SearchHeaderView.hpp"
#include "PlimoApp/UI/Dashboard/MenuAction.hpp"

namespace plimo {
class KitVersion;
class Scope;
class ScopeKit;
}  // namespace plimo

namespace plimo::app {

class CellDelegate;
class GallerySource;
class SearchResultsModel;

class ScopeSearchPage : public ContentPage,
                        public VQSuggestionFieldDelegate,
                        public SearchHeaderDelegate,
                        public MenuActionHandler {
    Q_OBJECT

public:
    static inline const ReuseIdentifier kReuseIdentifier{QStringLiteral("ScopeSearchPage")};
    static constexpr int kHeaderHeight = 40;
    static constexpr int kFieldInset = 80;
    static constexpr double kSuggestionDelay = 0.1;
    static const QMargins kSectionInsets;  // left 80, top 6, right 80, bottom 48

    // What the grid shows while it has no results.
    enum class State { error, loading, idle };
    // How the page asks for a space's matches: Search::items unless replaced (the
    // screens program answers with prepared replies, or not at all).
    using ItemSearch =
        std::function<void(const std::string& text, const Scope& space, Search::SpaceItemsCompletion completion)>;

    explicit ScopeSearchPage(QWidget* parent = nullptr);
    ~ScopeSearchPage() override;

    VQSuggestionField* searchField() const { return searchField_; }
    QWidget* headerView() const { return headerView_; }
    SearchResultsModel* results() const { return results_; }
    State state() const { return state_; }
    const std::optional<SyncError>& error() const { return error_; }
    // The query of the current search as given, untrimmed; none without one.
    const std::optional<QString>& searchQuery() const { return searchQuery_; }
    // The service's totals by kit id, from the last reply.
    const std::map<std::string, std::int64_t>& counts() const { return counts_; }

    // Searches the space for `query` trimmed; none, or a blank text, shows the
    // empty state instead.
    void search(const std::optional<QString>& query);
    void setItemSearch(ItemSearch itemSearch) { itemSearch_ = std::move(itemSearch); }
    // Puts the keyboard into the search field; searches nothing.
    void startSpaceSearch();
    // The kit row and version of a group; none past the groups or without the kit here.
    std::optional<std::pair<std::shared_ptr<ScopeKit>, std::shared_ptr<KitVersion>>> kitAndVersion(int group) const;
    // The space searched: the page description's.
    std::shared_ptr<Scope> scope() const;
    // The texts of the state cell: title and message (none: no message).
    std::pair<QString, std::optional<QString>> stateTexts() const;

    void restoreState() override;
    void saveState() override;
    bool goTo(const SubNavPoint& target, bool animated) override;
    void reloadData() override;
    std::optional<Selectable> object(const QModelIndex& index) const override;
    bool sharesInspectorVisibility() const override { return true; }
    QSize itemSize(const QModelIndex& index, int lineWidth) const override;
    Kind kind(const QModelIndex& index) const override;
    // "Show in Kit" for one selected item.
    QMenu* contextMenu() override;

    void inputFieldDidChangeText(InputField* field, const QString& text) override;
    void inputFieldDidSubmit(InputField*) override {}
    void inputFieldDidCancel(InputField* field) override;
    void suggestionFieldDidSelectSuggestion(VQSuggestionField* field, const IndexPath& path) override;
    void searchHeaderDidSelectViewAll(SearchHeaderView& header) override;

    bool validateMenuAction(MenuAction action, MenuItem& item) override;
    void performMenuAction(MenuAction action, MenuItem& item) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeHeader();
    void fetchSuggestions();
    void clearResults();
    void reloadGrid();
    void selectFirstResult();
    void configureCell(CollectionCell& cell);
    void applyReply(Result<std::vector<SearchResultContainer<KitVersion>>> reply);

    QWidget* headerView_;
    VQSuggestionField* searchField_;
    SearchResultsModel* results_;
    CellDelegate* cells_ = nullptr;
    std::unique_ptr<GallerySource> gallery_;
    std::optional<std::string> lastScope_;
    std::optional<QString> searchQuery_;
    std::map<std::string, std::int64_t> counts_;
    State state_ = State::idle;
    std::optional<SyncError> error_;
    UIClock::TimerId suggestionTimer_ = 0;
    // Numbers the searches: a reply applies only while its search is the last one.
    std::uint64_t generation_ = 0;
    // A picked suggestion's search still loads: its results take the keyboard from
    // the field when they arrive, unless the user typed on meanwhile.
    bool resultsTakeFocus_ = false;
    ItemSearch itemSearch_;
};

}  // namespace plimo::app
