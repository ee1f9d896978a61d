/*
 * Pairs a navigation point with the reuse identifier chosen from its kind.
 */
#include "PlimoApp/UI/Dashboard/DashboardPageDescription.hpp"

namespace plimo::app {

ReuseIdentifier DashboardPageDescription::reuseIdentifierFor(NavPoint::Kind kind) {
    switch (kind) {
    case NavPoint::Kind::home: return {QStringLiteral("HomeController")};
    case NavPoint::Kind::kit: return {QStringLiteral("KitController")};
    case NavPoint::Kind::search: return {QStringLiteral("ScopeSearchController")};
    case NavPoint::Kind::createScope: return {QStringLiteral("CreateSpaceController")};
    }
    // Reached only by a value outside the enumerators, which is shown as a home.
    return {QStringLiteral("HomeController")};
}

// The base is initialised before `point_`, so the kind is read before the point is moved from.
DashboardPageDescription::DashboardPageDescription(NavPoint point)
    : PageDescription(reuseIdentifierFor(point.kind())), point_(std::move(point)) {}

std::shared_ptr<DashboardPageDescription> DashboardPageDescription::make(NavPoint point) {
    return std::shared_ptr<DashboardPageDescription>(new DashboardPageDescription(std::move(point)));
}

}  // namespace plimo::app
