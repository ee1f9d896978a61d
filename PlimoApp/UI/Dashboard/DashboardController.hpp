// The dashboard: the main window's content while a session is open. A left
// navigator column beside a page area whose page controller shows one place at a
// time (a space's home, a kit, a search, the space form), each place a
// DashboardPageDescription in its history.
//
// It keeps the live list of the user's active spaces by name and the space shown
// now (scope()), which follows the current page: a change observes the new space,
// reloads the navigator and installs the space's theme. A space deleted or whose
// access is revoked while shown gets one alert until it is answered; "Okay" moves
// to the first remaining space, or to the space form. A sync that brings new spaces
// shows a banner. Ctrl+1…9 show the spaces by name; at most one modal panel covers
// the dashboard at a time. Menu commands reach it through its command router.
//
// On opening it asks the session to sync when the last sync is over five minutes
// old, shows the space used last (with none here yet, it waits for the first sync:
// the space form comes only when the service says the user has no space), and
// starts the screenshot detection when the user turned it on. At most one dashboard exists; current() names
// it. GUI thread only.
#pragma once

#include <QPointer>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

#include "Platform/Threading/ObserverList.hpp"
#include "PlimoApp/Misc/NavPoint.hpp"
#include "PlimoApp/PUIKit/BannerHost.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/ModalContentController.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/ModalController.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/ModalControllerDelegate.hpp"
#include "PlimoApp/PUIKit/NotificationController.hpp"
#include "PlimoApp/PUIKit/RootController.hpp"
#include "PlimoApp/UI/Dashboard/MenuAction.hpp"
#include "PlimoApp/UI/Dashboard/PageController.hpp"

class QLabel;

namespace plimo {
class AppLink;
class ManagedObject;
class Scope;
class ScopeKit;
class Session;
}  // namespace plimo

namespace plimo::app {

class CommandRouter;
class DashboardImports;
class DashboardNotices;
class DashboardScreenshots;
class FirstSyncView;
class NavigatorController;
class DashboardPage;
class FetchedResultsModel;
class ReplaceDropController;

class DashboardController : public RootController,
                            public BannerHost,
                            public ModalControllerDelegate,
                            PageControllerDataSource,
                            PageControllerDelegate {
    Q_OBJECT

public:
    static constexpr int kNavigatorWidth = 72;
    static constexpr int kSyncIntervalSeconds = 300;
    // The attributes of the shown space whose changes the dashboard follows.
    static const std::vector<std::string>& observedScopeKeys();

    // A dashboard for `session`, which becomes current().
    static DashboardController* instantiate(std::shared_ptr<Session> session);
    static DashboardController* current();

    ~DashboardController() override;

    std::shared_ptr<Session> session() const { return session_.lock(); }
    std::shared_ptr<Scope> scope() const { return scope_.lock(); }
    // The user's active spaces by name, live.
    FetchedResultsModel& scopesModel() const { return *scopesModel_; }
    std::vector<std::shared_ptr<Scope>> scopes() const;

    NavigatorController* navigator() const { return navigator_; }
    PageController* pageController() const { return pageController_; }
    CommandRouter& commandRouter() const { return *commandRouter_; }
    // Imports into sections and the file actions; the session's local-API delegate.
    DashboardImports& imports() const { return *imports_; }
    // The session's notices shown as banners, and the plug-in update check.
    DashboardNotices& notices() const { return *notices_; }
    ModalController* modalController() const { return modal_; }
    // The screenshot detection and its notices.
    DashboardScreenshots& screenshots() const { return *screenshots_; }
    // Watches the screenshot folder (nothing when it already does); each new
    // screenshot is imported or offered as the user's preferences say.
    void startScreenshotDetection();
    void stopScreenshotDetection();

    // Shows `point`: a place already shown moves to the point's sub-place; a new
    // one records its space or kit as used, saves and is pushed. The page pushed,
    // or none (refused, or shown in the current page).
    DashboardPage* navigate(const NavPoint& point);
    // Opens the destination of a link: a space's home, a kit (at a version it has),
    // or a section or item in the kit (at the link's version, else the kit's
    // version in use), recording "App Link" ({"status": "Not found"} for a kit,
    // section or item that is not here). A feedback link opens the form even over
    // another panel. A debug link opens the support console with its command filled
    // in, never run: the user presses Run.
    void openAppLink(const AppLink& link);
    // The feedback form with `subject` and `message`, even over another panel.
    void showFeedback(const QString& subject, const QString& message);
    // The support console, with `command` filled in when given, even over another panel.
    void showSupportConsole(const std::optional<QString>& command = std::nullopt);
    // The dashboard's own paste, when no page took it: an app link in the
    // clipboard's text opens; else "Oops" says nothing can be pasted here.
    // Nothing while no space is shown.
    void paste();
    // The navigator's top inset: 24, or 16 in full screen (no title bar above).
    void setNavigatorTopInset(int inset);
    int navigatorTopInset() const;

    // Leaves the edit mode of the page shown (which pauses the sync), so an explicit
    // sync or the quit prompt's sync can run.
    void leaveEditMode();

    // Presents `content` in a modal over the dashboard, one at a time: while one is
    // up, or a blocker (an open pop-up) is in front, `content` is dropped (deleted)
    // and false is answered.
    bool presentModal(ModalContentController* content);
    // No modal panel, no blocker in front (an open pop-up, the replace overlay) and
    // no dialog of the window open: the dashboard's own commands are enabled only then.
    bool isFree() const;
    // The overlay asking for an asset's new file, while it covers the dashboard.
    ReplaceDropController* replaceDropOverlay() const;

    // Plain actions.
    void createSpace();
    void showAllKits();
    void startSpaceSearch();
    void reloadAll();
    // The kit creation form of the shown space, named `name` (empty: unnamed).
    void showCreateKit(const QString& name);

    // --- Removing kits (DashboardKitRemoval.cpp)

    // The kit menu's "Delete Kit": confirmDeleteKit() when `object` is a kit;
    // anything else is ignored.
    void menuActionDeleteKit(const std::shared_ptr<ManagedObject>& object);
    // The kit menu's entries send these with themselves: the kit is the sender's
    // object when the sender is a PMMenuItem; any other sender is ignored.
    Q_INVOKABLE void menuAction_deleteKit(QObject* sender);
    Q_INVOKABLE void menuAction_removePurchase(QObject* sender);
    // Asks "Are you sure you want to delete this Kit?", then deleteKit(). Nothing when
    // the kit does not grant "delete"; the answer is checked again at the click, so
    // a kit deleted or whose right was taken meanwhile is left alone.
    void confirmDeleteKit(const std::shared_ptr<ScopeKit>& kit);
    // Marks the kit deleted and pushes; a kit page showing it gives way to the
    // space's kit list. A refusal is only logged ("Error deleting kit [...]").
    void deleteKit(const std::shared_ptr<ScopeKit>& kit);
    // The kit menu's "Remove Kit From Space" of a store kit: asks "Are you sure you
    // want to remove this Kit?", then removePurchase(). Anything but a kit is ignored.
    void menuActionRemovePurchase(const std::shared_ptr<ManagedObject>& object);
    // Asks the service to take the store kit out of the space under a "Saving"
    // overlay; a failure shows "Unable to remove purchase" with the service's
    // message. On success a sync brings the space's new kit list at once.
    void removePurchase(const std::shared_ptr<ScopeKit>& kit);

    // Banners show over the page area, beside the navigator.
    QWidget* bannerContainer() override { return this; }
    QRect bannerArea() override;
    NotificationController* shownBanner() override { return shownBanner_; }
    void setShownBanner(NotificationController* banner) override { shownBanner_ = banner; }

    void modalControllerWillPresent(ModalController& modal) override;
    void modalControllerWillDismiss(ModalController& modal) override;
    void modalControllerDidDismiss(ModalController& modal) override;

signals:
    void scopeChanged();
    // A space's navigator row should show the space again (name, avatar, status).
    void scopeUpdated();
    // The banner of several new spaces was clicked: the space switcher should open.
    void scopeSwitcherRequested();

protected:
    void viewDidLoad() override;
    // Puts the keyboard on the navigator's list, so Ctrl+1…9 and the arrows work at once.
    void viewDidAppear() override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class ScopeWatch;

    explicit DashboardController(std::shared_ptr<Session> session);

    Page* pageFor(PageController& controller, const std::shared_ptr<PageDescription>& description) override;
    bool shouldPush(PageController& controller, const PageDescription& description) override;
    bool canNavigateTo(PageController& controller, const PageDescription& description) override;
    void didChangeCurrentPage(PageController& controller, Page* page) override;
    Page* makePage(const std::shared_ptr<PageDescription>& description);

    // Shows `content` in a modal of its own, even over another panel.
    void presentOverAll(ModalContentController* content);
    NavPoint firstPlace() const;
    // The first place once it can be known: with no space here and no answer yet from
    // the service, the first sync is awaited rather than the space form offered.
    void showFirstPlace();
    // The first sync view in place of the pages: syncing, or its failure.
    void awaitFirstSync(bool failed);
    void firstSyncEnded(bool failed);
    void endAwaitingFirstSync();
    bool isAwaitingFirstSync() const;
    void setScope(const std::shared_ptr<Scope>& scope);
    void applyTheme();
    void scopeDidChange(Scope& scope);
    void leaveScope();
    void scopesInserted();
    void reloadNavigator();

    std::weak_ptr<Session> session_;
    std::weak_ptr<Scope> scope_;
    FetchedResultsModel* scopesModel_ = nullptr;
    std::vector<int> insertedScopes_;  // rows of spaces inserted in the change batch under way
    bool scopesWereEmpty_ = false;     // the batch under way started from no spaces
    std::shared_ptr<ScopeWatch> scopeWatch_;
    std::unordered_set<const Scope*> alertedScopes_;  // spaces whose leave alert is up
    NavigatorController* navigator_ = nullptr;
    PageController* pageController_ = nullptr;
    std::unique_ptr<CommandRouter> commandRouter_;
    std::shared_ptr<DashboardImports> imports_;  // shared: the session holds it weakly
    std::unique_ptr<DashboardNotices> notices_;
    std::unique_ptr<DashboardScreenshots> screenshots_;
    QPointer<NotificationController> shownBanner_;
    QPointer<ModalController> modal_;               // the modal up now, if any
    FirstSyncView* firstSyncView_ = nullptr;        // made while the first sync is awaited
    std::optional<ObservationToken> pullObserver_;  // while the first sync is awaited
};

}  // namespace plimo::app
