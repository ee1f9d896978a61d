/*
 * Joins a search field, the service's search request and a grid of matches grouped by kit. A query
 * comes from a navigation point, a picked suggestion or a reload, and goes through search(), which
 * empties the model, sends the request and leaves applyReply() to fill the model. The state cell's
 * texts follow from state_, error_ and searchQuery_, so these are set before reloadGrid() rebuilds
 * the cells. generation_ ties a reply to its search: search(), clearResults() and a change of
 * space raise it. Suggestions run beside this on their own timer and are matched by the field's
 * text instead.
 */
#include "PlimoApp/UI/Dashboard/ContentViews/Search/ScopeSearchPage.hpp"

#include <QEvent>
#include <QMenu>
#include <QPalette>
#include <QScrollBar>
#include <algorithm>
#include <utility>

#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/Catalog/Search.hpp"
#include "PlimoCore/Session/Metrics.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/PUIKit/Collection/CellDelegate.hpp"
#include "PlimoApp/PUIKit/Icons.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/ActionMenuItem.hpp"
#include "PlimoApp/PUIKit/VQImageView.hpp"
#include "PlimoApp/PUIKit/VQTextField.hpp"
#include "PlimoApp/UI/CollectionViewCells/EmptyCell.hpp"
#include "PlimoApp/UI/CollectionViewCells/LoadingCell.hpp"
#include "PlimoApp/UI/Dashboard/CommandRouter.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/GallerySource.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitContentPage.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Search/SearchResultsModel.hpp"
#include "PlimoApp/UI/Dashboard/ContextMenus.hpp"
#include "PlimoApp/UI/Dashboard/DashboardController.hpp"
#include "PlimoApp/UI/Dashboard/HomePageDescription.hpp"
#include "PlimoApp/UI/Dashboard/MenuItem.hpp"
#include "PlimoApp/UI/Dashboard/TitleBar.hpp"

namespace plimo::app {

const QMargins ScopeSearchPage::kSectionInsets = QMargins(80, 6, 80, 48);

namespace {

using SpaceSearchRow = SearchResultsModel::RowKind;

QString spaceSearchTitle(const QString& text) { return QStringLiteral("Results for \"%1\"").arg(text); }

QFont spaceSearchFieldFont() {
    QFont font;
    font.setPixelSize(13);
    return font;
}

}  // namespace

// headerView_ must stay declared before searchField_: members are built in order of declaration,
// and the field takes the header as its parent.
ScopeSearchPage::ScopeSearchPage(QWidget* parent)
    : ContentPage(parent),
      headerView_(new QWidget(this)),
      searchField_(new VQSuggestionField(spaceSearchFieldFont(), 24, headerView_)),
      results_(new SearchResultsModel(this)),
      gallery_(std::make_unique<GallerySource>()) {
    setObjectName(QStringLiteral("scopeSearch"));
    setTitle(QString());
    headerView_->setObjectName(QStringLiteral("searchHeader"));
    // The fill makes the bar paint its palette colour. At 0.98 opacity, results scrolled beneath
    // it are almost hidden.
    headerView_->setAutoFillBackground(true);
    QPalette palette = headerView_->palette();
    palette.setColor(QPalette::Window, QColor::fromRgbF(1, 1, 1, 0.98));
    headerView_->setPalette(palette);
    searchField_->setObjectName(QStringLiteral("searchField"));
    searchField_->imageView()->setIcon(QStringLiteral("search"), QSize(16, 16));
    searchField_->setContainerView(this);
    searchField_->setDelegate(this);
    cells_ = installKitItemCells(
        *this, [this](const QModelIndex& index) { return results_->item(index.row()); }, [] { return false; },
        [this](CollectionCell& cell) { configureCell(cell); },
        [this](const QModelIndex& index) {
            // The state row has two possible cells, chosen by state_ at the time of asking. This
            // is why state_ has to be set before reloadGrid() makes the grid ask again.
            switch (results_->rowKind(index.row())) {
            case SpaceSearchRow::header: return QString::fromLatin1(SearchHeaderView::kReuseIdentifier);
            case SpaceSearchRow::state:
                return QString::fromLatin1(state_ == State::loading ? LoadingCell::kReuseIdentifier
                                                                    : EmptyCell::kReuseIdentifier);
            case SpaceSearchRow::item: return QString();
            }
            return QString();
        });
    EmptyCell::registerIn(*cells_);
    LoadingCell::registerIn(*cells_);
    cells_->registerClass<SearchHeaderView>(QString::fromLatin1(SearchHeaderView::kReuseIdentifier));
    grid()->setModel(results_);
    grid()->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid()->setSectionInsets(QMargins());  // none around the state cell; see reloadGrid()
    grid()->setLeadingView(nullptr);
    // Set once here, whereas the grid's own insets are fitted again to the model in each
    // reloadGrid().
    gallery_->setSectionInsets(QMarginsF(kSectionInsets));
    contentTitleView()->setHorizontalInsets(kFieldInset, kFieldInset);
    contentTitleView()->hide();
    titleBar()->installEventFilter(this);
    // The suggestion list closes once the user scrolls the results.
    connect(grid(), &FlowGridView::scrollingStarted, this, [this] {
        if (results_->hasResults()) {
            searchField_->setSuggestionsHidden(true);
        }
    });
}

ScopeSearchPage::~ScopeSearchPage() {
    UIClock::current().cancel(suggestionTimer_);
    // The field is a child widget, so it is destroyed by the QWidget base after this class's
    // members are gone. Without this line it could still call a delegate that no longer exists.
    searchField_->setDelegate(nullptr);
}

void ScopeSearchPage::resizeEvent(QResizeEvent* event) {
    ContentPage::resizeEvent(event);
    placeHeader();
}

bool ScopeSearchPage::eventFilter(QObject* watched, QEvent* event) {
    // The bar follows the title bar, which the inspector column narrows.
    if (watched == titleBar() && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
        placeHeader();
    }
    return ContentPage::eventFilter(watched, event);
}

void ScopeSearchPage::placeHeader() {
    const QRect bar = titleBar()->geometry();
    headerView_->setGeometry(bar.left(), 0, bar.width(), kTitleBarHeight);
    // A title bar 1000 wide gives a field 840 wide, from 80 to 920 within the header. The lower
    // limit of 0 covers a bar narrower than the two insets together, 160.
    searchField_->setGeometry(kFieldInset, 12, std::max(0, bar.width() - 2 * kFieldInset), 24);
    headerView_->raise();
    // The suggestion list hangs from the field over the bar's lower part: it stays in front.
    if (QWidget* suggestions = searchField_->suggestionContainer()) {
        suggestions->raise();
    }
}

void ScopeSearchPage::showEvent(QShowEvent* event) {
    ContentPage::showEvent(event);
    // A page that comes back with its results leaves the keyboard where it is; only a page without
    // results invites typing at once.
    if (!results_->hasResults()) {
        searchField_->becomeFirstResponder();
    }
}

// --- Showing

std::shared_ptr<Scope> ScopeSearchPage::scope() const {
    // A description of another type, or none, gives a null space. Callers have to handle that:
    // search() then goes idle and kitAndVersion() finds nothing.
    const auto* description = dynamic_cast<const HomePageDescription*>(pageDescription().get());
    return description != nullptr ? description->scope() : nullptr;
}

void ScopeSearchPage::restoreState() {
    const std::shared_ptr<Scope> space = scope();
    const std::optional<std::string> id = space ? std::optional(space->id()) : std::nullopt;
    // Spaces are compared by id, not by object, with the one saveState() noted. Leaving space "a"
    // and returning to "a" keeps the query and results. On the first showing lastScope_ is empty,
    // so a page with a space passes through the reset too.
    if (id != lastScope_) {
        // The search of the other space is voided: its page starts empty, not loading.
        ++generation_;
        state_ = State::idle;
        error_.reset();
        results_->setGroups({});
        counts_.clear();
        searchQuery_.reset();
        searchField_->textField()->clear();
        searchField_->setOwnerSuggestions({});
        searchField_->reloadSuggestions();
    }
    searchField_->textField()->setPlaceholderText(QStringLiteral("Search ") +
                                                  (space ? toQString(space->name()) : QString()));
    // This drops the selection and scrolls to the top even when the results are kept, so the base
    // class's restoreState() comes after it.
    reloadGrid();
    ContentPage::restoreState();
}

void ScopeSearchPage::saveState() {
    const std::shared_ptr<Scope> space = scope();
    // Only the id is noted for restoreState(). generation_ is left alone, so a reply that arrives
    // while the page is put aside still passes the check and fills the model.
    lastScope_ = space ? std::optional(space->id()) : std::nullopt;
    searchField_->setSuggestionsHidden(true);
    ContentPage::saveState();
}

bool ScopeSearchPage::goTo(const SubNavPoint& target, bool) {
    const auto* point = std::get_if<SearchNavPoint>(&target);
    if (point == nullptr) {
        return false;
    }
    const QString query = toQString(point->query);
    // The field is filled as well, so that it shows the same text as searchQuery_. An empty query
    // is accepted too and ends in the idle state.
    searchField_->textField()->setText(query);
    search(query);
    return true;
}

void ScopeSearchPage::reloadData() {
    // Without an earlier search there is nothing to ask again. Otherwise the whole search is
    // repeated, with the grid emptied and loading in between.
    if (searchQuery_) {
        search(searchQuery_);
    }
    ContentPage::reloadData();
}

void ScopeSearchPage::startSpaceSearch() { searchField_->becomeFirstResponder(); }

// --- Searching

void ScopeSearchPage::search(const std::optional<QString>& query) {
    // reloadData() passes searchQuery_ itself, so `query` may refer to this very member. Resetting
    // searchQuery_ further down, before `query` is last read, would lose the text.
    searchQuery_ = query;
    counts_.clear();
    results_->setGroups({});
    itemSelection().removeAll();
    // Raised before the blank check, so a blank query also voids a search that is still running.
    const std::uint64_t generation = ++generation_;
    const QString trimmed = query ? query->trimmed() : QString();
    const std::shared_ptr<Scope> space = scope();
    if (trimmed.isEmpty() || !space) {
        state_ = State::idle;
        error_.reset();
        reloadGrid();
        return;
    }
    // The loading state has to be in place before the request goes out: a replacement in
    // itemSearch_ may call the completion before it returns, and setting the state afterwards
    // would cover its results.
    state_ = State::loading;
    error_.reset();
    reloadGrid();
    setTitle(spaceSearchTitle(trimmed));
    QPointer<ScopeSearchPage> self(this);
    auto completion = [self, generation](Result<std::vector<SearchResultContainer<KitVersion>>> reply) {
        // A page gone, or a later search or clearing, voids this reply.
        if (self && generation == self->generation_) {
            self->applyReply(std::move(reply));
        }
    };
    if (itemSearch_) {
        itemSearch_(toStdString(trimmed), *space, std::move(completion));
    } else {
        Search::items(toStdString(trimmed), *space, std::move(completion));
    }
}

void ScopeSearchPage::applyReply(Result<std::vector<SearchResultContainer<KitVersion>>> reply) {
    if (const SyncError* failure = reply.error()) {
        resultsTakeFocus_ = false;  // nothing to move to: the field keeps the keyboard
        // search() has already emptied the model, so the state cell is what shows, and
        // stateTexts() words it from error_.
        state_ = State::error;
        error_ = *failure;
        reloadGrid();
        return;
    }
    std::vector<SearchResultsModel::Group> groups;
    const std::shared_ptr<Scope> shown = scope();
    for (SearchResultContainer<KitVersion>& container : *reply.value()) {
        // A result without a version cannot be tied to a kit, so it gets neither a count nor a
        // group.
        if (!container.container) {
            continue;
        }
        counts_[container.container->kitID()] = container.count;
        // The kit may be null. Its group is still listed, with an empty name, but while the lookup
        // in kitAndVersion() fails as well, its items give no selectable object and "View all"
        // does nothing.
        const std::shared_ptr<ScopeKit> kit = shown ? ScopeKit::fetch(*container.container, *shown) : nullptr;
        groups.push_back({kit ? toQString(kit->name()) : QString(), std::move(container.results), container.container,
                          container.count});
    }
    // Idle stands for matches and for no matches alike. stateTexts() tells a fruitless search from
    // an unused page by whether searchQuery_ has text.
    state_ = State::idle;
    error_.reset();
    results_->setGroups(std::move(groups));
    reloadGrid();
    selectFirstResult();
    // The exchange stands first so that the flag is used up by this reply even when the field has
    // already lost the keyboard. In the other order it could stay set and move the focus on a
    // later search.
    if (std::exchange(resultsTakeFocus_, false) && searchField_->isFirstResponder()) {
        grid()->setFocus(Qt::OtherFocusReason);
    }
}

void ScopeSearchPage::clearResults() {
    // A search still running is voided with its reply: the page shows its empty state.
    ++generation_;
    state_ = State::idle;
    error_.reset();
    // Without a query, reloadData() asks nothing and the state cell returns to "Search all kits".
    // The field's own text is not touched here.
    searchQuery_.reset();
    counts_.clear();
    results_->setGroups({});
    itemSelection().removeAll();
    reloadGrid();
}

void ScopeSearchPage::reloadGrid() {
    // Called after each change of the model or of state_. The old selection goes first, because
    // its rows may now stand for other items.
    grid()->clearSelection();
    // The insets differ between the state cell and real results, so they are fitted before the
    // layout that uses them.
    fitSearchSectionInsets(*results_, *grid(), kSectionInsets);
    grid()->relayout();
    if (cells_ != nullptr) {
        cells_->reloadCells();
    }
    grid()->verticalScrollBar()->setValue(0);
}

void ScopeSearchPage::selectFirstResult() {
    if (const int first = results_->firstItemRow(); first >= 0) {
        const QModelIndex index = results_->index(first);
        // The first call replaces the selection. The second only moves the current index, and
        // NoUpdate keeps it from changing the selection again; the keyboard then continues from
        // this row.
        grid()->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
        grid()->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    }
}

std::pair<QString, std::optional<QString>> ScopeSearchPage::stateTexts() const {
    switch (state_) {
    case State::loading: return {QString(), std::nullopt};
    case State::error:
        if (error_ && error_->code == SyncError::Code::connectionFailed) {
            return {QStringLiteral("Search unavailable"),
                    QStringLiteral("Searching all kits requires an internet connection")};
        }
        return {QStringLiteral("There was a problem searching. Try again"), std::nullopt};
    case State::idle: break;
    }
    // Only the idle state gets here. A query of " logo " reads "No results for 'logo'", and a
    // blank or missing one gives the invitation to search.
    const QString trimmed = searchQuery_ ? searchQuery_->trimmed() : QString();
    if (!trimmed.isEmpty()) {
        return {QStringLiteral("No results for '%1'").arg(trimmed),
                QStringLiteral("Check for typos or try more generic search terms")};
    }
    return {QStringLiteral("Search all kits"), std::nullopt};
}

// --- Rows and cells

std::optional<std::pair<std::shared_ptr<ScopeKit>, std::shared_ptr<KitVersion>>> ScopeSearchPage::kitAndVersion(
    int group) const {
    const std::vector<SearchResultsModel::Group>& groups = results_->groups();
    const std::shared_ptr<Scope> space = scope();
    // Both ends are checked before the cast to size_t, since a negative group would turn into a
    // huge index.
    if (group < 0 || group >= static_cast<int>(groups.size()) || !space) {
        return std::nullopt;
    }
    const std::shared_ptr<KitVersion>& version = groups[static_cast<std::size_t>(group)].version;
    // The kit is looked up on each call instead of being kept from the reply, so a kit that can no
    // longer be found gives none, even though its group is still listed.
    std::shared_ptr<ScopeKit> kit = version ? ScopeKit::fetch(*version, *space) : nullptr;
    if (!kit) {
        return std::nullopt;
    }
    // `version` refers into the model's groups and is copied into the pair. The caller's pointers
    // therefore outlive a later setGroups().
    return std::pair(std::move(kit), version);
}

FlowGridLayoutSource::Kind ScopeSearchPage::kind(const QModelIndex& index) const {
    return searchRowKind(*results_, *gallery_, index, *grid());
}

QSize ScopeSearchPage::itemSize(const QModelIndex& index, int lineWidth) const {
    return searchRowSize(*results_, *gallery_, index, *grid(), lineWidth, kHeaderHeight);
}

std::optional<Selectable> ScopeSearchPage::object(const QModelIndex& index) const {
    std::shared_ptr<Item> shown = index.isValid() ? results_->item(index.row()) : nullptr;
    if (!shown) {
        return std::nullopt;
    }
    // An item alone is not enough: a Selectable also carries its kit and version, so a row whose
    // kit is not found cannot be selected as an object.
    auto found = kitAndVersion(results_->groupOf(index.row()));
    if (!found) {
        return std::nullopt;
    }
    return Selectable{Selectable::Kind::item, std::move(found->first), std::move(found->second), std::move(shown), {}};
}

// The cell's type decides what is filled in. Cells that are neither a header nor an EmptyCell,
// such as the loading cell, pass through unchanged.
void ScopeSearchPage::configureCell(CollectionCell& cell) {
    if (auto* header = dynamic_cast<SearchHeaderView*>(&cell)) {
        const int group = results_->groupOf(cell.index().row());
        header->setDelegate(this);
        // The header spans the grid; its title starts where the kit's results do.
        header->setSectionInsets(kSectionInsets.left(), kSectionInsets.right());
        header->titleLabel()->setText(results_->data(cell.index(), Qt::DisplayRole).toString());
        const std::vector<SearchResultsModel::Group>& groups = results_->groups();
        const bool known = group >= 0 && group < static_cast<int>(groups.size());
        const SearchResultsModel::Group* shown = known ? &groups[static_cast<std::size_t>(group)] : nullptr;
        // The service's total goes first, then the number of items that actually came: 40 matches
        // with 25 delivered gives (40, 25). A group out of range gives (0, 0).
        header->setCount(shown != nullptr ? shown->count : 0,
                         shown != nullptr ? static_cast<std::int64_t>(shown->items.size()) : 0);
    } else if (auto* empty = dynamic_cast<EmptyCell*>(&cell)) {
        const auto [title, message] = stateTexts();
        const QString image =
            state_ == State::error ? QStringLiteral("empty_no_connection") : QStringLiteral("empty_search");
        empty->configure(iconImage(image, QSize(48, 48), devicePixelRatioF()), title, message, std::nullopt);
        empty->setButtonTitle(std::nullopt);
    }
}

// --- "View all" and menus

void ScopeSearchPage::searchHeaderDidSelectViewAll(SearchHeaderView& header) {
    const QModelIndex index = header.index();
    if (!index.isValid()) {
        return;
    }
    const auto found = kitAndVersion(results_->groupOf(index.row()));
    DashboardController* dashboard = DashboardController::current();
    if (!found || dashboard == nullptr) {
        return;
    }
    // The query is passed on as it was given, without the trimming search() applies to its own
    // request.
    const std::optional<std::string> query = searchQuery_ ? std::optional(toStdString(*searchQuery_)) : std::nullopt;
    dashboard->navigate(NavPoint::kit(found->first, KitNavPoint::search(found->second, query)));
}

QMenu* ScopeSearchPage::contextMenu() {
    SelectionContextMenu built = selectionContextMenu(itemSelection());
    if (!built.menu) {
        return nullptr;
    }
    // From here on Qt owns the menu: the page is its parent, and WA_DeleteOnClose removes it once
    // it is closed.
    QMenu* menu = built.menu.release();
    // The window flags are passed along because setParent() with a parent alone clears them, which
    // would turn the popup into a plain child widget inside the page.
    menu->setParent(this, menu->windowFlags());
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // "Show in Kit" only for one item: the selection names its place then.
    if (const std::optional<NavPoint> point = itemSelection().navPoint(); point && built.insertionIndex > 0) {
        // The action captures a copy of the point, since it may be triggered after this function
        // has returned.
        insertMenuAction(
            *menu, built.insertionIndex,
            new ActionMenuItem(
                QStringLiteral("Show in Kit"), [point = *point](ActionMenuItem&) { navigateDashboard(point); }, menu));
    }
    // Done last, so that the validation also covers the entry inserted above.
    if (DashboardController* dashboard = DashboardController::current()) {
        dashboard->commandRouter().validateMenu(*menu);
    }
    return menu;
}

bool ScopeSearchPage::validateMenuAction(MenuAction action, MenuItem& item) {
    const bool hasResults = results_->hasResults();
    switch (action) {
    case MenuAction::copy: return itemSelection().assetCount() > 0;
    case MenuAction::selectAll:
    case MenuAction::toggleBadges: return hasResults;
    // Stays enabled during a preview even with nothing selected; otherwise an open preview could
    // not be closed from the menu.
    case MenuAction::togglePreview: return isPreviewing() || itemSelection().assetCount() > 0;
    case MenuAction::toggleInspector:
        // Validation also words the entry, so the text follows the inspector's state each time the
        // menu is checked.
        item.setText(isInspectorHidden() ? QStringLiteral("Show inspector") : QStringLiteral("Hide Inspector"));
        return true;
    case MenuAction::openInBrowser:
    case MenuAction::copyShareLink: return itemSelection().count() == 1;
    case MenuAction::search: return true;
    default: return false;
    }
}

void ScopeSearchPage::performMenuAction(MenuAction action, MenuItem&) {
    switch (action) {
    case MenuAction::copy: itemSelection().copy(); return;
    case MenuAction::selectAll: selectSearchGroup(*results_, *grid()); return;
    case MenuAction::togglePreview: togglePreview(); return;
    case MenuAction::toggleInspector: toggleInspector(); return;
    case MenuAction::toggleBadges: toggleBadges(); return;
    case MenuAction::openInBrowser:
    case MenuAction::copyShareLink: {
        const auto first = itemSelection().firstAsset();
        // The selection may have no first asset, in which case the helper is given a null item.
        openOrCopyItemLink(action, first ? first->second : nullptr);
        return;
    }
    case MenuAction::search: startSpaceSearch(); return;
    default: return;
    }
}

// --- Suggestions

void ScopeSearchPage::inputFieldDidChangeText(InputField*, const QString& text) {
    resultsTakeFocus_ = false;
    // Each edit replaces the pending timer, so typing "logo" with 50 ms between the keys leads to
    // one request, 0.1 s after the last letter.
    UIClock::current().cancel(suggestionTimer_);
    suggestionTimer_ = 0;
    // Blank text empties the suggestions at once, without waiting for the timer. The results below
    // stay as they are.
    if (text.trimmed().isEmpty()) {
        searchField_->setOwnerSuggestions({});
        searchField_->reloadSuggestions();
        return;
    }
    QPointer<ScopeSearchPage> self(this);
    suggestionTimer_ = UIClock::current().singleShot(kSuggestionDelay, this, [self] {
        if (self) {
            // Cleared before fetching, so that 0 again means that no timer is pending.
            self->suggestionTimer_ = 0;
            self->fetchSuggestions();
        }
    });
}

void ScopeSearchPage::fetchSuggestions() {
    const std::shared_ptr<Scope> space = scope();
    if (!searchField_->isFirstResponder() || !space) {
        return;  // a pick or a click elsewhere ended the editing
    }
    const QString asked = searchField_->text().trimmed();
    if (asked.isEmpty()) {
        return;
    }
    QPointer<ScopeSearchPage> self(this);
    Search::suggestions(toStdString(asked), *space, [self, asked](Result<Search::Suggestions> answer) {
        // Only an answer for exactly what the field holds is shown.
        if (!self || self->searchField_->text() != asked) {
            return;
        }
        if (const SyncError* failure = answer.error()) {
            log::error("fetchSuggestions: " + failure->logDescription());
            // A failure is logged and empties the list, but state_ and error_ are left alone: they
            // belong to the search itself.
            self->searchField_->setOwnerSuggestions({});
            self->searchField_->reloadSuggestions();
            return;
        }
        const auto rows = [](const std::vector<Search::Token>& tokens) {
            std::vector<Suggestion> section;
            for (const Search::Token& token : tokens) {
                // The display text is what the user sees; the token travels in the row's value and
                // is what a pick searches for.
                section.push_back({toQString(token.display), QVariant::fromValue(toQString(token.token))});
            }
            return section;
        };
        self->searchField_->setOwnerSuggestions({rows(answer.value()->terms), rows(answer.value()->filters)});
        self->searchField_->reloadSuggestions();
    });
}

void ScopeSearchPage::suggestionFieldDidSelectSuggestion(VQSuggestionField*, const IndexPath& path) {
    const SuggestionSections& shown = searchField_->suggestions();
    // The path is checked against the list as it stands now, since new suggestions may have
    // replaced the one it was made for.
    if (path.section < 0 || path.section >= static_cast<int>(shown.size()) || path.item < 0 ||
        path.item >= static_cast<int>(shown[static_cast<std::size_t>(path.section)].size())) {
        return;
    }
    const Suggestion& row = shown[static_cast<std::size_t>(path.section)][static_cast<std::size_t>(path.item)];
    searchField_->textField()->setText(row.displayString);
    // Section 0 is searched by its visible text. Rows in later sections carry a token in their
    // value, which can differ from the text now in the field.
    if (path.section > 0) {
        Metrics::track("Used Search Suggestion", {{"context", "Space"}});
        search(row.value.toString());
    } else {
        search(row.displayString);
    }
    searchField_->setSuggestionsHidden(true);
    // Nothing more is asked for the text searched.
    UIClock::current().cancel(suggestionTimer_);
    suggestionTimer_ = 0;
    // Checked after search() has returned. The state is no longer loading if the reply came during
    // the call or if there was nothing to ask.
    if (state_ == State::loading) {
        // The field keeps the keyboard while the results load, so that Escape still
        // clears the search; the results take it when they come.
        resultsTakeFocus_ = true;
        return;
    }
    // With no reply to wait for, the grid takes the keyboard directly and resultsTakeFocus_ is not
    // needed.
    grid()->setFocus(Qt::OtherFocusReason);
    selectFirstResult();
}

void ScopeSearchPage::inputFieldDidCancel(InputField*) {
    // clearResults() voids the reply that would have used up this flag. Left set, it could move
    // the keyboard when a later search answers.
    resultsTakeFocus_ = false;
    searchField_->becomeFirstResponder();
    clearResults();
}

}  // namespace plimo::app
