// The inspector column's panel for several selected assets: what they have in
// common and edits of all of them at once. The shared tags list as chips with the
// number of assets carrying each (when not every editable one does), a button that
// removes the tag from every editable asset and one that adds it to those lacking
// it; a text field adds typed tags to every editable asset. The distinct colours
// show as swatches, and "Show Code" opens the code of all of them in the Apple,
// Android and web languages.
//
// Edits are undoable actions on the shared undo stack. The panel never redraws
// from its own edits: its observer reports the selected assets' stored changes
// (edits, undo, redo, pulls), and the refresh moves, inserts and removes chips in
// one batch, reloading the swatches when the colours changed. Items of a released
// version or of a kit without content edits are locked: their tags and colours
// show, edits leave them alone.
//
// The selection is the page's (followed, never owned). GUI thread only.
#pragma once

#include <QMenu>
#include <QPointer>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "PlimoApp/UI/CollectionViewCells/ButtonFooterView.hpp"
#include "PlimoApp/UI/CollectionViewCells/CodeSnippetCell.hpp"
#include "PlimoApp/UI/Dashboard/Inspectors/CodeSnippets.hpp"
#include "PlimoApp/UI/Dashboard/Inspectors/InputFooterView.hpp"
#include "PlimoApp/UI/Dashboard/Inspectors/InspectorPanel.hpp"
#include "PlimoApp/UI/Dashboard/Inspectors/InspectorSection.hpp"
#include "PlimoApp/UI/Dashboard/Inspectors/ItemAttributeObserver.hpp"
#include "PlimoApp/UI/Dashboard/Inspectors/SelectionTag.hpp"
#include "PlimoApp/UI/Dashboard/Inspectors/TagCell.hpp"

namespace plimo {
class Color;
class Item;
class ScopeKit;
}  // namespace plimo

namespace plimo::app {

class TagCell;

class MultiItemInspector : public InspectorPanel,
                           public TagCellDelegate,
                           public InputFooterDelegate,
                           public ButtonFooterDelegate,
                           public CodeSnippetCellDelegate,
                           public ItemObserverDelegate {
    Q_OBJECT

public:
    static constexpr int kSwatchSide = 40;
    static constexpr int kColumnSpacing = 4;

    explicit MultiItemInspector(QWidget* parent = nullptr);
    ~MultiItemInspector() override;

    // Follows `selection`, rebuilds from it and shows the result; whether there
    // is any section to show.
    bool updateFromSelection(ItemSelection& selection) override;
    // Rebuilds tags, colours, the editable and locked items and the sections from
    // the selection, empties the code cache and watches the selected assets; the
    // list is left alone.
    void update();

    const std::vector<Tag>& tags() const { return tags_; }
    const std::vector<std::shared_ptr<Color>>& colors() const { return colors_; }
    const std::vector<std::shared_ptr<Item>>& editable() const { return editable_; }
    const std::vector<std::shared_ptr<Item>>& lockedItems() const { return lockedItems_; }
    const std::vector<InspectorSection>& sections() const { return sections_; }
    std::optional<int> sectionIndex(InspectorSection::Identifier identifier) const;
    ItemAttributeObserver* observer() const { return observer_.get(); }

    // The swatch columns of a list `width` wide: one per 40 points after the side
    // insets, at least one.
    static int swatchColumns(int width);
    // The tag input placeholder for `editableCount` assets.
    static QString tagInputPlaceholder(std::size_t editableCount);

    // Puts the keyboard into the tag input, when the tags section shows one.
    void focusTagInput();

    // Colour code: the code of all colours in `language`, made on first use after
    // each update.
    const StyledText& colorSnippet(CodeLanguage language);
    bool codeExpanded() const { return codeExpanded_; }
    const PreferredCodeLanguages& codeLanguages() const { return codeLanguages_; }
    void setPreferredLanguage(CodeRow row, CodeLanguage language);
    void copyAppleVariables();
    void copyAppleExtension();
    // The language, copy or swatch menu open now, if any.
    QMenu* codeMenu() const { return codeMenu_; }

    // The list's questions.
    int numberOfSections(InspectorListView& list) override;
    int numberOfRows(InspectorListView& list, int section) override;
    CollectionCell* cellForRow(InspectorListView& list, IndexPath path) override;
    int rowHeight(InspectorListView& list, IndexPath path, int width) override;
    int columnCount(InspectorListView& list, int section) override;
    QMargins sectionInsets(InspectorListView& list, int section) override;
    int supplementaryHeight(InspectorListView& list, Supplementary kind, int section) override;
    CollectionCell* supplementaryView(InspectorListView& list, Supplementary kind, int section) override;
    std::set<IndexPath> shouldSelect(InspectorListView& list, const std::set<IndexPath>& proposed) override;
    // A swatch clicked: its "Copy as..." menu of colour formats.
    void didSelect(InspectorListView& list, const std::set<IndexPath>& selected) override;

    // The cells' and footers' calls.
    void tagCellRemoveButtonSelected(TagCell& cell) override;
    void tagCellSecondaryButtonSelected(TagCell& cell) override;
    void inputFooterTextDidChange(InputFooterView& footer, const QString& text) override;
    void inputFooterDidReturn(InputFooterView& footer) override;
    void inputFooterDidSelectButton(InputFooterView& footer) override;
    void buttonFooterViewSelected(ButtonFooterView& footer) override;
    void codeSnippetCell(CodeSnippetCell& cell, VQButton& button) override;
    // The observer's report: refreshes the chips in place, or everything when
    // the sections changed.
    void itemObserverDidChange() override;

protected:
    // Hidden, the panel stops watching; shown again (its page came back), it
    // catches up with the selection and watches again.
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct Gathering;

    void collectItemAttributes(const std::shared_ptr<ScopeKit>& kit, const std::shared_ptr<Item>& item,
                               Gathering& gathering);
    ItemAttributeObserver* ensureObserver();
    void configureTagCell(TagCell& cell, int index);
    void editAllTags(TagCell& cell, bool add);
    void addTypedTags(InputFooterView& footer);

    QPointer<ItemSelection> source_;
    std::vector<std::shared_ptr<Item>> editable_;
    std::vector<std::shared_ptr<Item>> lockedItems_;
    std::vector<Tag> tags_;
    std::vector<std::shared_ptr<Color>> colors_;
    std::vector<std::string> colorKeys_;  // the colours' file hashes as the last update saw them
    std::map<CodeLanguage, StyledText> colorSnippets_;
    bool codeExpanded_ = false;
    PreferredCodeLanguages codeLanguages_;
    std::vector<InspectorSection> sections_;
    std::unique_ptr<ItemAttributeObserver> observer_;
    QPointer<QMenu> codeMenu_;
};

}  // namespace plimo::app
