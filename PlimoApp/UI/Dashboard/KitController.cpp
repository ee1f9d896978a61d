/*
 * Runs the dashboard's view of one kit: it turns navigation targets into pages, keeps the section
 * column in step with the page shown, and syncs the version that page belongs to. restoreState()
 * sets kit_ and fills the inner page controller; page changes come back through
 * didChangeCurrentPage(), which sets version_, and a new version starts its own observation and
 * sync. Results reach handleSyncStatus(), which drives the loading bar, the re-sync timer and
 * syncFailure_. The banners are built from that failure, the kit's stored error and the version
 * number. saveState() lets go of the kit and its version again.
 */
#include "PlimoApp/UI/Dashboard/KitController.hpp"

#include <QBoxLayout>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QVBoxLayout>
#include <QWidget>
#include <chrono>
#include <exception>

#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Notify/NotificationCenter.hpp"
#include "Platform/Store/ObservableManagedObject.hpp"
#include "PlimoCore/ActionCoordinator/ActionCoordinator.hpp"
#include "PlimoCore/ActionCoordinator/ActionMoveSection.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoCore/Session/Metrics.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoCore/Sync/SyncNotification.hpp"
#include "PlimoCore/Utilities/Browser.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/PUIKit/AlertController.hpp"
#include "PlimoApp/PUIKit/AppCustomizations/BannerItem.hpp"
#include "PlimoApp/PUIKit/AppCustomizations/LoadingBar.hpp"
#include "PlimoApp/PUIKit/Icons.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/MenuController.hpp"
#include "PlimoApp/PUIKit/NotificationController.hpp"
#include "PlimoApp/PUIKit/Toast.hpp"
#include "PlimoApp/PUIKit/Toolbar.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/UI/Dashboard/ContentNavigationView.hpp"
#include "PlimoApp/UI/Dashboard/ContentPage.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitOrphansController.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitOverviewPage.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitPageDescription.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitSearchController.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitSectionPage.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitTrashController.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitVersionOverview.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/Menus/KitSettingsController.hpp"
#include "PlimoApp/UI/Dashboard/DashboardController.hpp"
#include "PlimoApp/UI/Dashboard/DashboardPageDescription.hpp"
#include "PlimoApp/UI/Dashboard/KitNavigator/KitNavigatorColumn.hpp"
#include "PlimoApp/UI/Dashboard/MenuItem.hpp"

namespace plimo::app {

namespace {

// The result points into the caller's optional, so it is good only while `target` lives. Null
// stands both for no target and for a target that is not a kit's.
const KitNavPoint* kitTarget(const std::optional<SubNavPoint>& target) {
    return target ? std::get_if<KitNavPoint>(&*target) : nullptr;
}

// Two pointers may stand for the same stored object, so the object ids decide when the pointers
// differ. Two nulls count as the same, which lets versionDidChange ignore a step from no version
// to no version.
bool sameKitObject(const std::shared_ptr<ManagedObject>& one, const std::shared_ptr<ManagedObject>& other) {
    return one == other || (one && other && one->objectID() == other->objectID());
}

// What a kit page description is about: its section, else its version, else its kit.
std::shared_ptr<ManagedObject> kitDescriptionTarget(const KitPageDescription& description) {
    if (description.kitSection()) {
        return description.kitSection();
    }
    if (description.version()) {
        return description.version();
    }
    return description.kit();
}

// Number 0 is the draft; releases have numbers above it. A null version is not a draft.
bool isSharedDraft(const std::shared_ptr<KitVersion>& version) { return version && version->versionNumber() == 0; }

// Null when no page is shown or the page is not a kit page. The description is borrowed from the
// page, so use the pointer at once and do not store it.
const KitPageDescription* currentKitDescription(PageController& pages) {
    Page* current = pages.currentPage();
    return current != nullptr ? dynamic_cast<const KitPageDescription*>(current->pageDescription().get()) : nullptr;
}

// Asks the service for the kit of `page` with its versions. Once installed, a
// release syncs nothing else: while one is shown, a fetch that fails is its failed
// sync, told as the draft's is, and one that goes through ends a failure shown.
void fetchVersions(KitController& page) {
    const std::shared_ptr<Session> session = Session::current();
    const std::shared_ptr<ScopeKit> kit = page.kit();
    if (!session || !kit) {
        return;
    }
    // The answer is tied to the kit id as well as to the page. The page object can outlive its kit
    // and show another one, so an answer for the earlier kit has to be recognised by its id and
    // dropped.
    session->fetchVersionsFor(
        *kit, [shown = QPointer<KitController>(&page), kitID = kit->kitID()](const std::optional<SyncError>& error) {
            // The page pointer is looked at only inside runMain, because a QPointer to a widget
            // must be checked on the GUI thread.
            runMain([shown, kitID, error] {
                const std::shared_ptr<KitVersion> version =
                    shown && shown->kit() && shown->kit()->kitID() == kitID ? shown->version() : nullptr;
                if (!version || version->versionNumber() == 0) {
                    return;  // the draft's own sync tells how it went
                }
                if (error) {
                    shown->handleSyncStatus(QStringLiteral("error"),
                                            KitController::SyncFailure{error->code, toQString(error->message)});
                } else if (shown->syncFailure()) {
                    // Sent only to end a failure on show. Otherwise each successful fetch would
                    // restart the re-sync timer and announce "Up to date" for a release that had
                    // no trouble.
                    shown->handleSyncStatus(QStringLiteral("done"));
                }
            });
        });
}

}  // namespace

// Queued notifications reach the page through this, and only while it lives.
struct KitController::Target {
    // Not owned. The page keeps the lasting strong reference to its Target while callbacks hold
    // weak ones, so resetting target_ in the destructor is what keeps queued work away from this
    // pointer.
    KitController* page;
};

// Hands changes of the observed kit to the page, on the GUI thread, later.
class KitController::KitWatch : public ManagedObjectObserver {
public:
    explicit KitWatch(std::weak_ptr<Target> target) : target_(std::move(target)) {}
    // What changed is ignored: kitDidChange reads the kit afresh, so several changes queued
    // together end in the same state.
    void observedObject(ObservableManagedObject&, const ChangedValues&) override {
        runMain([target = target_] {
            if (const std::shared_ptr<Target> alive = target.lock()) {
                alive->page->kitDidChange();
            }
        });
    }

private:
    std::weak_ptr<Target> target_;
};

KitController::KitController(QWidget* parent)
    : ContentNavigator(parent),
      target_(std::make_shared<Target>(Target{this})),
      column_(new KitNavigatorColumn),
      loadingBar_(new LoadingBar) {
    setObjectName(QStringLiteral("kitController"));
    // The section column added below takes the place of the base class's collection view.
    navView()->collectionView()->hide();
    // The cast holds only while the navigation view uses a box layout; insertWidget and the
    // stretch factor below need one.
    auto* layout = static_cast<QBoxLayout*>(navView()->layout());
    // The bar opens and closes in a strip of its own at the column's top, so the
    // title and the sections below never move with it.
    auto* barSlot = new QWidget;
    barSlot->setObjectName(QStringLiteral("loadingBarSlot"));
    barSlot->setFixedHeight(static_cast<int>(LoadingBar::kOpenHeight));
    auto* barLayout = new QVBoxLayout(barSlot);
    barLayout->setContentsMargins(0, 0, 0, 0);
    barLayout->setSpacing(0);
    barLayout->addWidget(loadingBar_);
    barLayout->addStretch(1);
    layout->insertWidget(0, barSlot);
    // Adding the column to the layout also gives it its Qt parent, which then owns it. The stretch
    // of 1 lets it fill the height the other widgets leave.
    layout->addWidget(column_, 1);
    loadingBar_->setBarHeight(0);
    navView()->button()->setTitle(QString());
    column_->setDragDelegate(this);
    // Choosing a section and choosing a heading both go through goTo, so the page on show gets the
    // first chance to handle them.
    connect(column_, &KitNavigatorColumn::sectionChosen, this, [this](const std::shared_ptr<Section>& section) {
        goTo(SubNavPoint(KitNavPoint::section(section)), true);
    });
    connect(column_, &KitNavigatorColumn::headingChosen, this,
            [this](const std::shared_ptr<Item>& heading) { goTo(SubNavPoint(KitNavPoint::item(heading)), true); });
    connect(column_, &KitNavigatorColumn::sectionMenuRequested, this,
            [this](const std::shared_ptr<Section>& section, QPoint globalPos) {
                if (const std::unique_ptr<QMenu> menu = makeSectionMenu(section)) {
                    // exec() blocks until the menu closes, so the menu can be owned by this scope
                    // and is destroyed afterwards.
                    menu->exec(globalPos);
                }
            });
    connect(column_, &KitNavigatorColumn::sectionCreated, this, &KitController::openSection);
}

KitController::~KitController() {
    log::debug("Kit Controller DEINIT");
    // Queued notifications find no page from here on.
    target_.reset();
    syncObservation_.reset();
    invalidateSyncTimer();
}

// Matches the description's reuse identifier to a page class. A new kind of kit page needs a
// branch here, or it falls through to ContentNavigator.
Page* KitController::makePage(const std::shared_ptr<PageDescription>& description) {
    const ReuseIdentifier& reuse = description->reuseIdentifier();
    if (reuse == KitPageDescription::kKitSection) {
        return new KitSectionPage;
    }
    if (reuse == KitPageDescription::kKitOverview) {
        return new KitOverviewPage;
    }
    if (reuse == KitPageDescription::kKitVersionOverview) {
        return new KitVersionOverview;
    }
    if (reuse == KitPageDescription::kKitOrphans) {
        return new KitOrphansController;
    }
    if (reuse == KitPageDescription::kKitTrash) {
        return new KitTrashController;
    }
    if (reuse == KitPageDescription::kKitSearch) {
        return new KitSearchController;
    }
    return ContentNavigator::makePage(description);
}

// --- Destinations

std::shared_ptr<KitPageDescription> KitController::pageDescription(const std::optional<SubNavPoint>& target) const {
    if (!kit_) {
        return nullptr;
    }
    if (!target) {
        const std::shared_ptr<KitVersion> fallback = kit_->defaultVersion();
        return fallback ? pageDescription(SubNavPoint(KitNavPoint::version(fallback))) : nullptr;
    }
    const KitNavPoint* point = kitTarget(target);
    if (point == nullptr) {
        return nullptr;
    }
    switch (point->kind) {
    case KitNavPoint::Kind::search: return KitPageDescription::search(kit_, point->kitVersion, point->query);
    case KitNavPoint::Kind::section: return KitPageDescription::section(kit_, point->kitSection);
    // An item has no page of its own: its section must be pushed first and then told to go to the
    // item, which goTo does in two steps.
    case KitNavPoint::Kind::item: return nullptr;
    case KitNavPoint::Kind::recentlyDeleted: return KitPageDescription::draftPage(kit_, KitPageDescription::kKitTrash);
    case KitNavPoint::Kind::orphanedItems: return KitPageDescription::draftPage(kit_, KitPageDescription::kKitOrphans);
    case KitNavPoint::Kind::version:
        if (!point->kitVersion) {
            return nullptr;
        }
        // A version the user may view opens at its first active section. One that may not be
        // viewed, or has no active section, gets the version overview instead.
        if (kit_->canViewVersion(*point->kitVersion)) {
            if (const std::shared_ptr<Section> first = point->kitVersion->firstActiveSection()) {
                return KitPageDescription::section(kit_, first);
            }
        }
        return KitPageDescription::versionOverview(kit_, point->kitVersion);
    }
    return nullptr;
}

// Tries the page on show first, then pushes a page for the target. A target that cannot be used is
// replaced by none, which becomes the kit's default version. A section in the trash, for example,
// leads to goTo(nullopt) and from there to goTo(version). The chain ends there, as a version point
// with its version set has a page in pageDescription.
void KitController::goTo(const std::optional<SubNavPoint>& target, bool animated) {
    if (!kit_) {
        return;
    }
    if (!target) {
        if (const std::shared_ptr<KitVersion> fallback = kit_->defaultVersion()) {
            goTo(SubNavPoint(KitNavPoint::version(fallback)), animated);
        }
        return;
    }
    // A page that returns true has handled the target itself, for instance by moving within its
    // own content, and nothing is pushed.
    if (auto* current = dynamic_cast<ContentPage*>(contentPageController()->currentPage());
        current != nullptr && current->goTo(*target, animated)) {
        return;
    }
    // Not a kit target, so the kit's default version is shown instead.
    const KitNavPoint* point = kitTarget(target);
    if (point == nullptr) {
        goTo(std::nullopt, animated);
        return;
    }
    PageController& pages = *contentPageController();
    switch (point->kind) {
    case KitNavPoint::Kind::section:
        if (!point->kitSection || point->kitSection->trashStatus() != TrashStatus::active) {
            goTo(std::nullopt, false);
            return;
        }
        pages.push(KitPageDescription::section(kit_, point->kitSection));
        return;
    case KitNavPoint::Kind::item: {
        const std::shared_ptr<Item> item = point->kitItem;
        const std::shared_ptr<Section> section = item ? item->section() : nullptr;
        if (item && item->trashStatus() == TrashStatus::active && section) {
            // A copy, because `target` is a reference that may be gone when the push completes and
            // the callback runs.
            const SubNavPoint again = *target;
            QPointer<KitController> self(this);
            // The second step waits for the push to complete, since only then is the section's
            // page the current one that can go to the item. The page may be closed in the
            // meantime, hence the QPointer.
            pages.push(KitPageDescription::section(kit_, section), false, [self, again, animated](bool) {
                if (!self) {
                    return;
                }
                if (auto* page = dynamic_cast<ContentPage*>(self->contentPageController()->currentPage())) {
                    page->goTo(again, animated);
                }
            });
        } else if (item && item->trashStatus() == TrashStatus::trashed) {
            // A trashed item is shown where it now lies, among the recently deleted. One that is
            // null, has no section or is in some other state falls to the default version below.
            goTo(SubNavPoint(KitNavPoint::recentlyDeleted()), false);
        } else {
            goTo(std::nullopt, false);
        }
        return;
    }
    case KitNavPoint::Kind::search:
    case KitNavPoint::Kind::recentlyDeleted:
    case KitNavPoint::Kind::orphanedItems:
    case KitNavPoint::Kind::version:
        if (const std::shared_ptr<KitPageDescription> description = pageDescription(target)) {
            pages.push(description);
        }
        return;
    }
}

// --- The inner page controller

bool KitController::shouldPush(const PageDescription& description) {
    const KitPageDescription* current = currentKitDescription(*contentPageController());
    if (current == nullptr) {
        return true;
    }
    const auto* next = dynamic_cast<const KitPageDescription*>(&description);
    if (next == nullptr) {
        return false;
    }
    return !(current->reuseIdentifier() == next->reuseIdentifier() &&
             sameKitObject(kitDescriptionTarget(*current), kitDescriptionTarget(*next)));
}

bool KitController::canNavigate(const PageDescription& description) {
    if (description.reuseIdentifier() == KitPageDescription::kKitVersionOverview) {
        // The version overview stands in for a version without sections, so it can be returned to
        // only while the column lists none.
        return column_->model().sectionCount() == 0;
    }
    const auto* kitDescription = dynamic_cast<const KitPageDescription*>(&description);
    return kitDescription != nullptr && kitDescription->isRestorable();
}

// Keeps version_ and the column in step with the page now shown. A page without a version empties
// both. A page of the same version only moves the column's selection, so going from section to
// section starts no new sync.
void KitController::didChangeCurrentPage(Page* page) {
    const auto* description =
        page != nullptr ? dynamic_cast<const KitPageDescription*>(page->pageDescription().get()) : nullptr;
    if (description == nullptr || !description->version()) {
        setVersion(nullptr);
        column_->setVersion(kit_, nullptr, canEdit_);
        return;
    }
    if (!sameKitObject(description->version(), version_)) {
        setVersion(description->version());
        // The column gets the version only when the user may view it, while version_ is set either
        // way. From here on the column's version can therefore be null when version_ is not.
        column_->setVersion(kit_, kit_ && kit_->canViewVersion(*version_) ? version_ : nullptr, canEdit_);
    }
    column_->setSelectedSection(description->kitSection());
}

void KitController::openSection(const std::shared_ptr<Section>& section, bool open) {
    if (!open || !section) {
        return;
    }
    goTo(SubNavPoint(KitNavPoint::section(section)), false);
    // goTo may have landed elsewhere, for instance when the section is not active, so the page is
    // checked before its grid takes the focus.
    if (auto* page = dynamic_cast<KitSectionPage*>(contentPageController()->currentPage());
        page != nullptr && window() != nullptr && page->grid() != nullptr) {
        page->grid()->setFocus(Qt::OtherFocusReason);
    }
}

// --- Preparing and leaving

void KitController::restoreState() {
    canEdit_ = false;
    kitWatch_.reset();
    const auto* description = dynamic_cast<const DashboardPageDescription*>(Page::pageDescription().get());
    const std::shared_ptr<ScopeKit> shown = description != nullptr ? description->navPoint().scopeKit() : nullptr;
    bool restored = false;
    if (shown) {
        kit_ = shown;
        setTitle(toQString(kit_->name()));
        navView()->button()->setTitle(QStringLiteral("No versions"));
        // Read before the pages are made, because each page change hands canEdit_ to the column.
        canEdit_ = kit_->can(KitPermission::editContent);
        kitWatch_ = std::make_shared<KitWatch>(target_);
        // Access and status too: a revoked or deleted kit must leave the screen.
        kit_->addObserver(kitWatch_, {"name", "permissions", "updatedAt", "syncError", "accessStatus", "status"});
        PageController& pages = *contentPageController();
        if (updateDisplayState() != KitDisplayState::active) {
            showDisplayState(true);
        } else if (const std::optional<QVariant> saved = description->value(kPageControllerStateKey);
                   saved && saved->typeId() == QMetaType::QVariantMap) {
            pages.restoreState(saved->toMap());
            // Saved state can yield no pages at all; it then counts as not restored and the first
            // page is chosen below.
            restored = !pages.pages().empty();
        }
        // Pages already in the controller are kept; a first page is chosen only when there are
        // none.
        if (!restored && displayState_ == KitDisplayState::active && pages.pages().empty()) {
            const std::optional<SubNavPoint> sub = description->navPoint().subNavPoint();
            if (const std::shared_ptr<KitPageDescription> first = pageDescription(sub)) {
                pages.clear();
                pages.push(first);
            } else {
                pages.clear();
                // Reached for an item target, which has no page of its own, and for a kit with no
                // default version. The overview gives goTo a page to start from and stays on show
                // if goTo finds nothing.
                pages.push(KitPageDescription::kitOverviewOf(kit_));
                goTo(sub, false);
            }
        }
        fetchVersions(*this);
    }
    if (!restored) {
        updateTitleButton();
    }
}

void KitController::updateTitleButton() {
    // A menu is offered when there is something to do in it: the user may edit the kit, or there
    // is a second version to switch to.
    navView()->setHasSubmenu(kit_ && (kit_->can(KitPermission::edit) || kit_->availableVersions().size() > 1));
    navView()->updateButton();
}

// The watch goes first, so that later changes to the kit are no longer observed for this page.
// kit_ is cleared before the version, since clearing the version rebuilds the banners and these
// read kit_.
void KitController::saveState() {
    kitWatch_.reset();
    kit_ = nullptr;
    setVersion(nullptr);
    column_->setVersion(nullptr, nullptr, false);
    if (loadingBar_->isRunning()) {
        loadingBar_->stop(false, QString(), VQIconType::none, 0);
    }
    // Needed besides setVersion(nullptr), which returns before the step that cancels the timer.
    invalidateSyncTimer();
    ContentNavigator::saveState();
}

void KitController::refresh() {
    // The column's own version is handed back, not version_: it is null where the user may not
    // view the version, and that must stay so. What this call renews is the kit and canEdit_.
    column_->setVersion(kit_, column_->model().version(), canEdit_);
    ContentNavigator::refresh();
    setTitle(kit_ ? toQString(kit_->name()) : QString());
}

// --- Version and sync status

void KitController::setVersion(std::shared_ptr<KitVersion> version) {
    // The old version is kept through the exchange, so that versionDidChange can compare it with
    // the new one already in version_.
    std::shared_ptr<KitVersion> previous = std::exchange(version_, std::move(version));
    versionDidChange(previous);
}

// Moves the sync over from one version to another. The old observation is dropped and the new one
// is in place before syncVersion is called, so the first status of that sync is not missed.
// Another object for the same stored version changes nothing.
void KitController::versionDidChange(const std::shared_ptr<KitVersion>& previous) {
    if (sameKitObject(previous, version_)) {
        return;
    }
    syncObservation_.reset();
    if (!version_) {
        updateBanners();
        return;
    }
    navView()->button()->setTitle(toQString(version_->versionTitle()));
    const std::string name = SyncNotification::kitSyncStatus(version_->kitID(), version_->versionNumber());
    syncObservation_ = NotificationCenter::defaultCenter().addObserver(
        name, [target = std::weak_ptr<Target>(target_), name](const Notification& notification) {
            // The pointer leads into the notification, which need not outlive this callback, so
            // the status is copied into the queued work below.
            const std::string* status = notification.info<std::string>(std::string(SyncNotification::statusKey));
            std::optional<SyncFailure> failure;
            // A failure is made only from a message; a message without a code gets the code
            // "unknown". An "error" status with no message still counts as a failure in
            // handleSyncStatus.
            if (const auto* message = notification.info<std::string>(std::string(SyncNotification::errorKey))) {
                const auto* code = notification.info<SyncError::Code>(std::string(SyncNotification::errorCodeKey));
                failure = SyncFailure{code != nullptr ? *code : SyncError::Code::unknown, toQString(*message)};
            }
            // A notification without a status counts as "done".
            runMain([target, name, status = status != nullptr ? *status : std::string("done"), failure] {
                const std::shared_ptr<Target> alive = target.lock();
                const std::shared_ptr<KitVersion> shown = alive ? alive->page->version_ : nullptr;
                // One queued for a version no longer shown is dropped.
                if (shown && SyncNotification::kitSyncStatus(shown->kitID(), shown->versionNumber()) == name) {
                    alive->page->handleSyncStatus(QString::fromStdString(status), failure);
                }
            });
        });
    version_->setLastUsed(std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()));
    const std::shared_ptr<Session> session = Session::current();
    // Only a changed choice of version is sent: a push queued on every opening
    // would hold the sync queue for nothing while the version syncs.
    if (kit_ && kit_->updateLastUsed(*version_) && session) {
        session->push();
    }
    // Cancelled before the sync starts. A timer left from the previous version would make
    // handleSyncStatus take this sync for a quiet one and keep it out of the bar.
    invalidateSyncTimer();
    if (session) {
        session->syncVersion(*version_);
    }
    updateBanners();
}

// Status other than "syncing" and "error" counts as success. On a first opening no timer is set,
// so "syncing" opens the bar and "done" closes it and sets the timer. When that timer fires, its
// spent handle is still set, so the next "syncing" stays out of the bar, and the "done" after it
// sets a fresh timer.
void KitController::handleSyncStatus(const QString& status, const std::optional<SyncFailure>& failure) {
    syncStatus_ = status;
    if (status == QLatin1String("syncing")) {
        // A sync the timer started runs without the bar.
        if (!syncTimer_) {
            loadingBar_->start(QStringLiteral("Updating"));
        }
    } else if (status == QLatin1String("error")) {
        // No re-sync follows an error; a spent timer kept here would also keep every
        // later sync of the version out of the bar.
        invalidateSyncTimer();
        // A quiet sync fails as loudly as any other: the bar opens to say so.
        if (!loadingBar_->isRunning()) {
            loadingBar_->start(QStringLiteral("Updating"));
        }
        loadingBar_->stop(true, QStringLiteral("Sync failed"), VQIconType::close, 2.0);
        // With no details given, an empty failure is stored all the same, because syncFailure_
        // being set is what brings up the banner.
        syncFailure_ = failure.value_or(SyncFailure{});
        updateBanners();
    } else {
        scheduleSyncTimer();
        loadingBar_->stop(true, QStringLiteral("Up to date"), VQIconType::checkmark, 1.0);
        // The banners are rebuilt only when there was a failure to clear, not after each
        // successful sync.
        if (std::exchange(syncFailure_, std::nullopt)) {
            updateBanners();
        }
    }
    // The overview of a version redraws on each status; section pages are not told.
    if (auto* overview = dynamic_cast<KitVersionOverview*>(contentPageController()->currentPage())) {
        overview->reloadData();
    }
}

// The old timer is cancelled first, so at most one re-sync is waiting however many successes come
// in.
void KitController::scheduleSyncTimer() {
    invalidateSyncTimer();
    syncTimer_ = UIClock::current().singleShot(kResyncInterval, this, [this] { runSync(true); });
}

// The handle may belong to a timer that has already fired, as runSync(true) leaves it set.
// Clearing it makes the next sync show in the bar.
void KitController::invalidateSyncTimer() {
    if (syncTimer_) {
        UIClock::current().cancel(*syncTimer_);
        syncTimer_.reset();
    }
}

void KitController::runSync(bool quiet) {
    // The timer's own sync keeps the spent timer set, so that it runs quietly.
    if (!quiet) {
        invalidateSyncTimer();
    }
    // A timer that fires after the version was cleared finds no version_ and starts nothing.
    if (const std::shared_ptr<Session> session = Session::current(); session && version_) {
        session->syncVersion(*version_);
    }
}

// Marks the version's content as not synced, saves that, and syncs the version again after a
// delay. The reset is saved before the sync is scheduled, so it is already stored when the sync
// starts.
void KitController::resetVersionContentSync() {
    if (!version_) {
        return;
    }
    version_->resetContentSync();
    if (const std::shared_ptr<Session> session = Session::current()) {
        session->saveMainMOC();
    }
    // Held weakly for the delay, so a version that goes away in between is not kept alive or
    // synced. The sync is for this version even if another is on show by then.
    const std::weak_ptr<KitVersion> weak = version_;
    UIClock::current().singleShot(1.0, this, [weak] {
        const std::shared_ptr<KitVersion> version = weak.lock();
        if (const std::shared_ptr<Session> session = Session::current(); session && version) {
            session->syncVersion(*version);
        }
    });
}

// --- Kit changes and display state

void KitController::kitDidChange() {
    setTitle(kit_ ? toQString(kit_->name()) : kMissingRowTitle);
    // The kit's own sync error (a refused push) shows as soon as it is recorded.
    updateBanners();
    // Checked before the permission, because a revoked or deleted kit leaves no page to refresh.
    if (updateDisplayState() != KitDisplayState::active) {
        showDisplayState(true);
        return;
    }
    const bool grants = kit_ && kit_->can(KitPermission::editContent);
    // Changes that leave the right to edit as it was, such as a new name, stop here.
    if (grants == canEdit_) {
        return;
    }
    // Stored before the alert is shown, so a second change arriving while it is open finds the
    // value unchanged and opens no second alert.
    canEdit_ = grants;
    auto* sectionPage = dynamic_cast<KitSectionPage*>(contentPageController()->currentPage());
    if (sectionPage != nullptr && sectionPage->isEditing() && !grants) {
        DashboardController* dashboard = DashboardController::current();
        if (dashboard == nullptr) {
            return;
        }
        auto* alert =
            new AlertController(QStringLiteral("Edit permission revoked"),
                                StyledText("Your permission to edit this Kit has been revoked by a Kit admin."));
        alert->setObjectName(QStringLiteral("editPermissionRevokedAlert"));
        // The refresh waits for the user's answer, so the page leaves edit mode first. Both
        // pointers are guarded, because the page or the controller can be closed while the alert
        // is open.
        alert->addAction(
            QStringLiteral("Okay"), AlertAction::Style::cancel,
            [self = QPointer<KitController>(this), page = QPointer<KitSectionPage>(sectionPage)](AlertAction&, bool) {
                if (page) {
                    page->exitEditMode();
                }
                if (self) {
                    self->refresh();
                }
            });
        alert->present(dashboard);
        return;
    }
    refresh();
}

// Revoked access is tested first, so a kit that is both revoked and deleted reads as revoked. No
// kit counts as active.
KitDisplayState KitController::displayState(const ScopeKit* kit) {
    if (kit != nullptr && kit->accessStatus() == "revoked") {
        return KitDisplayState::accessRevoked;
    }
    // A kit can be gone in two ways: its stored object was deleted, or it is still stored with the
    // status "deleted".
    if (kit != nullptr && (kit->isDeleted() || kit->status() == "deleted")) {
        return KitDisplayState::deleted;
    }
    return KitDisplayState::active;
}

KitDisplayState KitController::updateDisplayState() {
    displayState_ = displayState(kit_.get());
    return displayState_;
}

// Takes the kit's content off the screen: the column loses its version and its editing, and the
// overview becomes the page on show. Clearing the history keeps the user from going back to pages
// of a kit that is no longer open to them.
void KitController::showDisplayState(bool clearingHistory) {
    column_->setVersion(kit_, nullptr, false);
    PageController& pages = *contentPageController();
    if (kit_) {
        if (clearingHistory) {
            pages.clear();
        }
        pages.push(KitPageDescription::kitOverviewOf(kit_));
    } else {
        pages.clear();
    }
}

// --- Banners

std::shared_ptr<BannerItem> KitController::makeSyncErrorBanner() {
    // There are two sources of trouble, and either is enough: the error code stored on the kit,
    // and the last failed sync kept in syncFailure_. The failure alone brings the banner up, even
    // without a kit.
    if ((!kit_ || kit_->syncErrorCode() == SyncError::Code::none) && !syncFailure_) {
        return nullptr;
    }
    auto banner = std::make_shared<BannerItem>(iconImage(QStringLiteral("notifications_warning"), QSize(16, 16), 2),
                                               QStringLiteral("Sync error"), QColor(255, 97, 97), QColor(207, 74, 74),
                                               [self = QPointer<KitController>(this)](Toolbar::Item&) {
                                                   if (self) {
                                                       self->showLegacyLocalKitAlert();
                                                   }
                                               });
    banner->button()->setObjectName(QStringLiteral("syncErrorBanner"));
    return banner;
}

std::shared_ptr<BannerItem> KitController::makeLegacyVersionBanner() {
    auto banner =
        std::make_shared<BannerItem>(iconImage(QStringLiteral("info_fill_small"), QSize(16, 16), 2),
                                     QStringLiteral(" Legacy version"), QColor(85, 134, 255), QColor(64, 101, 191));
    banner->button()->setObjectName(QStringLiteral("legacyVersionBanner"));
    // It informs only.
    banner->button()->setEnabled(false);
    return banner;
}

// Rebuilds the whole list on each call, with the sync error ahead of the version note. Call it
// after changing any of kit_, version_, syncFailure_ or the kit's error code, as nothing here
// watches them.
void KitController::updateBanners() {
    std::vector<std::shared_ptr<Toolbar::Item>> banners;
    if (std::shared_ptr<BannerItem> syncError = makeSyncErrorBanner()) {
        banners.push_back(std::move(syncError));
    }
    // Meant for releases other than the one the kit uses. With useVersion() 3, release 2 gets the
    // banner, while release 3 and the draft, number 0, do not. Without a kit, any release gets it.
    if (version_ && version_->versionNumber() > 0 && (!kit_ || version_->versionNumber() != kit_->useVersion())) {
        if (!alternateVersionItem_) {
            // Made once and reused, as its text and colours do not depend on the version. The sync
            // error banner is made anew each time.
            alternateVersionItem_ = makeLegacyVersionBanner();
        }
        banners.push_back(alternateVersionItem_);
    }
    // The items are replaced first, then the toolbar is told to reload from them.
    navView()->notificationToolbar()->items = std::move(banners);
    navView()->notificationToolbar()->reloadItems();
}

// The stored code of the kit wins over the last failed sync. An empty text means there is nothing
// to report, and the alert is then not shown.
QString KitController::syncErrorReason() const {
    const SyncError::Code stored = kit_ ? kit_->syncErrorCode() : SyncError::Code::none;
    switch (stored) {
    case SyncError::Code::none: break;
    case SyncError::Code::permissionDenied: return QStringLiteral("You no longer have permission to edit this kit.");
    case SyncError::Code::kitMetaOutdated: return QStringLiteral("This kit has been deleted.");
    case SyncError::Code::deprecatedAction:
        return QStringLiteral("This kit could not be saved with this version of Plimo. Please update to continue.");
    default: return QStringLiteral("The Plimo cloud did not take the changes to this kit.");
    }
    if (!syncFailure_) {
        return {};
    }
    // Being offline is explained in full here, so the failure's own message is left out.
    if (syncFailure_->code == SyncError::Code::connectionFailed) {
        return QStringLiteral("Plimo could not reach the Plimo cloud. The kit syncs again once you are back online.");
    }
    // The default message tells the user nothing new, so it is treated as no message, and so is
    // one made up of blanks. A permission failure with the message " Seat removed " gives the
    // refusal sentence, a blank line and "Seat removed".
    const QString said = syncFailure_->message != QLatin1String(SyncError::kDefaultMessage)
                             ? syncFailure_->message.trimmed()
                             : QString();
    const QString reason = syncFailure_->code == SyncError::Code::permissionDenied
                               ? QStringLiteral("The Plimo cloud refused access to this kit.")
                               : QStringLiteral("Something went wrong syncing this kit with the Plimo cloud.");
    // The service's own words say why, when it gave any.
    return said.isEmpty() ? reason : reason + QStringLiteral("\n\n") + said;
}

// The click on the sync error banner ends here for each kind of error, not just for legacy local
// kits. Those get an offer to upload the kit; the others get the reason and a way to try again.
void KitController::showLegacyLocalKitAlert() {
    DashboardController* dashboard = DashboardController::current();
    if (dashboard == nullptr) {
        return;
    }
    // The stored code is the service's number, so the check goes by the code's name.
    if (!kit_ || kit_->syncErrorCode() != SyncError::Code::legacyLocalKit) {
        const QString reason = syncErrorReason();
        // The trouble may have ended between the banner being drawn and the click.
        if (reason.isEmpty()) {
            return;
        }
        auto* alert = new AlertController(QStringLiteral("Unable to sync this kit"), StyledText(toStdString(reason)),
                                          std::nullopt, QStringLiteral("Okay"));
        alert->setObjectName(QStringLiteral("kitSyncErrorAlert"));
        alert->addAction(QStringLiteral("Try again"), AlertAction::Style::primary,
                         [self = QPointer<KitController>(this)](AlertAction&, bool) {
                             if (self) {
                                 // As Sync Now: a release is asked for with the kit's versions.
                                 fetchVersions(*self);
                                 // Not quiet, so the waiting timer is cancelled and the bar shows
                                 // the new attempt.
                                 self->runSync(false);
                             }
                         });
        alert->present(dashboard);
        return;
    }
    auto* alert = new AlertController(
        QStringLiteral("Legacy Local Kit"),
        StyledText("Local Kits are no longer supported. Add this Kit to the Plimo Cloud to get the most out of Plimo."),
        std::nullopt, QStringLiteral("Not now"));
    alert->setObjectName(QStringLiteral("legacyLocalKitAlert"));
    alert->addAction(QStringLiteral("Add to Plimo Cloud"), AlertAction::Style::primary,
                     [self = QPointer<KitController>(this)](AlertAction&, bool) {
                         if (self) {
                             self->clearLegacyLocalKitError();
                         }
                     });
    alert->present(dashboard);
}

// Drops the stored error and marks the draft as having updates before the push, so that the push
// finds the draft flagged. The banners are rebuilt after the code is cleared, since they read it.
void KitController::clearLegacyLocalKitError() {
    if (kit_) {
        kit_->setSyncErrorCode(SyncError::Code::none);
        if (const std::shared_ptr<KitVersion> draft = kit_->draft()) {
            draft->setHasUpdates(true);
        }
    }
    updateBanners();
    if (const std::shared_ptr<Session> session = Session::current()) {
        session->push();
    }
}

// --- The section menu

std::unique_ptr<QMenu> KitController::makeSectionMenu(const std::shared_ptr<Section>& section) {
    if (!kit_ || !section) {
        return nullptr;
    }
    auto menu = std::make_unique<QMenu>();
    menu->setObjectName(QStringLiteral("sectionMenu"));
    // Worked out now and copied into both actions, so they need neither the section nor the kit
    // when they run.
    const std::string address = NavPoint::kit(kit_, KitNavPoint::section(section)).webURL();
    menu->addAction(QStringLiteral("Open in Browser"), this, [address] {
        Metrics::track("Opened in Browser");
        Browser::open(address);
    });
    menu->addAction(QStringLiteral("Copy Share Link"), this, [address] {
        Metrics::track("Copied Link");
        QGuiApplication::clipboard()->setText(QString::fromStdString(address));
    });
    if (!canEdit_ || !isSharedDraft(version_)) {
        return menu;
    }
    // The section may be deleted by a sync while the menu is open, so each action locks it first
    // and does nothing if it has gone.
    const std::weak_ptr<Section> weak = section;
    menu->addSeparator();
    menu->addAction(QStringLiteral("Rename Section"), this, [this, weak] {
        if (const std::shared_ptr<Section> chosen = weak.lock()) {
            beginRenamingSection(*chosen);
        }
    });
    menu->addSeparator();
    const std::shared_ptr<KitVersion> sectionVersion = section->version();
    if (const std::shared_ptr<Scope> space = sectionVersion ? sectionVersion->scope() : nullptr) {
        QMenu* kits = menu->addMenu(QStringLiteral("Move to Kit"));
        kits->setObjectName(QStringLiteral("moveToKitMenu"));
        const std::string shownID = kit_->kitID();
        for (const std::shared_ptr<ScopeKit>& other : space->kitsWithEditContentPermission().second) {
            // The kit on show is left out, as the section is already there.
            if (other->kitID() == shownID) {
                continue;
            }
            // Only the id is kept; moveSection looks the kit's draft up again when the action
            // runs.
            kits->addAction(toQString(other->name()), this, [this, weak, id = other->kitID()] {
                if (const std::shared_ptr<Section> chosen = weak.lock()) {
                    moveSection(chosen, id);
                }
            });
        }
    }
    menu->addAction(QStringLiteral("Delete Section"), this, [this, weak] {
        if (const std::shared_ptr<Section> chosen = weak.lock()) {
            confirmDeleteSection(chosen);
        }
    });
    return menu;
}

void KitController::beginRenamingSection(const Section& section) {
    Metrics::track("Rename Section", {{"source", "Context menu"}});
    column_->beginRenaming(section);
}

// Moves the section into the draft of another kit. The action either succeeds, and is then pushed
// and announced, or throws, in which case the return comes before the push and nothing is sent.
void KitController::moveSection(const std::shared_ptr<Section>& section, const std::string& kitID) {
    const std::shared_ptr<Session> session = Session::current();
    // Version 0 is the draft, so the section goes there and not into a release. Without a session
    // or a stored draft there is no destination and the call does nothing.
    const std::shared_ptr<KitVersion> destination =
        session ? KitVersion::fetch(kitID, 0, session->mainMOC().get()) : nullptr;
    if (!section || !destination) {
        return;
    }
    const auto action = std::make_shared<ActionMoveSection>(section, destination);
    try {
        ActionCoordinator::shared().run(action);
    } catch (const std::exception& error) {
        // The section stays where it was; the user learns why.
        auto* toast = new Toast(QString::fromStdString(error.what()), Toast::Option::error);
        toast->show(this, 3);
        return;
    }
    session->push();
    const std::shared_ptr<ScopeKit> destinationKit = destination->source();
    // The section in the other kit is a new object made by the action. The banner must lead to
    // that one and not to `section`.
    const std::shared_ptr<Section> moved = action->newSection();
    if (!destinationKit || !moved) {
        return;
    }
    const std::shared_ptr<Scope> space = section->version() ? section->version()->scope() : nullptr;
    // Looks for the destination kit within the section's own space, for its name and for the link.
    // If none is found, the text says "kit" and the link uses the version's source kit.
    const std::shared_ptr<ScopeKit> named = space ? ScopeKit::fetch(*destination, *space) : nullptr;
    auto* banner = new NotificationController(
        QStringLiteral("Section Moved"),
        QStringLiteral("View in ") + (named ? toQString(named->name()) : QStringLiteral("kit")));
    banner->setObjectName(QStringLiteral("sectionMovedBanner"));
    // The captures hold the kits and the new section strongly, so they are still there if the user
    // clicks the banner later.
    banner->show(true, NotificationController::handlerFromFlag([named, destinationKit, moved](bool cancelClicked) {
                     DashboardController* dashboard = DashboardController::current();
                     if (cancelClicked || dashboard == nullptr) {
                         return;
                     }
                     dashboard->navigate(NavPoint::kit(named ? named : destinationKit, KitNavPoint::section(moved)));
                 }));
}

void KitController::confirmDeleteSection(const std::shared_ptr<Section>& section) {
    // Tested again although the menu tests it too: the right to edit or the version shown may have
    // changed while the menu was open. The section's own version must be a draft as well, not just
    // the one on show.
    if (!section || !canEdit_ || !isSharedDraft(version_) || !isSharedDraft(section->version())) {
        return;
    }
    auto* alert = new AlertController(
        QStringLiteral("Are you sure you want to delete this section?"),
        StyledText("Deleting this section will move any assets in it to this kit’s recently deleted."), std::nullopt,
        QStringLiteral("Cancel"));
    alert->setObjectName(QStringLiteral("deleteSectionAlert"));
    // The section is held strongly here, unlike in the menu, so it stays valid for as long as the
    // alert can be answered. Only a deletion that reports success is pushed.
    alert->addAction(QStringLiteral("Delete"), AlertAction::Style::primary, [section](AlertAction&, bool) {
        if (section->deletePermanently()) {
            Session::pushCurrent();
        }
    });
    alert->present(this);
}

// --- The version menu

KitVersionMenu* KitController::showVersionMenu() {
    if (!kit_) {
        return nullptr;
    }
    auto* content = new KitVersionMenu(kit_, version_, this);
    auto* menu = new MenuController(content);
    menu->present(navView()->button(), this);
    return content;
}

void KitController::kitVersionMenuDidSelect(KitVersionMenu&, const std::shared_ptr<KitVersion>& chosen) {
    // Choosing the version already on show does nothing, so the user keeps the current section and
    // is not sent to the first one.
    if (!chosen || sameKitObject(chosen, version_)) {
        return;
    }
    goTo(SubNavPoint(KitNavPoint::version(chosen)), false);
}

// --- The kit menu and commands

void KitController::leaveEditMode() {
    if (auto* page = dynamic_cast<KitSectionPage*>(contentPageController()->currentPage())) {
        page->exitEditMode();
    }
}

void KitController::showKitSettings() {
    DashboardController* dashboard = DashboardController::current();
    if (kit_ && dashboard != nullptr) {
        dashboard->presentModal(new KitSettingsController(kit_));
    }
}

KitController::FlowLayout KitController::makeFlowLayout() {
    return {QMargins(0, 0, 0, 16), ContentPage::kItemSpacing, 2};
}

void KitController::FlowLayout::apply(FlowGridView& grid) const {
    grid.setSectionInsets(sectionInsets);
    grid.setSpacing(itemSpacing, lineSpacing);
}

// Counts in the kit's draft, whichever version is on show. Three orphans give "Recovered Assets
// (3)"; with none, or no draft, the number is left out.
QString KitController::recoveredAssetsTitle() const {
    const std::shared_ptr<KitVersion> draft = kit_ ? kit_->draft() : nullptr;
    const std::int64_t orphans = draft ? draft->orphanCount() : 0;
    return orphans > 0 ? QStringLiteral("Recovered Assets (%1)").arg(orphans) : QStringLiteral("Recovered Assets");
}

void KitController::showRecoveredAssets() { goTo(SubNavPoint(KitNavPoint::orphanedItems()), false); }

// Says whether the action can be used now, and may change the item's text on the way.
bool KitController::validateMenuAction(MenuAction action, MenuItem& item) {
    switch (action) {
    // Off while the bar runs. A quiet sync does not start the bar, so the user can still ask for a
    // sync during one.
    case MenuAction::sync: return version_ && !loadingBar_->isRunning();
    case MenuAction::createSection: return kit_ && kit_->can(KitPermission::editContent);
    case MenuAction::editKit: return kit_ && kit_->can(KitPermission::edit);
    // The title is renewed on each validation, so the count is up to date when the menu opens.
    case MenuAction::recoveredAssets: item.setText(recoveredAssetsTitle()); return kit_ && kit_->draft() != nullptr;
    default: return ContentNavigator::validateMenuAction(action, item);
    }
}

void KitController::performMenuAction(MenuAction action, MenuItem& item) {
    // Without a kit, even the actions of the base class are not run.
    if (!kit_) {
        return;
    }
    const std::shared_ptr<Session> session = Session::current();
    switch (action) {
    case MenuAction::sync:
        // The versions are fetched besides the sync because a release on show learns of a failure
        // through that fetch.
        fetchVersions(*this);
        runSync(false);
        return;
    case MenuAction::createSection:
        // The permission and the draft are tested here once more, so a release on show gets no new
        // section.
        if (kit_->can(KitPermission::editContent) && isSharedDraft(version_)) {
            version_->createSection(std::nullopt, nullptr);
            if (session) {
                session->push();
            }
        }
        return;
    case MenuAction::editKit: showKitSettings(); return;
    case MenuAction::recoveredAssets: showRecoveredAssets(); return;
    default: ContentNavigator::performMenuAction(action, item); return;
    }
}

}  // namespace plimo::app
