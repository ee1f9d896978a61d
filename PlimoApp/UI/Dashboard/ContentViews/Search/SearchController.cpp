/*
 * Rebuilds and steers the search page nested in a content navigator. restoreState() first sets up
 * the nested page stack, from the saved map or from a new description, and then hands over the
 * navigation point's query, since the query needs a current page to receive it. Later queries take
 * the same way through goTo(). The stack gets its search page from makePage(), which goes by the
 * description's reuse identifier.
 */
#include "PlimoApp/UI/Dashboard/ContentViews/Search/SearchController.hpp"

#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Search/ScopeSearchPage.hpp"
#include "PlimoApp/UI/Dashboard/DashboardPageDescription.hpp"
#include "PlimoApp/UI/Dashboard/HomePageDescription.hpp"

namespace plimo::app {

SearchController::SearchController(QWidget* parent) : ContentNavigator(parent) {
    setObjectName(QStringLiteral("searchController"));
    removeNavView();
}

ScopeSearchPage* SearchController::searchPage() const {
    return qobject_cast<ScopeSearchPage*>(contentPageController()->currentPage());
}

void SearchController::restoreState() {
    // A description of another type, or a point of another kind, leaves the title and the nested
    // pages as they are.
    const auto* description = dynamic_cast<const DashboardPageDescription*>(pageDescription().get());
    if (description == nullptr || description->navPoint().kind() != NavPoint::Kind::search) {
        return;
    }
    const NavPoint& point = description->navPoint();
    const std::shared_ptr<Scope> space = point.scope();
    setTitle(space ? toQString(space->name()) : QString());
    if (const std::optional<QVariant> saved = description->value(kPageControllerStateKey);
        saved && saved->typeId() == QMetaType::QVariantMap) {
        contentPageController()->restoreState(saved->toMap());
    } else {
        // Clearing first leaves the new search page as the only one pushed.
        contentPageController()->clear();
        contentPageController()->push(HomePageDescription::make(space, ScopeSearchPage::kReuseIdentifier));
    }
    ScopeSearchPage* page = searchPage();
    if (const std::optional<SearchNavPoint>& query = point.searchQuery(); query && page != nullptr) {
        page->goTo(SubNavPoint(*query), false);
    }
}

void SearchController::goTo(const SubNavPoint& target, bool animated) {
    const auto* query = std::get_if<SearchNavPoint>(&target);
    ScopeSearchPage* page = searchPage();
    // std::get_if gives null for any other kind of target, so such a target is dropped, as is a
    // query that comes while no search page is current.
    if (query == nullptr || page == nullptr) {
        return;
    }
    if (query->query.empty()) {
        // The search command on a search already shown only puts the keyboard there.
        page->startSpaceSearch();
        return;
    }
    page->goTo(target, animated);
}

Page* SearchController::makePage(const std::shared_ptr<PageDescription>& description) {
    if (description->reuseIdentifier() == ScopeSearchPage::kReuseIdentifier) {
        return new ScopeSearchPage;
    }
    return ContentNavigator::makePage(description);
}

}  // namespace plimo::app
