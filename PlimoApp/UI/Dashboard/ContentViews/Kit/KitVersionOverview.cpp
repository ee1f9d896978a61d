/*
 * Fills a kit version's page with one message or a loading ring, and hands over to a section once
 * the version has one. Kit and version are not stored here: both are read from the page
 * description whenever needed. restoreState sets up the toolbar, a live query for active sections
 * and the sync observation; saveState takes the last two down again. Two paths lead to
 * openSection: the query going from empty to filled, and the name prompt behind the message's
 * button.
 */
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitVersionOverview.hpp"

#include <QTimer>

#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Notify/NotificationCenter.hpp"
#include "Platform/Store/Predicate.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoCore/Sync/SyncNotification.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/PUIKit/FetchedResultsModel.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitMessageView.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitPageDescription.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/SectionNamePrompt.hpp"
#include "PlimoApp/UI/Dashboard/KitController.hpp"
#include "PlimoApp/UI/Dashboard/TitleBar.hpp"

namespace plimo::app {

// The page is the owner of this object, and queued status blocks hold it weakly. Once the page
// lets go, a block still waiting in the main queue finds nothing to lock and does nothing, where a
// plain page pointer would dangle.
struct KitVersionOverview::SyncTarget {
    KitVersionOverview* page;
};

KitVersionOverview::KitVersionOverview(QWidget* parent)
    : ContentPage(parent), messageView_(new KitMessageView(this)), namePrompt_(promptForSectionName) {
    setObjectName(QStringLiteral("kitVersionOverview"));
    setTitle(QString());
    setAcceptDrops(false);
    grid()->setAcceptDrops(false);
    grid()->viewport()->setAcceptDrops(false);
    messageView_->onPrimaryButton = [this] { addSection(); };
    syncTarget_ = std::make_shared<SyncTarget>(SyncTarget{this});
}

KitVersionOverview::~KitVersionOverview() {
    // Goes before the observation, so a status already queued can no longer reach the page while
    // it is being destroyed.
    syncTarget_.reset();
    syncObservation_.reset();
}

// Takes the starting value from the hosting kit page, because listening alone would miss a sync
// that is already running. Without a host the page counts as not syncing; without a version
// nothing is observed.
void KitVersionOverview::observeSyncStatus() {
    syncObservation_.reset();
    const std::shared_ptr<KitVersion> shown = version();
    const KitController* host = hostingKitController(*this);
    syncing_ = host != nullptr && host->syncStatus() == QLatin1String("syncing");
    if (!shown) {
        return;
    }
    const std::string name = SyncNotification::kitSyncStatus(shown->kitID(), shown->versionNumber());
    syncObservation_ = NotificationCenter::defaultCenter().addObserver(
        name, [target = std::weak_ptr<SyncTarget>(syncTarget_)](const Notification& notification) {
            const std::string* status = notification.info<std::string>(std::string(SyncNotification::statusKey));
            // The page is touched on the main queue only. The status is compared beforehand, since
            // the notification is a reference that need not outlive this call; one without a
            // status gives null and counts as not syncing.
            runMain([target, syncing = status != nullptr && *status == "syncing"] {
                if (const std::shared_ptr<SyncTarget> alive = target.lock()) {
                    alive->page->syncing_ = syncing;
                    alive->page->showMessage();
                }
            });
        });
}

// The right to view is tested first, so it outweighs a right to edit. Only the editor's message
// has a button title, for the button that starts addSection.
KitMessage KitVersionOverview::message(bool canView, bool canEditContent) {
    if (!canView) {
        return {QStringLiteral("empty_kit"), QStringLiteral("Version deleted"),
                QStringLiteral("This version is no longer available."), std::nullopt, std::nullopt};
    }
    if (canEditContent) {
        return {QStringLiteral("empty_add"), QStringLiteral("Add a Section"),
                QStringLiteral("Sections keep things organized (e.g. Logos, Colors, Icons)."), std::nullopt,
                QStringLiteral("Add Section")};
    }
    return {QStringLiteral("empty_lock"), QStringLiteral("Empty Kit"),
            QStringLiteral("You don't have permission to create anything"), std::nullopt, std::nullopt};
}

std::shared_ptr<ScopeKit> KitVersionOverview::kit() const {
    const auto* description = dynamic_cast<const KitPageDescription*>(pageDescription().get());
    return description != nullptr ? description->kit() : nullptr;
}

std::shared_ptr<KitVersion> KitVersionOverview::version() const {
    const auto* description = dynamic_cast<const KitPageDescription*>(pageDescription().get());
    return description != nullptr ? description->version() : nullptr;
}

void KitVersionOverview::restoreState() {
    const auto currentKit = [this] { return kit(); };
    // Made once and kept: the items get callbacks instead of a kit or version, so they can follow
    // a later page description.
    if (!optionsItem_) {
        optionsItem_ = makeKitOptionsItem(currentKit, [this] { return version(); });
        shareItem_ = makeShareKitItem(currentKit);
    }
    toolbar()->items = {Toolbar::makeFlexibleSpace(), optionsItem_, shareItem_};
    toolbar()->reloadItems();

    const std::shared_ptr<KitVersion> shown = version();
    const std::shared_ptr<Session> session = Session::current();
    if (content_ != nullptr) {
        // deleteLater leaves the old model alive until the event loop runs, so it is cut off
        // first. A late signal would otherwise run handlers that read content_, by then null or
        // another model.
        content_->disconnect(this);
        content_->deleteLater();
        content_ = nullptr;
    }
    if (shown && session) {
        FetchRequest request(std::string(Section::entityName),
                             equal("version", shown->objectID()) && equal("status", Value(std::string("active"))));
        request.sortDescriptors = {SortDescriptor{"displayOrder", true}, SortDescriptor{"createdAt", true}};
        content_ = new FetchedResultsModel(*session, std::move(request), this);
        // Emptiness is noted before a change and judged after it: going from 0 rows to 1 opens the
        // section, while going from 1 to 2 leaves wasEmpty_ false and nothing happens.
        connect(content_, &FetchedResultsModel::willChangeContent, this,
                [this] { wasEmpty_ = content_->rowCount() == 0; });
        connect(content_, &FetchedResultsModel::didChangeContent, this, &KitVersionOverview::openFirstSection);
        if (content_->rowCount() > 0) {
            // A section came between the kit page's choice and this page's restore
            // (a sync merging meanwhile): it is the first to arrive, so hand over now,
            // once the push that shows this page has finished.
            wasEmpty_ = true;
            QTimer::singleShot(0, this, &KitVersionOverview::openFirstSection);
        }
    }
    // Must come before showMessage, which chooses between ring and message by syncing_.
    observeSyncStatus();
    showMessage();
    ContentPage::restoreState();
}

void KitVersionOverview::saveState() {
    ContentPage::saveState();
    syncObservation_.reset();
    if (content_ != nullptr) {
        content_->disconnect(this);
        content_->deleteLater();
        content_ = nullptr;
    }
}

void KitVersionOverview::reloadData() {
    showMessage();
    ContentPage::reloadData();
}

void KitVersionOverview::showMessage() {
    if (syncing_) {
        messageView_->showLoading();
    } else {
        const std::shared_ptr<ScopeKit> shownKit = kit();
        const std::shared_ptr<KitVersion> shown = version();
        const bool canView = shownKit && shown && shownKit->canViewVersion(*shown);
        // canView also proves that shown is not null, so canEditContent is asked only behind it.
        messageView_->configure(message(canView, canView && shown->canEditContent()));
    }
    messageView_->show();
    // The title bar is raised last, or the message would lie above it.
    messageView_->raise();
    titleBar()->raise();
}

void KitVersionOverview::resizeEvent(QResizeEvent* event) {
    ContentPage::resizeEvent(event);
    // The message fills the visible height less 50.
    messageView_->setGeometry(0, kTitleBarHeight, width(), std::max(0, height() - kTitleBarHeight - 50));
}

// The name may arrive long after the question, so the callback holds the page weakly and looks the
// version up again: the section goes into the version shown at that moment. If createSection gives
// null, nothing opens.
void KitVersionOverview::addSection() {
    if (!namePrompt_) {
        return;
    }
    QPointer<KitVersionOverview> self(this);
    namePrompt_([self](const QString& name) {
        const std::shared_ptr<KitVersion> shown = self ? self->version() : nullptr;
        if (!shown) {
            return;
        }
        const std::shared_ptr<Section> made = shown->createSection(toStdString(name), nullptr);
        if (const std::shared_ptr<Session> session = Session::current()) {
            session->push();
        }
        if (made) {
            self->openSection(made);
        }
    });
}

// Reading the flag also clears it, so one arrival opens one section and a repeated call returns at
// once. The other tests cover a model dropped by saveState and a change that left no rows.
void KitVersionOverview::openFirstSection() {
    if (!std::exchange(wasEmpty_, false) || content_ == nullptr || content_->rowCount() == 0) {
        return;
    }
    openSection(std::static_pointer_cast<Section>(content_->object(0)));
}

void KitVersionOverview::openSection(const std::shared_ptr<Section>& section) {
    if (KitController* host = hostingKitController(*this); host != nullptr && section) {
        host->goTo(SubNavPoint(KitNavPoint::section(section)), false);
    }
}

}  // namespace plimo::app
