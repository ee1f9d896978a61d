/*
 * Builds the column's widgets once, then refills them from the host and from Session::current().
 * reloadData() rebuilds the rows and goes on to updateScope(), which sets name and avatar and ends
 * in updateStatusToolbar(), which in turn lays the column out again. A press on a row passes
 * through two places: the list view decides whether the row becomes selected, and rowsSelected()
 * decides where to go. Selection set from code takes neither path, so following the shown page
 * cannot navigate again. Avatar loads and notifications arrive later, so their callbacks hold
 * guarded pointers and check them first.
 */
#include "PlimoApp/UI/Dashboard/GlobalNavigator/NavigatorController.hpp"

#include <QGuiApplication>
#include <QMouseEvent>
#include <algorithm>

#include "Platform/Notify/NotificationCenter.hpp"
#include "PlimoCore/Config/AppStateNotification.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoCore/Sync/SyncNotification.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/PUIKit/AlertController.hpp"
#include "PlimoApp/PUIKit/Icons.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/MenuController.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/PUIKit/VQImageStore.hpp"
#include "PlimoApp/PUIKit/VQImageView.hpp"
#include "PlimoApp/UI/Cells/NavCell.hpp"
#include "PlimoApp/UI/Dashboard/DashboardController.hpp"
#include "PlimoApp/UI/Dashboard/GlobalNavigator/CircleAvatar.hpp"
#include "PlimoApp/UI/Dashboard/GlobalNavigator/NavHeaderView.hpp"
#include "PlimoApp/UI/Dashboard/GlobalNavigator/ScopeSwitcher.hpp"
#include "PlimoApp/UI/Feedback/FeedbackController.hpp"
#include "PlimoApp/UI/Feedback/WebViewModalController.hpp"

namespace plimo::app {
namespace {

// The avatar's square and the click area of the button over it. It is larger than the 32-point
// avatar, which layoutParts() centres in it.
constexpr int kScopeContainerSide = 56;

struct NavigatorPlace {
    const char* title;
    const char* imageName;
};
// The order is a contract: updateSelection() and rowsSelected() address these rows by number, 0
// for Kits, 1 for Users and 2 for Search. Moving or inserting an entry means changing both.
constexpr NavigatorPlace kNavigatorPlaces[] = {
    {"Kits", "nav_home"},
    {"Users", "nav_team"},
    {"Search", "nav_search"},
};

QColor navigatorGrey(float white) { return QColor::fromRgbF(white, white, white); }

// Shared by selectionCommand() and rowsSelected(), so that the press that selects the Kits row is
// also the one that opens the kits list. The Meta key counts as well as Ctrl and Alt.
bool navigatorScopeNavigationModifiers(Qt::KeyboardModifiers modifiers) {
    return modifiers.testFlag(Qt::ControlModifier) || modifiers.testFlag(Qt::AltModifier) ||
           modifiers.testFlag(Qt::MetaModifier);
}

}  // namespace

NavListView::NavListView(QWidget* parent) : QListView(parent) {}

// Tells Qt what a mouse or key event does to the selection. Refusing a press here leaves the
// selection as it was but does not stop the view's pressed signal, so rowsSelected() still runs
// for a plain press on Kits.
QItemSelectionModel::SelectionFlags NavListView::selectionCommand(const QModelIndex& index, const QEvent* event) const {
    // Only a press chooses (so a press on the selected row chooses it again).
    if (!index.isValid() || event == nullptr || event->type() != QEvent::MouseButtonPress) {
        return QItemSelectionModel::NoUpdate;
    }
    const auto* press = static_cast<const QMouseEvent*>(event);
    // A plain press on Kits opens a menu over the current page, so the highlight stays on the row
    // of that page.
    if (index.row() == 0 && !navigatorScopeNavigationModifiers(press->modifiers())) {
        return QItemSelectionModel::NoUpdate;
    }
    return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
}

// Each function holds the dashboard through a QPointer, so a call made after the dashboard is gone
// gives null, an empty list or no action instead of reaching a dead object.
NavigatorController::Host NavigatorController::hostFor(DashboardController& dashboard) {
    QPointer<DashboardController> held(&dashboard);
    return {
        .scope = [held] { return held ? held->scope() : nullptr; },
        .scopes = [held] { return held ? held->scopes() : std::vector<std::shared_ptr<Scope>>{}; },
        .navigate =
            [held](const NavPoint& point) {
                if (held) {
                    held->navigate(point);
                }
            },
        .presentModal =
            [held](ModalContentController* content) {
                if (!held) {
                    // With no dashboard left to take the content over, it is deleted here.
                    // deleteLater() waits for the event loop, so the caller's pointer stays valid
                    // until control returns there.
                    content->deleteLater();
                    return false;
                }
                return held->presentModal(content);
            },
        .view = [held]() -> QWidget* { return held.data(); },
    };
}

// Members are built in the order the class declares them, so scopeContainer_ must stay declared
// before the image view and the button that take it as parent. The button is made after the image
// view and therefore lies above it and receives the clicks.
NavigatorController::NavigatorController(Host host, ImageLoading* imageSource, QWidget* parent)
    : VQBorderView(parent),
      host_(std::move(host)),
      imageSource_(imageSource),
      scopeContainer_(new VQBorderView(this)),
      scopeImageView_(new VQImageView(scopeContainer_)),
      scopeButton_(new VQButton(scopeContainer_)),
      scopeNameLabel_(new QLabel(this)),
      list_(new NavListView(this)),
      model_(new QStandardItemModel(this)),
      notificationToolbar_(new Toolbar(this)) {
    setObjectName(QStringLiteral("navigator"));
    setFixedWidth(kWidth);
    setBackgroundColor(navigatorGrey(0.98F));
    setBorderColor(navigatorGrey(0.95F));
    setRightBorder(true);
    setBorderWidth(1);

    scopeContainer_->setObjectName(QStringLiteral("scopeContainer"));
    scopeContainer_->setBorderColor(navigatorGrey(0.95F));
    scopeImageView_->setObjectName(QStringLiteral("scopeImageView"));
    scopeImageView_->setBackgroundColor(navigatorGrey(0.98F));
    scopeImageView_->setCornerRadius(kAvatarSide / 2.0);
    scopeImageView_->setClipsSubviews(true);
    scopeButton_->setObjectName(QStringLiteral("scopeButton"));
    scopeButton_->setBackgroundColor(std::nullopt);
    scopeButton_->setFocusPolicy(Qt::NoFocus);
    // The second click of a double click opens nothing more.
    scopeButton_->installEventFilter(this);
    connect(scopeButton_, &QAbstractButton::clicked, this, [this] { showScopeSwitcher(); });
    scopeNameLabel_->setObjectName(QStringLiteral("scopeNameLabel"));
    QFont nameFont = scopeNameLabel_->font();
    nameFont.setPixelSize(10);
    nameFont.setBold(true);
    scopeNameLabel_->setFont(nameFont);
    scopeNameLabel_->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    scopeNameLabel_->setStyleSheet(QStringLiteral("color: %1").arg(style::darkTextColor().name()));
    // A space's name is shown as typed; with Qt's automatic format a name that contains tags could
    // be rendered as rich text.
    scopeNameLabel_->setTextFormat(Qt::PlainText);

    notificationToolbar_->setObjectName(QStringLiteral("notificationToolbar"));
    notificationToolbar_->orientation = Toolbar::Orientation::vertical;
    // layoutParts() repeats these two paddings and the spacing below as 16 and 4 when it works out
    // the strip's height; change them together.
    notificationToolbar_->endPadding = Toolbar::Padding::custom(8, 8);
    notificationToolbar_->itemSpacing = 4;
    notificationToolbar_->reloadItems();

    list_->setObjectName(QStringLiteral("navigatorList"));
    list_->setModel(model_);
    // A view does not own its delegate, so the list is given as parent to have it deleted with the
    // list.
    list_->setItemDelegate(new NavCell(list_));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setMouseTracking(true);
    list_->setAttribute(Qt::WA_Hover);
    list_->viewport()->setAutoFillBackground(false);
    list_->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    // Holds because reloadData() gives every row the same size hint.
    list_->setUniformItemSizes(true);
    // Wired to the press and not to a selection change, so that a refused row and a row already
    // selected are reported too.
    connect(list_, &QAbstractItemView::pressed, this, &NavigatorController::rowsSelected);

    // Both are posted on the poster's thread; the strip changes on the GUI thread.
    auto refreshStrip = [self = QPointer<NavigatorController>(this)](const Notification&) {
        // Queued on qApp, so the posting thread never touches the navigator itself. Whether it
        // still exists is asked on the GUI thread, when the queued call runs.
        QMetaObject::invokeMethod(
            qApp,
            [self] {
                if (self) {
                    self->updateStatusToolbar();
                }
            },
            Qt::QueuedConnection);
    };
    syncErrorObserver_.emplace(
        NotificationCenter::defaultCenter().addObserver(std::string(SyncNotification::errorStatusName), refreshStrip));
    noticesObserver_.emplace(NotificationCenter::defaultCenter().addObserver(
        AppStateNotification::Name::notificationsDidChange, refreshStrip));
    // Comes last because it ends in layoutParts(), which places every widget made above.
    reloadData();
}

NavigatorController::~NavigatorController() = default;

// Empties the list and fills it again, with no rows at all when there is no space. The selection
// is lost and not restored here; updateSelection() has to follow for the shown page's row to be
// marked.
void NavigatorController::reloadData() {
    list_->clearSelection();
    model_->clear();
    if (host_.scope && host_.scope()) {
        for (const NavigatorPlace& place : kNavigatorPlaces) {
            auto* item = new QStandardItem(QString::fromLatin1(place.title));
            item->setData(QString::fromLatin1(place.imageName), NavCell::iconNameRole);
            item->setSizeHint(QSize(kWidth - 4, kRowHeight));
            item->setEditable(false);
            model_->appendRow(item);
        }
    }
    updateScope();
}

// Refreshes name, avatar and status strip without touching the rows. The avatar is loaded again
// only when the space or its address differs from the last one shown, so repeated calls do not
// make the picture flicker.
void NavigatorController::updateScope() {
    const std::shared_ptr<Scope> scope = host_.scope ? host_.scope() : nullptr;
    scopeName_ = scope ? toQString(scope->name()) : QString();
    scopeImageView_->setToolTip(scopeName_);
    showScopeName();
    if (!scope) {
        // Forgetting both makes the next space load its avatar afresh, even if it is the same one
        // as before.
        avatarURL_.reset();
        avatarScopeID_.clear();
        scopeImageView_->setImage(defaultCircleAvatar(kAvatarSide, devicePixelRatioF()));
        updateStatusToolbar();
        return;
    }
    const std::string id = scope->id();
    const std::optional<std::string> address = scope->avatarURL();
    // The placeholder also counts as an image, so a load that failed is not repeated while space
    // and address stay the same.
    if (address != avatarURL_ || id != avatarScopeID_ || scopeImageView_->image().isNull()) {
        avatarURL_ = address;
        avatarScopeID_ = id;
        // Set before the load starts, so the former space's picture does not linger and an answer
        // that comes at once is not painted over.
        scopeImageView_->setImage(defaultCircleAvatar(kAvatarSide, devicePixelRatioF()));
        // Only addresses the image store may fetch (https, or http to this machine).
        if (const std::optional<std::string> fetchable = scope->_avatarURL()) {
            ImageLoading& source = imageSource_ != nullptr ? *imageSource_ : VQImageStore::shared();
            source.loadImage(toQString(*fetchable), {},
                             [self = QPointer<NavigatorController>(this), id](const ImageResult& result) {
                                 if (!self || !result.ok() || result.image.isNull()) {
                                     return;  // a failure keeps the default avatar
                                 }
                                 const std::shared_ptr<Scope> now = self->host_.scope ? self->host_.scope() : nullptr;
                                 // An avatar for a space the user has left is dropped.
                                 if (!now || now->id() != id) {
                                     return;
                                 }
                                 self->showAvatar(result.image);
                             });
        }
    }
    updateStatusToolbar();
}

void NavigatorController::showScopeName() {
    // Cut in the middle, like the space switcher's long names, to fit the column.
    const int room = width() - 8;
    // Always cut from the full name in scopeName_, never from the label's shortened text, so a
    // name can grow back when there is more room. The column of 72 leaves 64 for it.
    scopeNameLabel_->setText(scopeNameLabel_->fontMetrics().elidedText(scopeName_, Qt::ElideMiddle, room));
    scopeNameLabel_->setToolTip(scopeName_);
}

void NavigatorController::showAvatar(const QImage& image) {
    scopeImageView_->setImage(circleAvatar(image, kAvatarSide, devicePixelRatioF()));
}

// Builds one button of the status strip and wraps the handler to fit the toolbar's item callback.
// Without a hover colour the button's hover background is left as it was.
std::shared_ptr<Toolbar::Item> NavigatorController::makeStatusItem(const QColor& background,
                                                                   const std::optional<QColor>& hover,
                                                                   const QString& imageName,
                                                                   std::function<void()> handler) {
    auto* button = new VQButton;
    button->setBorderWidth(1);
    button->setUseLayer(true);
    button->setBorderColor(Qt::transparent);
    button->setBackgroundColor(background);
    if (hover) {
        button->setBackgroundHoverColor(*hover);
    }
    button->setCornerRadius(4);
    button->setTitle(QString());
    button->setImage(iconImage(imageName, QSize(16, 16), devicePixelRatioF()));
    button->setImageTint(QColor(Qt::white));
    button->setImageHoverTint(QColor(Qt::white));
    button->setFixedSize(kStatusButtonSide, kStatusButtonSide);
    button->setFocusPolicy(Qt::NoFocus);
    return std::make_shared<Toolbar::Item>(button, std::nullopt,
                                           [handler = std::move(handler)](Toolbar::Item&) { handler(); });
}

// Null until the first sync error. The item is kept once made, so a button returned here is not
// proof that the error is still there or that the button is in the strip.
VQButton* NavigatorController::syncErrorButton() const {
    return syncErrorItem_ ? qobject_cast<VQButton*>(syncErrorItem_->view()) : nullptr;
}

VQButton* NavigatorController::notificationsButton() const {
    return notificationsItem_ ? qobject_cast<VQButton*>(notificationsItem_->view()) : nullptr;
}

// Rebuilds the strip from the session's present state, with the sync error ahead of the notices.
// Each item is made on first need and reused later, so a button keeps its identity while it comes
// and goes.
void NavigatorController::updateStatusToolbar() {
    const std::shared_ptr<Session> session = Session::current();
    std::vector<std::shared_ptr<Toolbar::Item>> items;
    if (session && session->syncError()) {
        if (!syncErrorItem_) {
            syncErrorItem_ = makeStatusItem(style::errorColor(), std::nullopt, QStringLiteral("notifications_warning"),
                                            [this] { showSyncErrorAlert(); });
            syncErrorItem_->view()->setObjectName(QStringLiteral("syncErrorButton"));
        }
        items.push_back(syncErrorItem_);
    }
    if (session && session->appNotifications()) {
        if (!notificationsItem_) {
            notificationsItem_ =
                makeStatusItem(style::infoColor(), style::infoHoverColor(), QStringLiteral("notifications_alerts"),
                               [this] { showAppNotifications(); });
            notificationsItem_->view()->setObjectName(QStringLiteral("notificationsButton"));
        }
        items.push_back(notificationsItem_);
    }
    notificationToolbar_->items = std::move(items);
    notificationToolbar_->reloadItems();
    // Must follow the assignment of the items, since the strip's height and the list's are worked
    // out from their count.
    layoutParts();
}

QString NavigatorController::syncReportMessage(const std::optional<int>& code) {
    return QStringLiteral("\n\nSync error: ") + (code ? QString::number(*code) : QStringLiteral("unknown"));
}

// Picks text and report action by whether the service could be reached. If the error has cleared
// by the time this runs, the general text is shown.
void NavigatorController::showSyncErrorAlert() {
    const std::shared_ptr<Session> session = Session::current();
    const std::optional<SyncError> error = session ? session->syncError() : std::nullopt;
    const bool offline = error && error->code == SyncError::Code::connectionFailed;
    const std::string message =
        offline ? "It looks like you may be offline. You can use assets that have already synced to this device. "
                  "Plimo will continue syncing when you reconnect. "
                : "It looks like something went wrong syncing to Plimo Cloud. Try again or report the issue.";
    auto* alert = new AlertController(QStringLiteral("Unable to sync"), StyledText(message));
    alert->setObjectName(QStringLiteral("syncErrorAlert"));
    alert->setDismissOnClickOutside(true);
    QPointer<NavigatorController> self(this);
    if (offline) {
        alert->addAction(QStringLiteral("Report an issue..."), AlertAction::Style::defaultStyle, [self](auto&, bool) {
            log::info("Reporting connection error");
            if (self) {
                self->openFeedback(QStringLiteral("I'm unable to connect to Plimo cloud"), QString());
            }
        });
    } else {
        alert->addAction(QStringLiteral("Report..."), AlertAction::Style::defaultStyle, [self](auto&, bool) {
            // Read again at the click, because the session or its error may have changed while the
            // alert was open. With no error left the form says "unknown" and nothing is logged.
            const std::shared_ptr<Session> current = Session::current();
            const std::optional<SyncError> now = current ? current->syncError() : std::nullopt;
            if (now) {
                log::error(*now);
            }
            if (self) {
                self->openFeedback(QStringLiteral("Plimo is having trouble syncing"),
                                   syncReportMessage(now ? std::optional(static_cast<int>(now->code)) : std::nullopt));
            }
        });
    }
    alert->addAction(QStringLiteral("Try again"), AlertAction::Style::primary, [](auto&, bool) {
        if (const std::shared_ptr<Session> current = Session::current()) {
            current->sync();
        }
    });
    // Without a view from the host the alert falls back to the navigator's own window.
    QWidget* view = host_.view ? host_.view() : nullptr;
    alert->present(view != nullptr ? view : window());
}

void NavigatorController::openFeedback(const QString& subject, const QString& message) {
    // Tested before the form is created, so none is made that nobody would take over.
    if (!host_.presentModal) {
        return;
    }
    host_.presentModal(new FeedbackController(subject, message));
}

void NavigatorController::showAppNotifications() {
    const std::shared_ptr<Session> session = Session::current();
    const std::optional<std::string> notices = session ? session->appNotifications() : std::nullopt;
    if (!notices || !host_.presentModal) {
        return;
    }
    host_.presentModal(new WebViewModalController(toQString(*notices)));
}

void NavigatorController::updateSelection(const std::optional<NavPoint>& point) {
    auto selectRow = [this](int row) {
        // Goes to the selection model directly and so bypasses selectionCommand(). This is how the
        // Kits row gets marked for a home page without a modifier key.
        list_->selectionModel()->select(model_->index(row, 0),
                                        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    };
    if (!point || model_->rowCount() == 0) {
        list_->clearSelection();
        return;
    }
    switch (point->kind()) {
    case NavPoint::Kind::kit:
    // Neither page belongs to one of the three rows, so none is marked.
    case NavPoint::Kind::createScope: list_->clearSelection(); return;
    case NavPoint::Kind::search: selectRow(2); return;
    case NavPoint::Kind::home: {
        // The home page opens on the kits list unless it was sent to the members.
        const std::optional<SubNavPoint> sub = point->subNavPoint();
        const auto* home = sub ? std::get_if<HomeNavPoint>(&*sub) : nullptr;
        // A home point with no sub-point, or one that is not a HomeNavPoint, also marks Kits.
        selectRow(home != nullptr && home->kind == HomeNavPoint::Kind::members ? 1 : 0);
        return;
    }
    }
}

// Runs on each press the list reports, including a plain one on Kits that left the selection
// unchanged. Without a space it does nothing.
void NavigatorController::rowsSelected(const QModelIndex& index) {
    const std::shared_ptr<Scope> scope = host_.scope ? host_.scope() : nullptr;
    if (!index.isValid() || !scope) {
        return;
    }
    const Qt::KeyboardModifiers modifiers = QGuiApplication::keyboardModifiers();
    switch (index.row()) {
    case 0:
        if (!navigatorScopeNavigationModifiers(modifiers)) {
            showKitSwitcher();
            return;
        }
        host_.navigate(NavPoint::home(scope, HomeNavPoint::allKits()));
        return;
    case 1: host_.navigate(NavPoint::home(scope, HomeNavPoint::members())); return;
    case 2: host_.navigate(NavPoint::search(scope)); return;
    default: return;
    }
}

// Hands the handler a widget lying exactly over the Kits row, as a row in a list view is not a
// widget that a menu could be anchored to. With no handler set it opens the kits list.
void NavigatorController::showKitSwitcher() {
    const std::shared_ptr<Scope> scope = host_.scope ? host_.scope() : nullptr;
    if (!scope || model_->rowCount() == 0) {
        return;
    }
    if (kitSwitcherHandler_) {
        if (kitsRowAnchor_ == nullptr) {
            kitsRowAnchor_ = new QWidget(list_->viewport());
            // Lets presses pass through to the row underneath, since the anchor stays in place
            // after the menu closes.
            kitsRowAnchor_->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        // Renewed at each opening, because the row may have moved. visualRect() answers in
        // viewport coordinates, which is why the viewport is the anchor's parent.
        kitsRowAnchor_->setGeometry(list_->visualRect(model_->index(0, 0)));
        kitsRowAnchor_->show();
        kitSwitcherHandler_(kitsRowAnchor_);
        return;
    }
    host_.navigate(NavPoint::home(scope, HomeNavPoint::allKits()));
}

// Fills the switcher with the current space, the navigation function and the list of spaces at
// every opening, then shows it in a menu. The QPointer turns null once a closed menu has deleted
// the switcher, which is what leads to a new one here.
void NavigatorController::showScopeSwitcher() {
    scopeButton_->setHovered(false);
    if (!scopeSwitcher_) {
        scopeSwitcher_ = new ScopeSwitcher;
    }
    scopeSwitcher_->setCurrentScope(host_.scope ? host_.scope() : nullptr);
    scopeSwitcher_->setNavigate(host_.navigate);
    scopeSwitcher_->setScopes(host_.scopes ? host_.scopes() : std::vector<std::shared_ptr<Scope>>{});
    QWidget* view = host_.view ? host_.view() : nullptr;
    // The menu takes the switcher over and deletes it with itself; the next
    // opening makes a fresh one.
    auto* menu = new MenuController(scopeSwitcher_);
    menu->setWindowInsets(QMargins(4, 8, 8, 8));
    menu->present(scopeContainer_, view != nullptr ? view : window(),
                  MenuController::Option::alignLeft | MenuController::Option::topPlusHeight);
}

void NavigatorController::setContentTopInset(int inset) {
    topInset_ = inset;
    layoutParts();
}

void NavigatorController::resizeEvent(QResizeEvent* event) {
    VQBorderView::resizeEvent(event);
    layoutParts();
}

bool NavigatorController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == scopeButton_ && event->type() == QEvent::MouseButtonDblClick) {
        // Qt treats a double click as a second press. Swallowing it keeps the button up, so the
        // release that follows makes no second click.
        return true;
    }
    return VQBorderView::eventFilter(watched, event);
}

// Places everything by hand from the top inset, the column's size and the number of status items.
// It runs again whenever one of these changes.
void NavigatorController::layoutParts() {
    const int left = (width() - kScopeContainerSide) / 2;
    scopeContainer_->setGeometry(left, topInset_, kScopeContainerSide, kScopeContainerSide);
    const int avatarInset = (kScopeContainerSide - kAvatarSide) / 2;
    scopeImageView_->setGeometry(avatarInset, avatarInset, kAvatarSide, kAvatarSide);
    scopeButton_->setGeometry(0, 0, kScopeContainerSide, kScopeContainerSide);
    const int nameTop = topInset_ + kScopeContainerSide + 2;
    scopeNameLabel_->setGeometry(4, nameTop, width() - 8, kNameHeight);
    showScopeName();
    const int items = static_cast<int>(notificationToolbar_->items.size());
    // Both end paddings, the buttons and the gaps between them: one item gives 16 + 24 = 40, two
    // give 16 + 48 + 4 = 68, and none takes no height.
    const int stripHeight = items == 0 ? 0 : 16 + items * kStatusButtonSide + (items - 1) * 4;
    notificationToolbar_->setGeometry(0, height() - stripHeight - 8, width(), stripHeight);
    const int listTop = nameTop + kNameHeight + 6;
    // The list fills what lies between name and strip. At height 600, inset 24 and two items it
    // starts at 102 and is 422 high, ending at 524 where the strip begins. The floor of 0 covers a
    // column too short for both.
    list_->setGeometry(2, listTop, width() - 4, std::max(0, height() - listTop - stripHeight - 8));
}

}  // namespace plimo::app
