/*
 * Turns a selection of items into a list of tag chips, colour swatches and code rows, and turns
 * clicks on them into edits of the whole selection. update() walks the selection through
 * collectItemAttributes() and rebuilds the members that the list's data source methods answer
 * from, so it has to run before the list is reloaded or given a batch. Tag edits go out as actions
 * on the shared coordinator; their result comes back through itemObserverDidChange(), which runs
 * update() again and sends the list the differences. Hiding the panel stops the observer, and
 * showing it again rebuilds everything.
 */
#include "PlimoApp/UI/Dashboard/Inspectors/MultiItemInspector.hpp"

#include <QHideEvent>
#include <QLabel>
#include <QShowEvent>
#include <algorithm>
#include <exception>
#include <string>
#include <unordered_map>
#include <utility>

#include "PlimoCore/ActionCoordinator/ActionCoordinator.hpp"
#include "PlimoCore/ActionCoordinator/ActionMultiAssetAddTags.hpp"
#include "PlimoCore/ActionCoordinator/ActionMultiAssetRemoveTag.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Color.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoCore/Utilities/StringExtensions.hpp"
#include "PlimoApp/Extensions/ColorConversion.hpp"
#include "PlimoApp/Extensions/ColorOrder.hpp"
#include "PlimoApp/Extensions/HeckelDiff.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/Misc/ItemSelection.hpp"
#include "PlimoApp/PUIKit/AccentTeritaryButton.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/ActionMenuItem.hpp"
#include "PlimoApp/PUIKit/VQIconButton.hpp"
#include "PlimoApp/PUIKit/VQTextField.hpp"
#include "PlimoApp/UI/CollectionViewCells/CellWhite.hpp"
#include "PlimoApp/UI/CollectionViewCells/ImageGridCell.hpp"
#include "PlimoApp/UI/Dashboard/ContextMenus.hpp"
#include "PlimoApp/UI/Dashboard/Inspectors/InspectorEmptyCell.hpp"
#include "PlimoApp/UI/Dashboard/Inspectors/InspectorSectionHeader.hpp"

namespace plimo::app {

using Identifier = InspectorSection::Identifier;

namespace {

const QString kSwatchReuseIdentifier = QStringLiteral("ImageGridCell");

// HexRgb leaves the alpha out and gives the "#rrggbb" form that the chips' style attributes use,
// so pure red becomes "#ff0000".
QString htmlColor(const QColor& color) { return color.name(QColor::HexRgb); }

}  // namespace

// What one update gathers while it walks the selection.
struct MultiItemInspector::Gathering {
    // Holds editable and locked items alike, because the observer is to report changes of both.
    std::vector<std::shared_ptr<Item>> items;
    std::unordered_map<std::string, std::shared_ptr<Color>> colors;  // by file hash
    std::unordered_map<std::string, std::size_t> tagIndex;           // lower-cased tag → place in tags
    // Kept in the order the tags were first met. tagIndex stores places in this vector, so nothing
    // may be sorted or removed here until the walk is over.
    std::vector<Tag> tags;
};

MultiItemInspector::MultiItemInspector(QWidget* parent) : InspectorPanel(parent) {
    setObjectName(QStringLiteral("MultiAssetInspectorCV"));
    InspectorListView& list = *listView();
    list.setColumnSpacing(kColumnSpacing);
    list.setContentInsets(QMargins(0, 8, 0, 12));
    // cellForRow() and supplementaryView() static_cast what they dequeue to the class registered
    // here under the same identifier. A changed pairing has to be changed there too, or the cast
    // yields a wrong type without any error.
    list.registerClass<InspectorSectionHeader>(InspectorSectionHeader::kReuseIdentifier);
    list.registerClass<TagCell>(TagCell::kReuseIdentifier);
    list.registerClass<ImageGridCell>(kSwatchReuseIdentifier);
    list.registerClass<InspectorEmptyCell>(InspectorEmptyCell::kReuseIdentifier);
    list.registerClass<CodeSnippetCell>(CodeSnippetCell::kReuseIdentifier);
    list.registerClass<ButtonFooterView>(ButtonFooterView::kReuseIdentifier);
    list.registerClass<InputFooterView>(InputFooterView::kReuseIdentifier);
    codeLanguages_.load();
    ensureObserver();
}

MultiItemInspector::~MultiItemInspector() {
    if (observer_) {
        // The members are destroyed after this body has run. Without this step, a report arriving
        // during the teardown would call into a panel that is already partly gone.
        observer_->setDelegate(nullptr);
    }
}

// Returns null while there is no current session. The constructor, update() and hideEvent() all
// call it, so an observer that could not be made at construction is made at a later call.
ItemAttributeObserver* MultiItemInspector::ensureObserver() {
    if (!observer_) {
        // Only the main context of the session current now: a later session gets a new panel.
        if (const std::shared_ptr<Session> session = Session::current()) {
            observer_ = std::make_unique<ItemAttributeObserver>(session->mainMOC());
            observer_->setDelegate(this);
        }
    }
    return observer_.get();
}

void MultiItemInspector::hideEvent(QHideEvent* event) {
    InspectorPanel::hideEvent(event);
    if (ItemAttributeObserver* observer = ensureObserver()) {
        observer->stop();
    }
}

void MultiItemInspector::showEvent(QShowEvent* event) {
    InspectorPanel::showEvent(event);
    // The observer is idle after hideEvent() stopped it, and then the panel has missed changes and
    // rebuilds. One that is still observing means updateFromSelection() has already done the work.
    // source_ is a QPointer, so it is null once the selection has been destroyed.
    if (source_ && observer_ && !observer_->isObserving()) {
        update();
        listView()->reloadData();
    }
}

// Section numbers shift with the content, so look them up afresh after each update(). Colours are
// section 1 behind the tags but section 0 when there are neither tags nor editable assets.
std::optional<int> MultiItemInspector::sectionIndex(Identifier identifier) const {
    for (std::size_t index = 0; index < sections_.size(); ++index) {
        if (sections_[index].identifier == identifier) {
            return static_cast<int>(index);
        }
    }
    return std::nullopt;
}

// Gathering

bool MultiItemInspector::updateFromSelection(ItemSelection& selection) {
    // Stored before update(), which reads the selection through source_. showEvent() and
    // itemObserverDidChange() later rebuild from the same pointer.
    source_ = &selection;
    update();
    listView()->reloadData();
    return !sections_.empty();
}

void MultiItemInspector::update() {
    // collectItemAttributes() appends to these two lists, so they must start empty or items from
    // the last update would stay. The snippets go as well, because they were generated from the
    // old colours.
    editable_.clear();
    lockedItems_.clear();
    colorSnippets_.clear();
    Gathering gathering;
    if (source_) {
        source_->forEach([&](const std::shared_ptr<ScopeKit>& kit, const std::shared_ptr<Item>& item) {
            collectItemAttributes(kit, item, gathering);
            return true;
        });
    }
    if (ItemAttributeObserver* observer = ensureObserver()) {
        observer->observe(gathering.items);
    }
    // Each colour's values are read once, not at every comparison.
    struct Ordered {
        float saturation;
        float brightness;
        std::string key;
        std::shared_ptr<Color> color;
    };
    std::vector<Ordered> ordered;
    ordered.reserve(gathering.colors.size());
    for (auto& [hash, color] : gathering.colors) {
        // The elements of a braced list are evaluated from left to right, so saturation and
        // brightness are read before the pointer is moved out. Putting the colour first in Ordered
        // would make those calls go through a null pointer.
        ordered.push_back({color->saturation(), color->brightness(), hash, std::move(color)});
    }
    std::sort(ordered.begin(), ordered.end(), [](const Ordered& a, const Ordered& b) {
        return colorSortsBefore(a.saturation, a.brightness, b.saturation, b.brightness);
    });
    colors_.clear();
    colorKeys_.clear();
    for (Ordered& entry : ordered) {
        // Both vectors are filled in step: colorKeys_[i] is the hash that colors_[i] had during
        // this update.
        colors_.push_back(std::move(entry.color));
        colorKeys_.push_back(std::move(entry.key));
    }
    // Sorting makes the places in gathering.tagIndex meaningless, so it comes after the walk, when
    // nothing looks them up any more.
    tags_ = std::move(gathering.tags);
    std::sort(tags_.begin(), tags_.end());

    sections_.clear();
    // An editable asset is enough for this section even when no tag exists yet, since its footer
    // holds the field for typing the first one. Locked assets bring it up only through their tags.
    if (!tags_.empty() || !editable_.empty()) {
        sections_.push_back({Identifier::tags, {}, {}});
    }
    // The two colour sections come and go together, and the tags, when present, stand before them.
    // itemObserverDidChange() and focusTagInput() rely on this order and pairing.
    if (!colors_.empty()) {
        sections_.push_back({Identifier::colors, {}, {}});
        sections_.push_back({Identifier::colorCodeSnippets, {}, {}});
    }
}

void MultiItemInspector::collectItemAttributes(const std::shared_ptr<ScopeKit>& kit, const std::shared_ptr<Item>& item,
                                               Gathering& gathering) {
    const std::shared_ptr<Asset> asset = item && item->isValid() ? item->asset() : nullptr;
    if (!asset || !asset->isValid()) {
        return;  // notes and headings have nothing to share
    }
    gathering.items.push_back(item);
    // Equal colours on several assets show once.
    for (std::shared_ptr<Color>& color : asset->colors()) {
        // std::move is only a cast here, so fileHash() is still called on a live pointer; the move
        // itself happens in the assignment. When two assets carry the same hash, the one met later
        // replaces the earlier one.
        gathering.colors[color->fileHash()] = std::move(color);
    }
    // Each tag counts once per asset whatever its spellings there.
    std::vector<std::size_t> counted;
    for (const std::string& keyword : asset->keywordArray()) {
        // The place offered is the one the next push_back will fill. try_emplace leaves an
        // existing entry alone, so the first spelling met is the one displayed. One asset with
        // "Icon" and "icon" and another with "ICON" give a single chip "Icon" with a count of 2.
        auto [found, isNew] = gathering.tagIndex.try_emplace(lowercased(keyword), gathering.tags.size());
        if (isNew) {
            gathering.tags.push_back(Tag::make(toQString(keyword), 0));
        }
        if (std::find(counted.begin(), counted.end(), found->second) == counted.end()) {
            counted.push_back(found->second);
            ++gathering.tags[found->second].count;
        }
    }
    // Editing needs both version number 0 and a kit that grants editContent. An item that comes
    // without a kit counts as locked.
    if (item->versionNumber() == 0 && kit && kit->can(ScopeKit::Permission::editContent)) {
        editable_.push_back(item);
    } else {
        lockedItems_.push_back(item);
    }
}

void MultiItemInspector::itemObserverDidChange() {
    const std::size_t oldSectionCount = sections_.size();
    // Copied before update() replaces tags_, because the chip edits are worked out from the old
    // and the new list.
    const std::vector<Tag> oldTags = tags_;
    // The colours are live objects: what they were is what the last update saw.
    const std::vector<std::string> oldColors = colorKeys_;
    update();
    // Tags add one section and colours add two, so the counts 0, 1, 2 and 3 each stand for exactly
    // one set of sections. An equal count therefore means the same sections at the same numbers,
    // and a batch is enough.
    if (sections_.size() != oldSectionCount) {
        listView()->reloadData();
        return;
    }
    InspectorListBatch batch;
    const std::optional<int> tagSection = sectionIndex(Identifier::tags);
    if (tagSection) {
        addListEdits<Tag, TagHash>(batch, *tagSection, oldTags, tags_);
    }
    // Swatches follow a change of the distinct colours, and the code with them.
    if (colorKeys_ != oldColors) {
        if (const std::optional<int> colors = sectionIndex(Identifier::colors)) {
            batch.reloadedSections.push_back(*colors);
        }
        if (const std::optional<int> code = sectionIndex(Identifier::colorCodeSnippets)) {
            batch.reloadedSections.push_back(*code);
        }
    }
    // The members already describe the new state at this point, so the row counts the list asks
    // for match the result of the batch.
    listView()->performBatch(batch);
    // Counts, spellings and add buttons of the chips that stayed.
    if (tagSection) {
        // Runs after the batch, when rows and tags_ line up again; earlier, a cell could be given
        // the text of its neighbour. qobject_cast passes null through, so a row without a cell is
        // skipped and gets its text in cellForRow().
        for (int row = 0; row < listView()->rowCount(*tagSection) && row < static_cast<int>(tags_.size()); ++row) {
            if (auto* cell = qobject_cast<TagCell*>(listView()->cellForRow({*tagSection, row}))) {
                configureTagCell(*cell, row);
            }
        }
    }
}

// Layout

int MultiItemInspector::swatchColumns(int width) { return std::max(1, (width - 24) / kSwatchSide); }

QString MultiItemInspector::tagInputPlaceholder(std::size_t editableCount) {
    return QStringLiteral("Add tags to %1 asset%2").arg(editableCount).arg(editableCount == 1 ? "" : "s");
}

int MultiItemInspector::numberOfSections(InspectorListView&) { return static_cast<int>(sections_.size()); }

int MultiItemInspector::numberOfRows(InspectorListView&, int section) {
    if (section < 0 || section >= static_cast<int>(sections_.size())) {
        return 0;
    }
    switch (sections_[std::size_t(section)].identifier) {
    case Identifier::tags: return static_cast<int>(tags_.size());
    case Identifier::colors: return static_cast<int>(colors_.size());
    // Collapsed code keeps its section and only loses its rows. The section number thus stays
    // valid for buttonFooterViewSelected(), which inserts or deletes just the rows.
    case Identifier::colorCodeSnippets: return codeExpanded_ ? kCodeRowCount : 0;
    default: return 0;
    }
}

int MultiItemInspector::columnCount(InspectorListView& list, int section) {
    if (section >= 0 && section < static_cast<int>(sections_.size()) &&
        sections_[std::size_t(section)].identifier == Identifier::colors) {
        return swatchColumns(list.width());
    }
    return 1;
}

int MultiItemInspector::rowHeight(InspectorListView&, IndexPath path, int width) {
    if (path.section < 0 || path.section >= static_cast<int>(sections_.size())) {
        return 0;
    }
    switch (sections_[std::size_t(path.section)].identifier) {
    case Identifier::tags: return 20;
    case Identifier::colors: return kSwatchSide;
    case Identifier::colorCodeSnippets:
        if (const std::optional<CodeRow> row = codeRow(path.item)) {
            // Measuring already generates the snippet. cellForRow() then gets the same cached
            // text, so the height and the content of a row belong together.
            return codeRowHeight(&colorSnippet(codeLanguages_.language(*row)), width, 34);
        }
        return 0;
    default: return 0;
    }
}

QMargins MultiItemInspector::sectionInsets(InspectorListView& list, int section) {
    // QMargins take left, top, right, bottom.
    if (section < 0 || section >= static_cast<int>(sections_.size())) {
        return {};
    }
    switch (sections_[std::size_t(section)].identifier) {
    case Identifier::colors: {
        // The right inset leaves exactly the swatch columns after the left one.
        const int width = list.width();
        // For a width of 300 with 6 columns this gives 300 - 240 - 12 = 48, leaving 240 between
        // the insets. For a width of 50 with one column it would be -2, which the max turns into
        // 0.
        return QMargins(12, 0, std::max(0, width - kSwatchSide * swatchColumns(width) - 12), 8);
    }
    default: return QMargins(12, 0, 12, 24);
    }
}

int MultiItemInspector::supplementaryHeight(InspectorListView&, Supplementary kind, int section) {
    if (section < 0 || section >= static_cast<int>(sections_.size())) {
        return 0;
    }
    switch (sections_[std::size_t(section)].identifier) {
    case Identifier::tags:
        // No editable asset: no field to type into.
        return kind == Supplementary::header ? 20 : (editable_.empty() ? 0 : 30);
    case Identifier::colors: return kind == Supplementary::header ? 20 : 30;
    default: return 0;
    }
}

// The section must be valid, as there is no range check here. Whatever is not the colours section
// gets the tags' title or input field; the code section has a height of 0 for both in
// supplementaryHeight().
CollectionCell* MultiItemInspector::supplementaryView(InspectorListView& list, Supplementary kind, int section) {
    const Identifier identifier = sections_[std::size_t(section)].identifier;
    if (kind == Supplementary::header) {
        auto* header = static_cast<InspectorSectionHeader*>(
            list.dequeueSupplementary(InspectorSectionHeader::kReuseIdentifier, kind, section));
        header->setTitle(identifier == Identifier::colors ? QStringLiteral("Colors") : QStringLiteral("Shared Tags"));
        return header;
    }
    if (identifier == Identifier::colors) {
        auto* footer = static_cast<ButtonFooterView*>(
            list.dequeueSupplementary(ButtonFooterView::kReuseIdentifier, kind, section));
        footer->setDelegate(this);
        // Taken from codeExpanded_, which outlives updates, so a footer built after a reload shows
        // the title that fits the rows.
        footer->button()->setTitle(codeExpanded_ ? QStringLiteral("Hide Code") : QStringLiteral("Show Code"));
        return footer;
    }
    auto* footer =
        static_cast<InputFooterView*>(list.dequeueSupplementary(InputFooterView::kReuseIdentifier, kind, section));
    footer->setDelegate(this);
    footer->textField()->setPlaceholderText(tagInputPlaceholder(editable_.size()));
    // The field starts without its button; inputFooterTextDidChange() shows it once there is more
    // than white space.
    footer->button()->hide();
    return footer;
}

CollectionCell* MultiItemInspector::cellForRow(InspectorListView& list, IndexPath path) {
    switch (sections_[std::size_t(path.section)].identifier) {
    case Identifier::tags: {
        auto* cell = static_cast<TagCell*>(list.dequeueCell(TagCell::kReuseIdentifier, path));
        configureTagCell(*cell, path.item);
        cell->setDelegate(this);
        return cell;
    }
    case Identifier::colors: {
        auto* cell = static_cast<ImageGridCell*>(list.dequeueCell(kSwatchReuseIdentifier, path));
        // colors_ dates from the last update, and a live colour object can have become invalid
        // since then, so its value is read only after this check.
        if (path.item < static_cast<int>(colors_.size()) && colors_[std::size_t(path.item)]->isValid()) {
            cell->configure(toQColor(colors_[std::size_t(path.item)]->color()));
        }
        return cell;
    }
    case Identifier::colorCodeSnippets: {
        auto* cell = static_cast<CodeSnippetCell*>(list.dequeueCell(CodeSnippetCell::kReuseIdentifier, path));
        cell->setDelegate(this);
        if (const std::optional<CodeRow> row = codeRow(path.item)) {
            const CodeLanguage language = codeLanguages_.language(*row);
            configureCodeCell(*cell, *row, language, &colorSnippet(language));
        } else {
            cell->textView()->setPlainText(QStringLiteral("Error"));
        }
        return cell;
    }
    default: return list.dequeueCell(InspectorEmptyCell::kReuseIdentifier, path);
    }
}

std::set<IndexPath> MultiItemInspector::shouldSelect(InspectorListView&, const std::set<IndexPath>& proposed) {
    // Only a swatch reacts to a click; chips act through their buttons.
    const std::optional<int> colors = sectionIndex(Identifier::colors);
    if (proposed.empty() || !colors || proposed.begin()->section != *colors) {
        return {};
    }
    // The set is ordered, so this keeps the lowest proposed path and at most one swatch is chosen.
    return {*proposed.begin()};
}

void MultiItemInspector::didSelect(InspectorListView& list, const std::set<IndexPath>& selected) {
    const std::optional<int> colors = sectionIndex(Identifier::colors);
    if (selected.empty() || !colors || selected.begin()->section != *colors) {
        return;
    }
    const IndexPath path = *selected.begin();
    CollectionCell* cell = list.cellForRow(path);
    // The menu is placed by the row's frame within the content widget. Without a cell for the row
    // there is nothing to anchor to, and no menu opens.
    QWidget* shown = cell != nullptr ? list.contentWidget() : nullptr;
    if (path.item >= static_cast<int>(colors_.size()) || shown == nullptr) {
        return;
    }
    // The pointer owns the menu until release() hands it on below. From then on WA_DeleteOnClose
    // disposes of it, and the heading goes with it as its child.
    std::unique_ptr<QMenu> menu = colorFormatMenu(colors_[std::size_t(path.item)]);
    if (!menu) {
        return;
    }
    // A heading, not a command.
    auto* heading = new QAction(QStringLiteral("Copy as..."), menu.get());
    heading->setEnabled(false);
    // With null as the position, insertAction() appends. This covers an empty menu, on which
    // first() must not be called.
    menu->insertAction(menu->actions().isEmpty() ? nullptr : menu->actions().first(), heading);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The swatch shows as chosen only while its menu is open.
    connect(menu.get(), &QMenu::aboutToHide, &list, [list = QPointer<InspectorListView>(&list)] {
        if (list) {
            list->clearSelection();
        }
    });
    popUpCodeMenu(codeMenu_, menu.release(), *shown, list.rowFrame(path).topLeft());
}

// Tags

void MultiItemInspector::configureTagCell(TagCell& cell, int index) {
    if (index < 0 || index >= static_cast<int>(tags_.size())) {
        return;
    }
    const Tag& tag = tags_[std::size_t(index)];
    // The count shows where the tag is not on every asset the edits reach.
    const bool onAllEditable = tag.count == static_cast<int>(editable_.size());
    // The tag is user text inside rich text, so it is escaped and "<b>" shows as typed. Both
    // values go into one arg() call, which replaces in a single pass; with chained calls, a tag
    // containing "%1" or "%2" could be taken for a placeholder.
    QString text = QStringLiteral("<span style=\"font-size:13px;font-weight:bold;color:%1\">%2</span>")
                       .arg(htmlColor(cellWhite(0.16)), tag.string.toHtmlEscaped());
    if (!onAllEditable) {
        text += QStringLiteral("<span style=\"font-size:11px;font-weight:bold;color:%1\"> (%2)</span>")
                    .arg(htmlColor(cellWhite(0.6)))
                    .arg(tag.count);
    }
    cell.label()->setTextFormat(Qt::RichText);
    cell.label()->setText(text);
    // Without an editable asset the buttons could only do nothing.
    const bool canEdit = !editable_.empty();
    cell.button()->setToolTip(QStringLiteral("Remove from all"));
    // Set in both directions, because the same cell is configured again after edits and may have
    // had the opposite state before.
    cell.button()->setVisible(canEdit);
    cell.secondaryButton()->setToolTip(QStringLiteral("Add to all"));
    cell.secondaryButton()->setIcon(VQIconType::add, false);
    cell.secondaryButton()->setVisible(canEdit && !onAllEditable);
}

void MultiItemInspector::editAllTags(TagCell& cell, bool add) {
    const std::optional<IndexPath> path = listView()->indexPath(cell);
    if (!path || path->item >= static_cast<int>(tags_.size())) {
        return;
    }
    // The row is looked up at the time of the click, as chips move when tags change. The text is a
    // copy, so it stays intact if tags_ is rebuilt while the action runs.
    const std::string tag = tags_[std::size_t(path->item)].string.toStdString();
    try {
        if (add) {
            ActionCoordinator::shared().run(std::make_shared<ActionMultiAssetAddTags>(editable_, tag));
        } else {
            ActionCoordinator::shared().run(std::make_shared<ActionMultiAssetRemoveTag>(editable_, tag));
        }
    } catch (const std::exception&) {
        // Refused (no editable asset): nothing changed, nothing to say.
    }
    // The observer brings the stored result back; nothing is redrawn here.
}

void MultiItemInspector::tagCellRemoveButtonSelected(TagCell& cell) { editAllTags(cell, false); }

void MultiItemInspector::tagCellSecondaryButtonSelected(TagCell& cell) { editAllTags(cell, true); }

void MultiItemInspector::inputFooterTextDidChange(InputFooterView& footer, const QString& text) {
    footer.button()->setVisible(!text.trimmed().isEmpty());
}

void MultiItemInspector::inputFooterDidReturn(InputFooterView& footer) { addTypedTags(footer); }

void MultiItemInspector::inputFooterDidSelectButton(InputFooterView& footer) { addTypedTags(footer); }

void MultiItemInspector::addTypedTags(InputFooterView& footer) {
    const std::string text = footer.textField()->text().toStdString();
    try {
        // The text is passed on whole, without trimming or splitting; taking it apart into tags is
        // left to the action.
        ActionCoordinator::shared().run(std::make_shared<ActionMultiAssetAddTags>(editable_, text));
    } catch (const std::exception&) {
        // No tag in the text, or no editable asset: the field empties all the same.
    }
    footer.clearText();
    // Hidden explicitly, so this does not depend on clearText() reporting a change of text.
    footer.button()->hide();
}

void MultiItemInspector::focusTagInput() {
    // An empty optional is unequal to 0, so this also returns when there is no tags section. When
    // there is one, update() has put it first.
    if (sectionIndex(Identifier::tags) != 0) {
        return;
    }
    auto* footer = qobject_cast<InputFooterView*>(
        listView()->supplementaryView(InspectorListDataSource::Supplementary::footer, 0));
    if (footer != nullptr && footer->view()->isVisible()) {
        footer->textField()->setFocus(Qt::OtherFocusReason);
    }
}

// Code

const StyledText& MultiItemInspector::colorSnippet(CodeLanguage language) {
    const auto found = colorSnippets_.find(language);
    if (found != colorSnippets_.end()) {
        return found->second;
    }
    return colorSnippets_.emplace(language, Color::snippetForColors(colors_, language)).first->second;
}

void MultiItemInspector::setPreferredLanguage(CodeRow row, CodeLanguage language) {
    codeLanguages_.choose(row, language);
    // The cache needs no clearing, since it is keyed by language and the row simply asks for a
    // different entry.
    reloadCodeRow(*listView(), sectionIndex(Identifier::colorCodeSnippets), row);
}

void MultiItemInspector::copyAppleVariables() { copyCode(colorVariablesCode(colors_, codeLanguages_.apple)); }

void MultiItemInspector::copyAppleExtension() { copyCode(colorExtensionCode(colors_, codeLanguages_.apple)); }

void MultiItemInspector::buttonFooterViewSelected(ButtonFooterView& footer) {
    const std::optional<int> section = listView()->sectionOfSupplementary(footer);
    if (!section || sections_[std::size_t(*section)].identifier != Identifier::colors) {
        return;
    }
    const std::optional<int> code = sectionIndex(Identifier::colorCodeSnippets);
    if (!code) {
        return;
    }
    // Flipped before the batch, because numberOfRows() derives the code rows from this flag and
    // has to agree with the rows inserted or deleted.
    codeExpanded_ = !codeExpanded_;
    // The batch touches only rows of the code section, so this footer is not rebuilt and its title
    // has to be changed by hand.
    footer.button()->setTitle(codeExpanded_ ? QStringLiteral("Hide Code") : QStringLiteral("Show Code"));
    InspectorListBatch batch;
    for (int row = 0; row < kCodeRowCount; ++row) {
        (codeExpanded_ ? batch.insertedRows : batch.deletedRows).push_back({*code, row});
    }
    listView()->performBatch(batch);
}

void MultiItemInspector::codeSnippetCell(CodeSnippetCell& cell, VQButton& button) {
    const std::optional<IndexPath> path = listView()->indexPath(cell);
    if (!path) {
        return;
    }
    // Both kinds of button report here and are told apart by address: the type button opens the
    // language menu, another one copies.
    if (&button == static_cast<VQButton*>(cell.typeButton())) {
        const CodeRow row = path->item == 0 ? CodeRow::apple : CodeRow::web;
        popUpCodeMenu(codeMenu_,
                      makeLanguageMenu(
                          row, codeLanguages_.language(row),
                          [self = QPointer<MultiItemInspector>(this), row](CodeLanguage language) {
                              if (self) {
                                  self->setPreferredLanguage(row, language);
                              }
                          },
                          this),
                      button, QPoint(button.width(), button.height() / 2));
        return;
    }
    switch (path->item) {
    case 0: {
        // The menu is deleted on closing or together with the panel, whichever comes first. Row 0
        // needs a menu because its code can be copied in two forms; rows 1 and 2 copy at once and
        // show feedback on the button.
        auto* menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        const QPointer<MultiItemInspector> self(this);
        // Only the title depends on the language here. Both titles lead to copyAppleExtension(),
        // which passes the chosen language on to the generator.
        menu->addAction(new ActionMenuItem(
            isObjectiveC(codeLanguages_.apple) ? QStringLiteral("Copy Extension") : QStringLiteral("Copy Struct"),
            [self](ActionMenuItem&) {
                if (self) {
                    self->copyAppleExtension();
                }
            },
            menu));
        menu->addAction(new ActionMenuItem(
            QStringLiteral("Copy as Variables"),
            [self](ActionMenuItem&) {
                if (self) {
                    self->copyAppleVariables();
                }
            },
            menu));
        popUpCodeMenu(codeMenu_, menu, button, QPoint(0, 0));
        return;
    }
    case 1:
    case 2:
        copyCode(Color::snippetForColors(colors_, codeLanguages_.language(static_cast<CodeRow>(path->item))));
        showCopyFeedback(button);
        return;
    default: return;
    }
}

}  // namespace plimo::app
