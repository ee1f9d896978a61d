// Where a drop on a section's grid goes and where its insertion bar shows, worked
// out from the frames of the rows near the pointer (content coordinates). Pure
// functions; any thread.
#pragma once

#include <QPoint>
#include <QRect>
#include <optional>
#include <vector>

namespace plimo::app {

struct SectionDropTarget {
    enum class Kind { none, general, insertBefore };
    Kind kind = Kind::none;    // general: the end of the section
    int row = -1;              // for insertBefore: the row the dropped things go before
    std::optional<QRect> bar;  // the insertion bar; none for no target

    bool operator==(const SectionDropTarget&) const = default;
};

// A row the band around the pointer crosses.
struct SectionBandRow {
    int row = 0;
    QRect frame;
    bool fullWidth = false;  // headings, notes and text styles span the line
};

// Half the height of the band searched around the pointer, and how far past a
// cell's sides the pointer still counts as over it.
inline constexpr int kSectionDropSlop = 4;

// The target of a drop at `at` relative to the row of `frame`. A full-width row
// takes a horizontal bar 6 high and 6 wider than the row: 4 above it (before) or
// 2 above its bottom (after). A cell takes a vertical bar 6 wide and 6 taller: 5
// left of it (before) or 1 left of its right edge (after). Before when not
// `forceAfter` and the pointer is not past the row's middle; after goes before the
// next row, or to the end after the last of `rowCount` rows.
SectionDropTarget sectionDropTargetAt(const SectionBandRow& row, QPoint at, bool forceAfter, int rowCount);

// The target of a drop at `at` among `band`, the rows (in grid order) whose frames
// cross the band from at.y - 4 to at.y + 4: the first row the pointer is over
// (within 4 of its sides), else the band's first row when the pointer is left of
// it, else its last when right of it; no target otherwise (no row, between rows).
SectionDropTarget sectionDropTarget(const std::vector<SectionBandRow>& band, QPoint at, int rowCount);

// The target in an empty section: the end, marked by a square of side `side` at
// the empty-state cell's origin, 24 right and 8 down.
SectionDropTarget emptySectionDropTarget(QPoint cellOrigin, int side);

}  // namespace plimo::app
