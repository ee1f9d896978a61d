/*
 * Shows one asset in a sectioned list, with its name, notes, cuts or colour formats, tags, style
 * attributes and specs, and turns the user's edits into actions. configure() ties the panel to an
 * item, and buildSections() fills sections_ and the cached values (name_, notes_, tags_, cuts_,
 * image_) that the list's questions are answered from. Edits run through ActionCoordinator, and
 * stored changes come back through AssetWatch to applyAssetChanges(), which patches the list or
 * rebuilds it. Cached values must therefore be updated before the list is told to reload or
 * relayout. Thumbnails arrive later and are matched to the shown file by fileKey_.
 */
#include "PlimoApp/UI/Dashboard/Inspectors/ItemInspector.hpp"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QLabel>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextOption>
#include <algorithm>
#include <exception>
#include <map>

#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Store/ObservableManagedObject.hpp"
#include "PlimoCore/ActionCoordinator/ActionAddTags.hpp"
#include "PlimoCore/ActionCoordinator/ActionCoordinator.hpp"
#include "PlimoCore/ActionCoordinator/ActionRemoveTag.hpp"
#include "PlimoCore/ActionCoordinator/ActionRenameAsset.hpp"
#include "PlimoCore/ActionCoordinator/ActionUpdateAssetNote.hpp"
#include "PlimoCore/ActionCoordinator/ActionUpdateColor.hpp"
#include "PlimoCore/ActionCoordinator/ActionUpdateTextStyle.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/ImageStore/ImageStore.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Accounts/Account.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Color.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/General/AssetType.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoCore/Sync/AssetFileNotification.hpp"
#include "PlimoCore/Utilities/NumberFormat.hpp"
#include "PlimoApp/Extensions/CatalogDisplay.hpp"
#include "PlimoApp/Extensions/ColorConversion.hpp"
#include "PlimoApp/Extensions/HeckelDiff.hpp"
#include "PlimoApp/Extensions/ImageConversion.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/PUIKit/AccentTeritaryButton.hpp"
#include "PlimoApp/PUIKit/ColorPicker/ColorPickerMenu.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/ActionMenuItem.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/MenuController.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/PUIKit/VQIconButton.hpp"
#include "PlimoApp/PUIKit/VQTextField.hpp"
#include "PlimoApp/PUIKit/ViewExtensions.hpp"
#include "PlimoApp/Pasteboard/QtPasteboard.hpp"
#include "PlimoApp/UI/CollectionViewCells/CellWhite.hpp"
#include "PlimoApp/UI/CollectionViewCells/FileCutCell.hpp"
#include "PlimoApp/UI/Dashboard/DashboardController.hpp"
#include "PlimoApp/UI/Dashboard/Inspectors/ColorFormatCell.hpp"
#include "PlimoApp/UI/Dashboard/Inspectors/InspectorSectionHeader.hpp"
#include "PlimoApp/UI/Dashboard/TextEditCommands.hpp"
#include "PlimoApp/UI/Panels/FontPanel/FontPanel.hpp"

namespace plimo::app {

using Identifier = InspectorSection::Identifier;
using RowKind = InspectorSection::Item::Kind;
using Attribute = InspectorSection::Attribute;

namespace {

QString trimmedText(const QString& text) { return text.trimmed(); }

// `text` cut to `limit` user-perceived characters (an emoji of several code
// points counts once); whether anything was cut.
bool cutToGraphemes(QString& text, int limit) {
    // Remembers the last boundary that still fits and cuts there once one more character turns up.
    // With a limit of 3, "abcd" has boundaries at 1, 2, 3 and 4; at 4 the count is already 3, so
    // the text is cut back to 3. "abc" runs out of boundaries first and is left whole.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    qsizetype end = 0;
    while (finder.toNextBoundary() != -1) {
        if (count == limit) {
            text.truncate(end);
            return true;
        }
        ++count;
        end = finder.position();
    }
    return false;
}

}  // namespace

// Hands the asset's changes to the panel on the GUI thread; the panel may be gone
// by then. The asset's registry holds this bridge weakly, the panel strongly.
class ItemInspector::AssetWatch : public ManagedObjectObserver {
public:
    explicit AssetWatch(ItemInspector* panel) : panel_(panel) {}

    void observedObject(ObservableManagedObject&, const ChangedValues& changes) override {
        // Keys are copied out because the closure runs later, when the reference to the change set
        // may no longer hold. Values are not passed on: applyAssetChanges() reads the current ones
        // from the asset.
        std::set<std::string> keys;
        std::string printed;
        for (const auto& [key, value] : changes) {
            keys.insert(key);
            printed += (printed.empty() ? "" : ", ") + key;
        }
        Logger::debug("Object did change: [" + printed + "]");
        runMain([panel = panel_, keys = std::move(keys)] {
            if (panel) {
                panel->applyAssetChanges(keys);
            }
        });
    }

private:
    QPointer<ItemInspector> panel_;
};

// Cell classes have to be registered before the first dequeue, and each identifier must keep its
// class. The static_casts in cellForRow() and supplementaryView() rely on this pairing.
ItemInspector::ItemInspector(QWidget* parent) : InspectorPanel(parent), watch_(std::make_shared<AssetWatch>(this)) {
    setObjectName(QStringLiteral("AssetInspectorCV"));
    InspectorListView& list = *listView();
    list.registerClass<InspectorSectionHeader>(InspectorSectionHeader::kReuseIdentifier);
    list.registerClass<FileCutCell>(FileCutCell::kReuseIdentifier);
    list.registerClass<TextCell>(TextCell::kReuseIdentifier);
    list.registerClass<TagCell>(TagCell::kReuseIdentifier);
    list.registerClass<InspectorAttrCell>(InspectorAttrCell::kReuseIdentifier);
    list.registerClass<ColorBoxCell>(ColorBoxCell::kReuseIdentifier);
    list.registerClass<ColorFormatCell>(ColorFormatCell::kReuseIdentifier);
    list.registerClass<InputFooterView>(InputFooterView::kReuseIdentifier);
    list.registerClass<CodeSnippetCell>(CodeSnippetCell::kReuseIdentifier);
    list.registerClass<ButtonFooterView>(ButtonFooterView::kReuseIdentifier);
    codeLanguages_.load();
}

// The watch has to leave the asset's observers before the panel's members go.
ItemInspector::~ItemInspector() { dropObservation(); }

// Gives null both for an asset that is gone and for one that is still in memory but no longer
// valid, so callers need a single null test. The returned pointer keeps the asset alive while the
// caller uses it.
std::shared_ptr<Asset> ItemInspector::asset() const {
    std::shared_ptr<Asset> asset = asset_.lock();
    return asset && asset->isValid() ? asset : nullptr;
}

bool ItemInspector::isColorAsset() const {
    const std::shared_ptr<Asset> shown = asset();
    return shown && shown->assetType() == AssetType::color;
}

// Positions shift whenever sections are rebuilt, so callers look the index up afresh instead of
// storing it. Nothing is returned when the current asset has no such section.
std::optional<int> ItemInspector::sectionIndex(Identifier identifier) const {
    const auto found = std::find_if(sections_.begin(), sections_.end(),
                                    [identifier](const InspectorSection& s) { return s.identifier == identifier; });
    if (found == sections_.end()) {
        return std::nullopt;
    }
    return static_cast<int>(found - sections_.begin());
}

// Locks asset_ directly rather than going through asset(), so that an asset that has become
// invalid but still exists also loses the observer. Replacing the token with an empty one gives up
// the wait for a file download.
void ItemInspector::dropObservation() {
    if (const std::shared_ptr<Asset> old = asset_.lock()) {
        old->removeObserver(*watch_);
    }
    fileToken_ = ObservationToken();
}

// Configuration and sections

bool ItemInspector::configure(const std::shared_ptr<ScopeKit>& kit, const std::shared_ptr<Item>& item) {
    // Must come before asset_ is reset, since the old asset is needed to remove the observer from
    // it.
    dropObservation();
    item_.reset();
    asset_.reset();
    // With no key set, a thumbnail still on its way for the previous item fails the comparison in
    // thumbnailArrived() and is dropped.
    fileKey_.reset();
    name_.clear();
    notes_.clear();
    const std::shared_ptr<Asset> asset = item && item->isValid() ? item->asset() : nullptr;
    if (!asset || !asset->isValid()) {
        // Without a usable asset the list is emptied as well, so no rows of the previous item stay
        // on screen. The false result tells the caller that nothing is shown.
        sections_.clear();
        listView()->reloadData();
        return false;
    }
    item_ = item;
    asset_ = asset;
    fileKey_ = asset->fileKey();
    // Editing needs both an item with version number 0 and a kit that grants editContent. A null
    // kit means read-only. This flag also decides which rows, placeholders and footers appear, so
    // it has to be set before buildSections().
    canEdit_ = item->versionNumber() == 0 && kit && kit->can(ScopeKit::Permission::editContent);
    // "isDownloaded" as well: a download that ended before the panel listened for
    // its announcement reaches the panel with the store's change.
    asset->addObserver(watch_, {"fileHash", "updatedAt", "isDownloaded"});
    image_ = QImage();
    buildSections();
    return true;
}

// Works out which sections the asset should have now, without touching the list. Its conditions
// must match those in buildSections(): applyAssetChanges() compares this result with what is
// present, and a lasting difference would turn each change into a full rebuild.
std::vector<Identifier> ItemInspector::plannedSections() const {
    std::vector<Identifier> planned;
    const std::shared_ptr<Asset> shown = asset();
    const std::shared_ptr<Item> item = item_.lock();
    if (!shown || !item) {
        return planned;
    }
    planned.push_back(Identifier::basicInfo);
    const AssetType type = shown->assetType();
    if (type == AssetType::color) {
        planned.push_back(Identifier::alternateCuts);
        planned.push_back(Identifier::colorCodeSnippets);
    } else if (type != AssetType::textStyle && isValid(type)) {
        planned.push_back(Identifier::alternateCuts);
    }
    // An editor gets the section even with no tags, because its footer holds the input for adding
    // the first one.
    if (!shown->keywordArray().empty() || canEdit_) {
        planned.push_back(Identifier::tags);
    }
    if (!styleAttributeItems(*shown).empty()) {
        planned.push_back(Identifier::styleAttributes);
        if (isSketchBundle(type)) {
            planned.push_back(Identifier::styleCodeSnippets);
        }
    }
    planned.push_back(Identifier::specs);
    // The comparison in applyAssetChanges() is by position, so this list must end in the same
    // order as the sorted sections_, whatever order the entries were pushed in.
    std::sort(planned.begin(), planned.end());
    return planned;
}

// Rebuilds the cached values and sections from the stored asset, then reloads the list. If the
// item or asset is no longer valid it leaves the present contents alone.
void ItemInspector::buildSections() {
    const std::shared_ptr<Item> item = item_.lock();
    const std::shared_ptr<Asset> shown = asset();
    if (!item || !item->isValid() || !shown) {
        return;
    }
    // A rebuild must not end an edit in progress: the focused editor gets the keys back.
    QPointer<QWidget> focused = QApplication::focusWidget();
    // Focus is worth restoring just for a text editor inside this panel. Focus held elsewhere in
    // the application is left where it is. The QPointer turns null by itself if the reload
    // destroys the widget.
    if (focused && (!isAncestorOf(focused) || !isTextEditor(focused))) {
        focused.clear();
    }
    // Clearing the picture makes loadThumbnail() below fetch again, because that method returns
    // early while an image is held.
    image_ = QImage();
    name_ = toQString(shown->name());
    notes_ = toQString(shown->notes().value_or(std::string()));
    cuts_ = shown->availableCuts();
    namePlaceholder_ = QStringLiteral("Asset Name");

    sections_.clear();
    sections_.push_back({Identifier::basicInfo,
                         {InspectorSection::Item::of(RowKind::name), InspectorSection::Item::of(RowKind::notes)},
                         {}});
    std::vector<InspectorSection::Item> details{InspectorSection::Item::of(RowKind::specType)};
    const AssetType type = shown->assetType();
    if (type == AssetType::color) {
        sections_.push_back({Identifier::alternateCuts, {}, {}});
        const std::shared_ptr<Color> primary = shown->primaryColor();
        const QString colorName = primary ? toQString(primary->colorName()) : QStringLiteral("Color Name");
        // A nameless colour borrows its colour's name. For a stored name of two spaces and a
        // colour called "Sky", a reader gets "Sky" as the name itself. An editor keeps the stored
        // name and sees "Sky" as the placeholder, so the borrowed name is not saved by accident.
        if (trimmedText(name_).isEmpty() && !canEdit_) {
            name_ = colorName;
        }
        namePlaceholder_ = colorName;
        sections_.push_back({Identifier::colorCodeSnippets, {}, {}});
        // The snippets have to exist before the reload, since rowHeight() measures the code rows
        // from them.
        buildColorSnippets();
    } else if (type != AssetType::textStyle && isValid(type)) {
        sections_.push_back({Identifier::alternateCuts, {}, {}});
        details.push_back(InspectorSection::Item::of(RowKind::specStorageSize));
    }
    const std::vector<std::string> keywords = shown->keywordArray();
    if (!keywords.empty() || canEdit_) {
        tags_.clear();
        for (const std::string& tag : keywords) {
            tags_.push_back(toQString(tag));
        }
        sections_.push_back({Identifier::tags, {}, {}});
    }
    // The created, updated and creator rows are added just for version number 0. Other versions
    // show type and, where it applies, size.
    if (item->versionNumber() == 0) {
        details.push_back(InspectorSection::Item::of(RowKind::specCreatedAt));
        details.push_back(InspectorSection::Item::of(RowKind::specUpdatedAt));
        details.push_back(InspectorSection::Item::of(RowKind::specCreatedBy));
    }
    std::vector<InspectorSection::Item> attributes = styleAttributeItems(*shown);
    if (!attributes.empty()) {
        sections_.push_back({Identifier::styleAttributes, std::move(attributes), {}});
        if (isSketchBundle(type)) {
            sections_.push_back({Identifier::styleCodeSnippets, {}, {}});
        }
    }
    sections_.push_back({Identifier::specs, std::move(details), {}});
    // Sections are pushed in whatever order the conditions allow and put into display order here.
    // Indices into sections_ mean nothing until this has run.
    std::stable_sort(sections_.begin(), sections_.end());

    // The reload comes first, so that the tiles exist when the thumbnail arrives. loadThumbnail()
    // also depends on cuts_, filled above, and does nothing while it is empty.
    listView()->reloadData();
    loadThumbnail();
    // The editor may have been destroyed, hidden or moved to another window by the reload, and
    // gets the keyboard back only if none of these happened.
    if (focused && focused->window() == window() && focused->isVisible()) {
        focused->setFocus(Qt::OtherFocusReason);
    }
}

// Derives the attribute rows from the asset alone, so plannedSections(), buildSections() and
// refreshStyleAttributes() all get the same answer. Sketch attributes take precedence, and the
// text-style branch is tried only when there are none. An empty result means that the section is
// left out.
std::vector<InspectorSection::Item> ItemInspector::styleAttributeItems(const Asset& asset) {
    std::vector<InspectorSection::Item> items;
    const auto text = [](Attribute::Kind kind, std::optional<std::string> value) {
        return InspectorSection::Item::attr(
            Attribute::makeText(kind, value ? std::optional<QString>(toQString(*value)) : std::nullopt));
    };
    const auto number = [](double value) { return formatFixed(value, 0, 5); };
    // Upper-cases the first letter and lower-cases the rest, so "UNDERLINE" and "underline" both
    // show as "Underline". An empty word stays empty.
    const auto capitalised = [](const std::string& word) {
        QString shown = toQString(word);
        if (!shown.isEmpty()) {
            shown = shown.left(1).toUpper() + shown.mid(1).toLower();
        }
        return shown.toStdString();
    };
    if (const std::optional<StyleAttributes>& style = asset.sketchStyleAttributes()) {
        if (const std::optional<ColorValue> color = style->firstColor()) {
            items.push_back(InspectorSection::Item::attr(Attribute::makeColor(toQColor(*color))));
        }
        if (std::optional<StyleAttributes::Border> border = style->firstBorder()) {
            items.push_back(InspectorSection::Item::attr(Attribute::makeBorder(std::move(border))));
        }
        if (std::optional<StyleAttributes::Shadow> shadow = style->firstShadow()) {
            items.push_back(InspectorSection::Item::attr(Attribute::makeShadow(std::move(shadow))));
        }
        if (const std::optional<StyleAttributes::TextStyle>& font = style->textStyle()) {
            items.push_back(text(Attribute::Kind::fontName, font->displayName));
            items.push_back(text(Attribute::Kind::fontSize, number(font->size)));
            items.push_back(text(Attribute::Kind::fontLetterSpacing, number(font->letterSpacing)));
            // A line height of 0 counts as not set and gets no row, instead of a row reading 0.
            if (font->lineHeight != 0) {
                items.push_back(text(Attribute::Kind::fontLineHeight, number(font->lineHeight)));
            }
            if (font->decoration) {
                items.push_back(text(Attribute::Kind::fontDecoration, capitalised(*font->decoration)));
            }
            if (font->transform) {
                items.push_back(text(Attribute::Kind::fontTransform, capitalised(*font->transform)));
            }
        }
    } else if (asset.type() == "TEXT_STYLE") {
        if (const std::optional<TextStyle> style = asset.textStyle()) {
            const std::optional<FontDescription> font = asset.fontDescription();
            // Text-style rows are added even when their value is missing. This gives an editor a
            // row to fill in, and means that an asset with a text style has the attribute section
            // whatever its values are.
            items.push_back(
                text(Attribute::Kind::fontName, font ? std::optional<std::string>(font->displayName()) : std::nullopt));
            items.push_back(text(Attribute::Kind::fontSize, style->size()));
            items.push_back(InspectorSection::Item::attr(Attribute::makeColor(
                style->color() ? std::optional<QColor>(toQColor(*style->color())) : std::nullopt)));
            items.push_back(text(Attribute::Kind::fontTransform, style->transform()));
            items.push_back(text(Attribute::Kind::fontDecoration, style->decoration()));
        }
    }
    // Display order comes from the items' own ordering. The stable sort keeps items that compare
    // equal in the order they were added.
    std::stable_sort(items.begin(), items.end());
    return items;
}

// The list's questions

int ItemInspector::numberOfSections(InspectorListView&) { return asset() ? static_cast<int>(sections_.size()) : 0; }

// Counts from current state on each call, so the fields read here must already hold their new
// values when the list is reloaded or a batch is performed.
int ItemInspector::numberOfRows(InspectorListView&, int section) {
    const std::shared_ptr<Asset> shown = asset();
    if (!shown || section < 0 || section >= static_cast<int>(sections_.size())) {
        return 0;
    }
    const InspectorSection& entry = sections_[std::size_t(section)];
    switch (entry.identifier) {
    case Identifier::basicInfo:
        // Uses the stored notes, not notes_ as being typed. A reader sees no notes row when they
        // are blank. Notes are the second item, so answering 1 hides that row without changing the
        // index of the name.
        return !trimmedText(toQString(shown->notes().value_or(std::string()))).isEmpty() || canEdit_ ? 2 : 1;
    case Identifier::alternateCuts:
        // A colour has one row more than it has formats, because row 0 is the colour box. With
        // four formats there are five rows, and format n sits at row n + 1.
        return isColorAsset() ? static_cast<int>(colorFormats_.size()) + 1 : static_cast<int>(cuts_.size());
    case Identifier::tags: return static_cast<int>(tags_.size());
    case Identifier::styleAttributes:
    case Identifier::specs: return static_cast<int>(entry.items.size());
    // A collapsed code section stays in sections_ with no rows. Unfolding it thus inserts rows and
    // leaves the section indices as they were.
    case Identifier::colorCodeSnippets: return colorsExpanded_ ? kCodeRowCount : 0;
    case Identifier::styleCodeSnippets: return stylesExpanded_ ? 1 : 0;
    case Identifier::colors: return 0;
    }
    return 0;
}

// File cuts are laid out four to a line. Colour formats share their identifier but are full-width
// rows, hence the check on the asset type.
int ItemInspector::columnCount(InspectorListView&, int section) {
    if (section >= 0 && section < static_cast<int>(sections_.size()) &&
        sections_[std::size_t(section)].identifier == Identifier::alternateCuts && !isColorAsset()) {
        return 4;
    }
    return 1;
}

// Lays the text out in a throwaway document to find its wrapped height, and caches the result
// because the list may ask again on each relayout. The key joins width, weight and text: the name
// "Logo" in bold at width 276 becomes "276b:Logo", while the same text as a note becomes
// "276r:Logo".
int ItemInspector::textRowHeight(const QString& text, bool bold, int width) const {
    const QString key = QString::number(width) + (bold ? QStringLiteral("b:") : QStringLiteral("r:")) + text;
    if (const auto cached = heightCache_.constFind(key); cached != heightCache_.constEnd()) {
        return cached.value();
    }
    QTextDocument document;
    // QTextDocument has a margin of its own by default, which would be added to each measured
    // height.
    document.setDocumentMargin(0);
    document.setDefaultFont(bold ? nameFont() : notesFont());
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document.setDefaultTextOption(option);
    document.setPlainText(text);
    document.setTextWidth(std::max(1, width));
    // Rounded up so that a fractional last line is not clipped, and raised to the minimum for
    // short text.
    const int height =
        std::max(kMinTextRowHeight, static_cast<int>(std::ceil(document.documentLayout()->documentSize().height())));
    // Typing produces a new key with each change, so the cache would keep growing. It is emptied
    // as a whole when it holds more than 256 entries, and the heights still in use are simply
    // measured again.
    if (heightCache_.size() > 256) {
        heightCache_.clear();  // texts of earlier edits
    }
    heightCache_.insert(key, height);
    return height;
}

int ItemInspector::rowHeight(InspectorListView& list, IndexPath path, int width) {
    if (path.section < 0 || path.section >= static_cast<int>(sections_.size())) {
        return 0;
    }
    switch (sections_[std::size_t(path.section)].identifier) {
    case Identifier::basicInfo: {
        // Measures the text the user sees: an empty name is measured by its placeholder, which may
        // be a long colour name. Empty notes are measured as one space, giving a single line.
        // These rows use the list's visible width less 24, whereas the code rows below use the
        // width passed in.
        const bool isName = path.item == 0;
        const QString text = isName ? (name_.isEmpty() ? namePlaceholder_ : name_) : notes_;
        return textRowHeight(text.isEmpty() ? QStringLiteral(" ") : text, isName, list.visibleWidth() - 24);
    }
    case Identifier::alternateCuts: return isColorAsset() ? 36 : 74;
    case Identifier::tags:
    case Identifier::styleAttributes:
    case Identifier::specs: return 20;
    case Identifier::colorCodeSnippets: return codeRowHeight(colorSnippet(path.item), width, 34);
    case Identifier::styleCodeSnippets: {
        // The CSS is held in a local because codeRowHeight() is given a pointer to it. With no CSS
        // to measure, the row falls back to a height of 24.
        const std::optional<StyledText> css = styleCSS();
        return css ? codeRowHeight(&*css, width, 38) : 24;
    }
    case Identifier::colors: return 0;
    }
    return 0;
}

QMargins ItemInspector::sectionInsets(InspectorListView&, int section) {
    // QMargins take left, top, right, bottom.
    if (section <= 0 || section >= static_cast<int>(sections_.size())) {
        return QMargins(0, 12, 0, 24);
    }
    switch (sections_[std::size_t(section)].identifier) {
    case Identifier::basicInfo: return QMargins(0, 12, 0, 24);
    case Identifier::alternateCuts: return isColorAsset() ? QMargins(12, 2, 12, 4) : QMargins(12, 4, 12, 24);
    // When a CSS section follows, the gap below shrinks to 4 so that the button and its code read
    // as one block. The code section then brings the wide gap of 24 itself. The colour formats and
    // their code share the space in the same way.
    case Identifier::styleAttributes: return QMargins(0, 2, 0, sectionIndex(Identifier::styleCodeSnippets) ? 4 : 24);
    case Identifier::specs: return QMargins(0, 0, 0, 24);
    case Identifier::colorCodeSnippets:
    case Identifier::tags:
    case Identifier::colors:
    case Identifier::styleCodeSnippets: return QMargins(12, 2, 12, 24);
    }
    return {};
}

// Decides which headers and footers take up space. supplementaryView() treats any footer that is
// not for cuts or style attributes as the tag input, so giving another section a footer height
// here also needs a branch there.
int ItemInspector::supplementaryHeight(InspectorListView&, Supplementary kind, int section) {
    if (section < 0 || section >= static_cast<int>(sections_.size())) {
        return 0;
    }
    const Identifier identifier = sections_[std::size_t(section)].identifier;
    if (kind == Supplementary::header) {
        // The first section needs no title above the name, and the CSS continues the attributes
        // above it. For colours, the formats and their code go without titles as well.
        if (section == 0 || identifier == Identifier::styleCodeSnippets) {
            return 0;
        }
        if (isColorAsset() &&
            (identifier == Identifier::alternateCuts || identifier == Identifier::colorCodeSnippets)) {
            return 0;
        }
        return 20;
    }
    // The colour formats and the style attributes end in a button that shows their
    // code; the tag input shows only to editors.
    if ((identifier == Identifier::alternateCuts && isColorAsset()) ||
        (identifier == Identifier::styleAttributes && sectionIndex(Identifier::styleCodeSnippets))) {
        return 30;
    }
    return identifier == Identifier::tags && canEdit_ ? 28 : 0;
}

// Does no range check of its own and relies on the list asking just for sections it was told
// about.
CollectionCell* ItemInspector::supplementaryView(InspectorListView& list, Supplementary kind, int section) {
    const Identifier identifier = sections_[std::size_t(section)].identifier;
    if (kind == Supplementary::header) {
        auto* header = static_cast<InspectorSectionHeader*>(
            list.dequeueSupplementary(InspectorSectionHeader::kReuseIdentifier, kind, section));
        header->setTitle(sectionTitle(identifier));
        return header;
    }
    if (identifier == Identifier::alternateCuts || identifier == Identifier::styleAttributes) {
        auto* footer = static_cast<ButtonFooterView*>(
            list.dequeueSupplementary(ButtonFooterView::kReuseIdentifier, kind, section));
        footer->setDelegate(this);
        if (identifier == Identifier::alternateCuts) {
            // Views are reused, so the title is set again from the current state each time.
            // Otherwise a recycled button could show the label of another section or of the
            // opposite state.
            footer->button()->setTitle(colorsExpanded_ ? QStringLiteral("Hide Code") : QStringLiteral("Show Code"));
        } else {
            footer->button()->setTitle(stylesExpanded_ ? QStringLiteral("Hide CSS") : QStringLiteral("Show CSS"));
        }
        return footer;
    }
    auto* footer =
        static_cast<InputFooterView*>(list.dequeueSupplementary(InputFooterView::kReuseIdentifier, kind, section));
    footer->setDelegate(this);
    footer->textField()->setPlaceholderText(QStringLiteral("Add a tag..."));
    // A reused field may still hold typed text. The button follows that text, as it does in
    // inputFooterTextDidChange().
    footer->button()->setVisible(!footer->textField()->text().isEmpty());
    return footer;
}

// Shared by the cell that draws the name and by textRowHeight(), which measures it. Both must use
// the same font, or the row would be too tall or cut off. The same holds for notesFont().
QFont ItemInspector::nameFont() const {
    QFont font = this->font();
    font.setPixelSize(13);
    font.setBold(true);
    return font;
}

QFont ItemInspector::notesFont() const {
    QFont font = this->font();
    font.setPixelSize(13);
    return font;
}

QString ItemInspector::shownName() const {
    // A name made of spaces counts as empty. An editor gets empty text, which lets the placeholder
    // show, while a reader gets a fixed phrase.
    if (trimmedText(name_).isEmpty()) {
        return canEdit_ ? QString() : QStringLiteral("Unnamed Asset");
    }
    return name_;
}

// Takes the text from name_ and notes_, not from the asset, so callers must refresh those first.
// textCellDidEndEditing() does this before it restores a refused edit.
void ItemInspector::configureTextCell(TextCell& cell, RowKind kind) {
    cell.setDelegate(this);
    cell.setEditable(canEdit_);
    if (kind == RowKind::name) {
        cell.setText(shownName(), nameFont());
        cell.textView()->setPlaceholder(namePlaceholder_);
    } else {
        cell.setText(notes_, notesFont());
        cell.textView()->setPlaceholder(QStringLiteral("Add a note..."));
    }
}

void ItemInspector::configureAttrCell(InspectorAttrCell& cell, const InspectorSection::Item& item) {
    cell.setDelegate(this);
    const std::shared_ptr<Asset> shown = asset();
    if (item.kind == RowKind::attr && item.attribute) {
        // Attributes can be edited in the row just for text styles. Those read from a Sketch file
        // are for display, even when the user may edit the item.
        cell.configure(item.attribute->displayStyle(), canEdit_ && shown && shown->type() == "TEXT_STYLE");
        return;
    }
    std::optional<QString> value;
    QString title;
    switch (item.kind) {
    case RowKind::specType:
        title = QStringLiteral("Type");
        if (shown) {
            value = toQString(shown->typeAndSize());
        }
        break;
    case RowKind::specStorageSize:
        title = QStringLiteral("Size");
        if (shown) {
            value = toQString(shown->storageUsage());
        }
        break;
    case RowKind::specCreatedAt:
        title = QStringLiteral("Created");
        if (shown) {
            value = createdAtDisplayString(*shown);
        }
        break;
    case RowKind::specUpdatedAt:
        title = QStringLiteral("Updated");
        if (shown) {
            value = updatedAtDisplayString(*shown);
        }
        break;
    case RowKind::specCreatedBy:
        title = QStringLiteral("Creator");
        if (const std::optional<std::string> creator = shown ? shown->createdBy() : std::nullopt) {
            // The asset stores an identifier for its creator, so the name has to be looked up. If
            // the creator is not set or the account is not found, the row is configured without a
            // value.
            if (const std::shared_ptr<Account> account = Account::fetch(*creator)) {
                value = toQString(account->name());
            }
        }
        break;
    case RowKind::attr:
    case RowKind::name:
    case RowKind::notes:
    case RowKind::colorBox: break;
    }
    cell.configure(title, value);
}

// Fills a tile both when it is first made and when the thumbnail comes in, so image_ may still be
// null here. The caller must pass a FileCutCell, because the cast is not checked.
void ItemInspector::configureFileCut(CollectionCell& cell, int row) {
    auto& tile = static_cast<FileCutCell&>(cell);
    const std::shared_ptr<Asset> shown = asset();
    if (row < 0 || row >= static_cast<int>(cuts_.size())) {
        return;
    }
    const FileCutType cut = cuts_[std::size_t(row)];
    tile.setType(cut);
    tile.setTitle(toQString(plimo::name(cut)).toUpper(), cellWhite(0.6));
    tile.setImage(image_, shown && shown->cover(), QSizeF());
    // The cell may have no widget at this moment, in which case there is nothing to put the
    // tooltip on.
    if (QWidget* shownTile = listView()->widgetFor(tile)) {
        shownTile->setToolTip(QStringLiteral("Drag as ") + toQString(plimo::name(cut)));
    }
}

// Turns a path into a configured cell. Indices are used unchecked, so sections_, tags_ and
// colorFormats_ must agree with the counts given by numberOfRows(). Cells are reused, so each
// branch sets the delegate and visibility its cell depends on.
CollectionCell* ItemInspector::cellForRow(InspectorListView& list, IndexPath path) {
    const InspectorSection& section = sections_[std::size_t(path.section)];
    switch (section.identifier) {
    case Identifier::basicInfo: {
        auto* cell = static_cast<TextCell*>(list.dequeueCell(TextCell::kReuseIdentifier, path));
        configureTextCell(*cell, path.item == 0 ? RowKind::name : RowKind::notes);
        return cell;
    }
    case Identifier::alternateCuts: {
        if (!isColorAsset()) {
            CollectionCell* cell = list.dequeueCell(FileCutCell::kReuseIdentifier, path);
            configureFileCut(*cell, path.item);
            return cell;
        }
        const std::shared_ptr<Asset> shown = asset();
        const std::shared_ptr<Color> primary = shown ? shown->primaryColor() : nullptr;
        if (path.item == 0) {
            auto* cell = static_cast<ColorBoxCell*>(list.dequeueCell(ColorBoxCell::kReuseIdentifier, path));
            cell->setDelegate(this);
            cell->editButton()->setVisible(canEdit_);
            if (primary) {
                cell->configure(*primary);
            }
            return cell;
        }
        auto* cell = static_cast<ColorFormatCell*>(list.dequeueCell(ColorFormatCell::kReuseIdentifier, path));
        // Row 0 is the colour box, so the formats begin one row later: row 2 shows
        // colorFormats_[1]. Without a primary colour the value reads "...".
        const ColorFormat format = colorFormats_[std::size_t(path.item - 1)];
        cell->titleLabel()->setText(toQString(plimo::name(format)));
        cell->detailLabel()->setText(primary ? toQString(primary->string(format)) : QStringLiteral("..."));
        return cell;
    }
    case Identifier::tags: {
        auto* cell = static_cast<TagCell*>(list.dequeueCell(TagCell::kReuseIdentifier, path));
        cell->secondaryButton()->hide();
        cell->button()->setToolTip(QStringLiteral("Remove tag"));
        cell->button()->setVisible(canEdit_);
        cell->label()->setText(tags_[std::size_t(path.item)]);
        cell->setDelegate(this);
        return cell;
    }
    case Identifier::styleAttributes:
    case Identifier::specs: {
        auto* cell = static_cast<InspectorAttrCell*>(list.dequeueCell(InspectorAttrCell::kReuseIdentifier, path));
        configureAttrCell(*cell, section.items[std::size_t(path.item)]);
        return cell;
    }
    case Identifier::colorCodeSnippets: {
        auto* cell = static_cast<CodeSnippetCell*>(list.dequeueCell(CodeSnippetCell::kReuseIdentifier, path));
        cell->setDelegate(this);
        // A row number with no matching code row shows "Error" rather than leaving a reused cell
        // with older code.
        if (const std::optional<CodeRow> row = codeRow(path.item)) {
            configureCodeCell(*cell, *row, codeLanguages_.language(*row), colorSnippet(path.item));
        } else {
            cell->textView()->setPlainText(QStringLiteral("Error"));
        }
        return cell;
    }
    case Identifier::styleCodeSnippets: {
        auto* cell = static_cast<CodeSnippetCell*>(list.dequeueCell(CodeSnippetCell::kReuseIdentifier, path));
        cell->setDelegate(this);
        const std::optional<StyledText> css = styleCSS();
        // The pointer refers to the local css and is good just until this branch returns.
        configureCSSCell(*cell, css ? &*css : nullptr);
        return cell;
    }
    case Identifier::colors: break;
    }
    return nullptr;
}

// Selection: colour-format rows cannot be selected, but their copy buttons report
// them as selected, which copies the colour in that format.

std::set<IndexPath> ItemInspector::shouldSelect(InspectorListView&, const std::set<IndexPath>& proposed) {
    if (proposed.empty() || !asset()) {
        return {};
    }
    // The set is ordered, so this is the topmost proposed row, and it decides for the whole
    // proposal. Row 0, the colour box, can still be selected.
    const IndexPath first = *proposed.begin();
    const std::optional<int> cuts = sectionIndex(Identifier::alternateCuts);
    if (isColorAsset() && cuts && first.section == *cuts && first.item > 0) {
        return {};
    }
    return proposed;
}

void ItemInspector::didSelect(InspectorListView&, const std::set<IndexPath>& selected) {
    const std::shared_ptr<Asset> shown = asset();
    if (selected.empty() || !shown || !isColorAsset()) {
        return;
    }
    const IndexPath first = *selected.begin();
    const std::optional<int> cuts = sectionIndex(Identifier::alternateCuts);
    // Turns down the colour box and rows past the last format. Row 1 copies colorFormats_[0], and
    // with four formats row 4 is the last one accepted.
    if (!cuts || first.section != *cuts || first.item < 1 || first.item > static_cast<int>(colorFormats_.size())) {
        return;
    }
    if (const std::shared_ptr<Color> primary = shown->primaryColor()) {
        if (!primary->copyToPasteboard(colorFormats_[std::size_t(first.item - 1)], QtPasteboard::general())) {
            Logger::warning("The clipboard refused the colour");
        }
    }
}

// Row look-ups

std::optional<RowKind> ItemInspector::rowKind(IndexPath path) const {
    // Answers just for sections that keep their rows in items, which are the basic info, style
    // attributes and specs. Tags, cuts and code rows have no items and give nothing, so callers
    // need no separate section check.
    if (path.section < 0 || path.section >= static_cast<int>(sections_.size())) {
        return std::nullopt;
    }
    const InspectorSection& section = sections_[std::size_t(path.section)];
    if (path.item < 0 || path.item >= static_cast<int>(section.items.size())) {
        return std::nullopt;
    }
    return section.items[std::size_t(path.item)].kind;
}

std::optional<IndexPath> ItemInspector::rowOf(Identifier identifier, RowKind kind) const {
    const std::optional<int> section = sectionIndex(identifier);
    if (!section) {
        return std::nullopt;
    }
    const std::optional<int> row = sections_[std::size_t(*section)].indexOf(kind);
    if (!row) {
        return std::nullopt;
    }
    return IndexPath{*section, *row};
}

// May return null, either because the section or row is missing or because the list has no such
// cell at the moment. Callers test for it.
TextCell* ItemInspector::textCell(RowKind kind) const {
    const std::optional<IndexPath> path = rowOf(Identifier::basicInfo, kind);
    return path ? qobject_cast<TextCell*>(listView()->cellForRow(*path)) : nullptr;
}

// Name and notes

void ItemInspector::textCellDidChangeText(TextCell& cell, const QString& text) {
    const std::optional<IndexPath> path = listView()->indexPath(cell);
    if (!path || !asset()) {
        return;
    }
    if (rowKind(*path) == RowKind::name) {
        // A name is a single line, so pasted line breaks are removed first and do not count
        // towards the length limit. The shake tells the user that something was cut off.
        QString cleaned = text;
        cleaned.remove(QLatin1Char('\n'));
        cleaned.remove(QChar::ParagraphSeparator);
        if (cutToGraphemes(cleaned, Config::kMaxNameLength)) {
            shake(cell.view());
        }
        name_ = cleaned;
        // The cell is rewritten just when the text had to be changed. If that reports a change
        // back to this method, the second pass finds nothing left to clean and stops.
        if (cleaned != text) {
            cell.setText(cleaned, cell.textView()->font());
        }
    } else if (rowKind(*path) == RowKind::notes) {
        notes_ = text;
    }
    // Row heights are computed from name_ and notes_, so they are updated before the relayout.
    // Typing changes just these copies, and nothing is stored until editing ends.
    listView()->relayout();
}

void ItemInspector::textCellDidEndEditing(TextCell& cell) {
    const std::optional<IndexPath> path = listView()->indexPath(cell);
    const std::shared_ptr<Item> item = item_.lock();
    if (!path || !item || !item->isValid()) {
        return;
    }
    const std::optional<RowKind> kind = rowKind(*path);
    try {
        if (kind == RowKind::name) {
            // Saves the cleaned copy kept in name_ rather than asking the cell for its text. The
            // action is built inside the try as well, so an exception from its constructor counts
            // as a refusal too.
            ActionCoordinator::shared().run(std::make_shared<ActionRenameAsset>(*item, name_.toStdString()));
        } else if (kind == RowKind::notes) {
            ActionCoordinator::shared().run(std::make_shared<ActionUpdateAssetNote>(*item, notes_.toStdString()));
        }
    } catch (const std::exception&) {
        // Refused (an unchanged text, no right to edit): nothing to tell the user,
        // but the row shows what is stored rather than the refused text.
        if (const std::shared_ptr<Asset> shown = asset()) {
            if (kind == RowKind::name) {
                name_ = toQString(shown->name());
                if (isColorAsset() && trimmedText(name_).isEmpty() && !canEdit_) {
                    name_ = namePlaceholder_;
                }
            } else {
                notes_ = toQString(shown->notes().value_or(std::string()));
            }
            // The kind is known to be set here: without one, neither branch above runs an action
            // and nothing is thrown.
            if (auto* shownCell = textCell(*kind)) {
                configureTextCell(*shownCell, *kind);
            }
            listView()->relayout();
        }
    }
}

bool ItemInspector::textCellShouldInsertNewline(TextCell& cell) {
    const std::optional<IndexPath> path = listView()->indexPath(cell);
    // Return starts a new line in the notes and nowhere else. A cell that is no longer in the list
    // gets false.
    return path && rowKind(*path) == RowKind::notes;
}

bool ItemInspector::textCellShouldInsertTab(TextCell& cell) {
    const std::optional<IndexPath> path = listView()->indexPath(cell);
    // Tab in the name moves on to the notes, and false keeps the tab character out of the name. In
    // the notes the result is true, so a tab can be typed there.
    if (path && rowKind(*path) == RowKind::name) {
        if (TextCell* notes = textCell(RowKind::notes)) {
            notes->beginEditing();
        }
        return false;
    }
    return true;
}

bool ItemInspector::textCellShouldInsertBacktab(TextCell& cell) {
    const std::optional<IndexPath> path = listView()->indexPath(cell);
    // Shift+Tab goes from the notes back to the name. From any other cell it ends the edit and
    // hands the focus to the list. It inserts nothing in either case.
    if (path && rowKind(*path) == RowKind::notes) {
        if (TextCell* name = textCell(RowKind::name)) {
            name->beginEditing();
        }
    } else {
        cell.endEditing();
        listView()->setFocus(Qt::OtherFocusReason);
    }
    return false;
}

void ItemInspector::beginEditingName() {
    if (!canEdit_) {
        return;
    }
    // The cell may be absent or hidden, for instance while the panel is collapsed. The request is
    // then dropped, not remembered.
    if (TextCell* cell = textCell(RowKind::name); cell != nullptr && cell->view()->isVisible()) {
        cell->beginEditing();
    }
}

void ItemInspector::focusTagInput() {
    const std::optional<int> tags = sectionIndex(Identifier::tags);
    if (!tags) {
        return;
    }
    // The cast gives null when the list has no tag footer, as for a reader, whose footer height is
    // 0.
    auto* footer = qobject_cast<InputFooterView*>(
        listView()->supplementaryView(InspectorListDataSource::Supplementary::footer, *tags));
    if (footer != nullptr && footer->view()->isVisible()) {
        footer->textField()->setFocus(Qt::OtherFocusReason);
    }
}

// Tags

void ItemInspector::tagCellRemoveButtonSelected(TagCell& cell) {
    const std::optional<IndexPath> path = listView()->indexPath(cell);
    const std::shared_ptr<Item> item = item_.lock();
    // The row number doubles as the index into tags_, so the two have to stay in step. The range
    // check covers a click from a cell that has outlived its tag.
    if (!path || !item || path->item < 0 || path->item >= static_cast<int>(tags_.size())) {
        return;
    }
    try {
        // Nothing is removed from tags_ here. The row goes when the stored change reaches
        // applyAssetChanges(), so a refused removal has nothing to undo.
        ActionCoordinator::shared().run(
            std::make_shared<ActionRemoveTag>(*item, tags_[std::size_t(path->item)].toStdString()));
    } catch (const std::exception&) {
        // Refused: the tags stay as stored, and the rows show them.
    }
}

// cellForRow() hides the secondary button, so there is nothing to react to.
void ItemInspector::tagCellSecondaryButtonSelected(TagCell&) {}

void ItemInspector::inputFooterTextDidChange(InputFooterView& footer, const QString& text) {
    footer.button()->setVisible(!text.isEmpty());
}

void ItemInspector::inputFooterDidReturn(InputFooterView& footer) { addTags(footer); }

void ItemInspector::inputFooterDidSelectButton(InputFooterView& footer) { addTags(footer); }

// Both the Return key and the button end up here. The text goes to the action as typed, without
// trimming or splitting.
void ItemInspector::addTags(InputFooterView& footer) {
    const QString text = footer.textField()->text();
    if (const std::shared_ptr<Item> item = item_.lock()) {
        try {
            ActionCoordinator::shared().run(std::make_shared<ActionAddTags>(*item, text.toStdString()));
        } catch (const std::exception&) {
            // Refused (blank or known tags): the input empties all the same.
        }
    }
    footer.clearText();
    footer.button()->hide();
}

// Colours

void ItemInspector::showColorMenu(QWidget& source, const QColor& start, std::optional<IndexPath> attributeRow) {
    // At most one colour menu is open at a time, so an earlier one is closed first. A missing
    // attributeRow means that the asset's own colour is being edited, and a given one means the
    // colour of a text style. colorChosen() picks its action by this.
    if (colorMenu_) {
        colorMenu_->tearDown();
    }
    auto* picker =
        new ColorPickerMenu(start, [self = QPointer<ItemInspector>(this), attributeRow](const QColor& color) {
            if (self) {
                self->colorChosen(color, attributeRow);
            }
        });
    auto* menu = new MenuController(picker);
    colorMenu_ = menu;
    // The menu is placed within the dashboard when there is one, and otherwise within the panel's
    // own window.
    QWidget* host = DashboardController::current();
    if (host == nullptr) {
        host = window();
    }
    menu->present(&source, host,
                  MenuController::Options(MenuController::Option::below) | MenuController::Option::alignRight);
}

void ItemInspector::colorBoxCellDidSelectEdit(ColorBoxCell& cell) {
    const std::shared_ptr<Asset> shown = asset();
    const std::shared_ptr<Color> primary = shown ? shown->primaryColor() : nullptr;
    if (!primary) {
        return;
    }
    showColorMenu(*cell.editButton(), toQColor(primary->color()), std::nullopt);
}

void ItemInspector::colorChosen(const QColor& color, std::optional<IndexPath> attributeRow) {
    // The menu is closed before anything else, so it also goes away when the item has vanished or
    // the action is refused.
    if (colorMenu_) {
        colorMenu_->tearDown();
        colorMenu_.clear();
    }
    const std::shared_ptr<Item> item = item_.lock();
    if (!item || !item->isValid()) {
        return;
    }
    try {
        // Just the presence of the row matters and its position is not read, so a rebuild while
        // the menu was open does no harm to the choice.
        if (!attributeRow) {
            // The action refuses an unchanged colour, so that adds no step and no push.
            ActionCoordinator::shared().run(std::make_shared<ActionUpdateColor>(*item, toColorValue(color)));
            return;
        }
        if (!item->canEdit()) {
            return;
        }
        ActionCoordinator::shared().run(std::make_shared<ActionUpdateTextStyle>(
            *item,
            std::map<TextStyle::Key, ActionUpdateTextStyle::Update>{{TextStyle::Key::color, toColorValue(color)}}));
        Session::pushCurrent();
    } catch (const std::exception&) {
        // Refused: nothing changed, and the rows show the stored colour.
    }
}

// Text-style attributes

void ItemInspector::attributeCellDidBeginEditing(InspectorAttrCell&) { Logger::debug("Did begin editing"); }

void ItemInspector::attributeCellDidChangeText(InspectorAttrCell&, const QString& text) {
    Logger::debug([&text] { return "Did change text: " + text.toStdString(); });
}

std::optional<std::pair<IndexPath, InspectorSection::Item>> ItemInspector::editableAttributeRow(
    const InspectorAttrCell& cell) const {
    // Finds the attribute behind a cell if it may be edited now. It asks the item for its rights
    // at this moment instead of using canEdit_. The row is returned as a copy, so it stays usable
    // if running an action makes sections_ change.
    const std::shared_ptr<Item> item = item_.lock();
    const std::optional<IndexPath> path = listView()->indexPath(cell);
    if (!item || !item->isValid() || !item->canEdit() || !path) {
        return std::nullopt;
    }
    const InspectorSection& section = sections_[std::size_t(path->section)];
    if (path->item >= static_cast<int>(section.items.size()) || !section.items[std::size_t(path->item)].attribute) {
        return std::nullopt;
    }
    return std::make_pair(*path, section.items[std::size_t(path->item)]);
}

void ItemInspector::attributeCellDidEndEditing(InspectorAttrCell& cell, const QString& text) {
    Logger::debug([&text] { return "Did end editing " + text.toStdString(); });
    const auto row = editableAttributeRow(cell);
    const std::shared_ptr<Item> item = item_.lock();
    if (!row || !item) {
        return;
    }
    std::optional<TextStyle::Key> key;
    // Size, decoration and transform are the attributes edited as text. Font and colour have their
    // own buttons, handled in attributeCellDidSelectButton(), and other kinds end here without an
    // action.
    switch (row->second.attribute->kind) {
    case Attribute::Kind::fontSize: key = TextStyle::Key::size; break;
    case Attribute::Kind::fontDecoration: key = TextStyle::Key::decoration; break;
    case Attribute::Kind::fontTransform: key = TextStyle::Key::transform; break;
    default: return;
    }
    try {
        ActionCoordinator::shared().run(std::make_shared<ActionUpdateTextStyle>(
            *item,
            std::map<TextStyle::Key, ActionUpdateTextStyle::Update>{{*key, nlohmann::json(text.toStdString())}}));
        // Reached just when the action was accepted, since a refusal jumps straight to the catch.
        Session::pushCurrent();
    } catch (const std::exception&) {
        // Refused: the row shows the stored value again.
        configureAttrCell(cell, row->second);
    }
}

void ItemInspector::attributeCellDidSelectButton(InspectorAttrCell& cell, VQButton& button) {
    const auto row = editableAttributeRow(cell);
    if (!row) {
        return;
    }
    const Attribute& attribute = *row->second.attribute;
    switch (attribute.kind) {
    case Attribute::Kind::fontName:
        if (DashboardController* dashboard = DashboardController::current()) {
            dashboard->presentModal(new FontPanel(FontPanel::Update{asset()}));
        }
        return;
    // A text style with no colour yet opens the menu on black. The row is passed along so that the
    // choice changes the text style and not the asset's own colour.
    case Attribute::Kind::color: showColorMenu(button, attribute.color.value_or(QColor(Qt::black)), row->first); return;
    default: return;  // borders, shadows and the font type are shown only
    }
}

bool ItemInspector::attributeCellShouldTab(InspectorAttrCell&) {
    Logger::debug("Attribute cell should return");
    return false;
}

bool ItemInspector::attributeCellShouldBackTab(InspectorAttrCell&) {
    Logger::debug("Attribute cell should return");
    return false;
}

// Live refresh

void ItemInspector::refreshStyleAttributes() {
    // Replaces just the data of the section and leaves the redraw to the caller, which marks the
    // section for reload.
    const std::optional<int> index = sectionIndex(Identifier::styleAttributes);
    const std::shared_ptr<Asset> shown = asset();
    if (!index || !shown) {
        return;
    }
    sections_[std::size_t(*index)].items = styleAttributeItems(*shown);
    sections_[std::size_t(*index)].info.clear();
}

// Brings the list up to date with the named changes. It first checks that the asset still exists,
// then that the set of sections still fits, and only then collects a batch of small edits. The
// batch is performed last, when all the cached values are new.
void ItemInspector::applyAssetChanges(const std::set<std::string>& keys) {
    const std::shared_ptr<Asset> shown = asset();
    if (!shown) {
        sections_.clear();
        listView()->reloadData();
        return;
    }
    // Compares what is shown with what should be shown. For a read-only asset that gets its first
    // tag, the planned list contains the tags section and the present one does not, so the two
    // differ. A batch of row edits could not express this.
    std::vector<Identifier> present;
    for (const InspectorSection& section : sections_) {
        present.push_back(section.identifier);
    }
    if (plannedSections() != present) {
        // A section comes or goes (a first tag on a read-only asset, style
        // attributes appearing): rebuild, keeping the focus where it is.
        buildSections();
        return;
    }
    InspectorListBatch batch;
    const auto markRow = [&](Identifier identifier, RowKind kind) {
        if (const std::optional<IndexPath> path = rowOf(identifier, kind)) {
            // The notes item exists even when its row is hidden from a reader. Marking a row that
            // the list does not show would make the batch invalid, so such rows are skipped.
            if (path->item < listView()->rowCount(path->section)) {
                batch.reloadedRows.push_back(*path);
            }
        }
    };
    const auto markSection = [&](Identifier identifier) {
        if (const std::optional<int> index = sectionIndex(identifier)) {
            batch.reloadedSections.push_back(*index);
        }
    };
    const std::optional<int> basic = sectionIndex(Identifier::basicInfo);
    // Taken from the list before the changes are applied, to be compared with the new count
    // further down.
    const int shownBasicRows = basic ? listView()->rowCount(*basic) : 0;
    if (keys.contains("name") || keys.contains("fileHash")) {
        // The code names the colour after the asset.
        buildColorSnippets();
    }
    if (keys.contains("name")) {
        name_ = toQString(shown->name());
        // The same rule as in buildSections(): a reader sees the colour's name when the asset has
        // none.
        if (isColorAsset() && trimmedText(name_).isEmpty() && !canEdit_) {
            name_ = namePlaceholder_;
        }
        markRow(Identifier::basicInfo, RowKind::name);
        markSection(Identifier::colorCodeSnippets);
    }
    if (keys.contains("notes")) {
        notes_ = toQString(shown->notes().value_or(std::string()));
        markRow(Identifier::basicInfo, RowKind::notes);
    }
    // A new file may change the cuts, the type and size text, the style attributes and the colour,
    // so all of these are refreshed together. Dropping the picture lets loadThumbnail() fetch the
    // new one after the batch.
    if (keys.contains("fileHash")) {
        cuts_ = shown->availableCuts();
        image_ = QImage();
        markRow(Identifier::specs, RowKind::specType);
        refreshStyleAttributes();
        markSection(Identifier::styleAttributes);
        markSection(Identifier::alternateCuts);
        markSection(Identifier::colors);
        markSection(Identifier::colorCodeSnippets);
    } else if (keys.contains("updatedAt")) {
        markRow(Identifier::specs, RowKind::specUpdatedAt);
        refreshStyleAttributes();
        markSection(Identifier::styleAttributes);
    }
    if (keys.contains("fileSize")) {
        markRow(Identifier::specs, RowKind::specStorageSize);
    }
    if (const std::optional<int> tagSection = sectionIndex(Identifier::tags); tagSection && keys.contains("keywords")) {
        std::vector<QString> fresh;
        for (const std::string& tag : shown->keywordArray()) {
            fresh.push_back(toQString(tag));
        }
        // The edits are worked out from the old tags against the new ones, so tags_ may be
        // replaced only afterwards. It must still be replaced before the batch runs, because the
        // list will then ask for the new row count.
        addListEdits(batch, *tagSection, tags_, fresh);
        tags_ = std::move(fresh);
    }
    // When a reader's blank notes get text, the count goes from 1 to 2. Reloading single rows
    // cannot add one, so the whole section is reloaded instead and its row entries are taken out.
    if (basic && numberOfRows(*listView(), *basic) != shownBasicRows) {
        // Notes appeared or went on a read-only asset: the section changes its rows.
        std::erase_if(batch.reloadedRows, [&](const IndexPath& path) { return path.section == *basic; });
        batch.reloadedSections.push_back(*basic);
    }
    if (keys.contains("fileHash")) {
        image_ = QImage();
    }
    // A whole-section reload covers its rows.
    std::erase_if(batch.reloadedRows, [&](const IndexPath& path) {
        return std::find(batch.reloadedSections.begin(), batch.reloadedSections.end(), path.section) !=
               batch.reloadedSections.end();
    });
    // The thumbnail is requested when the list has settled, so that the tiles it will be drawn on
    // match the new cuts. If a picture is still held, loadThumbnail() returns at once.
    listView()->performBatch(batch, [self = QPointer<ItemInspector>(this)] {
        if (self) {
            self->loadThumbnail();
        }
    });
}

void ItemInspector::loadThumbnail() {
    const std::shared_ptr<Asset> shown = asset();
    // Can be called freely: it stops if a picture is already held, if the asset is gone or if
    // there are no tiles to draw on.
    if (!image_.isNull() || !shown || cuts_.empty()) {
        return;
    }
    // Records which file is wanted. Both the download notice and the finished thumbnail are
    // checked against this key, because the panel may show something else by the time they arrive.
    fileKey_ = shown->fileKey();
    if (!shown->isDownloaded()) {
        // With the file not yet downloaded, the request is put off until its download is announced
        // as complete. Storing the token in fileToken_ replaces an earlier wait, so repeated calls
        // do not pile up.
        fileToken_ = NotificationCenter::defaultCenter().addObserver(
            shown->fileNotificationName(), [self = QPointer<ItemInspector>(this)](const Notification& notification) {
                const std::optional<AssetFileNotification> file = AssetFileNotification::from(notification);
                if (!file || file->action().status() != AssetFileNotification::Status::complete) {
                    return;  // pending, in progress or failed: keep waiting
                }
                runMain([self, key = file->fileKey()] {
                    if (self && self->fileKey_ == key) {
                        self->loadThumbnail();
                    }
                });
            });
        return;
    }
    // Asks for the asset's shape fitted into a square of kThumbnailSide, multiplied for dense
    // screens. The factor is 1 below a pixel ratio of 2 and 2 from there on, so a ratio of 1.5
    // gives 1 and a ratio of 3 gives 2. A shape of 100 by 50 is then requested as 200 by 100.
    const Rect shape = shown->displayRectInBounds(Rect{0, 0, kThumbnailSide, kThumbnailSide});
    const double scale = devicePixelRatio() >= 2 ? 2 : 1;
    ImageRequest request = ImageRequest::make(
        "ItemInspector", *shown, Size{shape.width * scale, shape.height * scale},
        [self = QPointer<ItemInspector>(this)](const ImageRequest& reply, bool, std::optional<Image> image) {
            // A failed fetch leaves image_ null, so the next call to loadThumbnail() tries again.
            if (!image) {
                return;
            }
            // Stored on the GUI thread together with the tile refresh.
            runMain([self, key = reply.fileKey, image = std::move(*image)] {
                if (self) {
                    self->thumbnailArrived(key, toQImage(image));
                }
            });
        });
    ImageStore::shared().fetchThumbnail(request);
}

void ItemInspector::thumbnailArrived(const std::string& fileKey, const QImage& image) {
    // An empty fileKey_, as left by configure() for a missing item, is unequal to any key and is
    // rejected as well.
    if (fileKey_ != fileKey) {
        return;  // a thumbnail of another file (the asset changed meanwhile)
    }
    image_ = image;
    refreshFileCutCells();
}

void ItemInspector::refreshFileCutCells() {
    const std::optional<int> section = sectionIndex(Identifier::alternateCuts);
    // For a colour the same section holds the colour box and formats, which have no picture.
    if (!section || isColorAsset()) {
        return;
    }
    // Every tile, shown or not: a column that is hidden or still opening when the
    // picture arrives shows none of its rows, and its tiles would stay blank.
    for (int row = 0; row < listView()->rowCount(*section); ++row) {
        const IndexPath path{*section, row};
        // The cast also skips rows for which the list returns no cell.
        if (CollectionCell* cell = listView()->cellForRow(path); qobject_cast<FileCutCell*>(cell) != nullptr) {
            configureFileCut(*cell, path.item);
            cell->setNeedsDisplay();
            if (QWidget* host = cell->view() ? cell->view() : nullptr) {
                host->update();
            }
        }
    }
    listView()->contentWidget()->update();
}

// Code snippets

void ItemInspector::buildColorSnippets() {
    const std::shared_ptr<Asset> shown = asset();
    const std::shared_ptr<Color> primary = shown ? shown->primaryColor() : nullptr;
    // Also reached for assets that are not colours, since applyAssetChanges() calls this on any
    // change of name or file. With no primary colour, old snippets are thrown away.
    if (!primary) {
        colorSnippets_.clear();
        return;
    }
    // Every language at once: switching languages later needs no rebuild.
    for (const CodeLanguage language : allCodeLanguages()) {
        colorSnippets_[language] = primary->colorCodeForLanguage(language, CodeOptions::Min);
    }
}

// Returns a pointer into colorSnippets_, to be used at once and not kept, as a rebuild may change
// or remove the entry. Null means that the row has no code or the chosen language has no snippet.
const StyledText* ItemInspector::colorSnippet(int row) const {
    const std::optional<CodeRow> code = codeRow(row);
    if (!code) {
        return nullptr;
    }
    const auto found = colorSnippets_.find(codeLanguages_.language(*code));
    return found == colorSnippets_.end() ? nullptr : &found->second;
}

// Builds the CSS anew on each call, so there is no cached copy to refresh when the style changes.
// Callers that pass a pointer on must keep the result in a local for that long.
std::optional<StyledText> ItemInspector::styleCSS() const {
    const std::shared_ptr<Asset> shown = asset();
    if (!shown) {
        return std::nullopt;
    }
    const std::optional<StyleAttributes>& style = shown->sketchStyleAttributes();
    if (!style) {
        return std::nullopt;
    }
    return style->cssString();
}

void ItemInspector::setPreferredLanguage(CodeRow row, CodeLanguage language) {
    // The choice is recorded before the reload, because both the height and the contents of the
    // row are looked up through the chosen language.
    codeLanguages_.choose(row, language);
    reloadCodeRow(*listView(), sectionIndex(Identifier::colorCodeSnippets), row);
}

void ItemInspector::codeSnippetCell(CodeSnippetCell& cell, VQButton& button) {
    const std::optional<IndexPath> path = listView()->indexPath(cell);
    if (!path) {
        return;
    }
    const Identifier identifier = sections_[std::size_t(path->section)].identifier;
    // Cells report both of their buttons here, so the button's address tells them apart. The type
    // button opens the language menu, and the other one copies the code.
    if (&button == static_cast<VQButton*>(cell.typeButton())) {
        // Row 0 has the Apple languages, and other rows with a type button are treated as the web
        // row.
        const CodeRow row = path->item == 0 ? CodeRow::apple : CodeRow::web;
        QMenu* menu = makeLanguageMenu(
            row, codeLanguages_.language(row),
            [self = QPointer<ItemInspector>(this), row](CodeLanguage language) {
                if (self) {
                    self->setPreferredLanguage(row, language);
                }
            },
            this);
        popUpCodeMenu(codeMenu_, menu, button, QPoint(0, button.height()));
        return;
    }
    if (identifier == Identifier::styleCodeSnippets) {
        if (const std::optional<StyledText> css = styleCSS()) {
            copyCode(*css);
            showCopyFeedback(button);
        }
        return;
    }
    if (identifier != Identifier::colorCodeSnippets) {
        return;
    }
    switch (path->item) {
    case 0: {
        auto* menu = new QMenu(this);
        // The panel is the menu's parent, so without this flag each opened menu would stay in
        // memory until the panel itself is destroyed.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        const QPointer<ItemInspector> self(this);
        // Wraps a copy method into a menu command. The QPointer is tested when the command runs,
        // in case the panel has been destroyed while the menu was open.
        const auto command = [self](void (ItemInspector::*copy)()) {
            return [self, copy](ActionMenuItem&) {
                if (self) {
                    (self.data()->*copy)();
                }
            };
        };
        menu->addAction(new ActionMenuItem(QStringLiteral("Copy"), command(&ItemInspector::copyAppleValue), menu));
        menu->addAction(
            new ActionMenuItem(QStringLiteral("Copy as Variable"), command(&ItemInspector::copyAppleVariable), menu));
        menu->addSeparator();
        menu->addAction(new ActionMenuItem(
            isObjectiveC(codeLanguages_.apple) ? QStringLiteral("Copy as extension") : QStringLiteral("Copy as struct"),
            command(&ItemInspector::copyAppleExtension), menu));
        popUpCodeMenu(codeMenu_, menu, button, QPoint(0, 0));
        return;
    }
    // This row has a fixed language, while the Apple and web rows follow the user's choice.
    case 1: copyPrimaryColor(CodeLanguage::AndroidResource, CodeOptions::Min, &button); return;
    case 2: copyPrimaryColor(codeLanguages_.web, CodeOptions::Min, &button); return;
    default: return;
    }
}

// Generates the code afresh, because colorSnippets_ holds just the Min form while the menu also
// offers others. Menu commands pass null for feedback, as they have no button to show it on.
void ItemInspector::copyPrimaryColor(CodeLanguage language, CodeOptions options, VQButton* feedback) {
    const std::shared_ptr<Asset> shown = asset();
    const std::shared_ptr<Color> primary = shown ? shown->primaryColor() : nullptr;
    if (!primary) {
        return;
    }
    copyCode(primary->colorCodeForLanguage(language, options));
    if (feedback != nullptr) {
        showCopyFeedback(*feedback);
    }
}

void ItemInspector::copyAppleValue() { copyPrimaryColor(codeLanguages_.apple, CodeOptions::Min, nullptr); }

void ItemInspector::copyAppleVariable() { copyPrimaryColor(codeLanguages_.apple, CodeOptions::Variable, nullptr); }

void ItemInspector::copyAppleFunction() { copyPrimaryColor(codeLanguages_.apple, CodeOptions::Function, nullptr); }

void ItemInspector::copyAppleExtension() {
    const std::shared_ptr<Asset> shown = asset();
    if (std::shared_ptr<Color> primary = shown ? shown->primaryColor() : nullptr) {
        // snippetForColors() takes a list, so the single colour is wrapped in one.
        const std::vector<std::shared_ptr<Color>> one{std::move(primary)};
        copyCode(Color::snippetForColors(one, codeLanguages_.apple));
    }
}

void ItemInspector::buttonFooterViewSelected(ButtonFooterView& footer) {
    const std::optional<int> section = listView()->sectionOfSupplementary(footer);
    if (!section) {
        return;
    }
    const Identifier identifier = sections_[std::size_t(*section)].identifier;
    const bool colors = identifier == Identifier::alternateCuts;
    if (!colors && identifier != Identifier::styleAttributes) {
        return;
    }
    // The button sits below one section, but the code it unfolds belongs to another. If that
    // section is missing, the click does nothing and the flag keeps its value.
    const std::optional<int> code =
        sectionIndex(colors ? Identifier::colorCodeSnippets : Identifier::styleCodeSnippets);
    if (!code) {
        return;
    }
    bool& expanded = colors ? colorsExpanded_ : stylesExpanded_;
    // Flipped before the batch, because numberOfRows() reads this flag and the list must get the
    // new count while it applies the edits.
    expanded = !expanded;
    if (colors) {
        // The title is set directly because the batch touches just the code section, and this
        // footer is not reloaded.
        footer.button()->setTitle(expanded ? QStringLiteral("Hide Code") : QStringLiteral("Show Code"));
    } else {
        footer.button()->setTitle(expanded ? QStringLiteral("Hide CSS") : QStringLiteral("Show CSS"));
    }
    // The number of rows inserted or deleted must equal the change in numberOfRows(). Unfolding
    // the colour code goes from 0 to kCodeRowCount, so rows 0 to kCodeRowCount - 1 are inserted.
    // The CSS section has a single row, row 0.
    InspectorListBatch batch;
    for (int row = 0; row < (colors ? kCodeRowCount : 1); ++row) {
        (expanded ? batch.insertedRows : batch.deletedRows).push_back({*code, row});
    }
    listView()->performBatch(batch);
}

}  // namespace plimo::app
