/*
 * Paints list rows in three steps: measure the texts, turn the row's rectangle into part
 * rectangles with a static layout function, then draw. Both paint methods first offer the row to
 * paintGapRow and stop if it takes it. RowCell::paintFrame must come next, because its background
 * fill would cover anything drawn before it. It also needs the title's left edge from the layout
 * to place a standard separator. The looks from ListCell::titleText and detailText feed both
 * measuring and drawing, so a font change there moves the rectangles too.
 */
#include "PlimoApp/PUIKit/ListCell.hpp"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

#include "PlimoApp/PUIKit/SectionListModel.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"

namespace plimo::app {

namespace {

// Sized in pixels, not points, so text keeps step with the pixel offsets in the layouts whatever
// the screen's dots per inch.
QFont listCellFont(int pixels) {
    QFont font = style::defaultFont();
    font.setPixelSize(pixels);
    return font;
}

int cellTextWidth(const CellText& look, const QString& text) { return QFontMetrics(look.font).horizontalAdvance(text); }

int cellTextHeight(const CellText& look) { return QFontMetrics(look.font).height(); }

// The image of a row: at `left`, centred vertically, sized by `imageSize` (a 0
// side takes the row's height; (0, 0) is a square as tall as the row).
QRect cellImageRect(const QRect& cell, int left, QSizeF imageSize) {
    // In a row 40 high, a size of (30, 0) gives a 30 by 40 image and (0, 0) gives 40 by 40.
    const int height = imageSize.height() > 0 ? static_cast<int>(imageSize.height()) : cell.height();
    int width = imageSize.width() > 0 ? static_cast<int>(imageSize.width()) : height;
    if (imageSize.isNull()) {
        width = height;
    }
    return QRect(left, cell.top() + (cell.height() - height) / 2, width, std::min(height, cell.height()));
}

}  // namespace

// The line keeps the caller's y; the style decides only the two ends. For a cell from 0 to 200,
// custom(16, 12) runs from 16 to 188.
std::optional<QLineF> separatorLine(const SeparatorStyle& style, const QRectF& cell, double titleLeft, double y) {
    double start = cell.left();
    double end = cell.right();
    switch (style.kind) {
    case SeparatorStyle::Kind::none: return std::nullopt;
    case SeparatorStyle::Kind::full: break;
    case SeparatorStyle::Kind::standard: start = titleLeft; break;
    case SeparatorStyle::Kind::custom:
        start = cell.left() + style.left;
        end = cell.right() - style.right;
        break;
    }
    return QLineF(start, y, end, y);
}

RowCell::RowCell(QObject* parent) : QStyledItemDelegate(parent) {}

QColor RowCell::backgroundColor(bool highlighted, bool selected) const {
    // A selected row with no selected colour set falls through, so it can still show the
    // highlight.
    if (selected && selectedBackgroundColor_) {
        return *selectedBackgroundColor_;
    }
    if (highlighted && !disableHighlight_ && highlightedBackgroundColor_) {
        return *highlightedBackgroundColor_;
    }
    return restingBackgroundColor_;
}

std::optional<QLineF> RowCell::separator(const QModelIndex& index, const QRectF& cell, double titleLeft,
                                         bool highlighted) const {
    if (highlighted && !disableHighlight_) {
        return std::nullopt;
    }
    // An empty std::function tests false, which leaves the shared style in force. A function that
    // is set replaces that style outright, even when it returns the none kind.
    const SeparatorStyle style = separatorStyleFor ? separatorStyleFor(index) : separatorStyle_;
    return separatorLine(style, cell, titleLeft, separatorY(cell));
}

QSize RowCell::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // Just the height of the model's hint is used. The width comes from the option's rectangle, so
    // a model can set row heights without knowing how wide the list is.
    const QVariant hint = index.data(Qt::SizeHintRole);
    if (hint.isValid()) {
        return QSize(option.rect.width(), hint.toSize().height());
    }
    return QStyledItemDelegate::sizeHint(option, index);
}

bool RowCell::isHighlighted(const QStyleOptionViewItem& option) const {
    return option.state.testFlag(QStyle::State_MouseOver);
}

void RowCell::paintFrame(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                         double titleLeft) const {
    // Worked out once, so that the background and the separator agree on the row's state.
    const bool highlighted = isHighlighted(option);
    const QColor background = backgroundColor(highlighted, option.state.testFlag(QStyle::State_Selected));
    if (background.alpha() > 0) {
        painter.fillRect(option.rect, background);
    }
    // QRectF::bottom() is y + height, while QRect::bottom() is one less. A row at y 40 and 30 high
    // has its line at 70, the true edge, not 69.
    const QRectF cell(option.rect.x(), option.rect.y(), option.rect.width(), option.rect.height());
    if (const std::optional<QLineF> line = separator(index, cell, titleLeft, highlighted)) {
        painter.save();
        painter.setClipRect(option.rect);
        painter.setPen(QPen(separatorColor_, separatorWidth_, Qt::SolidLine, Qt::FlatCap));
        painter.drawLine(*line);
        painter.restore();
    }
}

ListCell::ListCell(QObject* parent) : RowCell(parent) {}

// In titleDetail the title acts as a label, hence smaller, greyer and right-aligned against the
// value. SubtitleDetailCell borrows the subtitle look for its own title, so a change here shows
// there as well.
CellText ListCell::titleText(Style style) {
    if (style == Style::titleDetail) {
        return {listCellFont(11), style::mediumTextColor(), Qt::AlignRight};
    }
    return {listCellFont(13), style::darkTextColor(), Qt::AlignLeft};
}

// SubtitleDetailCell uses the subtitle look for its second line and the split look for its
// accessory.
CellText ListCell::detailText(Style style) {
    switch (style) {
    case Style::titleDetail: return {listCellFont(12), style::darkTextColor(), Qt::AlignLeft};
    case Style::split: return {listCellFont(11), style::mediumTextColor(), Qt::AlignRight};
    default: return {listCellFont(11), style::mediumTextColor(), Qt::AlignLeft};
    }
}

// The text widths matter to the split style alone; the other styles give their texts fixed or
// remaining space and leave drawCellText to elide. Widths are held at 0 or more, so a row too
// narrow for its insets yields empty rectangles, which are not drawn.
CellLayout ListCell::layout(Style style, const QRect& cell, double inset, QSizeF imageSize, int titleWidth,
                            int detailWidth) {
    const int left = cell.left() + static_cast<int>(inset);
    // Left plus width is the edge just past the last pixel; QRect::right() would be one less.
    const int right = cell.left() + cell.width() - static_cast<int>(inset);
    const int titleHeight = cellTextHeight(titleText(style));
    const int detailHeight = cellTextHeight(detailText(style));
    const int centerY = cell.top() + cell.height() / 2;
    CellLayout layout;
    int titleLeft = left;
    // The space is set aside by style, not by whether the row has an image, so titles line up down
    // the list. With inset 12 and a 40-pixel square image in a cell at 0, the image spans 12 to 52
    // and the title starts at 58.
    if (style == Style::basicImage || style == Style::subtitleImage) {
        layout.image = cellImageRect(cell, left, imageSize);
        titleLeft = layout.image.left() + layout.image.width() + 6;
    }
    switch (style) {
    case Style::basic:
    case Style::basicImage:
        layout.title = QRect(titleLeft, centerY - titleHeight / 2, std::max(0, right - titleLeft), titleHeight);
        break;
    case Style::subtitle:
    case Style::subtitleImage: {
        // The title's baseline sits one pixel above the middle; the detail hangs below it.
        const int ascent = QFontMetrics(titleText(style).font).ascent();
        layout.title = QRect(titleLeft, centerY - 1 - ascent, std::max(0, right - titleLeft), titleHeight);
        layout.detail = QRect(titleLeft, layout.title.top() + titleHeight, layout.title.width(), detailHeight);
        break;
    }
    case Style::titleDetail: {
        // 54 is the 50-pixel label column plus a gap of 4. With left at 12, the label spans 12 to
        // 62 and the value starts at 66.
        layout.detail = QRect(left + 54, centerY - detailHeight / 2, std::max(0, right - left - 54), detailHeight);
        // One baseline for both: the title's ascent lines up with the detail's.
        const int baseline = layout.detail.top() + QFontMetrics(detailText(style).font).ascent();
        layout.title = QRect(left, baseline - QFontMetrics(titleText(style).font).ascent(), 50, titleHeight);
        break;
    }
    case Style::split: {
        // The title keeps its width; the detail gives way first, 2 pixels apart.
        const int available = std::max(0, right - left);
        const int shownTitle = std::min(titleWidth, available);
        // With 200 available, a title of 120 and a detail of 100, the detail gets 78. A title of
        // 250 is cut to 200, and the -2 left over becomes 0. The inner max keeps the upper bound
        // from falling below the lower one, which std::clamp does not allow.
        const int shownDetail = std::clamp(available - shownTitle - 2, 0, std::max(0, detailWidth));
        layout.title = QRect(left, centerY - titleHeight / 2, shownTitle, titleHeight);
        layout.detail = QRect(right - shownDetail, centerY - detailHeight / 2, shownDetail, detailHeight);
        break;
    }
    }
    return layout;
}

void ListCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    if (paintGapRow(*painter, option, index)) {
        return;
    }
    const QString title = index.data(Qt::DisplayRole).toString();
    const QString detail = index.data(SectionListModel::detailRole).toString();
    const CellText titleLook = titleText(style_);
    const CellText detailLook = detailText(style_);
    const CellLayout parts = layout(style_, option.rect, inset_, imageSize_, cellTextWidth(titleLook, title),
                                    cellTextWidth(detailLook, detail));
    paintFrame(*painter, option, index, parts.title.left());
    // The layout fills this rectangle just for the two image styles, so the others skip fetching
    // an image from the model.
    if (!parts.image.isEmpty()) {
        drawCellImage(*painter, parts.image, index.data(Qt::DecorationRole).value<QImage>());
    }
    drawCellText(*painter, parts.title, title, titleLook);
    if (!parts.detail.isEmpty()) {
        drawCellText(*painter, parts.detail, detail, detailLook);
    }
}

SubtitleDetailCell::SubtitleDetailCell(QObject* parent) : RowCell(parent) { setSeparatorColor(style::fillColor()); }

// The accessory keeps its full width at the right and the text block takes what remains. For a
// cell 300 wide at 0, inset 16, a 24 by 24 image and an accessory of 40, the image spans 16 to 40,
// the block starts at 46, the accessory at 244, and the block is 244 - 2 - 46 = 196 wide.
CellLayout SubtitleDetailCell::layout(const QRect& cell, double inset, QSizeF imageSize, int accessoryWidth,
                                      int blockHeight) {
    const int left = cell.left() + static_cast<int>(inset);
    const int right = cell.left() + cell.width() - static_cast<int>(inset);
    CellLayout layout;
    layout.image = cellImageRect(cell, left, imageSize);
    const int accessoryHeight = cellTextHeight(ListCell::detailText(ListCell::Style::split));
    layout.detail = QRect(right - accessoryWidth, cell.top() + (cell.height() - accessoryHeight) / 2, accessoryWidth,
                          accessoryHeight);
    const int blockLeft = layout.image.left() + layout.image.width() + 6;
    layout.title = QRect(blockLeft, cell.top() + (cell.height() - blockHeight) / 2,
                         std::max(0, layout.detail.left() - 2 - blockLeft), blockHeight);
    return layout;
}

void SubtitleDetailCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    if (paintGapRow(*painter, option, index)) {
        return;
    }
    const CellText titleLook = ListCell::titleText(ListCell::Style::subtitle);
    const CellText subtitleLook = ListCell::detailText(ListCell::Style::subtitle);
    const CellText accessoryLook = ListCell::detailText(ListCell::Style::split);
    const QString accessory = index.data(accessoryRole).toString();
    const int titleHeight = cellTextHeight(titleLook);
    // A pixel to spare: the advance is rounded, and eliding measures it exactly.
    const CellLayout parts = layout(option.rect, inset_, imageSize_, cellTextWidth(accessoryLook, accessory) + 2,
                                    titleHeight + cellTextHeight(subtitleLook));
    paintFrame(*painter, option, index, parts.title.left());
    drawCellImage(*painter, parts.image, index.data(Qt::DecorationRole).value<QImage>());
    // The block is as tall as both lines together, so cutting it at titleHeight leaves exactly the
    // subtitle's height for the second line.
    drawCellText(*painter, QRect(parts.title.topLeft(), QSize(parts.title.width(), titleHeight)),
                 index.data(Qt::DisplayRole).toString(), titleLook);
    drawCellText(*painter,
                 QRect(parts.title.left(), parts.title.top() + titleHeight, parts.title.width(),
                       parts.title.height() - titleHeight),
                 index.data(SectionListModel::detailRole).toString(), subtitleLook);
    drawCellText(*painter, parts.detail, accessory, accessoryLook);
}

void drawCellText(QPainter& painter, const QRect& rect, const QString& text, const CellText& look) {
    if (rect.isEmpty() || text.isEmpty()) {
        return;
    }
    painter.save();
    painter.setFont(look.font);
    painter.setPen(look.color);
    // Measured with the same font the painter was just given; a different one would cut the text
    // at the wrong place.
    const QString shown = QFontMetrics(look.font).elidedText(text, Qt::ElideRight, rect.width());
    // The look supplies the horizontal alignment and the vertical one is fixed to the centre.
    // TextSingleLine turns line breaks into spaces, so a text with several lines cannot spill out
    // of its row.
    painter.drawText(rect, static_cast<int>(look.alignment | Qt::AlignVCenter) | Qt::TextSingleLine, shown);
    painter.restore();
}

void drawCellImage(QPainter& painter, const QRect& rect, const QImage& image) {
    if (rect.isEmpty() || image.isNull()) {
        return;
    }
    // The image keeps its proportions and is enlarged as well as shrunk to fit. A 100 by 50 image
    // in a 24 by 24 rectangle becomes 24 by 12, drawn 6 below the top.
    const QSizeF size = image.deviceIndependentSize().scaled(rect.size(), Qt::KeepAspectRatio);
    const QRectF target(rect.left() + (rect.width() - size.width()) / 2,
                        rect.top() + (rect.height() - size.height()) / 2, size.width(), size.height());
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image);
    painter.restore();
}

}  // namespace plimo::app
