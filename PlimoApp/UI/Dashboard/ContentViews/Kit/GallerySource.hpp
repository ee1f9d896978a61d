// The layout of every grid of kit items: the side of the square asset cells, from
// the grid's usable width and the user's grid scale, and each item's size and
// style. Text items (headings, notes) span the row at the height of their measured
// text; text-style previews flow at the row's width; every other item is a square.
//
// Measured heights are cached by object, width and editing state, and reused while
// the text stays the same, so a relayout measures only what changed. Each page owns
// one. GUI thread only (text measurement).
#pragma once

#include <QMarginsF>
#include <QModelIndex>
#include <QSizeF>
#include <map>
#include <memory>
#include <optional>
#include <tuple>

#include "Platform/Store/ObjectID.hpp"
#include "PlimoCore/Utilities/StyledText.hpp"

namespace plimo {
class Item;
}  // namespace plimo

namespace plimo::app {

class FlowGridView;

class GallerySource {
public:
    // How the layout places an item: beside its neighbours, or alone on its row.
    struct ItemStyle {
        enum class Kind { flowing, spanning };
        Kind kind = Kind::flowing;
        QSizeF size;
        bool operator==(const ItemStyle&) const = default;
    };

    static constexpr double kItemSpacing = 4;
    static constexpr double kWideWidth = 452;  // from here on, the wide base side
    static constexpr double kHeadingGap = 64;
    static constexpr double kEditedNoteRoom = 36;

    GallerySource();
    virtual ~GallerySource() = default;
    GallerySource(const GallerySource&) = delete;
    GallerySource& operator=(const GallerySource&) = delete;

    QSizeF assetSize() const { return assetSize_; }
    void setAssetSize(const QSizeF& size) { assetSize_ = size; }
    // Left 38, top 0, right 38, bottom 48 at first.
    const QMarginsF& sectionInsets() const { return sectionInsets_; }
    void setSectionInsets(const QMarginsF& insets) { sectionInsets_ = insets; }

    // The width of the grid's rows: its viewport less its right content inset (the
    // inspector) and the section insets.
    double usableWidth(const FlowGridView& grid) const;
    // Recomputes the asset side for `grid` at the session's grid scale; call before
    // every layout pass.
    virtual void updateAssetSize(const FlowGridView& grid);
    // The size and style of `item`, shown at `index` of `grid` (none: zero, flowing).
    virtual ItemStyle size(Item* item, const QModelIndex& index, const FlowGridView& grid);

    // The side of a square asset cell in rows `usableWidth` wide at `gridScale`
    // (1-6): the base side 20 × (scale + 1) plus 50 (narrow rows) or 80, stretched
    // so whole columns fill the row. At least one column; 0 for no width.
    static double assetSide(double usableWidth, int gridScale);

    // The cached heights, for the owner's memory figures and the tests.
    std::size_t cachedHeightCount() const { return heights_.size(); }

protected:
    // The height of `text` laid out `width` wide.
    virtual double measure(const StyledText& text, double width) const;

private:
    struct Measured {
        StyledText text;
        double height;
    };
    using HeightKey = std::tuple<ObjectID, double, bool>;  // object, width, editing
    double cachedHeight(const ObjectID& object, const StyledText& text, double width, bool editing);

    QSizeF assetSize_{100, 100};
    QMarginsF sectionInsets_{38, 0, 38, 48};
    std::map<HeightKey, Measured> heights_;
};

}  // namespace plimo::app
