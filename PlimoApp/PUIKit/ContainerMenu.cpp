/*
 * Runs a menu made of a section list, a search bar that appears on typing and an optional button
 * bar below. Subclasses fill the model and override the empty hooks for filtering, choosing a row
 * and the create button. Keys reach handleKey() from the list or from the menu itself, while an
 * open search field sends its own through the inputField methods; both ways end in the same
 * selection and dismissal. isSearching_, listHeight_ and hasCreateButton_ decide the geometry, so
 * a change to one of them has to be followed by layoutParts() and updateGeometry(). The menu
 * controller calls willMoveToMenu() to prepare the content and didMoveToMenu() to take the focus.
 */
#include "PlimoApp/PUIKit/ContainerMenu.hpp"

#include <cxxabi.h>

#include <QKeyEvent>
#include <QScrollBar>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "PlimoCore/Session/Metrics.hpp"

#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/PUIKit/MenuItemCell.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/MenuController.hpp"
#include "PlimoApp/PUIKit/SectionListView.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/PUIKit/VQTextField.hpp"

namespace plimo::app {

ContainerMenu::ContainerMenu(QWidget* parent)
    : Controller(parent),
      model_(new SectionListModel(kRowHeight, this)),
      list_(new SectionListView(this)),
      defaultDelegate_(new MenuItemCell(this)),
      searchBar_(new SearchBar(this)),
      buttonContainer_(new VQBorderView(this)),
      createButton_(new VQButton(buttonContainer_)) {
    setFixedWidth(kWidth);
    setFocusPolicy(Qt::StrongFocus);
    list_->setFocusPolicy(Qt::StrongFocus);
    list_->setSectionModel(model_);
    list_->setItemDelegate(defaultDelegate_);
    list_->setVerticalMargins(4, 4);
    // Keys pressed in the list take the same path as those the menu receives in keyPressEvent().
    list_->keyHandler = [this](QKeyEvent* event) { return handleKey(event); };
    connect(list_, &SectionListView::rowClicked, this, [this](IndexPath path) { selectItem(path); });
    // Connected after the list got the model, so anything the list itself hooked to this signal
    // there runs first and contentHeight() is measured afterwards.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { updateHeight(); });

    searchBar_->inputField()->setDelegate(this);
    searchBar_->hide();

    buttonContainer_->setTopBorder(true);
    buttonContainer_->setBorderColor(style::lineColor());
    buttonContainer_->setBackgroundColor(style::lightFillColor());
    buttonContainer_->setBorderWidth(1);
    createButton_->setTitle(QStringLiteral("Create Kit"));
    createButton_->applyThemeStyle(ThemeStyle::primary);
    // Clicking the button must not take the keyboard away from the list or the search field.
    createButton_->setFocusPolicy(Qt::NoFocus);
    // The lambda makes a virtual call at click time, so a subclass's override is the one that
    // runs.
    connect(createButton_, &QAbstractButton::clicked, this, [this] { createButtonSelected(); });
    updateHeight();
}

ContainerMenu::~ContainerMenu() = default;

void ContainerMenu::setItemDelegate(QAbstractItemDelegate* delegate) { list_->setItemDelegate(delegate); }

// Needed after each change of hasCreateButton_: sizeHint() reads the flag directly, but the bar is
// shown or hidden only here.
void ContainerMenu::updateCreateButton() {
    buttonContainer_->setVisible(hasCreateButton_);
    layoutParts();
    updateGeometry();
}

// Closes an open search and returns the keyboard to the list. Without a search it returns at once,
// leaving selection and scroll position as they are.
void ContainerMenu::focusList() {
    if (!isSearching_) {
        return;
    }
    // Cleared before layoutParts(), which would otherwise still leave room for the search bar.
    isSearching_ = false;
    searchBar_->hide();
    list_->setFocus(Qt::OtherFocusReason);
    layoutParts();
    updateGeometry();
    reload();
}

void ContainerMenu::focusMenu() {
    setFocus(Qt::OtherFocusReason);
    list_->setIgnoreNextHighlight(true);
}

std::optional<IndexPath> ContainerMenu::initialIndexPath() const { return IndexPath{0, 0}; }

void ContainerMenu::reload() {
    list_->reset();
    list_->scrollToTop();
    list_->setIgnoreNextHighlight(true);
    const std::optional<IndexPath> initial = initialIndexPath();
    // The initial path is only a wish: if the model has no item there, as in an empty list,
    // nothing is selected.
    list_->selectIndexPath(initial && model_->item(*initial) ? initial : std::nullopt);
    list_->setIgnoreNextHighlight(true);
}

void ContainerMenu::prepareForPresentation() { focusList(); }

void ContainerMenu::filterChanged(const QString&) {}

void ContainerMenu::cancelMenu() {
    if (MenuController* menu = parentMenuController()) {
        menu->dismiss(true);
    }
}

// Takes the list's height from its content up to kMaxListHeight. It runs on each model reset, so
// filtering that resets the model also resizes the menu.
void ContainerMenu::updateHeight() {
    const int content = list_->contentHeight();
    listHeight_ = std::min(content, kMaxListHeight);
    // Only a list taller than the cap scrolls.
    list_->setVerticalScrollBarPolicy(content > kMaxListHeight ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // Laid out directly, since the new size hint may not lead to a resize event.
    layoutParts();
    updateGeometry();
}

void ContainerMenu::selectCurrent() {
    if (const std::optional<IndexPath> selected = list_->selectedIndexPath()) {
        selectItem(*selected);
    }
}

void ContainerMenu::selectItem(const IndexPath&) {}

void ContainerMenu::createButtonSelected() {}

// Opens the search with the first typed text, or puts the text into a search already open. Does
// nothing when searching is disabled.
void ContainerMenu::insertText(const QString& text) {
    if (!searchEnabled_) {
        return;
    }
    InputField* field = searchBar_->inputField();
    if (isSearching_) {
        field->textField()->setText(text);
        field->becomeFirstResponder();
        return;
    }
    Metrics::track("Filtered Switcher", {{"source", toStdString(sourceName())}});
    // Set before the layout and size hint are refreshed, as both read it to make room for the bar.
    isSearching_ = true;
    searchBar_->show();
    layoutParts();
    updateGeometry();
    field->becomeFirstResponder();
    filterChanged(text);
    field->textField()->setText(text);
    field->textField()->deselect();
    // The caret goes behind the text with nothing selected, so the next key adds to it: "a" then
    // "b" gives "ab" instead of replacing the "a".
    field->textField()->setCursorPosition(static_cast<int>(text.size()));
}

void ContainerMenu::willMoveToMenu(MenuController*) { prepareForPresentation(); }

void ContainerMenu::didMoveToMenu() { focusMenu(); }

void ContainerMenu::inputFieldDidChangeText(InputField*, const QString& text) { filterChanged(text); }

void ContainerMenu::inputFieldDidSubmit(InputField*) { selectCurrent(); }

void ContainerMenu::inputFieldDidCancel(InputField*) { cancelMenu(); }

// Up and Down move the list's selection while the caret stays in the field. Other commands are
// declined; submit and cancel have methods of their own.
bool ContainerMenu::inputFieldDoCommand(InputField*, KeyCommand command) {
    switch (command) {
    case KeyCommand::down: list_->moveSelection(true); return true;
    case KeyCommand::up: list_->moveSelection(false); return true;
    default: return false;
    }
}

bool ContainerMenu::handleKey(QKeyEvent* event) {
    switch (keyCommand(*event)) {
    case KeyCommand::down: list_->moveSelection(true); return true;
    case KeyCommand::up: list_->moveSelection(false); return true;
    case KeyCommand::returnKey: selectCurrent(); return true;
    case KeyCommand::escape:
        if (MenuController* menu = parentMenuController()) {
            menu->dismiss(true);
        }
        // Escape counts as handled even when no menu controller is there to dismiss.
        return true;
    default: break;
    }
    const QString text = event->text();
    // Control characters such as Backspace and Tab fail isPrint(), and Ctrl or Alt combinations
    // are left out, so shortcuts do not start a search.
    const bool printable = !text.isEmpty() && text.at(0).isPrint() && !hasCommandModifier(event->modifiers()) &&
                           !event->modifiers().testFlag(Qt::AltModifier);
    if (printable) {
        insertText(text);
        // Printable keys are consumed even when searching is disabled and insertText() ignored
        // them.
        return true;
    }
    return false;
}

void ContainerMenu::keyPressEvent(QKeyEvent* event) {
    if (!handleKey(event)) {
        Controller::keyPressEvent(event);
    }
}

QSize ContainerMenu::sizeHint() const {
    // Must add up the same parts that layoutParts() stacks: the search bar, the list, then the
    // button bar.
    return QSize(kWidth, (isSearching_ ? SearchBar::kHeight : 0) + listHeight_ + (hasCreateButton_ ? kBarHeight : 0));
}

void ContainerMenu::resizeEvent(QResizeEvent* event) {
    Controller::resizeEvent(event);
    layoutParts();
}

void ContainerMenu::layoutParts() {
    const int top = isSearching_ ? SearchBar::kHeight : 0;
    // Outside a search top is 0 and the bar sits just above the visible area; during one it starts
    // at 0 and pushes the list down.
    searchBar_->setGeometry(0, top - SearchBar::kHeight, width(), SearchBar::kHeight);
    list_->setGeometry(0, top, width(), listHeight_);
    buttonContainer_->setGeometry(0, top + listHeight_, width(), kBarHeight);
    createButton_->setGeometry(8, 8, std::max(0, width() - 16), 24);
}

// The class name of the actual object, used as the source in the search metric. typeid on *this
// sees the subclass, and the text after the last colon drops the namespaces:
// "plimo::app::ContainerMenu" gives "ContainerMenu". A name without a colon is kept whole, because
// lastIndexOf() returns -1 and the cut then starts at 0.
QString ContainerMenu::sourceName() const {
    const char* mangled = typeid(*this).name();
    int status = 0;
    // __cxa_demangle() allocates the result with malloc, so it has to be released with std::free,
    // not delete.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     std::free);
    const QString name = QString::fromLatin1(status == 0 && demangled ? demangled.get() : mangled);
    return name.mid(name.lastIndexOf(QLatin1Char(':')) + 1);
}

}  // namespace plimo::app
