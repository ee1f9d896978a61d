// The dashboard page of a space's search: a content navigator without its column,
// nesting one space search page. Its own description keeps the nested history, so
// coming back shows the search left there; a first visit starts a search page for
// the navigation point's query. A point with a query hands it to the page shown.
// GUI thread only.
#pragma once

#include "PlimoApp/UI/Dashboard/ContentNavigator.hpp"

namespace plimo::app {

class ScopeSearchPage;

class SearchController : public ContentNavigator {
    Q_OBJECT

public:
    explicit SearchController(QWidget* parent = nullptr);

    // The search page shown, if any.
    ScopeSearchPage* searchPage() const;

    void restoreState() override;
    void goTo(const SubNavPoint& target, bool animated) override;
    Page* makePage(const std::shared_ptr<PageDescription>& description) override;
};

}  // namespace plimo::app
