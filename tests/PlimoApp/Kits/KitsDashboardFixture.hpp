// A dashboard over a store of its own, for the kits pages and panels. The tests
// never turn the event loop while the dashboard is open: its first account refresh
// has no service to reach and would end the session.
#pragma once

#include <QCoreApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <memory>
#include <string>

#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoApp/Misc/NavPoint.hpp"
#include "PlimoApp/UI/Dashboard/CommandRouter.hpp"
#include "PlimoApp/UI/Dashboard/DashboardController.hpp"
#include "PlimoApp/UI/Dashboard/DashboardPageDescription.hpp"
#include "tests/support/SpaceKitFixture.hpp"
#include "tests/support/app/AppTestSupport.hpp"

namespace plimo::app::testing {

// The production configuration, which the web addresses of spaces and kits read.
inline void setUpKitsTestConfig() { setUpProductionConfig(); }

class KitsDashboardFixture : public test::SpaceKitFixture {
protected:
    KitsDashboardFixture() {
        setUpKitsTestConfig();
        session->setSyncEnabled(false);
    }
    ~KitsDashboardFixture() override {
        window_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Opens the dashboard in a shown window with a menu bar of command items.
    DashboardController& open(QSize size = QSize(1120, 720)) {
        main().save();
        window_ = std::make_unique<QMainWindow>();
        CommandRouter::installCommandItems(*window_->menuBar());
        dashboard_ = DashboardController::instantiate(session);
        window_->setCentralWidget(dashboard_);
        window_->resize(size);
        window_->show();
        dashboard_->loadViewIfNeeded();
        return *dashboard_;
    }

    // The name of the kit the dashboard shows, or "".
    std::string shownKit() const {
        Page* page = dashboard_->pageController()->currentPage();
        const auto* description =
            page != nullptr ? dynamic_cast<const DashboardPageDescription*>(page->pageDescription().get()) : nullptr;
        if (description == nullptr || description->navPoint().kind() != NavPoint::Kind::kit) {
            return "";
        }
        return description->navPoint().scopeKit()->name();
    }

    std::unique_ptr<QMainWindow> window_;
    DashboardController* dashboard_ = nullptr;
};

}  // namespace plimo::app::testing
