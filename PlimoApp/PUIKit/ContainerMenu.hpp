// The base of the kit's pop-up lists (the space and kit switchers): a 280-pixel
// list of 40-pixel rows, at most 400 pixels tall, shown as the content of a
// MenuController, with a search bar that slides in above the list when the user
// types and a bar below holding a create button.
//
// Browsing: the list has the focus; arrows and the pointer move the selection;
// Return or a click chooses a row (selection alone never does); Escape closes the
// menu; a printable key starts searching. Searching: the search field has the
// focus and refilters through filterChanged() as the user types; Up and Down in
// it move the list's selection, Return chooses, Escape clears it and calls
// cancelMenu(). A subclass fills the model (and may set another row delegate) and
// overrides the hooks. The subclass's class name (without namespaces) is the
// "source" of the "Filtered Switcher" metric. GUI thread only.
#pragma once

#include <optional>

#include "PlimoApp/PUIKit/Controller.hpp"
#include "PlimoApp/PUIKit/InputField.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/MenuContentController.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/MenuController.hpp"  // parentMenuController() needs the whole type
#include "PlimoApp/PUIKit/SectionListModel.hpp"

class QAbstractItemDelegate;

namespace plimo::app {

class SectionListView;
class VQButton;

class ContainerMenu : public Controller, public MenuContentController, public InputFieldDelegate {
    Q_OBJECT

public:
    static constexpr int kWidth = 280;
    static constexpr int kRowHeight = 40;
    static constexpr int kMaxListHeight = 400;
    static constexpr int kBarHeight = 40;

    explicit ContainerMenu(QWidget* parent = nullptr);
    ~ContainerMenu() override;

    SectionListModel* model() const { return model_; }
    SectionListView* listView() const { return list_; }
    // The rows' painter (a MenuItemCell at first); the menu does not take it over.
    void setItemDelegate(QAbstractItemDelegate* delegate);
    SearchBar* searchBar() const { return searchBar_; }
    VQButton* createButton() const { return createButton_; }
    VQBorderView* buttonContainer() const { return buttonContainer_; }

    bool searchEnabled() const { return searchEnabled_; }
    void setSearchEnabled(bool enabled) { searchEnabled_ = enabled; }
    bool hasCreateButton() const { return hasCreateButton_; }
    // Applied by updateCreateButton().
    void setHasCreateButton(bool has) { hasCreateButton_ = has; }
    bool isSearching() const { return isSearching_; }
    // The list's height: its content's, at most 400.
    int listHeight() const { return listHeight_; }

    // Shows or hides the bottom bar after hasCreateButton changed.
    void updateCreateButton();
    // Back to browsing: the search bar slides away, the list takes the focus and
    // reloads. Nothing while not searching; the search text stays in the field.
    void focusList();

    // Hooks.
    // Gives the menu the focus; the pointer's next hover leaves the selection.
    virtual void focusMenu();
    // The row selected at each reload; none: no selection. Item 0 of section 0 by default.
    virtual std::optional<IndexPath> initialIndexPath() const;
    // Scrolls to the top and selects the initial row.
    virtual void reload();
    // Before the menu shows: focusList() by default.
    virtual void prepareForPresentation();
    // The search text changed; the subclass filters its rows.
    virtual void filterChanged(const QString& text);
    // The search was cancelled: the menu closes with its fade by default.
    virtual void cancelMenu();
    // Fits the list's height to its rows.
    virtual void updateHeight();
    // Chooses the selected row, if any.
    virtual void selectCurrent();
    // A row was chosen.
    virtual void selectItem(const IndexPath& path);
    // The create button's action.
    virtual void createButtonSelected();

    // The first typed text: starts searching (or, while searching, replaces the field's text).
    void insertText(const QString& text);

    void willMoveToMenu(MenuController* menu) override;
    void didMoveToMenu() override;
    void inputFieldDidChangeText(InputField* field, const QString& text) override;
    void inputFieldDidSubmit(InputField* field) override;
    void inputFieldDidCancel(InputField* field) override;
    bool inputFieldDoCommand(InputField* field, KeyCommand command) override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Browsing keys of the menu and its list; true when taken.
    bool handleKey(QKeyEvent* event);
    void layoutParts();
    // The menu's runtime class name without its namespaces.
    QString sourceName() const;

    SectionListModel* model_;
    SectionListView* list_;
    QAbstractItemDelegate* defaultDelegate_;
    SearchBar* searchBar_;
    VQBorderView* buttonContainer_;
    VQButton* createButton_;
    bool searchEnabled_ = true;
    bool hasCreateButton_ = true;
    bool isSearching_ = false;
    int listHeight_ = 200;
};

}  // namespace plimo::app
