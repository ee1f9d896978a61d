// The row painters of the kit's single-column lists, as item delegates over a
// SectionListModel (or any model with a title in Qt::DisplayRole, a detail in
// SectionListModel::detailRole and an image in Qt::DecorationRole).
//
// RowCell holds what every row shares: the background of the resting,
// highlighted (pointer over it) and selected states, and the separator line
// along the row's bottom edge, which a highlighted row does not draw. ListCell
// lays out a row in one of six styles; SubtitleDetailCell in one fixed layout
// (image, title over subtitle, right-aligned accessory). Each layout is a pure
// function of the row's rectangle and its texts' widths. GUI thread only.
#pragma once

#include <QColor>
#include <QFont>
#include <QLineF>
#include <QRect>
#include <QStyledItemDelegate>
#include <functional>
#include <optional>

namespace plimo::app {

// Where a row's separator runs.
struct SeparatorStyle {
    enum class Kind {
        custom,    // from `left` after the row's left edge to `right` before its right edge
        none,      // no line
        standard,  // from the title's left edge to the row's right edge
        full,      // across the whole row
    };
    Kind kind = Kind::standard;
    double left = 0;
    double right = 0;

    static SeparatorStyle custom(double left, double right) { return {Kind::custom, left, right}; }
    bool operator==(const SeparatorStyle&) const = default;
};

// The separator of a row `cell` whose title starts at `titleLeft`, at height `y`;
// none for the none style.
std::optional<QLineF> separatorLine(const SeparatorStyle& style, const QRectF& cell, double titleLeft, double y);

class RowCell : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit RowCell(QObject* parent = nullptr);

    SeparatorStyle separatorStyle() const { return separatorStyle_; }
    void setSeparatorStyle(SeparatorStyle style) { separatorStyle_ = style; }
    // Per row, in place of separatorStyle (for rows that differ by position).
    std::function<SeparatorStyle(const QModelIndex&)> separatorStyleFor;
    QColor separatorColor() const { return separatorColor_; }
    void setSeparatorColor(const QColor& color) { separatorColor_ = color; }
    double separatorWidth() const { return separatorWidth_; }
    void setSeparatorWidth(double width) { separatorWidth_ = width; }
    std::optional<QColor> highlightedBackgroundColor() const { return highlightedBackgroundColor_; }
    void setHighlightedBackgroundColor(std::optional<QColor> color) { highlightedBackgroundColor_ = std::move(color); }
    std::optional<QColor> selectedBackgroundColor() const { return selectedBackgroundColor_; }
    void setSelectedBackgroundColor(std::optional<QColor> color) { selectedBackgroundColor_ = std::move(color); }
    QColor restingBackgroundColor() const { return restingBackgroundColor_; }
    void setRestingBackgroundColor(const QColor& color) { restingBackgroundColor_ = color; }
    // With it on, the pointer over a row changes neither its background nor its separator.
    bool disableHighlight() const { return disableHighlight_; }
    void setDisableHighlight(bool disable) { disableHighlight_ = disable; }

    // The background of a row in these states: the selected colour when selected
    // and set, else the highlighted colour when highlighted and set (unless
    // highlights are disabled), else the resting colour.
    QColor backgroundColor(bool highlighted, bool selected) const;
    // The separator of a row in this state; none while highlighted.
    std::optional<QLineF> separator(const QModelIndex& index, const QRectF& cell, double titleLeft,
                                    bool highlighted) const;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    // Where the line runs across the row: on the bottom edge (half of it falls
    // outside and is cut off); subclasses may move it.
    virtual double separatorY(const QRectF& cell) const { return cell.bottom(); }
    bool isHighlighted(const QStyleOptionViewItem& option) const;
    void paintFrame(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                    double titleLeft) const;

private:
    SeparatorStyle separatorStyle_;
    QColor separatorColor_ = QColor(0, 0, 0, 13);
    double separatorWidth_ = 2;
    std::optional<QColor> highlightedBackgroundColor_;
    std::optional<QColor> selectedBackgroundColor_;
    QColor restingBackgroundColor_ = Qt::transparent;
    bool disableHighlight_ = false;
};

// The rectangles of one row's parts; an empty rectangle is a part not shown.
struct CellLayout {
    QRect image;
    QRect title;
    QRect detail;
};

// Text of one part: its font, colour and alignment.
struct CellText {
    QFont font;
    QColor color;
    Qt::Alignment alignment = Qt::AlignLeft;
};

class ListCell : public RowCell {
    Q_OBJECT

public:
    enum class Style {
        basic,          // title only
        basicImage,     // image and title
        subtitle,       // title over a smaller detail
        subtitleImage,  // image, title over detail
        titleDetail,    // a 50-pixel right-aligned label column, then the value
        split,          // title on the left, detail right-aligned on the right
    };

    explicit ListCell(QObject* parent = nullptr);

    Style style() const { return style_; }
    void setStyle(Style style) { style_ = style; }
    double inset() const { return inset_; }  // 12 at first
    void setInset(double inset) { inset_ = inset; }
    // (0, 0): a square as tall as the row; a 0 side takes the row's height.
    QSizeF imageSize() const { return imageSize_; }
    void setImageSize(QSizeF size) { imageSize_ = size; }

    // The texts of the title and the detail in `style`.
    static CellText titleText(Style style);
    static CellText detailText(Style style);
    // Where a row `cell` puts its parts, for title and detail texts of these widths.
    static CellLayout layout(Style style, const QRect& cell, double inset, QSizeF imageSize, int titleWidth,
                             int detailWidth);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    Style style_ = Style::basic;
    double inset_ = 12;
    QSizeF imageSize_;
};

class SubtitleDetailCell : public RowCell {
    Q_OBJECT

public:
    // The accessory text's role (a QString).
    static constexpr int accessoryRole = Qt::UserRole + 20;

    explicit SubtitleDetailCell(QObject* parent = nullptr);

    // The image, the block of title over detail, and the accessory (in `detail`'s
    // place in the returned layout, with the block in `title`).
    static CellLayout layout(const QRect& cell, double inset, QSizeF imageSize, int accessoryWidth, int blockHeight);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    double inset_ = 16;
    QSizeF imageSize_{24, 24};
};

// Draws `text` elided at its right into `rect`.
void drawCellText(QPainter& painter, const QRect& rect, const QString& text, const CellText& look);
// Draws `image` fitted into `rect`, centred.
void drawCellImage(QPainter& painter, const QRect& rect, const QImage& image);

}  // namespace plimo::app
