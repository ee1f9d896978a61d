/*
 * Keeps a full list of spaces and, while a filter is on, a second, ranked one; shown() picks
 * between them, and a row number here is a position in the picked list. Setting the spaces,
 * filtering and clearing the filter change these lists and then rebuild the rows, which also
 * starts the avatar loads. Ctrl+digit goes through the same selection code as a chosen row: it
 * hands the space's home to the navigate callback or the dashboard, then dismisses the menu.
 * Spaces are held weakly, so code that uses one locks it first and copes with one that has gone.
 */
#include "PlimoApp/UI/Dashboard/GlobalNavigator/ScopeSwitcher.hpp"

#include <QKeyEvent>
#include <QKeySequence>
#include <algorithm>
#include <numeric>

#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/PUIKit/InputField.hpp"
#include "PlimoApp/PUIKit/MenuItemCell.hpp"
#include "PlimoApp/PUIKit/SectionListView.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/PUIKit/VQImageStore.hpp"
#include "PlimoApp/PUIKit/VQTextField.hpp"
#include "PlimoApp/UI/Dashboard/DashboardController.hpp"
#include "PlimoApp/UI/Dashboard/GlobalNavigator/CircleAvatar.hpp"

namespace plimo::app {
namespace {

// Ctrl (or Meta) and a digit 1-9 with no other modifier: the digit; else 0.
int switcherShortcutDigit(const QKeyEvent& key) {
    // Digits of the numeric pad carry the keypad modifier, so it is masked out to let them count
    // too. The test is for equality: Ctrl+3 gives 3, Ctrl+Shift+3 gives 0.
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    if (modifiers != Qt::ControlModifier && modifiers != Qt::MetaModifier) {
        return 0;
    }
    // Qt's digit key codes are consecutive, so subtracting Key_0 yields the digit itself.
    return key.key() >= Qt::Key_1 && key.key() <= Qt::Key_9 ? key.key() - Qt::Key_0 : 0;
}

}  // namespace

ScopeSwitcher::ScopeSwitcher(QWidget* parent) : ContainerMenu(parent) {
    setObjectName(QStringLiteral("scopeSwitcher"));
    auto* cell = new MenuItemCell(this);
    cell->setImageSize(kImageSize);
    cell->setRightInset(16);
    const QColor highlight = QColor::fromRgbF(0.98F, 0.98F, 0.98F);
    cell->setHighlightedBackgroundColor(highlight);
    cell->setSelectedBackgroundColor(highlight);
    // The last row of a section gets no line, as there is no row below it to divide from.
    cell->separatorStyleFor = [this](const QModelIndex& index) {
        return model()->data(index, SectionListModel::lastInSectionRole).toBool()
                   ? SeparatorStyle{SeparatorStyle::Kind::none}
                   : SeparatorStyle{SeparatorStyle::Kind::full};
    };
    setItemDelegate(cell);
    createButton()->setTitle(QStringLiteral("Create space"));
    // Ctrl+digit must reach the switcher before any window shortcut of the same keys.
    listView()->installEventFilter(this);
    // Key events go to the widget with the focus, which is the text field while a filter is being
    // typed, so watching the list alone would miss them.
    searchBar()->inputField()->textField()->installEventFilter(this);
}

ScopeSwitcher::~ScopeSwitcher() = default;

// Sorts a copy by plain string comparison, so case counts: "Zoo" comes before "apple". The sort is
// stable, so spaces of the same name keep the caller's order. Entries must not be null, because
// the comparison dereferences them.
void ScopeSwitcher::setScopes(const std::vector<std::shared_ptr<Scope>>& scopes) {
    std::vector<std::shared_ptr<Scope>> sorted = scopes;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a->name() < b->name(); });
    // The strong pointers become weak ones here, so an open menu does not keep a space alive.
    all_.assign(sorted.begin(), sorted.end());
    searchScopes_.reset();
    filterText_.clear();
    setSearchEnabled(scopes.size() > 1);
    reloadRows();
    // The old selection was a row number of the previous list and means nothing in this one;
    // focusMenu selects a row again.
    listView()->selectIndexPath(std::nullopt);
}

// Spaces that have gone are left out, so an index into the result can differ from the row number
// on screen.
std::vector<std::string> ScopeSwitcher::shownNames() const {
    std::vector<std::string> names;
    for (const std::weak_ptr<Scope>& held : shown()) {
        if (const std::shared_ptr<Scope> scope = held.lock()) {
            names.push_back(scope->name());
        }
    }
    return names;
}

// For the names "Design", "Ops" and "Web design" and the text " DES ", the query becomes "des" and
// `kept` starts as 0 and 2; the sort then puts those two in order. The result holds indexes into
// `spaces`, which the caller must map back.
std::vector<std::size_t> ScopeSwitcher::rank(const std::vector<KitSortEntry>& spaces, const QString& text) {
    const QString query = text.trimmed().toLower();
    std::vector<std::size_t> kept;
    if (query.isEmpty()) {
        kept.resize(spaces.size());
        std::iota(kept.begin(), kept.end(), std::size_t{0});
        return kept;
    }
    // Indexed like `spaces`, not like `kept`, so the comparison can still look a score up while
    // the sort moves the indexes about. Entries that do not match keep 0, which is not read.
    std::vector<double> scores(spaces.size(), 0);
    for (std::size_t i = 0; i < spaces.size(); ++i) {
        if (spaces[i].name.toLower().contains(query)) {
            kept.push_back(i);
            scores[i] = searchScore(spaces[i].name, query);
        }
    }
    const KitSearchOrder order(query);
    std::stable_sort(kept.begin(), kept.end(), [&](std::size_t a, std::size_t b) {
        return order.before(spaces[a], scores[a], spaces[b], scores[b]);
    });
    return kept;
}

QString ScopeSwitcher::shortcutText(int row) {
    if (row < 0 || row > 8) {
        return {};
    }
    // Row 4 gives Key_5, since the digit key codes follow one another. NativeText spells the keys
    // the way the platform does.
    return QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_1 + row)).toString(QKeySequence::NativeText);
}

void ScopeSwitcher::reloadRows() {
    // Must change before loadAvatars captures it below; callbacks from an earlier rebuild then
    // hold an older number and do nothing.
    ++rowsGeneration_;
    ListSection section;
    const auto& rows = shown();
    const QImage placeholder = defaultCircleAvatar(kImageSize, 2);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::shared_ptr<Scope> scope = rows[i].lock();
        // A space that has gone still gets a row, with an empty name, so that row numbers stay
        // equal to positions in shown(). Skipping it would make selectItem open the wrong space
        // for the rows after it.
        section.items.push_back(
            {scope ? toQString(scope->name()) : QString(), shortcutText(static_cast<int>(i)), placeholder, QVariant()});
    }
    if (rows.empty()) {
        // The one row of an empty list says why it is empty; it cannot be chosen.
        const QString title =
            searchScopes_ ? QStringLiteral("No results for \"%1\"").arg(filterText_) : QStringLiteral("No spaces yet");
        section.items.push_back({title, QString(), QImage(), QVariant()});
    }
    model()->setSections({std::move(section)});
    // Comes after setSections because an avatar callback writes into a row, which has to exist by
    // then.
    loadAvatars();
}

void ScopeSwitcher::loadAvatars() {
    const auto& rows = shown();
    ImageLoading& source = imageSource_ != nullptr ? *imageSource_ : VQImageStore::shared();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::shared_ptr<Scope> scope = rows[i].lock();
        const std::optional<std::string> address = scope ? scope->_avatarURL() : std::nullopt;
        if (!address) {
            continue;
        }
        const int row = static_cast<int>(i);
        // The callback may run after the menu or the space is gone, so it holds a QPointer and the
        // space's id instead of relying on either object.
        source.loadImage(toQString(*address), {},
                         [self = QPointer<ScopeSwitcher>(this), row, generation = rowsGeneration_,
                          id = scope->id()](const ImageResult& result) {
                             if (!self || generation != self->rowsGeneration_) {
                                 return;  // the rows were rebuilt meanwhile
                             }
                             const auto& now = self->shown();
                             const std::shared_ptr<Scope> shownScope = row < static_cast<int>(now.size())
                                                                           ? now[static_cast<std::size_t>(row)].lock()
                                                                           : nullptr;
                             // The row must still show the space the picture belongs to.
                             if (!shownScope || shownScope->id() != id) {
                                 return;
                             }
                             self->model()->setItemImage({0, row}, result.ok() && !result.image.isNull()
                                                                       ? circleAvatar(result.image, kImageSize, 2)
                                                                       : defaultCircleAvatar(kImageSize, 2));
                         });
    }
}

// Looks for the current space by id, not by pointer, so another object for the same space still
// matches. Row 0 is taken when no current space is set, when it has gone, or when the shown list
// lacks it.
void ScopeSwitcher::focusMenu() {
    ContainerMenu::focusMenu();
    int row = 0;
    if (const std::shared_ptr<Scope> current = current_.lock()) {
        const auto& rows = shown();
        const std::string id = current->id();
        const auto found = std::find_if(rows.begin(), rows.end(), [&id](const std::weak_ptr<Scope>& held) {
            const std::shared_ptr<Scope> scope = held.lock();
            return scope && scope->id() == id;
        });
        if (found != rows.end()) {
            row = static_cast<int>(found - rows.begin());
        }
    }
    listView()->selectIndexPath(IndexPath{0, row});
    listView()->setIgnoreNextHighlight(true);
}

// Each change filters the whole of all_ again, not the previous result, so deleting a letter
// brings names back. Text made only of blanks drops the filter.
void ScopeSwitcher::filterChanged(const QString& text) {
    filterText_ = text;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        searchScopes_.reset();
    } else {
        std::vector<std::shared_ptr<Scope>> live;
        std::vector<KitSortEntry> entries;
        // `entries` and `live` grow together, so an index from rank fits both. It need not fit
        // all_: with A, a space that has gone, and B, index 1 means B, which is all_[2].
        for (const std::weak_ptr<Scope>& held : all_) {
            if (std::shared_ptr<Scope> scope = held.lock()) {
                entries.push_back({toQString(scope->name()), scope->lastUsed()});
                live.push_back(std::move(scope));
            }
        }
        std::vector<std::weak_ptr<Scope>> ranked;
        for (const std::size_t index : rank(entries, trimmed)) {
            ranked.push_back(live[index]);
        }
        searchScopes_ = std::move(ranked);
    }
    reloadRows();
    reload();
}

// A filter counts as narrowing only when its row count differs from that of all_. With five spaces
// and two matches the first call clears the filter and keeps the menu open; if all five match, the
// menu closes at once.
void ScopeSwitcher::cancelMenu() {
    if (searchScopes_ && searchScopes_->size() != all_.size()) {
        searchScopes_.reset();
        filterText_.clear();
        // Clearing the field would otherwise announce a text change; the filter is already reset
        // here, and the rows are rebuilt just below.
        const QSignalBlocker quiet(searchBar()->inputField()->textField());
        searchBar()->inputField()->textField()->clear();
        reloadRows();
        reload();
        return;
    }
    ContainerMenu::cancelMenu();
}

// The range is checked against shown(), not against the model, which is how the message row of an
// empty list is turned down: `rows` is empty then, so item 0 is out of range.
void ScopeSwitcher::selectItem(const IndexPath& path) {
    const auto& rows = shown();
    if (path.section != 0 || path.item < 0 || path.item >= static_cast<int>(rows.size())) {
        return;
    }
    const std::shared_ptr<Scope> scope = rows[static_cast<std::size_t>(path.item)].lock();
    if (!scope) {
        return;
    }
    // Navigating may delete this menu, so the pointer is checked again before any member is used
    // to dismiss it.
    const QPointer<ScopeSwitcher> self(this);
    if (navigate_) {
        navigate_(NavPoint::home(scope));
    } else if (DashboardController* dashboard = DashboardController::current()) {
        dashboard->navigate(NavPoint::home(scope));
    }
    if (self) {
        if (MenuController* menu = parentMenuController()) {
            menu->dismiss(true);
        }
    }
}

void ScopeSwitcher::createButtonSelected() {
    if (MenuController* menu = parentMenuController()) {
        menu->dismiss(true);
    }
    if (navigate_) {
        navigate_(NavPoint::createScope());
    } else if (DashboardController* dashboard = DashboardController::current()) {
        dashboard->navigate(NavPoint::createScope());
    }
}

// Number 3 means row 2, and is refused when only two rows are shown. True says that such a row
// exists; selectItem may still do nothing if its space has gone.
bool ScopeSwitcher::chooseShortcut(int number) {
    const int row = number - 1;
    if (number < 1 || number > 9 || row >= static_cast<int>(shown().size())) {
        return false;
    }
    listView()->selectIndexPath(IndexPath{0, row});
    selectItem({0, row});
    return true;
}

// Qt first offers a key as a ShortcutOverride, and accepting that makes it arrive as an ordinary
// KeyPress. Only the second event chooses the row, or one keystroke would act twice. A digit
// beyond the shown rows goes on to the base class.
bool ScopeSwitcher::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const int digit = switcherShortcutDigit(*key);
        if (digit > 0 && digit <= static_cast<int>(shown().size())) {
            if (event->type() == QEvent::ShortcutOverride) {
                event->accept();  // deliver it as a key press here, not as a window shortcut
                return true;
            }
            chooseShortcut(digit);
            return true;
        }
    }
    return ContainerMenu::eventFilter(watched, event);
}

}  // namespace plimo::app
