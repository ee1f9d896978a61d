// The description of a dashboard place: its navigation point, and the reuse
// identifier of the page that shows it ("HomeController", "KitController",
// "ScopeSearchController", "CreateSpaceController"). GUI thread only.
#pragma once

#include <memory>

#include "PlimoApp/Misc/NavPoint.hpp"
#include "PlimoApp/PUIKit/PageDescription.hpp"

namespace plimo::app {

class DashboardPageDescription : public PageDescription {
public:
    static std::shared_ptr<DashboardPageDescription> make(NavPoint point);
    // The reuse identifier of the page that shows a place of `kind`.
    static ReuseIdentifier reuseIdentifierFor(NavPoint::Kind kind);

    const NavPoint& navPoint() const { return point_; }

private:
    explicit DashboardPageDescription(NavPoint point);
    NavPoint point_;
};

}  // namespace plimo::app
