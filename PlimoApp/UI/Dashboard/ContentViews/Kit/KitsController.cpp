/*
 * Shows a space's kits as cards in a grid, or an empty state, and lets the user search, open,
 * share, edit and delete them. KitsListModel decides the rows, and the kind of a row then selects
 * its cell class, its size and its place in the layout, so those switches must agree. Store
 * changes, search text and restoreState all lead to a model reload followed by a new column
 * layout, which depends on whether the model has sections. Menu commands work on the selected kit,
 * and link commands fall back to the space.
 */
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitsController.hpp"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QStyle>
#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "Platform/Store/ObservableManagedObject.hpp"
#include "PlimoCore/Errors/SyncError.hpp"
#include "PlimoCore/Link.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoCore/Utilities/StyledText.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/PUIKit/AlertController.hpp"
#include "PlimoApp/PUIKit/Collection/CellDelegate.hpp"
#include "PlimoApp/PUIKit/Icons.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/Toolbar.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/PUIKit/VQTextField.hpp"
#include "PlimoApp/PUIKit/VQView.hpp"
#include "PlimoApp/UI/CollectionViewCells/HeaderFooterView.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitsListModel.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/Menus/KitSettingsController.hpp"
#include "PlimoApp/UI/Dashboard/ContextMenus.hpp"
#include "PlimoApp/UI/Dashboard/DashboardController.hpp"
#include "PlimoApp/UI/Dashboard/HomePageDescription.hpp"
#include "PlimoApp/UI/Dashboard/MenuItem.hpp"
#include "PlimoApp/UI/Dashboard/StoreChangeWatch.hpp"
#include "PlimoApp/UI/Dashboard/TitleBar.hpp"

namespace plimo::app {

namespace {

constexpr int kKitsToolbarButtonWidth = 100;
constexpr int kKitsToolbarButtonHeight = 24;

// Two zero-width spaces open the message, as the empty state of a space has always read.
const QString kNoKitsMessage = QStringLiteral(
    "\u200B\u200BA Kit is a home for your visual language (e.g. Style "
    "Guide, UI Library).");

std::shared_ptr<Toolbar::Item> makeKitsToolbarButton(const QString& title, ThemeStyle style,
                                                     Toolbar::Item::Handler handler) {
    auto* button = new VQButton;
    button->applyThemeStyle(style);
    button->setTitle(title);
    button->setFixedSize(kKitsToolbarButtonWidth, kKitsToolbarButtonHeight);
    return std::make_shared<Toolbar::Item>(button, std::nullopt, std::move(handler));
}

}  // namespace

// Follows the shown space's permissions for the toolbar.
class KitsController::ScopeWatch : public ManagedObjectObserver {
public:
    explicit ScopeWatch(KitsController* page) : page_(page) {}
    void observedObject(ObservableManagedObject&, const ChangedValues&) override {
        if (page_) {
            page_->updateToolbarItems();
        }
    }

private:
    // Turns null when the page is destroyed, so a permission notice that comes late does nothing.
    QPointer<KitsController> page_;
};

// Counts the cards that fit, then centres them. 100 of the width is held back before dividing by
// the card size, and the gaps are added afterwards. With cards of 220 and a width of 1000 within
// the cap, 900 / 220 gives 4 columns, the content takes 3 * 16 + 4 * 220 = 928, and each side gets
// (1000 - 928) / 2 = 36. However narrow the page, one column remains.
KitsController::ColumnLayout KitsController::layoutColumns(double width, bool hasSections) {
    ColumnLayout layout;
    // Rounded to single precision before rounding down, so 880 / 220 stays 4.
    const float quotient = static_cast<float>(std::min(width - 100, static_cast<double>(kMaxContentWidth)) /
                                              static_cast<double>(kCardSize));
    layout.columns = std::max(1, static_cast<int>(std::floor(quotient)));
    const int content = (layout.columns - 1) * 16 + layout.columns * kCardSize;
    layout.columnSpacing = 16;
    const int side = static_cast<int>(std::round((width - content) * 0.5));
    layout.insets = QMargins(side, 8, side, 50);
    if (!hasSections) {
        // The empty state spans the page.
        layout.columns = 1;
        // The side insets remain those worked out for the cards, so the large title, which is
        // given the same insets, does not shift when the grid turns empty.
        layout.columnSpacing = 8;
        layout.insets = QMargins(side, 0, side, 0);
    }
    return layout;
}

KitsController::KitsController(ImageLoading* images, QWidget* parent)
    : ContentPage(parent), model_(new KitsListModel(this)), cells_(new CellDelegate(grid())) {
    setObjectName(QStringLiteral("kitsController"));
    setTitle(QStringLiteral("Kits"));
    KitCell::registerIn(*cells_, images);
    EmptyCell::registerIn(*cells_);
    cells_->registerClass<HeaderFooterView>(QString::fromLatin1(HeaderFooterView::kReuseIdentifier));
    // Every identifier returned here belongs to a class registered above, and configureCell later
    // tells the classes apart by cast. A new row kind therefore needs a registration, a case here
    // and a branch there.
    cells_->setIdentifierForIndex([this](const QModelIndex& index) {
        switch (model_->rowKind(index.row())) {
        case KitsListModel::RowKind::kit: return QString::fromLatin1(KitCell::kReuseIdentifier);
        case KitsListModel::RowKind::header: return QString::fromLatin1(HeaderFooterView::kReuseIdentifier);
        case KitsListModel::RowKind::empty: return QString::fromLatin1(EmptyCell::kReuseIdentifier);
        }
        return QString();
    });
    cells_->setConfigure([this](CollectionCell& cell, const QModelIndex& index) { configureCell(cell, index); });
    grid()->setModel(model_);
    grid()->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(grid(), &QAbstractItemView::doubleClicked, this, &KitsController::openKit);
    // The cards show only what their kits, the kits' members and the space hold.
    watch_ = std::make_unique<StoreChangeWatch>(
        Session::current(), std::vector<std::string_view>{"Scope", "ScopeKit", "KitMember"}, [this] { reloadData(); });
    // Comes last because the layout asks the model for its section count.
    applyColumnLayout();
}

KitsController::~KitsController() {
    // The search item is shared with the toolbar and can outlive this destructor's body; its
    // delegate would then point to a destroyed page.
    if (searchItem_) {
        searchItem_->setDelegate<KitsController>(nullptr);
    }
    if (const std::shared_ptr<Scope> space = scope_.lock(); space && scopeWatch_) {
        space->removeObserver(*scopeWatch_);
    }
}

SearchItem& KitsController::searchItem() {
    if (!searchItem_) {
        searchItem_ = std::make_shared<SearchItem>(24);
        searchItem_->setDelegate(this);
        // Taken by a click or the search command only: focus that drifts here when
        // another page hides would leave the dashboard's commands to a text field.
        searchItem_->textField()->setFocusPolicy(Qt::ClickFocus);
    }
    return *searchItem_;
}

// Works on whatever cell the grid hands over, so each branch sets all it depends on instead of
// trusting what the cell showed before. The branches follow the cell's class, which the row kind
// chose.
void KitsController::configureCell(CollectionCell& cell, const QModelIndex& index) {
    if (auto* card = dynamic_cast<KitCell*>(&cell)) {
        card->setDelegate(this);
        card->setKit(model_->kit(index.row()));
    } else if (auto* header = dynamic_cast<HeaderFooterView*>(&cell)) {
        header->titleLabel()->setText(index.data().toString());
        header->cellView()->setAutoFillBackground(true);
        QPalette palette = header->cellView()->palette();
        palette.setColor(QPalette::Window, style::overlayColor());
        header->cellView()->setPalette(palette);
        // The header spans the grid: its title starts where the cards do.
        header->setTitleInset(layout_.insets.left());
        header->layoutContent();
    } else if (auto* empty = dynamic_cast<EmptyCell*>(&cell)) {
        // Trimmed, so a field with nothing but spaces counts as no search and gets the text for a
        // space without kits.
        const QString search = searchItem().textField()->text().trimmed();
        const double ratio = devicePixelRatioF();
        if (search.isEmpty()) {
            empty->configure(iconImage(QStringLiteral("empty_space"), QSize(96, 72), ratio),
                             QStringLiteral("No Kits yet"), kNoKitsMessage, std::nullopt);
            const std::shared_ptr<Scope> space = scope_.lock();
            // The button is offered only while the space is alive and grants createKit; otherwise
            // the title is explicitly set to none.
            empty->setButtonTitle(space && space->can(Scope::Permission::createKit)
                                      ? std::optional<QString>(QStringLiteral("Create Kit"))
                                      : std::nullopt);
            empty->setDelegate(this);
        } else {
            empty->configure(iconImage(QStringLiteral("empty_search"), QSize(48, 48), ratio),
                             QStringLiteral("No results for \"%1\"").arg(search), std::nullopt, std::nullopt);
            // Removed explicitly, since the same cell may have offered "Create Kit" before the
            // search began.
            empty->setButtonTitle(std::nullopt);
        }
    }
}

// --- Layout

void KitsController::applyColumnLayout() {
    // Room for the scroll bar is always kept: a bar that comes with the first
    // layout must not take a column away from the layout it was made for.
    const int scrollBar = grid()->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid());
    // Has to run after a model reload as well as after a resize: the first section to come or the
    // last to go switches between the card layout and the empty one, even at an unchanged width.
    layout_ = layoutColumns(width() - scrollBar - grid()->contentRightInset(), model_->sectionCount() > 0);
    grid()->setSectionInsets(layout_.insets);
    // The second spacing is half the first: 16 and 8 between cards, 8 and 4 in the empty state.
    grid()->setSpacing(layout_.columnSpacing, layout_.columnSpacing / 2);
    contentTitleView()->setHorizontalInsets(layout_.insets.left(), layout_.insets.right());
}

void KitsController::resizeEvent(QResizeEvent* event) {
    ContentPage::resizeEvent(event);
    applyColumnLayout();
}

FlowGridLayoutSource::Kind KitsController::kind(const QModelIndex& index) const {
    switch (model_->rowKind(index.row())) {
    case KitsListModel::RowKind::kit: return Kind::item;
    case KitsListModel::RowKind::header: return Kind::header;
    case KitsListModel::RowKind::empty: return Kind::fullWidth;
    }
    return Kind::item;
}

QSize KitsController::itemSize(const QModelIndex& index, int lineWidth) const {
    switch (model_->rowKind(index.row())) {
    case KitsListModel::RowKind::kit: return {kCardSize, kCardSize};
    // A header takes up height only when there are two sections to tell apart. With a single
    // section it gets 0 and its title is not seen.
    case KitsListModel::RowKind::header: return {lineWidth, model_->sectionCount() == 2 ? kHeaderHeight : 0};
    case KitsListModel::RowKind::empty:
        // What the viewport shows below the title bar and the large title: the
        // state never scrolls.
        return {lineWidth,
                std::max(0, grid()->viewport()->height() - grid()->contentTopInset() - contentTitleView()->height())};
    }
    return {};
}

// --- Data

void KitsController::reloadData() {
    // Read before the model reloads, because the rows, and the selection that refers to them, may
    // change below.
    const std::shared_ptr<ScopeKit> selected = selectedKit();
    // Tests the member instead of calling searchItem(), so a reload that comes before the toolbar
    // is built filters by nothing and needs no field.
    model_->reload(scope_.lock(), searchItem_ ? searchItem_->textField()->text() : QString());
    applyColumnLayout();
    grid()->relayout();
    if (selected) {
        // A reload keeps the card the user picked, wherever it moved.
        if (const int row = model_->row(*selected); row >= 0) {
            selectRow(row);
        }
    }
    ContentPage::reloadData();
}

// Lists the names in the order shown, leaving out headers and the empty state.
QStringList KitsController::kitNames() const {
    QStringList names;
    for (int row = 0; row < model_->rowCount(); ++row) {
        if (model_->rowKind(row) == KitsListModel::RowKind::kit) {
            names << model_->index(row).data().toString();
        }
    }
    return names;
}

QStringList KitsController::sectionTitles() const {
    QStringList titles;
    for (int row = 0; row < model_->rowCount(); ++row) {
        if (model_->rowKind(row) == KitsListModel::RowKind::header) {
            titles << model_->index(row).data().toString();
        }
    }
    return titles;
}

std::optional<Selectable> KitsController::object(const QModelIndex& index) const {
    if (std::shared_ptr<ScopeKit> kit = model_->kit(index.row())) {
        return Selectable{Selectable::Kind::kit, std::move(kit), {}, {}, {}};
    }
    return std::nullopt;
}

// Sorting brings the indexes into row order, so the topmost selected kit wins, and rows without a
// kit are passed over. Gives null when there is no selection model or no kit is selected, so
// callers must test the result.
std::shared_ptr<ScopeKit> KitsController::selectedKit() const {
    if (grid()->selectionModel() == nullptr) {
        return nullptr;
    }
    QModelIndexList selected = grid()->selectionModel()->selectedIndexes();
    std::sort(selected.begin(), selected.end());
    for (const QModelIndex& index : selected) {
        if (std::shared_ptr<ScopeKit> kit = model_->kit(index.row())) {
            return kit;
        }
    }
    return nullptr;
}

void KitsController::selectRow(int row) {
    const QModelIndex index = model_->index(row);
    grid()->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
    // NoUpdate moves only the current index, from which the arrow keys continue; the selection was
    // set just before and stays as it is.
    grid()->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
}

// --- Toolbar

void KitsController::updateToolbarItems() {
    const std::shared_ptr<Scope> space = scope_.lock();
    Toolbar* bar = toolbar();
    // The list is built anew each time, but a button once made is kept and put back, so its
    // pointer stays the same and toolbarButtonTitles can recognise it. If the space is gone or
    // grants neither right, only the flexible space and the search field remain.
    bar->items.clear();
    bar->items.push_back(Toolbar::makeFlexibleSpace());
    searchItem();  // made on first use
    bar->items.push_back(searchItem_);
    if (space && space->can(Scope::Permission::manageResources)) {
        if (!storeItem_) {
            storeItem_ = makeKitsToolbarButton(QStringLiteral("Plimo Store"), ThemeStyle::secondary,
                                               [](Toolbar::Item&) { Link::store().open(); });
        }
        bar->items.push_back(storeItem_);
    }
    if (space && space->can(Scope::Permission::createKit)) {
        if (!createKitItem_) {
            createKitItem_ =
                makeKitsToolbarButton(QStringLiteral("Create Kit"), ThemeStyle::primary, [](Toolbar::Item&) {
                    if (DashboardController* dashboard = DashboardController::current()) {
                        dashboard->showCreateKit(QString());
                    }
                });
        }
        bar->items.push_back(createKitItem_);
    }
    // Called after the list is complete, since changing the items alone does not place them.
    titleBar()->reloadItems();  // also places the toolbar for its new items
}

QStringList KitsController::toolbarButtonTitles() const {
    QStringList titles;
    for (const std::shared_ptr<Toolbar::Item>& item : toolbar()->items) {
        if (item == storeItem_ || item == createKitItem_) {
            // The cast cannot fail for these two, as both were built around a VQButton.
            titles << qobject_cast<VQButton*>(item->view())->title();
        }
    }
    return titles;
}

// --- Search

void KitsController::search(const QString& text) {
    // Filters by the text it is given and not by the field's, which lets Return and cancel list
    // every kit whatever the field still holds. Unlike reloadData, it does not put the selection
    // back. The cells are reloaded too, because an empty state that stays in place must quote the
    // new words.
    model_->reload(scope_.lock(), text);
    applyColumnLayout();
    grid()->relayout();
    cells_->reloadCells();
    ContentPage::reloadData();
}

void KitsController::searchItemDidChangeText(SearchItem&, const QString& text) { search(text); }

void KitsController::searchItemDidCancel(SearchItem&) { search(QString()); }

// With matches, the first kit is selected, which may be at row 1 under a header at row 0, and the
// grid takes the focus so that the next keys go to the list. Without a match the focus stays in
// the field. Blank text over an empty list selects nothing but still gives the focus to the grid.
void KitsController::searchItemDidPressReturn(SearchItem& item) {
    const QString text = item.textField()->text().trimmed();
    if (!text.isEmpty() && model_->sectionCount() == 0) {
        // Nothing matched: Return shows every kit again and leaves the text to edit.
        search(QString());
        return;
    }
    if (model_->sectionCount() > 0) {
        for (int row = 0; row < model_->rowCount(); ++row) {
            if (model_->rowKind(row) == KitsListModel::RowKind::kit) {
                selectRow(row);
                break;
            }
        }
    }
    grid()->setFocus(Qt::OtherFocusReason);
}

// --- Opening and menus

void KitsController::openKit(const QModelIndex& index) {
    // Validity is tested before the row is used. A row that holds no kit, such as a header, gives
    // null and nothing opens.
    const std::shared_ptr<ScopeKit> kit = index.isValid() ? model_->kit(index.row()) : nullptr;
    DashboardController* dashboard = DashboardController::current();
    if (!kit || dashboard == nullptr) {
        return;
    }
    dashboard->navigate(NavPoint::kit(kit));
}

// Gives the link commands something to act on without a selection: the home of the shown space.
NavPoint KitsController::selectionNavPoint() const {
    if (std::shared_ptr<ScopeKit> kit = selectedKit()) {
        return NavPoint::kit(std::move(kit));
    }
    return NavPoint::home(scope_.lock());
}

// release hands the menu over to Qt's ownership. The window flags are passed along because
// reparenting a widget without them would make it a plain child of the page instead of a popup.
// The menu deletes itself when it closes, so no caller may use the pointer after that; the page as
// parent frees a menu that was never shown.
QMenu* KitsController::kitMenu(const std::shared_ptr<ScopeKit>& kit) {
    if (!kit) {
        return nullptr;
    }
    QMenu* menu = kitContextMenu(kit).release();
    menu->setParent(this, menu->windowFlags());
    menu->setAttribute(Qt::WA_DeleteOnClose);
    return menu;
}

QMenu* KitsController::contextMenu() { return kitMenu(selectedKit()); }

// The cell's kit may have left the list since the cell was filled, hence the row test. Selecting
// the row first makes the menu commands, which read selectedKit, mean the same kit as the popup.
// popup returns at once, so nothing after it could rely on the user's choice.
void KitsController::kitCell(KitCell& cell, VQButton& optionsButton) {
    const std::shared_ptr<ScopeKit> kit = cell.kit();
    const int row = kit ? model_->row(*kit) : -1;
    if (row < 0) {
        return;
    }
    selectRow(row);
    if (QMenu* menu = kitMenu(kit)) {
        menu->popup(optionsButton.mapToGlobal(QPoint(0, 0)));
    }
}

void KitsController::emptyCell(EmptyCell&, VQButton&) {
    if (DashboardController* dashboard = DashboardController::current()) {
        dashboard->showCreateKit(QString());
    }
}

// Return or Enter on a selected kit opens it just as a double click does, and true keeps the grid
// from handling the key as well. Without a selected kit the event goes on to the base class.
bool KitsController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grid() && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (const std::shared_ptr<ScopeKit> kit = selectedKit()) {
                openKit(model_->index(model_->row(*kit)));
                return true;
            }
        }
    }
    return ContentPage::eventFilter(watched, event);
}

// --- Menu commands

bool KitsController::validateMenuAction(MenuAction action, MenuItem&) {
    // Delete and edit need both a selected kit and the matching right on it. The link commands are
    // enabled even without a selection, because they then use the space.
    switch (action) {
    case MenuAction::delete_: {
        const std::shared_ptr<ScopeKit> kit = selectedKit();
        return kit && kit->can(ScopeKit::Permission::delete_);
    }
    case MenuAction::editKit: {
        const std::shared_ptr<ScopeKit> kit = selectedKit();
        return kit && kit->can(ScopeKit::Permission::edit);
    }
    case MenuAction::openInBrowser:
    case MenuAction::copyShareLink:
    case MenuAction::search: return true;
    default: return false;
    }
}

void KitsController::performMenuAction(MenuAction action, MenuItem&) {
    switch (action) {
    case MenuAction::delete_:
        if (const std::shared_ptr<ScopeKit> kit = selectedKit()) {
            confirmDelete(kit);
        }
        break;
    case MenuAction::openInBrowser:
    case MenuAction::copyShareLink: {
        // Kept in a local because kit below may be a reference into it.
        const NavPoint place = selectionNavPoint();
        std::optional<std::string> address;
        if (const std::shared_ptr<ScopeKit>& kit = place.scopeKit()) {
            address = Link::web(kit).url();
            if (action == MenuAction::openInBrowser) {
                Link::web(kit).open();
                // Leaves the whole switch, so opening a page in the browser does not touch the
                // clipboard.
                break;
            }
        } else if (const std::shared_ptr<Scope> space = place.scope()) {
            address = Link::web(space).url();
            if (action == MenuAction::openInBrowser) {
                Link::web(space).open();
                break;
            }
        }
        // Empty when there is neither a selected kit nor a living space; the clipboard then keeps
        // what it had.
        if (address) {
            QApplication::clipboard()->setText(toQString(*address));
        }
        break;
    }
    case MenuAction::search: searchItem().textField()->setFocus(Qt::ShortcutFocusReason); break;
    case MenuAction::editKit:
        if (const std::shared_ptr<ScopeKit> kit = selectedKit()) {
            if (DashboardController* dashboard = DashboardController::current()) {
                dashboard->presentModal(new KitSettingsController(kit));
            }
        }
        break;
    default: break;
    }
}

// The deletion itself happens in the button's handler. That handler holds the kit weakly, so an
// open alert does not keep a kit alive that goes away meanwhile, and it captures nothing of the
// page, which may be gone by then. The push follows only when deleteKit did not throw.
void KitsController::confirmDelete(const std::shared_ptr<ScopeKit>& kit) {
    auto* alert = new AlertController(
        QStringLiteral("Delete Kit?"),
        StyledText("\"" + kit->name() + "\" and everything in it will be deleted for every member."), std::nullopt,
        QStringLiteral("Cancel"));
    const std::weak_ptr<ScopeKit> weak = kit;
    alert->addAction(QStringLiteral("Delete"), AlertAction::Style::primary, [weak](AlertAction&, bool) {
        const std::shared_ptr<ScopeKit> doomed = weak.lock();
        if (!doomed) {
            return;
        }
        try {
            doomed->deleteKit();
        } catch (const SyncErrorException&) {
            return;  // the command was enabled by the same right; a change meanwhile leaves the kit
        }
        if (const std::shared_ptr<Session> session = Session::current()) {
            session->push();
        }
    });
    if (DashboardController* dashboard = DashboardController::current()) {
        dashboard->presentModal(alert);
    } else {
        alert->present(this);
    }
}

// --- State

void KitsController::restoreState() {
    // The order counts. The space is stored first because the toolbar and the reload both read it,
    // and the search field is cleared before the reload, which would otherwise filter by whatever
    // it still held. A description of another kind gives no space, and then no permissions are
    // watched.
    const auto* description = dynamic_cast<const HomePageDescription*>(pageDescription().get());
    const std::shared_ptr<Scope> space = description != nullptr ? description->scope() : nullptr;
    scope_ = space;
    if (space) {
        scopeWatch_ = std::make_shared<ScopeWatch>(this);
        space->addObserver(scopeWatch_, {"permissions"});
    }
    updateToolbarItems();
    searchItem().clear();
    reloadData();
    ContentPage::restoreState();
}

// Counterpart of restoreState: the watch is taken off the space while scopeWatch_ still holds it,
// because removeObserver needs the object, and reset afterwards. If the space is already gone,
// only the reset remains to be done.
void KitsController::saveState() {
    ContentPage::saveState();
    if (const std::shared_ptr<Scope> space = scope_.lock(); space && scopeWatch_) {
        space->removeObserver(*scopeWatch_);
    }
    scopeWatch_.reset();
    model_->clear();
    searchItem().clear();
}

}  // namespace plimo::app
