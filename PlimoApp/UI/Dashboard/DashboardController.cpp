#include "PlimoApp/UI/Dashboard/DashboardController.hpp"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <chrono>
#include <optional>
#include <string>

#include "Platform/Store/ObservableManagedObject.hpp"
#include "Platform/Store/Predicate.hpp"
#include "PlimoCore/AppLink.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoCore/Models/General/LifecycleStatus.hpp"
#include "PlimoCore/Models/General/MetaKey.hpp"
#include "PlimoCore/Session/Metrics.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoCore/Sync/SyncNotification.hpp"
#include "PlimoCore/Utilities/NumberExtensions.hpp"
#include "PlimoApp/Extensions/SyncEnds.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/Misc/PMMenuItem.hpp"
#include "PlimoApp/PUIKit/AlertController.hpp"
#include "PlimoApp/PUIKit/BlockView.hpp"
#include "PlimoApp/PUIKit/FetchedResultsModel.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/MenuController.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/ModalController.hpp"
#include "PlimoApp/PUIKit/NotificationController.hpp"
#include "PlimoApp/PUIKit/SpaceTheme.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/ThemeManager.hpp"
#include "PlimoApp/PUIKit/VQTextField.hpp"
#include "PlimoApp/PUIKit/VQView.hpp"
#include "PlimoApp/UI/Dashboard/CommandRouter.hpp"
#include "PlimoApp/UI/Dashboard/ContentNavigator.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/ReplaceDropController.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Search/SearchController.hpp"
#include "PlimoApp/UI/Dashboard/CreateSpaceController.hpp"
#include "PlimoApp/UI/Dashboard/DashboardImports.hpp"
#include "PlimoApp/UI/Dashboard/DashboardNotices.hpp"
#include "PlimoApp/UI/Dashboard/DashboardPageDescription.hpp"
#include "PlimoApp/UI/Dashboard/DashboardScreenshots.hpp"
#include "PlimoApp/UI/Dashboard/FirstSyncView.hpp"
#include "PlimoApp/UI/Dashboard/GlobalNavigator/NavigatorController.hpp"
#include "PlimoApp/UI/Dashboard/HomeController.hpp"
#include "PlimoApp/UI/Dashboard/KitController.hpp"
#include "PlimoApp/UI/Dashboard/KitSwitcher.hpp"
#include "PlimoApp/UI/Dashboard/MenuItem.hpp"
#include "PlimoApp/UI/Dashboard/PageSwipeTracker.hpp"
#include "PlimoApp/UI/DebugInfo/DebugMenu.hpp"
#include "PlimoApp/UI/Feedback/FeedbackController.hpp"
#include "PlimoApp/UI/Menus/CreateKitController.hpp"

namespace plimo::app {
namespace {

// A QPointer turns null by itself when the dashboard is deleted, so current() cannot hand out a
// dangling pointer.
QPointer<DashboardController>& currentDashboard() {
    static QPointer<DashboardController> dashboard;
    return dashboard;
}

// Both states must be active, so a space that is deleted or out of reach drops out of the list.
// The order by name also decides which space a digit key opens and which one leaveScope() picks.
FetchRequest activeScopesByName() {
    FetchRequest request(std::string(Scope::entityName), equal("status", "active") && equal("accessStatus", "active"));
    request.sortDescriptors = {{"name", true}};
    return request;
}

Date dashboardNow() {
    return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
}

// The topmost shown view over the dashboard's own. A banner tells news in a corner
// and covers nothing: what lies under it stays in front.
QWidget* dashboardFrontView(const DashboardController& dashboard) {
    // Qt keeps child widgets in stacking order, the topmost last, so the search runs from the back
    // and ends at the first match.
    const QObjectList& children = dashboard.children();
    for (auto child = children.rbegin(); child != children.rend(); ++child) {
        auto* widget = qobject_cast<QWidget*>(*child);
        if (widget != nullptr && widget->isVisible() && qobject_cast<NotificationController*>(widget) == nullptr) {
            return widget;
        }
    }
    return nullptr;
}

}  // namespace

// Hears the shown space's observed attributes change; holds the dashboard weakly.
class DashboardController::ScopeWatch : public ManagedObjectObserver {
public:
    // Does not keep the dashboard alive. Once the dashboard is gone the pointer is null and a late
    // change is ignored.
    explicit ScopeWatch(DashboardController* dashboard) : dashboard_(dashboard) {}
    void observedObject(ObservableManagedObject& object, const ChangedValues&) override {
        if (auto* scope = dynamic_cast<Scope*>(&object); scope != nullptr && dashboard_) {
            dashboard_->scopeDidChange(*scope);
        }
    }

private:
    QPointer<DashboardController> dashboard_;
};

const std::vector<std::string>& DashboardController::observedScopeKeys() {
    // "status" with the others: a pull that only marks the space deleted must still
    // tell the user.
    static const std::vector<std::string> keys{"accessStatus", "subscriptionData", "name",
                                               "avatarURL",    "themeData",        "status"};
    return keys;
}

// The newest dashboard becomes the current one and the receiver of the window's menu commands. It
// has no parent yet, so the caller must place or delete it.
DashboardController* DashboardController::instantiate(std::shared_ptr<Session> session) {
    auto* dashboard = new DashboardController(std::move(session));
    currentDashboard() = dashboard;
    PMMenuItem::setWindowResponder(dashboard);
    return dashboard;
}

DashboardController* DashboardController::current() { return currentDashboard(); }

// Builds the parts but shows no place yet; that waits for viewDidLoad(). The session is held
// weakly, so each later use locks it first and copes with its absence. The helpers take this
// dashboard by reference and must not be used after it is gone.
DashboardController::DashboardController(std::shared_ptr<Session> session) : session_(std::move(session)) {
    setObjectName(QStringLiteral("dashboard"));
    navigator_ = new NavigatorController(NavigatorController::hostFor(*this), nullptr, this);
    // The banner of several new spaces opens the navigator's space switcher.
    connect(this, &DashboardController::scopeSwitcherRequested, navigator_, &NavigatorController::showScopeSwitcher);
    // A plain click on the navigator's "Kits" row opens the kit switcher over the row.
    navigator_->setKitSwitcherHandler([this](QWidget* kitsRow) {
        // The space is read at the moment of the click, not when the handler is set. Without one
        // there are no kits to switch between, and the click does nothing.
        if (const std::shared_ptr<Scope> shown = scope()) {
            KitSwitcher::present(shown, kitsRow, this,
                                 MenuController::Option::alignTop | MenuController::Option::alignLeft,
                                 [dashboard = QPointer<DashboardController>(this)](const QString& name) {
                                     // The switcher may answer after the dashboard has been
                                     // deleted, hence the weak pointer in place of a plain this.
                                     if (dashboard) {
                                         dashboard->showCreateKit(name);
                                     }
                                 });
        }
    });

    pageController_ = new PageController(this);
    pageController_->setObjectName(QStringLiteral("pageController"));
    // Source and delegate are set before the first push, because a push needs the source to supply
    // its page and the delegate to learn of the change.
    pageController_->setDataSource(this);
    pageController_->setDelegate(this);
    new PageSwipeTracker(*pageController_);  // a child of the controller
    commandRouter_ = std::make_unique<CommandRouter>(*this);
    imports_ = std::make_shared<DashboardImports>(*this);
    notices_ = std::make_unique<DashboardNotices>(*this);
    notices_->updateSketchPluginIfNeeded();
    screenshots_ = std::make_unique<DashboardScreenshots>(*this);
    if (const std::shared_ptr<Session> held = session_.lock()) {
        held->setApiDelegate(imports_);
    }

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(navigator_);
    // The stretch gives the pages the spare width; the navigator keeps to its own.
    layout->addWidget(pageController_, 1);
    // Not on a click: a press on something that takes no keys of its own (a toolbar
    // button, the background) would otherwise hand the keys up to the dashboard and
    // take them from the grid or field that has them.
    setFocusPolicy(Qt::TabFocus);
}

// Takes the dashboard out of everything that could still call it, then takes its parts down in
// order. The pages are deleted by hand because children left to QWidget's destructor die only
// after this class's own members, which the pages still need while saving.
DashboardController::~DashboardController() {
    log::debug("Dashboard DEINIT");
    qApp->removeEventFilter(this);
    // Another dashboard may have installed itself as the host since; its registration must stay.
    if (BannerHost::current() == this) {
        BannerHost::uninstall();
    }
    // The space can outlive the dashboard, so the observer is taken off it here.
    if (const std::shared_ptr<Scope> shown = scope(); shown && scopeWatch_) {
        shown->removeObserver(*scopeWatch_);
    }
    screenshots_.reset();
    // The pages save their state into descriptions this dashboard owns; they go first.
    delete pageController_;
    pageController_ = nullptr;
    commandRouter_.reset();
}

// Runs once the view exists. Without a session it stops after the banner host and the event
// filter, which leaves scopesModel_ null. The model has to be in place before showFirstPlace(),
// which reads the spaces from it.
void DashboardController::viewDidLoad() {
    BannerHost::install(this);
    // The mouse's back and forward buttons walk the history wherever the pointer is.
    qApp->installEventFilter(this);
    const std::shared_ptr<Session> held = session_.lock();
    if (!held) {
        return;
    }
    scopesModel_ = new FetchedResultsModel(*held, activeScopesByName(), this);
    connect(scopesModel_, &FetchedResultsModel::willChangeContent, this, [this] {
        // Each batch of changes starts with a clean list. Whether the list was empty has to be
        // noted now, since the rows are already arriving when objectInserted is heard.
        insertedScopes_.clear();
        scopesWereEmpty_ = scopesModel_->rowCount() == 0;
    });
    connect(scopesModel_, &FetchedResultsModel::objectInserted, this, [this](int row) {
        // Into an empty list every space counts, synced or not; after that only
        // spaces that have been synced.
        const auto inserted = std::dynamic_pointer_cast<Scope>(scopesModel_->object(row));
        if (inserted && (scopesWereEmpty_ || inserted->lastSync())) {
            // Only the row is noted. What to show is decided once in scopesInserted(), after the
            // whole batch, so ten new spaces do not bring ten banners.
            insertedScopes_.push_back(row);
        }
    });
    connect(scopesModel_, &FetchedResultsModel::didChangeContent, this, &DashboardController::scopesInserted);
    // Asked for after the model's signals are connected, so spaces that the sync brings are heard.
    held->syncIfNeeded(std::chrono::seconds(kSyncIntervalSeconds));
    showFirstPlace();
    // The preference is stored as text; a missing one or anything other than "true" leaves
    // detection off.
    if (held->preference(PreferenceKey::screenshotDetection) == std::optional<std::string>("true")) {
        startScreenshotDetection();
    }
}

void DashboardController::startScreenshotDetection() { screenshots_->startDetection(); }

void DashboardController::stopScreenshotDetection() { screenshots_->stopDetection(); }

void DashboardController::viewDidAppear() {
    RootController::viewDidAppear();
    // Steps in only when nothing has the focus, so a page that has already claimed the keys keeps
    // them.
    if (window() != nullptr && QApplication::focusWidget() == nullptr) {
        navigator_->listView()->setFocus();
    }
}

// Returns a copy in the model's order, which stays valid while a navigation changes the model.
// Empty before viewDidLoad() has made the model.
std::vector<std::shared_ptr<Scope>> DashboardController::scopes() const {
    std::vector<std::shared_ptr<Scope>> live;
    if (scopesModel_ == nullptr) {
        return live;
    }
    for (const std::shared_ptr<ManagedObject>& object : scopesModel_->objects()) {
        if (auto space = std::dynamic_pointer_cast<Scope>(object)) {
            live.push_back(std::move(space));
        }
    }
    return live;
}

// Picks the space used last, or the space form when there is none. With A never used, B used at
// 10:00 and C at 9:00, B replaces A, C fails against B, and B is shown.
NavPoint DashboardController::firstPlace() const {
    const std::vector<std::shared_ptr<Scope>> all = scopes();
    if (all.empty()) {
        return NavPoint::createScope();
    }
    std::shared_ptr<Scope> best = all.front();
    for (const std::shared_ptr<Scope>& candidate : all) {
        const std::optional<Date> bestUsed = best->lastUsed();
        const std::optional<Date> used = candidate->lastUsed();
        // A space with no date never replaces the best one, and equal dates keep the earlier. If
        // none was ever used, the first by name wins.
        if (used && (!bestUsed || *used > *bestUsed)) {
            best = candidate;
        }
    }
    return NavPoint::home(best);
}

// Decides between a real place and the wait for the first sync. scopesInserted() and
// firstSyncEnded() call it again when news arrives, so it must stay repeatable.
void DashboardController::showFirstPlace() {
    const std::shared_ptr<Session> held = session_.lock();
    // Waiting makes sense only with a live session, no stored spaces and no earlier sync. After an
    // earlier sync an empty list is a real answer, and firstPlace() then gives the space form.
    if (!held || !scopes().empty() || held->lastSync()) {
        endAwaitingFirstSync();
        navigate(firstPlace());
        return;
    }
    // A sync that has already failed shows its failure at once instead of a progress view that
    // nothing would end.
    awaitFirstSync(held->syncError().has_value());
}

// Enters the waiting state or updates it. View and observer are each made only once, so a second
// call after a failed retry merely changes what the view shows.
void DashboardController::awaitFirstSync(bool failed) {
    if (firstSyncView_ == nullptr) {
        firstSyncView_ = new FirstSyncView(this);
        if (auto* row = qobject_cast<QBoxLayout*>(layout())) {
            row->addWidget(firstSyncView_, 1);  // in the pages' place
        }
        connect(firstSyncView_, &FirstSyncView::retryRequested, this, [this] {
            if (const std::shared_ptr<Session> held = session_.lock()) {
                firstSyncView_->showSyncing();
                // The view goes back to progress before the sync starts, so the old failure does
                // not stay up during the retry.
                held->sync();
            }
        });
    }
    // Besides listening for the end of a pull, this value is the waiting flag that
    // isAwaitingFirstSync() reads. It has to be set before this method returns.
    if (!pullObserver_) {
        pullObserver_.emplace(observeSyncEnds(SyncNotification::pullDidFinishName, this,
                                              [this](bool failed) { firstSyncEnded(failed); }));
    }
    pageController_->hide();
    firstSyncView_->show();
    if (failed) {
        const std::shared_ptr<Session> held = session_.lock();
        const std::optional<SyncError> error = held ? held->syncError() : std::nullopt;
        // A lost connection is told apart from other failures. When the session is gone or holds
        // no error, the general failure is shown.
        firstSyncView_->showFailure(error && error->code == SyncError::Code::connectionFailed);
    } else {
        firstSyncView_->showSyncing();
    }
}

// A failed pull keeps the wait going with its failure shown, unless spaces have arrived all the
// same. A successful one ends the wait even when it brought nothing.
void DashboardController::firstSyncEnded(bool failed) {
    if (!isAwaitingFirstSync()) {
        return;
    }
    if (!scopes().empty() || !failed) {
        // The service has answered: its spaces, or the space form for a user with none.
        showFirstPlace();
        // With no spaces and no sync date, showFirstPlace() goes back to waiting. The pull did
        // succeed, though, so the wait is ended here and the space form shown.
        if (isAwaitingFirstSync()) {
            endAwaitingFirstSync();
            navigate(NavPoint::createScope());
        }
        return;
    }
    awaitFirstSync(true);
}

// Also called when no wait was going on; each step then changes nothing. The view is kept hidden
// for a later wait rather than deleted.
void DashboardController::endAwaitingFirstSync() {
    pullObserver_.reset();
    if (firstSyncView_ != nullptr) {
        firstSyncView_->hide();
    }
    pageController_->show();
}

bool DashboardController::isAwaitingFirstSync() const { return pullObserver_.has_value(); }

// The one way to a new place within this class. The result is null when the push yields no page or
// one that is not a dashboard page.
DashboardPage* DashboardController::navigate(const NavPoint& point) {
    return dynamic_cast<DashboardPage*>(pageController_->push(DashboardPageDescription::make(point)));
}

// Passes makePage() as the factory, for when the controller has no page of this kind to use again.
Page* DashboardController::pageFor(PageController& controller, const std::shared_ptr<PageDescription>& description) {
    return controller.dequeueReusablePage(description, [this](const auto& made) { return makePage(made); });
}

// The strings must match the reuse identifiers of the page descriptions exactly. An unknown one
// gets a plain DashboardPage, so pageFor() has a page to give rather than null.
Page* DashboardController::makePage(const std::shared_ptr<PageDescription>& description) {
    const QString& reuse = description->reuseIdentifier().rawValue;
    if (reuse == QLatin1String("KitController")) {
        return new KitController;
    }
    if (reuse == QLatin1String("HomeController")) {
        return new HomeController;
    }
    if (reuse == QLatin1String("CreateSpaceController")) {
        return new CreateSpaceController;
    }
    if (reuse == QLatin1String("ScopeSearchController")) {
        return new SearchController;
    }
    return new DashboardPage;
}

// Answers whether a push adds a page, and does the work that goes with leaving the current one.
// False means the current page stays, perhaps moved to another spot within itself.
bool DashboardController::shouldPush(PageController& controller, const PageDescription& description) {
    Page* current = controller.currentPage();
    const auto* shown =
        current != nullptr ? dynamic_cast<const DashboardPageDescription*>(current->pageDescription().get()) : nullptr;
    // Nothing is shown yet, or not a dashboard place, so there is nothing to compare with. This
    // returns before the use is recorded below.
    if (shown == nullptr) {
        return true;
    }
    const auto* wanted = dynamic_cast<const DashboardPageDescription*>(&description);
    if (wanted == nullptr) {
        return false;
    }
    if (wanted->reuseIdentifier() == shown->reuseIdentifier() && wanted->navPoint() == shown->navPoint()) {
        // The place is shown already: its page moves to the sub-place, in place.
        std::optional<SubNavPoint> sub = wanted->navPoint().subNavPoint();
        // An explicit sub-place wins; a search query serves as one only when none is given. With
        // neither, the page stays exactly as it is.
        if (const std::optional<SearchNavPoint>& query = wanted->navPoint().searchQuery(); query && !sub) {
            sub = SubNavPoint(*query);
        }
        if (sub) {
            if (auto* page = dynamic_cast<DashboardPage*>(current)) {
                page->goTo(*sub, true);
            }
        }
        return false;
    }
    // The use is dated at the push, not on a step back or forward. firstPlace() later compares the
    // dates of the spaces.
    const std::shared_ptr<ManagedObject> used = wanted->navPoint().object();
    if (auto space = std::dynamic_pointer_cast<Scope>(used)) {
        space->setLastUsed(dashboardNow());
    } else if (auto kit = std::dynamic_pointer_cast<ScopeKit>(used)) {
        kit->setLastUsed(dashboardNow());
    }
    // Saved right away, so the date does not depend on some later save.
    if (used) {
        if (const std::shared_ptr<Session> held = session()) {
            held->saveMainMOC();
        }
    }
    // The navigator left behind keeps no forward entries in the state it saves.
    if (auto* navigator = dynamic_cast<ContentNavigator*>(current)) {
        navigator->contentPageController()->removeForwardHistory();
    }
    return true;
}

// Guards places kept in the history: a kit may have been deleted since it was last shown, and then
// it is refused. Places of other kinds pass.
bool DashboardController::canNavigateTo(PageController&, const PageDescription& description) {
    const auto* place = dynamic_cast<const DashboardPageDescription*>(&description);
    if (place == nullptr || place->navPoint().kind() != NavPoint::Kind::kit) {
        return true;
    }
    const std::shared_ptr<ScopeKit>& kit = place->navPoint().scopeKit();
    return kit && kit->status() == "active";
}

// The space follows the page, never the other way round. Without a page, or with a page that has
// no space, the space becomes null and the navigator's selection is cleared.
void DashboardController::didChangeCurrentPage(PageController&, Page* page) {
    const auto* dashboardPage = dynamic_cast<DashboardPage*>(page);
    setScope(dashboardPage != nullptr ? dashboardPage->scope() : nullptr);
    const auto* description =
        page != nullptr ? dynamic_cast<const DashboardPageDescription*>(page->pageDescription().get()) : nullptr;
    navigator_->updateSelection(description != nullptr ? std::optional(description->navPoint()) : std::nullopt);
}

void DashboardController::setScope(const std::shared_ptr<Scope>& scope) {
    const std::shared_ptr<Scope> previous = scope_.lock();
    // Moving between pages of one space ends here, so observer, theme and navigator are left
    // alone.
    if (scope == previous) {
        return;
    }
    // The same watch object serves one space after another. It must leave the old one first, or
    // changes there would still reach scopeDidChange().
    if (previous && scopeWatch_) {
        previous->removeObserver(*scopeWatch_);
    }
    // Stored before the steps below, because applyTheme() reads it back through scope().
    scope_ = scope;
    if (scope) {
        if (!scopeWatch_) {
            scopeWatch_ = std::make_shared<ScopeWatch>(this);
        }
        // Only the attributes listed in observedScopeKeys() are watched; a new one that the
        // navigator or theme depends on has to be added there.
        scope->addObserver(scopeWatch_, observedScopeKeys());
    }
    navigator_->reloadData();
    applyTheme();
    emit scopeChanged();
}

// Without a space the default theme is set, so the colours of the last space do not linger.
void DashboardController::applyTheme() {
    const std::shared_ptr<Scope> shown = scope();
    ThemeManager::shared().setCurrent(shown ? makeTheme(*shown) : makeTheme(std::nullopt));
}

void DashboardController::reloadNavigator() { navigator_->updateScope(); }

// Answers a change of the space being shown. Lost access or deletion raises an alert, and the user
// moves on only by answering it; theme and navigator are brought up to date in either case.
void DashboardController::scopeDidChange(Scope& changed) {
    if (changed.status() != "active" || changed.joinStatus() == JoinStatus::revoked) {
        // Deletion takes precedence: a space both deleted and revoked is reported as deleted.
        const bool deleted = changed.status() != "active";
        // One leave alert per space until it is answered: later changes of the same
        // space would otherwise stack alerts.
        if (alertedScopes_.insert(&changed).second) {
            auto* alert =
                new AlertController(deleted ? QStringLiteral("Space Deleted") : QStringLiteral("You've been removed"),
                                    StyledText(deleted ? "This space has been deleted by the owner."
                                                       : "Your access to this space has been revoked."));
            alert->setObjectName(QStringLiteral("leaveSpaceAlert"));
            // Serves only as a key for the erase below and is not followed, so it does no harm if
            // the space object is gone by then.
            const Scope* key = &changed;
            alert->addAction(QStringLiteral("Okay"), AlertAction::Style::defaultStyle,
                             [self = QPointer<DashboardController>(this), key](AlertAction&, bool) {
                                 if (self) {
                                     // Freed before leaving, so the same space can raise an alert
                                     // again if it is shown later.
                                     self->alertedScopes_.erase(key);
                                     self->leaveScope();
                                 }
                             });
            alert->present(this);
        }
    }
    applyTheme();
    reloadNavigator();
    emit scopeUpdated();
}

// Goes to the first remaining space by name, or to the space form when none is left. It relies on
// the model listing active spaces only, which keeps a deleted one from being picked again.
void DashboardController::leaveScope() {
    const std::vector<std::shared_ptr<Scope>> remaining = scopes();
    navigate(remaining.empty() ? NavPoint::createScope() : NavPoint::home(remaining.front()));
}

// Settles what a batch of new spaces leads to, in this order: nothing recorded, the end of the
// first wait, the space form replaced, a banner for one space, a banner for several. The list is
// emptied as it is read, so no row is reported twice.
void DashboardController::scopesInserted() {
    const std::vector<int> inserted = std::exchange(insertedScopes_, {});
    if (inserted.empty()) {
        return;
    }
    if (isAwaitingFirstSync()) {
        showFirstPlace();  // the first spaces arrived: no banner, the space itself
        return;
    }
    // A new user's first sync brings the spaces while the space form stands in
    // for them: the space used last is shown instead of a banner.
    Page* current = pageController_->currentPage();
    const auto* shown =
        current != nullptr ? dynamic_cast<const DashboardPageDescription*>(current->pageDescription().get()) : nullptr;
    // Only when the form is the sole page. A user who opened it from another place has more pages
    // in the history and keeps the form, with a banner instead.
    if (shown != nullptr && shown->navPoint().kind() == NavPoint::Kind::createScope &&
        pageController_->pages().size() == 1) {
        navigate(firstPlace());
        return;
    }
    std::shared_ptr<Scope> single;
    // The row is looked up only for a single insertion; for several spaces their number is all
    // that counts.
    if (inserted.size() == 1) {
        single = std::dynamic_pointer_cast<Scope>(scopesModel_->object(inserted.front()));
    }
    NotificationController* banner = nullptr;
    if (single && single->lastSync()) {
        banner =
            new NotificationController(QStringLiteral("New Space"),
                                       QStringLiteral("View ") + toQString(single->name()) + QStringLiteral(" space"));
        banner->setObjectName(QStringLiteral("newSpaceBanner"));
        banner->show(true, NotificationController::handlerFromFlag(
                               [self = QPointer<DashboardController>(this), single](bool cancelClicked) {
                                   // The handler holds the space itself, so the click still finds
                                   // it after rows have moved. Dismissing the banner leaves the
                                   // user in place.
                                   if (self && !cancelClicked) {
                                       self->navigate(NavPoint::home(single));
                                   }
                               }));
        return;
    }
    banner =
        new NotificationController(QStringLiteral("Spaces Synced"), QStringLiteral("Click here to view your spaces"));
    banner->setObjectName(QStringLiteral("newSpaceBanner"));
    banner->show(
        true, NotificationController::handlerFromFlag([self = QPointer<DashboardController>(this)](bool cancelClicked) {
            if (self && !cancelClicked) {
                emit self->scopeSwitcherRequested();
            }
        }));
}

// Control with a digit from 1 to 9 opens the space at that place in the list: Control+3 opens
// index 2. With four spaces Control+7 matches none and goes on to the base class, like other keys.
void DashboardController::keyPressEvent(QKeyEvent* event) {
    if ((event->modifiers() & Qt::ControlModifier) != 0 && event->key() >= Qt::Key_1 && event->key() <= Qt::Key_9) {
        const int n = event->key() - Qt::Key_0;
        const std::vector<std::shared_ptr<Scope>> all = scopes();
        if (n <= static_cast<int>(all.size())) {
            navigate(NavPoint::home(all[static_cast<std::size_t>(n - 1)]));
            event->accept();
            return;
        }
    }
    RootController::keyPressEvent(event);
}

// Installed on the application, it sees the events of all its objects and must let through what it
// does not use. A press counts only on a widget inside this dashboard, with no panel open.
bool DashboardController::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Qt sends a press to the native window object before the widget. That object gives null
        // here and passes, so one press does not step twice.
        auto* widget = qobject_cast<QWidget*>(watched);
        const bool back = mouse->button() == Qt::BackButton;
        if ((back || mouse->button() == Qt::ForwardButton) && widget != nullptr && widget->window() == window() &&
            isAncestorOf(widget) && isFree()) {
            MenuItem item(QString(), back ? MenuAction::goBack : MenuAction::goForward);
            item.setTarget(this);
            // Sent as a menu command, so the buttons follow the same path as Back and Forward
            // chosen from a menu.
            commandRouter_->trigger(item);
            // The press ends here, so the widget under the pointer does not act on it too.
            return true;
        }
    }
    return RootController::eventFilter(watched, event);
}

// Finds the linked object in the local store and navigates to it. What is not stored here is not
// fetched from the service: an unknown space is ignored, and an unknown kit is only recorded as
// not found.
void DashboardController::openAppLink(const AppLink& link) {
    log::debug([&] {
        return "Open link: kind " + std::to_string(static_cast<int>(link.kind())) + " space " + link.spaceID() +
               " object " + link.objectID();
    });
    const std::shared_ptr<Session> held = session();
    // Null without a session, and each lookup below then counts as a miss. The shared pointer
    // above keeps the session alive while this plain pointer is in use.
    ObjectContext* context = held ? held->mainMOC().get() : nullptr;
    switch (link.kind()) {
    case AppLink::Kind::scope:
        if (const std::shared_ptr<Scope> space = context ? Scope::fetch(link.spaceID(), context) : nullptr) {
            navigate(NavPoint::home(space));
        }
        return;
    case AppLink::Kind::kit: {
        const std::shared_ptr<ScopeKit> kit =
            context ? ScopeKit::fetch(link.objectID(), link.spaceID(), context) : nullptr;
        if (!kit) {
            Session::trackEvent("App Link", {{"status", "Not found"}});
            return;
        }
        std::optional<KitNavPoint> sub;
        if (link.version()) {
            // A version that the kit does not have leaves the sub-place empty, and the link still
            // opens the kit.
            if (std::shared_ptr<KitVersion> version = kit->version(saturatingCast<std::int64_t>(*link.version()))) {
                sub = KitNavPoint::version(std::move(version));
            }
        }
        navigate(NavPoint::kit(kit, sub));
        Session::trackEvent("App Link");
        return;
    }
    case AppLink::Kind::section:
    case AppLink::Kind::item: {
        // Sections and items share one path: the object's ID leads to its kit's ID, that to the
        // kit, and only then is the object itself looked up in the wanted version.
        const bool isSection = link.kind() == AppLink::Kind::section;
        const std::optional<std::string> kitID =
            context ? (isSection ? Section::kitIDFor(link.objectID()) : Item::kitIDFor(link.objectID())) : std::nullopt;
        const std::shared_ptr<ScopeKit> kit = kitID ? ScopeKit::fetch(*kitID, link.spaceID(), context) : nullptr;
        if (!kit) {
            Session::trackEvent("App Link", {{"status", "Not found"}});
            return;
        }
        // A link without a version means the version of the kit in use.
        const std::int64_t version = link.version() ? saturatingCast<std::int64_t>(*link.version()) : kit->useVersion();
        std::optional<KitNavPoint> sub;
        // If the object is missing from that version, the kit opens without a sub-place rather
        // than the link failing.
        if (isSection) {
            if (std::shared_ptr<Section> section = Section::fetch(link.objectID(), version, context)) {
                sub = KitNavPoint::section(std::move(section));
            }
        } else if (std::shared_ptr<Item> item = Item::fetch(link.objectID(), version, context)) {
            sub = KitNavPoint::item(std::move(item));
        }
        navigate(NavPoint::kit(kit, sub));
        Session::trackEvent("App Link");
        return;
    }
    case AppLink::Kind::debug:
        // Only filled in: a link from outside never runs a maintenance command by itself.
        showSupportConsole(link.action() ? std::optional(toQString(*link.action())) : std::nullopt);
        return;
    case AppLink::Kind::update: return;  // the application shell answers update links
    case AppLink::Kind::sendFeedback:
        showFeedback(QStringLiteral("Plimo support request"), QString());
        Session::trackEvent("App Link");
        return;
    }
}

void DashboardController::showFeedback(const QString& subject, const QString& message) {
    presentOverAll(new FeedbackController(subject, message));
}

void DashboardController::showSupportConsole(const std::optional<QString>& command) {
    auto* console = new DebugMenu(session());
    // The view is loaded before the command is filled in, so its field exists by then. A command
    // of blanks only leaves the console as it is.
    console->loadViewIfNeeded();
    if (command && !command->trimmed().isEmpty()) {
        console->fillCommand(*command);
    }
    presentOverAll(console);
}

void DashboardController::presentOverAll(ModalContentController* content) {
    // Not through presentModal(): help opens even over another panel.
    content->setDelegate(this);
    auto* modal = new ModalController();
    modal->present(content, this);
}

// Handles a paste that reaches the dashboard itself. A link on the clipboard is opened; anything
// else, an empty clipboard included, gets the banner. Without a space nothing happens.
void DashboardController::paste() {
    if (!scope()) {
        return;
    }
    const QString text = QGuiApplication::clipboard()->text().trimmed();
    if (const std::optional<AppLink> link = text.isEmpty() ? std::nullopt : AppLink::fromURL(toStdString(text))) {
        openAppLink(*link);
        return;
    }
    auto* banner = new NotificationController(QStringLiteral("Oops"),
                                              QStringLiteral("You can't paste here. Open a Kit to add assets."));
    banner->setObjectName(QStringLiteral("pasteRefusedBanner"));
    banner->show(true);
}

void DashboardController::setNavigatorTopInset(int inset) { navigator_->setContentTopInset(inset); }

int DashboardController::navigatorTopInset() const { return navigator_->contentTopInset(); }

void DashboardController::leaveEditMode() {
    // Pages of other kinds have no edit mode to leave, so the cast doubles as the test.
    if (auto* navigator = dynamic_cast<ContentNavigator*>(pageController_->currentPage())) {
        navigator->leaveEditMode();
    }
}

// Tells whether the dashboard may take input or open a panel. It is busy with a panel of its own,
// with a blocking view or replace overlay in front, or with a modal window anywhere in the
// application.
bool DashboardController::isFree() const {
    if (modal_) {
        return false;
    }
    QWidget* front = dashboardFrontView(*this);
    if (qobject_cast<BlockView*>(front) != nullptr || qobject_cast<ReplaceDropController*>(front) != nullptr) {
        return false;
    }
    return QApplication::activeModalWidget() == nullptr;
}

// An overlay that is already closed can still be the front view; it counts as none here.
ReplaceDropController* DashboardController::replaceDropOverlay() const {
    auto* overlay = qobject_cast<ReplaceDropController*>(dashboardFrontView(*this));
    return overlay != nullptr && !overlay->isClosed() ? overlay : nullptr;
}

// Takes over the content whatever the outcome: on false it is already due for deletion, so the
// caller must not use it again.
bool DashboardController::presentModal(ModalContentController* content) {
    if (modal_ || !isFree()) {
        content->deleteLater();
        return false;
    }
    // Held by a unique pointer until the panel is really up, so the early return below cleans up
    // the controller.
    auto modal = std::make_unique<ModalController>();
    content->setDelegate(this);
    modal->present(content, this);
    if (modal->contentController() != content) {
        content->deleteLater();  // the dashboard is in no visible window
        return false;
    }
    modal_ = modal.release();  // the dashboard holds it now
    return true;
}

// Covers panels that did not come through presentModal() as well, so isFree() sees them too.
void DashboardController::modalControllerWillPresent(ModalController& modal) { modal_ = &modal; }

// Cleared before the panel is gone, so a panel opened in the meantime can take the slot, and
// modalControllerDidDismiss() can tell by it.
void DashboardController::modalControllerWillDismiss(ModalController&) { modal_ = nullptr; }

// Hands the keys back to the content once the last panel has closed. If another one is up, or
// something else blocks the dashboard, the focus stays where it is.
void DashboardController::modalControllerDidDismiss(ModalController&) {
    if (modal_ || !isFree()) {
        return;
    }
    auto* navigator = dynamic_cast<ContentNavigator*>(pageController_->currentPage());
    if (navigator == nullptr) {
        return;
    }
    if (Page* content = navigator->contentPageController()->currentPage()) {
        content->setFocus();
    } else if (QWidget* focus = QApplication::focusWidget()) {
        // With no content page to take the keys, they are taken from whatever widget the panel
        // left them on.
        focus->clearFocus();
    }
}

void DashboardController::createSpace() { navigate(NavPoint::createScope()); }

void DashboardController::showAllKits() {
    if (const std::shared_ptr<Scope> shown = scope()) {
        navigate(NavPoint::home(shown, HomeNavPoint::allKits()));
    }
}

void DashboardController::startSpaceSearch() {
    // The empty query opens the search page with nothing searched yet.
    if (const std::shared_ptr<Scope> shown = scope()) {
        navigate(NavPoint::search(shown, SearchNavPoint{}));
    }
}

void DashboardController::reloadAll() {
    if (auto* page = dynamic_cast<DashboardPage*>(pageController_->currentPage())) {
        page->refresh();
    }
}

void DashboardController::showCreateKit(const QString& name) {
    const std::shared_ptr<Scope> shown = scope();
    if (!shown) {
        return;
    }
    auto* panel = new CreateKitController(shown);
    // Filled in before the panel is handed over, because presentModal() may refuse it and schedule
    // its deletion.
    panel->field()->setText(name);
    presentModal(panel);
}

// The pages' rectangle in the dashboard's own coordinates, so banners stay clear of the navigator.
QRect DashboardController::bannerArea() { return pageController_->geometry(); }

}  // namespace plimo::app
