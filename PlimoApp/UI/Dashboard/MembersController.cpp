/*
 * Lists a space's active members in a grid and shows the selected one in the inspector.
 * reloadData() queries the store and fills MembersModel; a new space, a restore, a filter change
 * and the store watch all go through it, so scope_ and filter_ must be set before it runs. The
 * model's reset then starts loading avatars that were not asked for yet. While there are members,
 * row 0 is the column header and members start at row 1; otherwise row 0 is the empty-state text.
 * Rows, space and toolbar buttons refer to store objects weakly, so each use locks and checks for
 * null.
 */
#include "PlimoApp/UI/Dashboard/MembersController.hpp"

#include "PlimoApp/UI/Dashboard/Inspectors/ScopeMemberInspector.hpp"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cmath>

#include "Platform/Store/Predicate.hpp"
#include "PlimoCore/Link.hpp"
#include "PlimoCore/Models/Accounts/Account.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/Accounts/ScopeMember.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/PUIKit/AppCustomizations/SearchItem.hpp"
#include "PlimoApp/PUIKit/Icons.hpp"
#include "PlimoApp/PUIKit/ImageTint.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/Toolbar.hpp"
#include "PlimoApp/PUIKit/UIClock.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/PUIKit/VQImageStore.hpp"
#include "PlimoApp/PUIKit/VQTextField.hpp"
#include "PlimoApp/PUIKit/ViewExtensions.hpp"
#include "PlimoApp/UI/CollectionViewCells/MemberListCell.hpp"
#include "PlimoApp/UI/Dashboard/HomePageDescription.hpp"
#include "PlimoApp/UI/Dashboard/StoreChangeWatch.hpp"
#include "PlimoApp/UI/Dashboard/TitleBar.hpp"

namespace plimo::app {

namespace {

// The model answers in the roles the cell defines, so both sides share one set of numbers.
constexpr int memberKindRole = MemberListCell::kindRole;
constexpr int memberEmailRole = MemberListCell::emailRole;
constexpr int memberRoleRole = MemberListCell::roleRole;
constexpr int memberAvatarRole = MemberListCell::avatarRole;
using MemberRowKind = MemberListCell::RowKind;

}  // namespace

// The rows of the page: the column header and the members, or one empty-state row.
class MembersModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    // Weak, so the list does not keep a member alive once its owners let go. Such a row still
    // counts but shows blank and cannot be selected until the next reset.
    std::vector<std::weak_ptr<ScopeMember>> members;
    QString emptyTitle;              // shown when there are no members
    // A null image marks an address that was already asked for. reset() leaves this map alone, so
    // a reload does not fetch the same avatars again.
    QHash<QString, QImage> avatars;  // by address, circular already

    // Rows and title change inside one begin/end pair because the row count and the row kinds
    // follow from members; whoever handles modelReset sees only the finished state.
    void reset(std::vector<std::weak_ptr<ScopeMember>> rows, QString empty) {
        beginResetModel();
        members = std::move(rows);
        emptyTitle = std::move(empty);
        endResetModel();
    }
    bool isEmptyState() const { return members.empty(); }
    // The member of a row; none for the header and the empty state.
    std::shared_ptr<ScopeMember> member(int row) const {
        // Row 1 is members[0] and the last valid row equals members.size(): with 3 members, rows 1
        // to 3 are theirs. An expired member gives null too.
        return !isEmptyState() && row >= 1 && row <= static_cast<int>(members.size())
                   ? members[static_cast<std::size_t>(row - 1)].lock()
                   : nullptr;
    }
    int rowCount(const QModelIndex& parent = {}) const override {
        // A flat list has no rows below a valid parent. At the top level 3 members give 4 rows,
        // header included, and no members give 1 row for the empty state.
        return parent.isValid() ? 0 : (isEmptyState() ? 1 : static_cast<int>(members.size()) + 1);
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return member(index.row()) ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        const MemberRowKind kind = isEmptyState()     ? MemberRowKind::empty
                                   : index.row() == 0 ? MemberRowKind::header
                                                      : MemberRowKind::member;
        // Answered before the member is looked up, since the header and the empty state have a
        // kind but no member.
        if (role == memberKindRole) {
            return static_cast<int>(kind);
        }
        if (kind == MemberRowKind::empty) {
            return role == Qt::DisplayRole ? QVariant(emptyTitle) : QVariant();
        }
        const std::shared_ptr<ScopeMember> shown = member(index.row());
        const std::shared_ptr<Account> account = shown ? shown->account() : nullptr;
        // The header row ends here, as member(0) is null, and so does a member without an account.
        if (!account) {
            return {};
        }
        switch (role) {
        case Qt::DisplayRole: return toQString(account->name());
        case memberEmailRole: return toQString(account->email().value_or(""));
        case memberRoleRole: return toQString(shown->roleLabel());
        case memberAvatarRole: {
            const std::optional<std::string> url = account->avatarURL();
            // Until the image arrives, or after a failed load, this is a null QImage; without an
            // address it is an invalid QVariant.
            return url ? QVariant(avatars.value(toQString(*url))) : QVariant();
        }
        default: return {};
        }
    }
};

MembersController::MembersController(std::shared_ptr<Session> session, ImageLoading* images, QWidget* parent)
    : ContentPage(parent),
      session_(session),
      model_(new MembersModel(this)),
      filterItem_(std::make_shared<SearchItem>(24)),
      images_(images) {
    setTitle(QStringLiteral("Users"));
    grid()->setItemDelegate(new MemberListCell(grid()));
    grid()->setModel(model_);
    grid()->setSelectionMode(QAbstractItemView::SingleSelection);
    grid()->setSpacing(0, kRowSpacing);
    contentTitleView()->setHorizontalInsets(64, 64);
    filterItem_->setDelegate(this);
    ImageLoading* loader = images != nullptr ? images : &VQImageStore::shared();
    // Avatars load once per address; rows repaint as they arrive.
    connect(model_, &QAbstractItemModel::modelReset, this, [this, loader] {
        for (const std::weak_ptr<ScopeMember>& weak : model_->members) {
            const std::shared_ptr<ScopeMember> member = weak.lock();
            const std::shared_ptr<Account> account = member ? member->account() : nullptr;
            const std::optional<std::string> url = account ? account->avatarURL() : std::nullopt;
            if (!url || model_->avatars.contains(toQString(*url))) {
                continue;
            }
            const QString address = toQString(*url);
            // Entered before the request, so the placeholder cannot overwrite the image of a
            // loader that answers at once, and two members with the same address cause one
            // request. A failed load leaves the null image in place, so this page does not ask
            // again.
            model_->avatars.insert(address, QImage());  // asked once
            // The QPointer lets an answer that comes after the page is gone be dropped.
            loader->loadImage(address, {}, [self = QPointer<MembersController>(this), address](const ImageResult& r) {
                if (self && r.ok()) {
                    self->model_->avatars.insert(address, r.image);
                    // Filling the map emits no dataChanged, so the viewport is told to repaint;
                    // the new image is then read through memberAvatarRole.
                    self->grid()->viewport()->update();
                }
            });
        }
    });
    watch_ = std::make_unique<StoreChangeWatch>(session, [this] { reloadData(); });
    updateInsets();
}

// The toolbar's item list shares ownership of filterItem_, so the item may outlive the page;
// clearing the delegate keeps it from calling a destroyed object.
MembersController::~MembersController() { filterItem_->setDelegate<MembersController>(nullptr); }

// At width 1000, min(900, 800) / 200 gives 4 columns, a block of 4 * 200 + 3 * 16 = 848 and a side
// of 76, or 38 with the inspector. At 700 it is 3 columns, a block of 632 and a side of 34. The
// cap of 800 stops at 4 columns, so wider pages only gain margin. The cast drops the half that
// halving may leave: 33 becomes 16.
int MembersController::horizontalInset(double width, bool inspectorShown) {
    const int columns = static_cast<int>(std::floor(static_cast<float>(std::min(width - 100, 800.0)) / 200.0f));
    const double block = columns * 200 + (columns - 1) * 16;
    double side = std::round((width - block) * 0.5);
    if (inspectorShown) {
        side *= 0.5;
    }
    return static_cast<int>(side);
}

void MembersController::updateInsets() {
    const int side = horizontalInset(width(), !isInspectorHidden());
    // The empty state takes no margins because itemSize() already gives its row all the height
    // that is left; a bottom margin of 24 on top of that would make the page scroll.
    grid()->setSectionInsets(model_->isEmptyState() ? QMargins() : QMargins(side, 0, side, 24));
    contentTitleView()->setHorizontalInsets(side, side);
}

void MembersController::resizeEvent(QResizeEvent* event) {
    ContentPage::resizeEvent(event);
    updateInsets();
}

// The page keeps only a weak reference, so the space must be owned elsewhere; once it is gone, the
// next reload shows the empty state.
void MembersController::setScope(const std::shared_ptr<Scope>& scope) {
    scope_ = scope;
    filter_.clear();
    reloadData();
    buildToolbar();
}

// Replaces the whole item list, reading the space's rights once. reloadData() does not come here,
// so the buttons stay as they are until the next setScope() or restoreState(). Without a space
// both rights are false and only the filter remains.
void MembersController::buildToolbar() {
    const std::shared_ptr<Scope> scope = scope_.lock();
    canManage_ = scope && scope->can(Scope::Permission::changeUserRole);
    canInvite_ = scope && scope->can(Scope::Permission::inviteUser);
    Toolbar* bar = toolbar();
    bar->items.clear();
    bar->items.push_back(Toolbar::makeFlexibleSpace());
    bar->items.push_back(filterItem_);
    const std::weak_ptr<Scope> weak = scope;
    const auto linkButton = [&weak](const QString& title, ThemeStyle style,
                                    Link (*make)(std::shared_ptr<const Joinable>)) {
        auto* button = new VQButton;
        button->applyThemeStyle(style);
        button->setTitle(title);
        button->setFixedSize(86, 24);
        // The action holds its own copy of weak, because the outer lambda's reference ends with
        // this function while the button lives on in the toolbar. A click after the space is gone
        // does nothing.
        return std::make_shared<Toolbar::Item>(button, title, [weak, make](Toolbar::Item&) {
            if (const std::shared_ptr<Scope> space = weak.lock()) {
                make(space).open();
            }
        });
    };
    if (canManage_) {
        bar->items.push_back(linkButton(QStringLiteral("Manage"), ThemeStyle::secondary, &Link::members));
    }
    if (canInvite_) {
        bar->items.push_back(linkButton(QStringLiteral("Add users"), ThemeStyle::primary, &Link::invite));
    }
    titleBar()->reloadItems();  // also gives the toolbar the room its new items need
}

bool MembersController::hasManageButton() const { return canManage_; }
bool MembersController::hasAddUsersButton() const { return canInvite_; }

void MembersController::applyFilter(const QString& text) {
    // Trimming turns " ann " into "ann", and a text of blanks alone into no filter.
    filter_ = text.trimmed();
    reloadData();
}

void MembersController::reloadData() {
    std::vector<std::weak_ptr<ScopeMember>> rows;
    const std::shared_ptr<Scope> scope = scope_.lock();
    // Without a space, or with one that has no context, the query is skipped and the page falls to
    // its empty state.
    if (scope && scope->managedObjectContext() != nullptr) {
        Predicate predicate = equal("scope", scope->objectID()) && equal("status", Value(std::string("active")));
        if (!filter_.isEmpty()) {
            // The typed text reaches the store only as a value of the predicate.
            predicate = predicate && contains("account.name", toStdString(filter_), StringOptions{true, true});
        }
        std::vector<std::shared_ptr<ScopeMember>> members =
            PMObject::_query<ScopeMember>(predicate, {}, 0, scope->managedObjectContext());
        std::vector<std::pair<QString, std::shared_ptr<ScopeMember>>> named;
        for (std::shared_ptr<ScopeMember>& member : members) {
            const std::shared_ptr<Account> account = member->account();
            // The name is taken once here, not in each comparison. A member without an account
            // gets the empty name and so sorts first.
            named.emplace_back(account ? toQString(account->name()) : QString(), std::move(member));
        }
        // QString compares by character code, so "Zoe" comes before "adam"; members with equal
        // names keep the order of the query.
        std::stable_sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto& [name, member] : named) {
            rows.push_back(member);
        }
    }
    // Read before the reset replaces the rows. The margins depend on the list only through its
    // being empty or not, so a reload that keeps that state leaves them alone.
    const bool wasEmpty = model_->isEmptyState();
    model_->reset(std::move(rows), filter_.isEmpty() ? QStringLiteral("No members yet")
                                                     : QStringLiteral("No results for \"%1\"").arg(filter_));
    if (wasEmpty != model_->isEmptyState()) {
        updateInsets();
    }
    grid()->relayout();
    ContentPage::reloadData();
}

// Starts at 1 to pass over the header. A row whose member has expired adds an empty name, so entry
// i still belongs to row i + 1.
QStringList MembersController::memberNames() const {
    QStringList names;
    for (int row = 1; !model_->isEmptyState() && row < model_->rowCount(); ++row) {
        names << model_->index(row).data().toString();
    }
    return names;
}

QString MembersController::emptyTitle() const { return model_->isEmptyState() ? model_->emptyTitle : QString(); }

// Row 0 is a header only while members are listed; as the empty state it is an ordinary full-width
// row.
FlowGridLayoutSource::Kind MembersController::kind(const QModelIndex& index) const {
    return index.row() == 0 && !model_->isEmptyState() ? Kind::header : Kind::fullWidth;
}

QSize MembersController::itemSize(const QModelIndex& index, int lineWidth) const {
    if (model_->isEmptyState()) {
        // The empty state fills what the viewport shows below the title bar and the
        // large title, so it never scrolls.
        return {lineWidth,
                std::max(0, grid()->viewport()->height() - grid()->contentTopInset() - contentTitleView()->height())};
    }
    return {lineWidth, index.row() == 0 ? kHeaderHeight : kRowHeight};
}

std::optional<Selectable> MembersController::object(const QModelIndex& index) const {
    if (const std::shared_ptr<ScopeMember> member = model_->member(index.row())) {
        return Selectable{Selectable::Kind::scopeMember, {}, {}, {}, member};
    }
    return std::nullopt;
}

void MembersController::itemsSelected(const QModelIndexList& indexes) {
    // With single selection the first index is the only one. An index without a member leaves the
    // inspector as it is.
    const std::shared_ptr<ScopeMember> member = indexes.isEmpty() ? nullptr : model_->member(indexes.front().row());
    if (!member) {
        return;
    }
    setInspectorHidden(false, true);
    if (auto* panel = qobject_cast<ScopeMemberInspector*>(inspector()->scopeMemberVC())) {
        // Set before configure(), so the image source is in place when the panel receives its
        // member.
        panel->setImageSource(images_);
        panel->configure(member);
        inspector()->show(panel);
    }
}

void MembersController::itemsDeselected(const QModelIndexList&) {
    // Moving the selection to another row also deselects the old one; without this check that
    // would take away the panel just shown for the new member.
    if (grid()->selectionModel()->selectedIndexes().isEmpty()) {
        inspector()->show(nullptr);
    }
}

// Searches only the listed rows, so a member hidden by the filter gives false. A match returns
// true at once, before the flash, which is left out if the row is outside the viewport by then.
bool MembersController::goToMember(const QString& accountID, bool animated) {
    for (int row = 1; !model_->isEmptyState() && row < model_->rowCount(); ++row) {
        const std::shared_ptr<ScopeMember> member = model_->member(row);
        const std::shared_ptr<Account> account = member ? member->account() : nullptr;
        if (account && toQString(account->id()) == accountID) {
            (void)animated;  // the grid scrolls at once; the flash marks the row
            grid()->scrollTo(model_->index(row), QAbstractItemView::PositionAtCenter);
            UIClock::current().singleShot(kFlashDelay, this, [this, row] {
                // Measured when the timer fires, since the rectangle is in viewport coordinates
                // and scrolling shifts it.
                const QRect rect = grid()->visualRect(model_->index(row));
                if (!rect.intersects(grid()->viewport()->rect())) {
                    return;
                }
                auto* flash = new QWidget(grid()->viewport());
                // Clicks pass through the overlay to the row below.
                flash->setAttribute(Qt::WA_TransparentForMouseEvents);
                flash->setGeometry(rect);
                flash->show();
                addTintOverlay(flash, kFlashDuration);
                // The overlay is removed after 0.8 + 0.7 = 1.5 s, later than the duration given to
                // its tint.
                UIClock::current().singleShot(kFlashDuration + 0.7, flash, [flash] { flash->deleteLater(); });
                emit rowFlashed(row);
            });
            return true;
        }
    }
    return false;
}

bool MembersController::goTo(const SubNavPoint& target, bool animated) {
    const auto* home = std::get_if<HomeNavPoint>(&target);
    if (home == nullptr || home->kind != HomeNavPoint::Kind::members || !home->member) {
        return false;
    }
    // Matching goes by account id, so the target's member need not be the same object as the
    // listed one.
    const std::shared_ptr<Account> account = home->member->account();
    return account && goToMember(toQString(account->id()), animated);
}

bool MembersController::validateMenuAction(MenuAction action, MenuItem&) {
    // Names the same two actions that performMenuAction() handles; a new one has to go into both.
    return action == MenuAction::toggleInspector || action == MenuAction::search;
}

void MembersController::performMenuAction(MenuAction action, MenuItem&) {
    if (action == MenuAction::toggleInspector) {
        toggleInspector();
    } else if (action == MenuAction::search) {
        filterItem_->textField()->setFocus(Qt::ShortcutFocusReason);
    }
}

void MembersController::restoreState() {
    // A description of another type leaves scope_ alone, and the page reloads for the space it
    // had.
    if (const auto* home = dynamic_cast<const HomePageDescription*>(pageDescription().get())) {
        scope_ = home->scope();
    }
    filter_.clear();
    reloadData();
    buildToolbar();
    ContentPage::restoreState();
}

void MembersController::saveState() {
    // The base saves first, while the rows are still in the model; restoreState() mirrors this by
    // filling the rows before the base restores.
    ContentPage::saveState();
    model_->reset({}, QStringLiteral("No members yet"));  // the rows come back with the next restore
}

void MembersController::searchItemDidChangeText(SearchItem&, const QString& text) { applyFilter(text); }

void MembersController::searchItemDidPressReturn(SearchItem&) {
    if (model_->isEmptyState()) {
        return;  // no match: the text and its empty result stay together
    }
    grid()->selectionModel()->select(model_->index(1), QItemSelectionModel::ClearAndSelect);
    // Making the row current as well lets the arrow keys go on from it once the grid has focus.
    grid()->setCurrentIndex(model_->index(1));
    grid()->setFocus(Qt::OtherFocusReason);
}

void MembersController::searchItemDidCancel(SearchItem&) { applyFilter(QString()); }

}  // namespace plimo::app
