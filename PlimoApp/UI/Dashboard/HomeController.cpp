/*
 * Rebuilds a space's home from its page description and steers the nested page controller between
 * the kits page and the members page. Restoring prefers the saved nested state and otherwise goes
 * to a sub-place through goTo, which pushes a description of the wanted page. shouldPush turns
 * down a nested page of the kind already on show.
 */
#include "PlimoApp/UI/Dashboard/HomeController.hpp"

#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/UI/Dashboard/ContentNavigationView.hpp"
#include "PlimoApp/UI/Dashboard/DashboardPageDescription.hpp"
#include "PlimoApp/UI/Dashboard/HomePageDescription.hpp"

namespace plimo::app {

HomeController::HomeController(QWidget* parent) : ContentNavigator(parent) {
    setObjectName(QStringLiteral("homeController"));
    removeNavView();
}

void HomeController::restoreState() {
    const auto* description = dynamic_cast<const DashboardPageDescription*>(pageDescription().get());
    if (description == nullptr || description->navPoint().kind() != NavPoint::Kind::home) {
        return;
    }
    const NavPoint& point = description->navPoint();
    const std::shared_ptr<Scope> space = point.scope();
    setTitle(space ? toQString(space->name()) : QString());
    navView()->button()->setTitle(QStringLiteral("Home"));
    // A saved value of any type but a map is treated as absent, and the sub-place below is used
    // instead. A valid one wins over the sub-place of the point.
    if (const std::optional<QVariant> saved = description->value(kPageControllerStateKey);
        saved && saved->typeId() == QMetaType::QVariantMap) {
        contentPageController()->restoreState(saved->toMap());
        return;
    }
    const std::optional<SubNavPoint> sub = point.subNavPoint();
    goTo(sub ? *sub : SubNavPoint(HomeNavPoint::allKits()), false);
}

// Any home target other than the kits page is taken as one for the members page. A shown page that
// can handle sub-places is asked first, and a new page is pushed only if it declines.
void HomeController::goTo(const SubNavPoint& target, bool animated) {
    const std::shared_ptr<Scope> space = scope();
    const auto* home = std::get_if<HomeNavPoint>(&target);
    if (!space || home == nullptr) {
        return;
    }
    if (home->kind == HomeNavPoint::Kind::allKits) {
        contentPageController()->push(HomePageDescription::make(space, HomePageDescription::kAllKits));
        return;
    }
    if (auto* shown = dynamic_cast<SubNavPointHandler*>(contentPageController()->currentPage());
        shown != nullptr && shown->goTo(target, animated)) {
        return;
    }
    PageController* nested = contentPageController();
    // The target goes to the new page from the completion callback, because before that
    // currentPage() may still be the old one.
    contentPageController()->push(HomePageDescription::make(space, HomePageDescription::kMembers), false,
                                  [nested, target, animated](bool) {
                                      if (auto* page = dynamic_cast<SubNavPointHandler*>(nested->currentPage())) {
                                          page->goTo(target, animated);
                                      }
                                  });
}

// With the kits page shown, a members description is accepted, but a second kits description is
// refused, as is a description that is no HomePageDescription. If nothing is shown, or the current
// page is not one of a home's, everything is accepted.
bool HomeController::shouldPush(const PageDescription& description) {
    Page* current = contentPageController()->currentPage();
    if (current == nullptr || !current->pageDescription()) {
        return true;
    }
    if (dynamic_cast<const HomePageDescription*>(current->pageDescription().get()) == nullptr) {
        return true;
    }
    return dynamic_cast<const HomePageDescription*>(&description) != nullptr &&
           description.reuseIdentifier() != current->pageDescription()->reuseIdentifier();
}

}  // namespace plimo::app
