/*
 * Lists a kit's versions as plain rows, or replaces the list with a message when the kit cannot be
 * shown or has no versions. The kit is not stored but read from the page description on each use,
 * by the display state, the toolbar buttons and the message check alike. restoreState builds the
 * version model and the toolbar; after that, model changes and reloadData both lead to
 * showMessageIfNeeded, which decides whether the grid or the message is visible.
 */
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitOverviewPage.hpp"

#include "Platform/Store/Predicate.hpp"
#include "PlimoCore/Models/Accounts/KitRole.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/PUIKit/FetchedResultsModel.hpp"
#include "PlimoApp/PUIKit/ListCell.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitMessageView.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitPageDescription.hpp"
#include "PlimoApp/UI/Dashboard/DashboardController.hpp"
#include "PlimoApp/UI/Dashboard/TitleBar.hpp"

namespace plimo::app {

namespace {

FetchRequest kitVersionsRequest(const ScopeKit& kit) {
    // Kits from the kit store list what the store offers; the others what is active.
    const char* statusKey = isResource(kit.role()) ? "storeStatus" : "status";
    FetchRequest request(std::string(KitVersion::entityName),
                         equal("kitID", Value(kit.kitID())) && equal(statusKey, Value(std::string("active"))));
    // Ascending, so version 1 is listed above version 2.
    request.sortDescriptors = {SortDescriptor{"versionNumber", true}};
    return request;
}

}  // namespace

KitOverviewPage::KitOverviewPage(QWidget* parent)
    : ContentPage(parent), rowCell_(new ListCell(this)), messageView_(new KitMessageView(this)) {
    setObjectName(QStringLiteral("kitOverview"));
    setTitle(QString());
    rowCell_->setStyle(ListCell::Style::basic);
    // One cell object serves as the delegate for the whole grid.
    grid()->setItemDelegate(rowCell_);
    grid()->setSpacing(0, 0);
    grid()->setSectionInsets(QMargins());
    messageView_->hide();
    // Of the messages built below, the revoked and deleted ones carry a button, and both lead to
    // the list of kits.
    messageView_->onPrimaryButton = [this] { viewAllKits(); };
}

KitOverviewPage::~KitOverviewPage() = default;

// Picks the message from its arguments alone; no value means the version list can be shown. The
// state is tested before the versions, so a deleted kit says so even if its versions are still in
// the store. For an active kit, having versions gives no message, and lacking them gives one of
// two texts depending on canEdit.
std::optional<KitMessage> KitOverviewPage::message(KitDisplayState state, bool hasVersions, bool canEdit) {
    switch (state) {
    case KitDisplayState::accessRevoked:
        return KitMessage{QStringLiteral("empty_kit"), QStringLiteral("Permission denied"),
                          QStringLiteral("You don't have access to this Kit."), std::nullopt,
                          QStringLiteral("View all Kits")};
    case KitDisplayState::deleted:
        return KitMessage{QStringLiteral("empty_kit"), QStringLiteral("Kit deleted"),
                          QStringLiteral("This Kit has been deleted."), std::nullopt, QStringLiteral("View all Kits")};
    case KitDisplayState::active: break;
    }
    if (hasVersions) {
        return std::nullopt;
    }
    if (canEdit) {
        return KitMessage{QStringLiteral("empty_kit"), kZeroWidthLead + QStringLiteral("Empty Kit"),
                          kZeroWidthLead + QStringLiteral("Drag and drop from the insert panel to add content."),
                          std::nullopt, std::nullopt};
    }
    return KitMessage{QStringLiteral("empty_kit"), QStringLiteral("Empty Kit"),
                      QStringLiteral("You don't have permission to create anything."),
                      QStringLiteral("Check with the Kit admin if you need to add assets"), std::nullopt};
}

// Null when the page has no description or one of another type.
std::shared_ptr<ScopeKit> KitOverviewPage::kit() const {
    const auto* description = dynamic_cast<const KitPageDescription*>(pageDescription().get());
    return description != nullptr ? description->kit() : nullptr;
}

KitDisplayState KitOverviewPage::displayState() const {
    // Read now: the kit page hears of the kit's change only on the next turn.
    const std::shared_ptr<ScopeKit> shown = kit();
    // A missing kit counts as deleted, so a page without a kit shows the deleted message and not
    // an empty grid.
    return shown ? KitController::displayState(shown.get()) : KitDisplayState::deleted;
}

// The titles as the user sees them: empty while the message covers the list. isHidden reads the
// message view's own flag, so the answer does not depend on whether the page itself is on screen.
QStringList KitOverviewPage::versionTitles() const {
    QStringList titles;
    if (messageView_->isHidden() && content_ != nullptr) {
        for (const std::shared_ptr<ManagedObject>& object : content_->objects()) {
            titles << toQString(std::static_pointer_cast<KitVersion>(object)->versionTitle());
        }
    }
    return titles;
}

void KitOverviewPage::restoreState() {
    const std::shared_ptr<ScopeKit> shown = kit();
    const std::shared_ptr<Session> session = Session::current();
    if (content_ != nullptr) {
        // Detached from the grid before deletion, and content_ is cleared at once, so a restore
        // without a kit or session leaves no old rows behind.
        grid()->setModel(nullptr);
        content_->deleteLater();
        content_ = nullptr;
    }
    if (shown && session) {
        content_ = new FetchedResultsModel(*session, kitVersionsRequest(*shown), this);
        // Answers the display role with the version's title and other roles with an empty value.
        // The static_cast relies on kitVersionsRequest fetching KitVersion entities.
        content_->setDataProvider([](const ManagedObject& object, int role) {
            return role == Qt::DisplayRole ? QVariant(toQString(static_cast<const KitVersion&>(object).versionTitle()))
                                           : QVariant();
        });
        connect(content_, &FetchedResultsModel::didChangeContent, this, &KitOverviewPage::showMessageIfNeeded);
        grid()->setModel(content_);
    }
    toolbar()->items.clear();
    // The buttons receive this function and not a kit, so they can be kept across restores and
    // still act on the kit the page shows when pressed.
    const auto currentKit = [this] { return kit(); };
    if (!optionsItem_) {
        optionsItem_ = makeKitOptionsItem(currentKit);
        shareItem_ = makeShareKitItem(currentKit);
    }
    toolbar()->items = {Toolbar::makeFlexibleSpace(), optionsItem_, shareItem_};
    toolbar()->reloadItems();
    // Runs after the model is in place because it counts the model's rows.
    showMessageIfNeeded();
    ContentPage::restoreState();
}

void KitOverviewPage::reloadData() {
    showMessageIfNeeded();
    ContentPage::reloadData();
}

// Recomputes everything from the current kit and model, so it can be called at any time, also
// before the first restoreState, when content_ is still null. The grid and the message exclude
// each other: exactly one of them is left shown.
void KitOverviewPage::showMessageIfNeeded() {
    const std::shared_ptr<ScopeKit> shown = kit();
    const bool hasVersions = content_ != nullptr && content_->rowCount() > 0;
    const std::optional<KitMessage> shownMessage =
        message(displayState(), hasVersions, shown && shown->can(KitPermission::edit));
    if (shownMessage) {
        messageView_->configure(*shownMessage);
        messageView_->show();
        messageView_->raise();
        // The message was just raised above its siblings, so the title bar is raised after it to
        // stay on top.
        titleBar()->raise();
    } else {
        messageView_->hide();
    }
    grid()->setVisible(!shownMessage);
}

// Rows span the line width at a fixed height, matching the fullWidth kind reported below.
QSize KitOverviewPage::itemSize(const QModelIndex&, int lineWidth) const { return {lineWidth, kRowHeight}; }

FlowGridLayoutSource::Kind KitOverviewPage::kind(const QModelIndex&) const { return Kind::fullWidth; }

void KitOverviewPage::resizeEvent(QResizeEvent* event) {
    ContentPage::resizeEvent(event);
    // The message fills the page under the title bar.
    messageView_->setGeometry(0, kTitleBarHeight, width(), std::max(0, height() - kTitleBarHeight));
}

// Does nothing without a current dashboard or when that dashboard has no scope, since the
// destination is built from the scope.
void KitOverviewPage::viewAllKits() {
    DashboardController* dashboard = DashboardController::current();
    if (dashboard != nullptr && dashboard->scope()) {
        dashboard->navigate(NavPoint::home(dashboard->scope(), HomeNavPoint::allKits()));
    }
}

}  // namespace plimo::app
