/*
 * Works out how much room each item takes in the grid. size() chooses by item type: text items
 * span the row at their measured height, text styles take the row's width and their preview's
 * height, and other assets get the square in assetSize_. That square is a snapshot, so
 * updateAssetSize() has to run again when the grid's width, the insets or the display scale
 * change. Text heights go through cachedHeight(), which calls measure() only when it holds no
 * height for the same text.
 */
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/GallerySource.hpp"

#include <QAbstractTextDocumentLayout>
#include <QTextDocument>
#include <algorithm>
#include <cmath>

#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/Catalog/ItemType.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoApp/Extensions/StyledTextConversion.hpp"
#include "PlimoApp/PUIKit/Collection/CellDelegate.hpp"
#include "PlimoApp/PUIKit/Collection/CollectionCell.hpp"
#include "PlimoApp/PUIKit/FlowGridView.hpp"
#include "PlimoApp/UI/CollectionViewCells/InlineNoteCell.hpp"

namespace plimo::app {

namespace {
constexpr double kGalleryTextPadding = 2;
constexpr double kGalleryPreviewPadding = 4;
constexpr double kGalleryBareFontExtra = 48;
constexpr double kGalleryNamedStyleExtra = 76;
// The cache forgets everything past this many entries, so a long session of
// edits cannot grow it without bound.
constexpr std::size_t kGalleryMaxCachedHeights = 20000;
}  // namespace

GallerySource::GallerySource() = default;

double GallerySource::usableWidth(const FlowGridView& grid) const {
    return grid.viewport()->width() - grid.contentRightInset() - sectionInsets_.left() - sectionInsets_.right();
}

double GallerySource::assetSide(double usableWidth, int gridScale) {
    // Written as a negation so that a NaN width also gives 0.
    if (!(usableWidth > 0)) {
        return 0;
    }
    // Scale 6 gives a base of 190 below kWideWidth and 220 from there on. The base decides how
    // many columns fit; the side then comes from sharing out the row's width less its gaps.
    const int base = 20 * (gridScale + 1) + (usableWidth < kWideWidth ? 50 : 80);
    // At least one column: a row narrower than one base cell holds one cell as
    // wide as the row, never a division by zero.
    const double columns = std::max(1.0, std::floor(usableWidth / (base + kItemSpacing)));
    // In exactly this order, so the sides match the tables users know (223 at 452/6).
    const double side = ((usableWidth - kItemSpacing * (columns - 1)) / (base * columns)) * base;
    // Rounding down keeps the cells and their gaps within the row.
    return std::floor(side);
}

void GallerySource::updateAssetSize(const FlowGridView& grid) {
    const double side = assetSide(usableWidth(grid), Session::preferredDisplayScale());
    assetSize_ = QSizeF(side, side);
}

double GallerySource::measure(const StyledText& text, double width) const {
    const std::unique_ptr<QTextDocument> document = toTextDocument(text);
    // A document's default margin would narrow the text and add to its height.
    document->setDocumentMargin(0);
    // A negative text width would turn wrapping off, hence the floor of 0.
    document->setTextWidth(std::max(0.0, width));
    return document->documentLayout()->documentSize().height();
}

// A hit needs the same text as well as the same key, so an edited item is measured again and its
// entry replaced. `editing` is in the key so that the raw and the displayed text keep separate
// heights.
double GallerySource::cachedHeight(const ObjectID& object, const StyledText& text, double width, bool editing) {
    const HeightKey key{object, width, editing};
    if (const auto found = heights_.find(key); found != heights_.end() && found->second.text == text) {
        return found->second.height;
    }
    if (heights_.size() >= kGalleryMaxCachedHeights) {
        heights_.clear();
    }
    const double height = measure(text, width);
    heights_.insert_or_assign(key, Measured{text, height});
    return height;
}

GallerySource::ItemStyle GallerySource::size(Item* item, const QModelIndex& index, const FlowGridView& grid) {
    if (item == nullptr || !item->isValid()) {
        return {ItemStyle::Kind::flowing, QSizeF(0, 0)};
    }
    const double width = std::max(0.0, usableWidth(grid));
    const ItemType type = item->itemType();
    if (isTextItem(type)) {
        bool editing = false;
        if (const auto* cells = qobject_cast<const CellDelegate*>(grid.itemDelegate())) {
            const CollectionCell* cell = cells->cellForIndex(index);
            editing = cell != nullptr && cell->isEditingText();
        }
        // While a cell is being edited its raw text is measured, as it may wrap differently from
        // the displayed one.
        const StyledText text = editing ? item->rawAttributedString() : item->attributedString();
        const double textWidth = std::max(0.0, width - 2 * InlineNoteCell::kTextInset);
        // A measured height of 40.2 becomes 41 + 2 = 43.
        double height = std::ceil(cachedHeight(item->objectID(), text, textWidth, editing)) + kGalleryTextPadding;
        // A heading in the first row gets no gap above it.
        if (index.row() > 0 && type == ItemType::heading) {
            height += kHeadingGap;
        } else if (editing && type == ItemType::inlineNote) {
            height += kEditedNoteRoom;
        }
        return {ItemStyle::Kind::spanning, QSizeF(width, height)};
    }
    // Only text styles have a preview to measure; asking any other asset for one
    // would read its meta entries for nothing.
    if (const std::shared_ptr<Asset> asset = item->asset(); asset && asset->assetType() == AssetType::textStyle) {
        if (const std::optional<StyledText> preview = asset->fontPreview(Asset::previewText())) {
            double extra = kGalleryBareFontExtra;
            // A preview 40 high makes a cell of 40 + 4 + 76 = 120 with a text style and a name,
            // else 40 + 4 + 48 = 92. A blank name counts as none.
            if (asset->textStyle() && !QString::fromStdString(asset->name()).trimmed().isEmpty()) {
                extra = kGalleryNamedStyleExtra;
            }
            // Keyed by the asset rather than the item, so items that share an asset share its
            // height.
            const double used = cachedHeight(asset->objectID(), *preview, width, false);
            return {ItemStyle::Kind::flowing, QSizeF(width, used + kGalleryPreviewPadding + extra)};
        }
    }
    // A text style without a preview also ends here and gets the square.
    return {ItemStyle::Kind::flowing, assetSize_};
}

}  // namespace plimo::app
