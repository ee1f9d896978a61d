// The dashboard: the main window's content while a session is open. A left
// navigator column beside a page area whose page controller shows one place at a
// time (a space's home with its kits, for now). It keeps the list of the user's
// active spaces by name, re-read whenever the session's main context changes, and
// the current space: the one used last when it opens, else the first a sync
// brings. Changing space installs that space's theme.
//
// On opening it asks the session to sync when the last sync is over five minutes
// old. At most one dashboard exists; current() names it. GUI thread only.
#pragma once

#include <QPointer>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "PlimoApp/PUIKit/BannerHost.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/ModalContentController.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/ModalController.hpp"
#include "PlimoApp/PUIKit/NotificationController.hpp"
#include "PlimoApp/UI/Dashboard/NavPoint.hpp"
#include "PlimoApp/UI/Dashboard/PageController.hpp"
#include "PlimoApp/UI/Shell/RootController.hpp"

class QLabel;

namespace plimo {
class AppLink;
class Scope;
class Session;
}  // namespace plimo

namespace plimo::app {

class NavigatorController;
class StoreChangeWatch;

class DashboardController : public RootController, public BannerHost, PageControllerDataSource, PageControllerDelegate {
    Q_OBJECT

public:
    static constexpr int kNavigatorWidth = 72;

    // A dashboard for `session`, which becomes current().
    static DashboardController* instantiate(std::shared_ptr<Session> session);
    static DashboardController* current();

    ~DashboardController() override;

    const std::shared_ptr<Session> session() const { return session_.lock(); }
    std::shared_ptr<Scope> scope() const { return scope_.lock(); }
    // The user's active spaces, by name.
    std::vector<std::shared_ptr<Scope>> scopes() const;

    NavigatorController* navigator() const { return navigator_; }
    PageController* pageController() const { return pageController_; }

    // Shows `point`: a place already shown moves to the point's sub-place; a new
    // one records the space as used, saves and is pushed.
    void navigate(const NavPoint& point);
    // Opens the destination of a link: the space it names (its home).
    void openAppLink(const AppLink& link);
    // The navigator's top inset: 24, or 16 in full screen (no title bar above).
    void setNavigatorTopInset(int inset);
    int navigatorTopInset() const;

    // Edit mode pauses the sync; there is none yet to leave.
    void leaveEditMode() {}

    // Presents `content` in a modal over the dashboard, one at a time: while one is
    // up, `content` is dropped (deleted) and false is answered.
    bool presentModal(ModalContentController* content);

    // Banners show over the page area, beside the navigator.
    QWidget* bannerContainer() override { return this; }
    QRect bannerArea() override;
    NotificationController* shownBanner() override { return shownBanner_; }
    void setShownBanner(NotificationController* banner) override { shownBanner_ = banner; }

signals:
    void scopeChanged();

protected:
    void viewDidLoad() override;

private:
    explicit DashboardController(std::shared_ptr<Session> session);

    Page* pageFor(PageController& controller, const std::shared_ptr<PageDescription>& description) override;
    void didChangeCurrentPage(PageController& controller, Page* page) override;

    void reloadScopes();
    void setScope(const std::shared_ptr<Scope>& scope);

    std::weak_ptr<Session> session_;
    std::weak_ptr<Scope> scope_;
    std::vector<std::weak_ptr<Scope>> scopes_;
    NavigatorController* navigator_ = nullptr;
    PageController* pageController_ = nullptr;
    std::unique_ptr<StoreChangeWatch> watch_;
    QPointer<NotificationController> shownBanner_;
    QPointer<ModalController> modal_;  // the modal up now, if any
};

}  // namespace plimo::app
