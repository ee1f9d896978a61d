#include "PlimoApp/UI/Dashboard/KitController.hpp"

#include <QBoxLayout>
#include <QContextMenuEvent>
#include <QListView>
#include <QMenu>

#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/UI/Dashboard/ContentNavigationView.hpp"
#include "PlimoApp/UI/Dashboard/ContentPage.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitOrphansController.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitOverviewPage.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitPageDescription.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitSectionPage.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitVersionOverview.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/Menus/KitSettingsController.hpp"
#include "PlimoApp/UI/Dashboard/DashboardController.hpp"
#include "PlimoApp/UI/Dashboard/DashboardPageDescription.hpp"
#include "PlimoApp/UI/Dashboard/KitNavigator/KitNavigatorColumn.hpp"
#include "PlimoApp/UI/Dashboard/MenuItem.hpp"

namespace plimo::app {

namespace {

const KitNavPoint* kitTarget(const std::optional<SubNavPoint>& target) {
    return target ? std::get_if<KitNavPoint>(&*target) : nullptr;
}

}  // namespace

KitController::KitController(QWidget* parent) : ContentNavigator(parent), column_(new KitNavigatorColumn) {
    setObjectName(QStringLiteral("kitController"));
    navView()->collectionView()->hide();
    static_cast<QBoxLayout*>(navView()->layout())->addWidget(column_, 1);
    column_->setContextMenuPolicy(Qt::DefaultContextMenu);
    column_->viewport()->installEventFilter(this);
    connect(column_, &KitNavigatorColumn::sectionChosen, this, [this](const std::shared_ptr<Section>& section) {
        goTo(SubNavPoint(KitNavPoint::section(section)), false);
    });
}

std::shared_ptr<ScopeKit> KitController::kit() const {
    const auto* description = dynamic_cast<const DashboardPageDescription*>(Page::pageDescription().get());
    return description != nullptr ? description->navPoint().scopeKit() : nullptr;
}

KitDisplayState KitController::displayState() const {
    const std::shared_ptr<ScopeKit> shown = kit();
    if (!shown || shown->isDeleted() || shown->status() != "active") {
        return KitDisplayState::deleted;
    }
    return shown->joinStatus() == JoinStatus::active ? KitDisplayState::active : KitDisplayState::accessRevoked;
}

QString KitController::syncStatus() const {
    const std::shared_ptr<Session> session = Session::current();
    return session && session->isSyncing() ? QStringLiteral("syncing") : QStringLiteral("idle");
}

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
    return ContentNavigator::makePage(description);
}

std::shared_ptr<KitPageDescription> KitController::pageDescription(const std::optional<SubNavPoint>& target) const {
    const std::shared_ptr<ScopeKit> shown = kit();
    if (!shown) {
        return nullptr;
    }
    if (!target) {
        const std::shared_ptr<KitVersion> fallback = shown->defaultVersion();
        return fallback ? pageDescription(SubNavPoint(KitNavPoint::version(fallback))) : nullptr;
    }
    const KitNavPoint* point = kitTarget(target);
    if (point == nullptr) {
        return nullptr;
    }
    switch (point->kind) {
    case KitNavPoint::Kind::search: return KitPageDescription::search(shown, point->kitVersion, point->query);
    case KitNavPoint::Kind::section: return KitPageDescription::section(shown, point->kitSection);
    case KitNavPoint::Kind::item: return nullptr;
    case KitNavPoint::Kind::recentlyDeleted: return KitPageDescription::draftPage(shown, KitPageDescription::kKitTrash);
    case KitNavPoint::Kind::orphanedItems: return KitPageDescription::draftPage(shown, KitPageDescription::kKitOrphans);
    case KitNavPoint::Kind::version:
        if (!point->kitVersion) {
            return nullptr;
        }
        if (shown->canViewVersion(*point->kitVersion)) {
            if (const std::shared_ptr<Section> first = point->kitVersion->firstActiveSection()) {
                return KitPageDescription::section(shown, first);
            }
        }
        return KitPageDescription::versionOverview(shown, point->kitVersion);
    }
    return nullptr;
}

void KitController::goTo(const std::optional<SubNavPoint>& target, bool animated) {
    const std::shared_ptr<ScopeKit> shown = kit();
    if (!shown) {
        return;
    }
    if (!target) {
        if (const std::shared_ptr<KitVersion> fallback = shown->defaultVersion()) {
            goTo(SubNavPoint(KitNavPoint::version(fallback)), animated);
        }
        return;
    }
    if (auto* current = dynamic_cast<ContentPage*>(contentPageController()->currentPage());
        current != nullptr && current->goTo(*target, animated)) {
        return;
    }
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
        column_->setSelectedSection(point->kitSection->id());
        pages.push(KitPageDescription::section(shown, point->kitSection));
        return;
    case KitNavPoint::Kind::item: {
        const std::shared_ptr<Item> item = point->kitItem;
        const std::shared_ptr<Section> section = item ? item->section() : nullptr;
        if (item && item->trashStatus() == TrashStatus::active && section) {
            column_->setSelectedSection(section->id());
            const SubNavPoint again = *target;
            QPointer<KitController> self(this);
            pages.push(KitPageDescription::section(shown, section), false, [self, again, animated](bool) {
                if (!self) {
                    return;
                }
                if (auto* page = dynamic_cast<ContentPage*>(self->contentPageController()->currentPage())) {
                    page->goTo(again, animated);
                }
            });
        } else if (item && item->trashStatus() == TrashStatus::trashed) {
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
            if (const std::shared_ptr<Section>& section = description->kitSection()) {
                column_->setSelectedSection(section->id());
            }
            pages.push(description);
        }
        return;
    }
}

bool KitController::canNavigate(const PageDescription& description) {
    const auto* kitDescription = dynamic_cast<const KitPageDescription*>(&description);
    return kitDescription == nullptr || kitDescription->isRestorable();
}

void KitController::restoreState() {
    const std::shared_ptr<ScopeKit> shown = kit();
    setTitle(shown ? toQString(shown->name()) : QString());
    column_->setVersion(shown, shown ? shown->activeVersion() : nullptr);
    // The kit's content comes when the kit is opened: its version syncs now (a
    // version already up to date queues nothing).
    if (const std::shared_ptr<KitVersion> version = shown ? shown->activeVersion() : nullptr;
        version && displayState() == KitDisplayState::active) {
        if (const std::shared_ptr<Session> session = Session::current()) {
            session->syncVersion(*version);
        }
    }
    const auto* description = dynamic_cast<const DashboardPageDescription*>(Page::pageDescription().get());
    if (const std::optional<QVariant> saved =
            description != nullptr ? description->value(kPageControllerStateKey) : std::nullopt;
        saved && saved->typeId() == QMetaType::QVariantMap) {
        contentPageController()->restoreState(saved->toMap());
        return;
    }
    if (!shown || displayState() != KitDisplayState::active) {
        contentPageController()->push(KitPageDescription::kitOverviewOf(shown));
        return;
    }
    // A first visit shows the place the point names, else the default version.
    const std::optional<SubNavPoint> sub =
        description != nullptr ? description->navPoint().subNavPoint() : std::nullopt;
    const KitNavPoint* point = kitTarget(sub);
    if (point != nullptr && point->kind == KitNavPoint::Kind::item) {
        contentPageController()->push(KitPageDescription::kitOverviewOf(shown));
        goTo(sub, false);
        return;
    }
    if (const std::shared_ptr<KitPageDescription> first = pageDescription(sub)) {
        if (const std::shared_ptr<Section>& section = first->kitSection()) {
            column_->setSelectedSection(section->id());
        }
        contentPageController()->push(first);
    } else {
        contentPageController()->push(KitPageDescription::kitOverviewOf(shown));
    }
}

void KitController::leaveEditMode() {
    if (auto* page = dynamic_cast<KitSectionPage*>(contentPageController()->currentPage())) {
        page->exitEditMode();
    }
}

void KitController::showKitSettings() {
    const std::shared_ptr<ScopeKit> shown = kit();
    DashboardController* dashboard = DashboardController::current();
    if (shown && dashboard != nullptr) {
        dashboard->presentModal(new KitSettingsController(shown));
    }
}

std::unique_ptr<QMenu> KitController::makeColumnMenu() {
    auto menu = std::make_unique<QMenu>();
    const std::shared_ptr<ScopeKit> shown = kit();
    QAction* edit = menu->addAction(QStringLiteral("Edit Kit…"), this, [this] { showKitSettings(); });
    edit->setEnabled(shown && shown->can(KitPermission::edit));
    const std::shared_ptr<KitVersion> draft = shown ? shown->draft() : nullptr;
    const std::int64_t orphans = draft ? draft->orphanCount() : 0;
    QAction* recovered = menu->addAction(
        orphans > 0 ? QStringLiteral("Recovered Assets (%1)").arg(orphans) : QStringLiteral("Recovered Assets"), this,
        [this] { goTo(SubNavPoint(KitNavPoint::orphanedItems()), false); });
    recovered->setEnabled(draft != nullptr);
    return menu;
}

bool KitController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == column_->viewport() && event->type() == QEvent::ContextMenu) {
        const std::unique_ptr<QMenu> menu = makeColumnMenu();
        menu->exec(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }
    return ContentNavigator::eventFilter(watched, event);
}

bool KitController::validateMenuAction(MenuAction action, MenuItem& item) {
    if (action == MenuAction::editKit) {
        const std::shared_ptr<ScopeKit> shown = kit();
        return shown && shown->can(KitPermission::edit);
    }
    return ContentNavigator::validateMenuAction(action, item);
}

void KitController::performMenuAction(MenuAction action, MenuItem& item) {
    if (action == MenuAction::editKit) {
        showKitSettings();
        return;
    }
    ContentNavigator::performMenuAction(action, item);
}

}  // namespace plimo::app
