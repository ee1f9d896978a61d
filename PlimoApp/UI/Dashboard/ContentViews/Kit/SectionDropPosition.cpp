/*
 * Turns a pointer position and row frames into a drop target plus the bar that marks it.
 * sectionDropTarget() picks the row of the band that the pointer belongs to and hands it to
 * sectionDropTargetAt(), which chooses before or after and builds the bar. An "after" answer goes
 * through sectionDropAfter(), so a gap between two rows has one form: before the later row.
 * Nothing is kept between calls.
 */
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/SectionDropPosition.hpp"

namespace plimo::app {

namespace {

constexpr int kInsertionBarThickness = 6;

// With rowCount 5, row 3 gives insertBefore 4, while row 4 has no successor and gives general with
// row -1.
SectionDropTarget sectionDropAfter(int row, int rowCount, QRect bar) {
    if (row < rowCount - 1) {
        return {SectionDropTarget::Kind::insertBefore, row + 1, bar};
    }
    return {SectionDropTarget::Kind::general, -1, bar};
}

}  // namespace

SectionDropTarget sectionDropTargetAt(const SectionBandRow& row, QPoint at, bool forceAfter, int rowCount) {
    const QRect& frame = row.frame;
    if (row.fullWidth) {
        // QRect::center() rounds down: a frame at y 100, 40 high, has its centre at 119, so 119 is
        // still before and 120 is after.
        const bool before = !forceAfter && at.y() <= frame.center().y();
        const int x = frame.x() - 3;
        const int width = frame.width() + kInsertionBarThickness;
        if (before) {
            return {SectionDropTarget::Kind::insertBefore, row.row,
                    QRect(x, frame.y() - 4, width, kInsertionBarThickness)};
        }
        return sectionDropAfter(row.row, rowCount,
                                QRect(x, frame.y() + frame.height() - 2, width, kInsertionBarThickness));
    }
    const bool before = !forceAfter && at.x() <= frame.center().x();
    const int y = frame.y() - 3;
    const int height = frame.height() + kInsertionBarThickness;
    if (before) {
        return {SectionDropTarget::Kind::insertBefore, row.row,
                QRect(frame.x() - 5, y, kInsertionBarThickness, height)};
    }
    return sectionDropAfter(row.row, rowCount, QRect(frame.x() + frame.width() - 1, y, kInsertionBarThickness, height));
}

SectionDropTarget sectionDropTarget(const std::vector<SectionBandRow>& band, QPoint at, int rowCount) {
    for (std::size_t position = 0; position < band.size(); ++position) {
        const SectionBandRow& row = band[position];
        if (row.frame.isEmpty()) {
            continue;  // a row not laid out has no place yet
        }
        const int minX = row.frame.x();
        const int maxX = row.frame.x() + row.frame.width();
        // Both limits are strict: a cell from x 100 with width 50 is hit from 97 to 153. Where the
        // margins of two neighbours overlap, the earlier row wins.
        const bool over = at.x() > minX - kSectionDropSlop && at.x() < maxX + kSectionDropSlop;
        const bool leftOfLine = position == 0 && at.x() < minX;
        const bool rightOfLine = position == band.size() - 1 && at.x() > maxX;
        if (over || leftOfLine || rightOfLine) {
            return sectionDropTargetAt(row, at, false, rowCount);
        }
    }
    return {};
}

SectionDropTarget emptySectionDropTarget(QPoint cellOrigin, int side) {
    return {SectionDropTarget::Kind::general, -1, QRect(cellOrigin + QPoint(24, 8), QSize(side, side))};
}

}  // namespace plimo::app
