/*
 * Builds a panel that shows whether a kit can be opened through a public link, lets a permitted
 * user change that, and lists the kit's members. A click on the settings button leads to
 * generateLink() or, once an alert is answered, to revokeLink(); neither writes the new state into
 * the labels. That state comes back through TokenWatch, which observes the kit's token and calls
 * showAccessState(), so the labels follow what the kit holds rather than what was clicked. Members
 * are read once, in the constructor, and fillMembers() turns them into rows whose avatars arrive
 * later.
 */
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/Menus/KitAccessController.hpp"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QThread>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

#include "Platform/Store/ObservableManagedObject.hpp"
#include "PlimoCore/Errors/SyncError.hpp"
#include "PlimoCore/Link.hpp"
#include "PlimoCore/Models/Accounts/Account.hpp"
#include "PlimoCore/Models/Accounts/KitMember.hpp"
#include "PlimoCore/Models/Accounts/KitRole.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Utilities/StyledText.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/PUIKit/AlertController.hpp"
#include "PlimoApp/PUIKit/Icons.hpp"
#include "PlimoApp/PUIKit/LabelStyle.hpp"
#include "PlimoApp/PUIKit/ListCell.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/MenuController.hpp"
#include "PlimoApp/PUIKit/SectionListModel.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/Toast.hpp"
#include "PlimoApp/PUIKit/UIClock.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/PUIKit/VQImageStore.hpp"
#include "PlimoApp/PUIKit/VQImageView.hpp"
#include "PlimoApp/Pasteboard/QtPasteboard.hpp"
#include "PlimoApp/UI/Dashboard/DashboardController.hpp"

namespace plimo::app {

namespace {

constexpr int kAccessMargin = 16;
constexpr int kAvatarSide = 24;

// `image` cut to a circle `side` across, for the member rows.
QImage accessRoundAvatar(const QImage& image, int side) {
    QImage round(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, and the corners outside the circle are not painted
    // below, so they must be made transparent first.
    round.fill(Qt::transparent);
    QPainter painter(&round);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addEllipse(QRectF(0, 0, side, side));
    // The clip has to be set before the picture is drawn. drawImage() then scales the whole
    // picture to the square: a 100 by 100 avatar with a side of 48 shrinks to 48 by 48 and loses
    // only its corners.
    painter.setClipPath(clip);
    painter.drawImage(QRect(0, 0, side, side), image);
    return round;
}

}  // namespace

// Shows the access state again whenever the kit's token changes.
class KitAccessController::TokenWatch : public ManagedObjectObserver {
public:
    explicit TokenWatch(KitAccessController* panel) : panel_(panel) {}
    void observedObject(ObservableManagedObject&, const ChangedValues&) override {
        // The panel lives on the GUI thread; a report from elsewhere is posted there.
        QPointer<KitAccessController> panel = panel_;
        // Widgets may be touched only on the GUI thread. A report that already arrives there is
        // handled at once, so the labels are current when this call returns.
        if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
            if (panel) {
                panel->showAccessState();
            }
            return;
        }
        // The application object is the context, so the lambda runs in the GUI thread's event
        // loop. The panel may be deleted between posting and running, which is why the lambda
        // tests the pointer again.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [panel] {
                if (panel) {
                    panel->showAccessState();
                }
            },
            Qt::QueuedConnection);
    }

private:
    // Turns null when the panel is deleted, so a late report does nothing.
    QPointer<KitAccessController> panel_;
};

// The fields are initialised in the order the class declares them, and this list needs that order:
// kit_ is set before members_ reads it, and memberArea_ and list_ exist before the objects that
// are given them as parent. A null kit is accepted: it gives an empty member list, hides the
// buttons that need a permission and registers no observer.
KitAccessController::KitAccessController(std::shared_ptr<ScopeKit> kit, QWidget* parent)
    : QWidget(parent),
      kit_(std::move(kit)),
      members_(kit_ ? kit_->allMembers() : std::vector<std::shared_ptr<KitMember>>{}),
      iconImageView_(new VQImageView(this)),
      statusPrefixLabel_(makeTextLabel(this, 11, false, style::mediumTextColor())),
      accessDescriptionLabel_(makeTextLabel(this, 13, true, style::darkTextColor())),
      actionDescriptionLabel_(makeTextLabel(this, 11, false, style::mediumTextColor())),
      settingsButton_(new VQButton(this)),
      copyLinkButton_(new VQButton(this)),
      memberArea_(new QWidget(this)),
      headerTitle_(makeTextLabel(memberArea_, 11, true, style::mediumTextColor())),
      addUsersButton_(new VQButton(memberArea_)),
      list_(new QListView(memberArea_)),
      model_(new QStandardItemModel(this)),
      cell_(new SubtitleDetailCell(list_)) {
    setObjectName(QStringLiteral("kitAccess"));
    // The white window colour set below is painted only because the widget fills its own
    // background.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    setFixedWidth(kWidth);

    iconImageView_->setFixedSize(24, 24);
    statusPrefixLabel_->setText(QStringLiteral("Link access"));
    accessDescriptionLabel_->setWordWrap(true);
    actionDescriptionLabel_->setWordWrap(true);
    settingsButton_->setObjectName(QStringLiteral("settingsButton"));
    settingsButton_->applyThemeStyle(ThemeStyle::plain);
    settingsButton_->setFixedHeight(24);
    settingsButton_->setTitlePadding(8);
    connect(settingsButton_, &QAbstractButton::clicked, this, &KitAccessController::settingsButtonSelected);
    copyLinkButton_->setObjectName(QStringLiteral("copyLinkButton"));
    copyLinkButton_->applyThemeStyle(ThemeStyle::primary);
    copyLinkButton_->setTitle(QStringLiteral("Copy link"));
    copyLinkButton_->setFixedSize(96, 24);
    connect(copyLinkButton_, &QAbstractButton::clicked, this, &KitAccessController::copyLinkSelected);

    auto* state = new QHBoxLayout;
    state->setSpacing(10);
    state->addWidget(iconImageView_, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(statusPrefixLabel_);
    texts->addWidget(accessDescriptionLabel_);
    state->addLayout(texts, 1);
    state->addWidget(copyLinkButton_, 0, Qt::AlignTop);
    auto* action = new QHBoxLayout;
    action->setSpacing(10);
    action->addWidget(actionDescriptionLabel_, 1);
    action->addWidget(settingsButton_, 0, Qt::AlignVCenter);

    // "Share with team" and its "Add users", then the rows.
    headerTitle_->setText(QStringLiteral("Share with team"));
    headerTitle_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    addUsersButton_->setObjectName(QStringLiteral("addUsersButton"));
    addUsersButton_->setTitle(QStringLiteral("Add users"));
    addUsersButton_->setTitlePadding(4);
    addUsersButton_->setFixedHeight(24);
    addUsersButton_->applyThemeStyle(ThemeStyle::primary);
    // Hidden for a null kit too. The permission is read once, here, and not again while the panel
    // lives.
    addUsersButton_->setVisible(kit_ && kit_->can(KitPermission::changeMemberRole));
    connect(addUsersButton_, &QAbstractButton::clicked, this, [this] {
        if (kit_) {
            (void)Link::invite(kit_).open();
        }
    });
    auto* header = new QWidget(memberArea_);
    header->setObjectName(QStringLiteral("memberHeader"));
    header->setFixedHeight(kHeaderHeight);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(kAccessMargin, 0, kAccessMargin, 0);
    headerRow->addWidget(headerTitle_, 1);
    headerRow->addWidget(addUsersButton_);
    list_->setObjectName(QStringLiteral("memberList"));
    // A Qt view takes ownership of neither its model nor its delegate, so the model is a child of
    // the panel instead.
    list_->setModel(model_);
    list_->setItemDelegate(cell_);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setFrameShape(QFrame::NoFrame);
    // Holds because fillMembers() gives each row the same size hint; rows of differing heights
    // would need this turned off.
    list_->setUniformItemSizes(true);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    cell_->setDisableHighlight(true);
    // The last row goes without a separator. The number is captured by value, which works because
    // members_ does not change after construction; with no members it is -1 and matches no row.
    const int lastRow = static_cast<int>(members_.size()) - 1;
    cell_->separatorStyleFor = [lastRow](const QModelIndex& index) {
        return index.row() == lastRow ? SeparatorStyle{SeparatorStyle::Kind::none}
                                      : SeparatorStyle{SeparatorStyle::Kind::full};
    };
    auto* area = new QVBoxLayout(memberArea_);
    area->setContentsMargins(0, 0, 0, 0);
    area->setSpacing(0);
    area->addWidget(header);
    area->addWidget(list_, 1);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, kAccessMargin, 0, 0);
    column->setSpacing(12);
    auto* top = new QVBoxLayout;
    top->setContentsMargins(kAccessMargin, 0, kAccessMargin, 0);
    top->setSpacing(12);
    top->addLayout(state);
    top->addLayout(action);
    column->addLayout(top);
    column->addWidget(memberArea_);
    // Extra height (a taller card) goes below the list, not between the texts.
    column->addStretch(1);

    // Hidden rather than left out, because showAccessState() writes to both widgets whatever the
    // user may do.
    if (!kit_ || !kit_->can(KitPermission::manageShareLinks)) {
        settingsButton_->hide();
        actionDescriptionLabel_->hide();
    }
    fillMembers();
    showAccessState();
    if (kit_) {
        // Created after the first showAccessState(), when the widgets a report touches are in
        // place, and registered before refresh(), so that a token change following from the
        // refresh reaches the panel.
        tokenWatch_ = std::make_shared<TokenWatch>(this);
        kit_->addObserver(tokenWatch_, {"accessToken"});
        kit_->refresh();
    }
}

KitAccessController::~KitAccessController() {
    // The kit is shared and can outlive the panel, so the observer is taken off here. tokenWatch_
    // is null when the constructor was given no kit.
    if (kit_ && tokenWatch_) {
        kit_->removeObserver(*tokenWatch_);
    }
}

// For example, 304 gives 300, 260 stays 260, and 40, a header with no rows, becomes 44.
int KitAccessController::listHeight(int contentHeight) {
    return contentHeight > kMaxListHeight ? kMaxListHeight : std::max(contentHeight, kRowHeight);
}

// Derives the button title, both descriptions and the icon from one flag, so they cannot
// contradict each other. A null or invalid kit counts as not public, and validity is tested before
// the token is read.
void KitAccessController::showAccessState() {
    const bool isPublic = kit_ && kit_->isValid() && kit_->accessToken().has_value();
    settingsButton_->setTitle(isPublic ? QStringLiteral("Disable public access")
                                       : QStringLiteral("Enable public access"));
    actionDescriptionLabel_->setText(
        isPublic ? QStringLiteral("Restrict access to the users below")
                 : QStringLiteral("Allow anyone with the link to access this kit. No Plimo account required."));
    accessDescriptionLabel_->setText(isPublic
                                         ? QStringLiteral("Anyone with the link can access. \nNo account required.")
                                         : QStringLiteral("Only the people below can access this kit with the link."));
    iconName_ = isPublic ? QStringLiteral("globe") : QStringLiteral("members");
    iconImageView_->setIcon(iconName_, QSize(24, 24));
}

// Keeps row n standing for members_[n]: the model is cleared first, and a member without an
// account still gets a row, with empty texts. The avatar callbacks rely on this numbering.
void KitAccessController::fillMembers() {
    model_->clear();
    const QImage placeholder = iconImage(QStringLiteral("placeholder_user"), QSize(kAvatarSide, kAvatarSide), 2);
    for (const std::shared_ptr<KitMember>& member : members_) {
        const std::shared_ptr<Account> account = member->account();
        auto* row = new QStandardItem;
        row->setData(account ? toQString(account->name()) : QString(), Qt::DisplayRole);
        row->setData(account ? toQString(account->email().value_or("")) : QString(), SectionListModel::detailRole);
        // A stored role that matches no known KitRole is shown as guest.
        const KitRole role = kitRoleFromRawValue(member->role()).value_or(KitRole::guest);
        row->setData(toQString(std::string(name(role))), SubtitleDetailCell::accessoryRole);
        // Set before any avatar is requested; it stays when the account has no URL or the load
        // fails.
        row->setData(placeholder, Qt::DecorationRole);
        row->setSizeHint(QSize(kWidth, kRowHeight));
        model_->appendRow(row);
        const std::optional<std::string> url = account ? account->avatarURL() : std::nullopt;
        if (!url) {
            continue;
        }
        QPointer<KitAccessController> self(this);
        // The callback keeps the row number, not the item, because clear() deletes the items and a
        // kept pointer would dangle. The number is checked against the row count before use.
        const int at = model_->rowCount() - 1;
        VQImageStore::shared().loadImage(toQString(*url), {}, [self, at](const ImageResult& result) {
            if (self && result.ok() && !result.image.isNull() && at < self->model_->rowCount()) {
                // Cut at twice the placeholder's side, so 48 pixels across.
                self->model_->item(at)->setData(accessRoundAvatar(result.image, kAvatarSide * 2), Qt::DecorationRole);
            }
        });
    }
    updateListHeight();
}

// Fits the area to header and rows and lets the list scroll only when that was cut short. Five
// members need 40 + 5 * 44 = 260 and get it without a scroll bar; six need 304, get 300 and
// scroll.
void KitAccessController::updateListHeight() {
    const int content = kHeaderHeight + kRowHeight * static_cast<int>(members_.size());
    const int height = listHeight(content);
    memberArea_->setFixedHeight(height);
    list_->setVerticalScrollBarPolicy(height < content ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // The area's height is fixed by now, so the panel can take its new size from it.
    adjustSize();
}

void KitAccessController::settingsButtonSelected() {
    if (!kit_ || !kit_->isValid()) {
        return;
    }
    // Without a token there is no link to lose, so one is requested at once. Revoking cannot be
    // undone and goes through the alert below.
    if (!kit_->accessToken()) {
        generateLink();
        return;
    }
    // The Continue handler holds its own shared pointer to the kit, so the request can still be
    // sent after the panel and its kit_ are gone.
    auto* alert = new AlertController(QStringLiteral("Revoke public access"),
                                      StyledText("This will permanently disable the current share link. Enabling "
                                                 "public access again will generate a new link."));
    alert->setObjectName(QStringLiteral("revokeAccessAlert"));
    alert->addAction(QStringLiteral("Cancel"), AlertAction::Style::cancel);
    // The panel's menu may close while the alert is up: the answer still counts.
    alert->addAction(
        QStringLiteral("Continue"), AlertAction::Style::primary,
        [self = QPointer<KitAccessController>(this), kit = kit_](AlertAction&, bool) { revokeLink(kit, self); });
    // Presented over the dashboard where there is one, since the panel may disappear while the
    // question is open.
    DashboardController* dashboard = DashboardController::current();
    alert->present(dashboard != nullptr ? static_cast<QWidget*>(dashboard) : this);
}

// Expects kit_ to be set and valid; settingsButtonSelected() checks both before calling.
void KitAccessController::generateLink() {
    settingsButton_->setEnabled(false);
    QPointer<KitAccessController> self(this);
    kit_->generatePublicLink([self](Result<std::shared_ptr<ScopeKit>> result) {
        if (!self) {
            return;
        }
        // Comes before the result is examined, so the button works again after a failure as well
        // as after a success.
        self->settingsButton_->setEnabled(true);
        if (result.error() != nullptr) {
            self->showError();
        }
        // On success the stored token reaches the panel through its observer.
    });
}

// Static, because it must also work when no panel is left. The kit's validity is tested again
// here, as it may have changed while the alert waited for an answer.
void KitAccessController::revokeLink(const std::shared_ptr<ScopeKit>& kit, QPointer<KitAccessController> panel) {
    if (!kit || !kit->isValid()) {
        return;
    }
    if (panel) {
        panel->settingsButton_->setEnabled(false);
    }
    // Success needs no label update here: the token's removal is reported to TokenWatch.
    kit->revokePublicLink([panel](std::optional<SyncError> error) {
        if (!panel) {
            return;
        }
        panel->settingsButton_->setEnabled(true);
        if (error) {
            // The link is still public: say so rather than leave the click unanswered.
            panel->showError();
        }
    });
}

void KitAccessController::showError() {
    auto* toast = new Toast(QStringLiteral("Error"));
    toast->setObjectName(QStringLiteral("accessErrorToast"));
    toast->show(this, kErrorToastDuration);
}

void KitAccessController::copyLinkSelected() {
    if (!kit_) {
        return;
    }
    (void)Link::share(kit_).copy(QtPasteboard::general());
    copyLinkButton_->setTitle(QStringLiteral("Copied!"));
    QPointer<VQButton> button(copyLinkButton_);
    // Puts back the title the constructor set. Should the button be gone when the timer fires, its
    // QPointer is null and nothing happens.
    UIClock::current().singleShot(kCopiedDuration, this, [button] {
        if (button) {
            button->setTitle(QStringLiteral("Copy link"));
        }
    });
}

}  // namespace plimo::app
