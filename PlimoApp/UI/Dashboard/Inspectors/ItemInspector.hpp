// The inspector column's panel for one selected asset: its name and notes; the
// file cuts of a file asset, or the swatch and colour formats of a colour; the
// tags; the attributes of a text style or a design-tool style; and details (type,
// size, dates, creator).
//
// configure() builds the sections for an item of a kit; editing is offered only
// for an item of the kit's draft when the kit grants content edits. Every finished
// edit is an undoable action on the shared undo stack; the panel never redraws
// from its own edits but follows the stored asset through its observer, reloading
// only the rows and sections that changed, in one animated batch (undo, redo and
// pulls show the same way). A change that adds or removes a whole section
// rebuilds the sections, keeping the keyboard focus where it was.
//
// Holds the item and the asset weakly: the context owns them, and a panel whose
// asset went away shows no sections. GUI thread only; the observer may be told on
// another thread and hops to this one.
#pragma once

#include <QHash>
#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Notify/NotificationCenter.hpp"
#include "PlimoCore/Colors/ColorFormat.hpp"
#include "PlimoCore/Models/General/FileCutType.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/MenuController.hpp"
#include "PlimoApp/UI/CollectionViewCells/InspectorAttrCell.hpp"
#include "PlimoApp/UI/CollectionViewCells/TextCell.hpp"
#include "PlimoApp/UI/Dashboard/Inspectors/ColorBoxCell.hpp"
#include "PlimoApp/UI/Dashboard/Inspectors/InputFooterView.hpp"
#include "PlimoApp/UI/Dashboard/Inspectors/InspectorPanel.hpp"
#include "PlimoApp/UI/Dashboard/Inspectors/InspectorSection.hpp"
#include "PlimoApp/UI/Dashboard/Inspectors/TagCell.hpp"

namespace plimo {
class Asset;
class Item;
class PasteboardWriter;
class ScopeKit;
}  // namespace plimo

namespace plimo::app {

class ItemInspector : public InspectorPanel,
                      public TextCellDelegate,
                      public TagCellDelegate,
                      public InputFooterDelegate,
                      public ColorBoxCellDelegate,
                      public InspectorAttrCellDelegate {
    Q_OBJECT

public:
    static constexpr int kThumbnailSide = 54;
    static constexpr int kMinTextRowHeight = 20;

    explicit ItemInspector(QWidget* parent = nullptr);
    ~ItemInspector() override;

    // Shows `item` of `kit`; false, showing nothing, when the item is gone or has
    // no asset.
    bool configure(const std::shared_ptr<ScopeKit>& kit, const std::shared_ptr<Item>& item);

    std::shared_ptr<Item> item() const { return item_.lock(); }
    std::shared_ptr<Asset> asset() const;
    bool canEdit() const { return canEdit_; }
    const std::vector<InspectorSection>& sections() const { return sections_; }
    // The index of the first section `identifier`, or none.
    std::optional<int> sectionIndex(InspectorSection::Identifier identifier) const;
    const QString& name() const { return name_; }
    const QString& notes() const { return notes_; }
    const QString& namePlaceholder() const { return namePlaceholder_; }
    const std::vector<QString>& tags() const { return tags_; }
    const std::vector<FileCutType>& cuts() const { return cuts_; }
    const std::vector<ColorFormat>& colorFormats() const { return colorFormats_; }
    const QImage& image() const { return image_; }
    const std::optional<std::string>& fileKey() const { return fileKey_; }

    // Puts the keyboard into the tag input, when it shows.
    void focusTagInput();
    // Starts editing the name, when editable and on screen.
    void beginEditingName();

    // The style attribute rows of `asset`, sorted; empty when it has none.
    static std::vector<InspectorSection::Item> styleAttributeItems(const Asset& asset);
    // The height that `text` needs in a row `width` wide (bold for the name), at least 20.
    int textRowHeight(const QString& text, bool bold, int width) const;

    // Applies stored changes of the asset named by `keys` ("name", "notes",
    // "fileHash", "updatedAt", "fileSize", "keywords").
    void applyAssetChanges(const std::set<std::string>& keys);
    // Asks for the thumbnail of the asset's file, or waits for its download.
    void loadThumbnail();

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
    void didSelect(InspectorListView& list, const std::set<IndexPath>& selected) override;
    void didDoubleClick(InspectorListView& list, IndexPath path) override;
    bool beginDrag(InspectorListView& list, IndexPath path) override;

    // File cuts (ItemInspectorFileCuts.cpp). A double click on a tile copies the
    // asset in that cut: the tile says "Copied" in red and the item counts as used.
    void copyFileCut(std::optional<IndexPath> path);
    // Whether the row `path` may be dragged out: a file-cut row of a downloaded
    // asset that is no colour.
    bool canDragFileCut(IndexPath path) const;
    // The writer a drag of the row carries (the cut's temporary file among its
    // types); none when the row may not be dragged.
    std::shared_ptr<PasteboardWriter> fileCutWriter(IndexPath path) const;
    // A drag of a cut ended: one dropped outside this window, or while the
    // application was not active, counts as a use; a cancelled one counts nothing.
    void fileCutDragEnded(Qt::DropAction action, QPoint globalPosition, bool applicationActive);

    // The rows' and footers' calls.
    void textCellDidChangeText(TextCell& cell, const QString& text) override;
    void textCellDidEndEditing(TextCell& cell) override;
    bool textCellShouldInsertNewline(TextCell& cell) override;
    bool textCellShouldInsertTab(TextCell& cell) override;
    bool textCellShouldInsertBacktab(TextCell& cell) override;
    void tagCellRemoveButtonSelected(TagCell& cell) override;
    void tagCellSecondaryButtonSelected(TagCell& cell) override;
    void inputFooterTextDidChange(InputFooterView& footer, const QString& text) override;
    void inputFooterDidReturn(InputFooterView& footer) override;
    void inputFooterDidSelectButton(InputFooterView& footer) override;
    void colorBoxCellDidSelectEdit(ColorBoxCell& cell) override;
    void attributeCellDidSelectButton(InspectorAttrCell& cell, VQButton& button) override;
    void attributeCellDidChangeText(InspectorAttrCell& cell, const QString& text) override;
    void attributeCellDidEndEditing(InspectorAttrCell& cell, const QString& text) override;
    void attributeCellDidBeginEditing(InspectorAttrCell& cell) override;
    bool attributeCellShouldTab(InspectorAttrCell& cell) override;
    bool attributeCellShouldBackTab(InspectorAttrCell& cell) override;

    // The colour a colour chooser of this panel settled on (the chooser's
    // completion); `attributeRow` names a text style's colour row, none the
    // colour asset's swatch.
    void colorChosen(const QColor& color, std::optional<IndexPath> attributeRow);
    // The pop-up colour chooser open now, if any.
    MenuController* colorMenu() const { return colorMenu_; }

private:
    class AssetWatch;

    bool isColorAsset() const;
    // What the section list would be for the asset now.
    std::vector<InspectorSection::Identifier> plannedSections() const;
    void buildSections();
    void dropObservation();
    std::optional<InspectorSection::Item::Kind> rowKind(IndexPath path) const;
    std::optional<IndexPath> rowOf(InspectorSection::Identifier identifier, InspectorSection::Item::Kind kind) const;
    TextCell* textCell(InspectorSection::Item::Kind kind) const;
    QFont nameFont() const;
    QFont notesFont() const;
    QString shownName() const;
    void configureTextCell(TextCell& cell, InspectorSection::Item::Kind kind);
    void configureAttrCell(InspectorAttrCell& cell, const InspectorSection::Item& item);
    void configureFileCut(CollectionCell& cell, int row);
    void refreshStyleAttributes();
    void refreshFileCutCells();
    void showColorMenu(QWidget& source, const QColor& start, std::optional<IndexPath> attributeRow);
    void thumbnailArrived(const std::string& fileKey, const QImage& image);
    void addTags(InputFooterView& footer);
    // The attribute row of `cell` when the item may be edited now (the framework's
    // own check); none otherwise.
    std::optional<std::pair<IndexPath, InspectorSection::Item>> editableAttributeRow(
        const InspectorAttrCell& cell) const;

    std::weak_ptr<Item> item_;
    std::weak_ptr<Asset> asset_;
    QString namePlaceholder_ = QStringLiteral("Asset Name");
    QString name_;
    QString notes_;
    std::optional<std::string> fileKey_;
    std::vector<FileCutType> cuts_;
    QImage image_;
    std::vector<QString> tags_;
    std::vector<ColorFormat> colorFormats_{ColorFormat::Hex, ColorFormat::RGB, ColorFormat::HSB};
    std::vector<InspectorSection> sections_;
    bool canEdit_ = false;

    std::shared_ptr<AssetWatch> watch_;
    ObservationToken fileToken_;  // the wait for the file's download
    QPointer<MenuController> colorMenu_;
    mutable QHash<QString, int> heightCache_;
};

}  // namespace plimo::app
