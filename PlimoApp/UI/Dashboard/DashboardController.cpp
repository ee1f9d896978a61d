#include "PlimoApp/UI/Dashboard/DashboardController.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <chrono>

#include "PlimoCore/AppLink.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoApp/Extensions/CatalogDisplay.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/ModalController.hpp"
#include "PlimoApp/PUIKit/NotificationController.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/ThemeManager.hpp"
#include "PlimoApp/PUIKit/VQView.hpp"
#include "PlimoApp/UI/Dashboard/CreateSpaceController.hpp"
#include "PlimoApp/UI/Dashboard/DashboardPageDescription.hpp"
#include "PlimoApp/UI/Dashboard/GlobalNavigator/NavigatorController.hpp"
#include "PlimoApp/UI/Dashboard/HomePage.hpp"
#include "PlimoApp/UI/Dashboard/StoreChangeWatch.hpp"

namespace plimo::app {
namespace {

constexpr std::chrono::seconds kSyncInterval{300};

QPointer<DashboardController>& currentDashboard() {
    static QPointer<DashboardController> dashboard;
    return dashboard;
}

bool sameScope(const std::shared_ptr<Scope>& a, const std::shared_ptr<Scope>& b) { return a == b; }

}  // namespace

DashboardController* DashboardController::instantiate(std::shared_ptr<Session> session) {
    auto* dashboard = new DashboardController(std::move(session));
    currentDashboard() = dashboard;
    return dashboard;
}

DashboardController* DashboardController::current() { return currentDashboard(); }

DashboardController::DashboardController(std::shared_ptr<Session> session) : session_(std::move(session)) {
    setObjectName(QStringLiteral("dashboard"));
    navigator_ = new NavigatorController(NavigatorController::hostFor(*this), nullptr, this);

    pageController_ = new PageController(this);
    pageController_->setObjectName(QStringLiteral("pageController"));
    pageController_->setDataSource(this);
    pageController_->setDelegate(this);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(navigator_);
    layout->addWidget(pageController_, 1);
}

DashboardController::~DashboardController() {
    log::info("Dashboard DEINIT");
    if (BannerHost::current() == this) {
        BannerHost::uninstall();
    }
    // The pages save their state into descriptions this dashboard owns; they go first.
    delete pageController_;
}

void DashboardController::viewDidLoad() {
    BannerHost::install(this);
    const std::shared_ptr<Session> held = session_.lock();
    if (!held) {
        return;
    }
    // A reload may itself save (navigating records the space as used); the watch
    // calls back at the next turn of the event loop, so this never recurses.
    watch_ = std::make_unique<StoreChangeWatch>(held, [this] { reloadScopes(); });
    held->syncIfNeeded(kSyncInterval);
    reloadScopes();
    if (!scope()) {
        if (const std::shared_ptr<Scope> first = Scope::lastUsedScope()) {
            navigate(NavPoint::home(first));
        }
    }
}

std::vector<std::shared_ptr<Scope>> DashboardController::scopes() const {
    std::vector<std::shared_ptr<Scope>> live;
    for (const std::weak_ptr<Scope>& held : scopes_) {
        if (std::shared_ptr<Scope> scope = held.lock()) {
            live.push_back(std::move(scope));
        }
    }
    return live;
}

void DashboardController::reloadScopes() {
    if (!session_.lock()) {
        return;
    }
    const std::vector<std::shared_ptr<Scope>> all = Scope::all();
    scopes_.assign(all.begin(), all.end());
    const std::shared_ptr<Scope> shown = scope();
    const bool stillActive =
        shown && std::any_of(all.begin(), all.end(), [&shown](const auto& s) { return sameScope(s, shown); });
    if (stillActive) {
        navigator_->updateScope();  // the name or the avatar may have changed
        return;
    }
    // Without a space (a new user, or the space went away), the first one a sync
    // brings is shown.
    if (const std::shared_ptr<Scope> first = Scope::lastUsedScope()) {
        navigate(NavPoint::home(first));
    }
}

void DashboardController::navigate(const NavPoint& point) {
    Page* current = pageController_->currentPage();
    const auto* shown =
        current != nullptr ? dynamic_cast<const DashboardPageDescription*>(current->pageDescription().get()) : nullptr;
    if (shown != nullptr && shown->navPoint() == point) {
        if (auto* page = dynamic_cast<DashboardPage*>(current); page != nullptr && point.subPoint().isValid()) {
            page->goTo(point.subPoint(), true);
        }
        return;
    }
    if (const std::shared_ptr<Scope> space = point.scope()) {
        space->setLastUsed(std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()));
        if (const std::shared_ptr<Session> held = session_.lock()) {
            held->saveMainMOC();
        }
    }
    pageController_->push(DashboardPageDescription::make(point));
}

void DashboardController::openAppLink(const AppLink& link) {
    switch (link.kind()) {
    case AppLink::Kind::scope:
    case AppLink::Kind::kit:
    case AppLink::Kind::section:
    case AppLink::Kind::item:
        if (const std::shared_ptr<Scope> space = Scope::fetch(link.spaceID())) {
            navigate(NavPoint::home(space));
        } else {
            Session::trackEvent("App Link", {{"status", "Not found"}});
            log::info("Open link: space not found");
        }
        return;
    case AppLink::Kind::debug:
        // A link from outside never runs a maintenance command by itself; the
        // support console that shows it for the user to run comes later.
        log::info("Open link: debug command received, not run");
        return;
    case AppLink::Kind::update:
    case AppLink::Kind::sendFeedback: log::info("Open link: no destination on the dashboard"); return;
    }
}

void DashboardController::setNavigatorTopInset(int inset) { navigator_->setContentTopInset(inset); }

int DashboardController::navigatorTopInset() const { return navigator_->contentTopInset(); }

bool DashboardController::presentModal(ModalContentController* content) {
    if (modal_) {
        content->deleteLater();
        return false;
    }
    auto modal = std::make_unique<ModalController>();
    modal->present(content, this);
    if (modal->contentController() != content) {
        content->deleteLater();  // the dashboard is in no visible window
        return false;
    }
    modal_ = modal.release();  // the dashboard holds it now
    return true;
}

QRect DashboardController::bannerArea() { return pageController_->geometry(); }

Page* DashboardController::pageFor(PageController&, const std::shared_ptr<PageDescription>& description) {
    const auto* dashboardDescription = dynamic_cast<const DashboardPageDescription*>(description.get());
    if (dashboardDescription != nullptr && dashboardDescription->navPoint().kind() == NavPoint::Kind::home) {
        return new HomePage(session_.lock());
    }
    if (dashboardDescription != nullptr && dashboardDescription->navPoint().kind() == NavPoint::Kind::createScope) {
        return new CreateSpaceController;
    }
    return new DashboardPage;
}

void DashboardController::didChangeCurrentPage(PageController&, Page* page) {
    const auto* dashboardPage = dynamic_cast<DashboardPage*>(page);
    setScope(dashboardPage != nullptr ? dashboardPage->scope() : nullptr);
    const auto* description =
        page != nullptr ? dynamic_cast<const DashboardPageDescription*>(page->pageDescription().get()) : nullptr;
    navigator_->updateSelection(description != nullptr ? std::optional(description->navPoint()) : std::nullopt);
}

void DashboardController::setScope(const std::shared_ptr<Scope>& scope) {
    if (sameScope(scope, scope_.lock())) {
        return;
    }
    scope_ = scope;
    navigator_->reloadData();
    ThemeManager::shared().setCurrent(scope ? makeTheme(*scope) : makeTheme(std::nullopt));
    emit scopeChanged();
}

}  // namespace plimo::app
