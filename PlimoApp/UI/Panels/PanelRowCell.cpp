/*
 * Paints one row in layers: background, then image, then title. The colours come from the owner's
 * callback, asked anew at each paint, so a change of state needs a repaint and no stored colours.
 * Kind, mark, title and image are read from the model through its roles.
 */
#include "PlimoApp/UI/Panels/PanelRowCell.hpp"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <utility>

#include "PlimoApp/PUIKit/ImageTint.hpp"
#include "PlimoApp/UI/Panels/PanelListModel.hpp"

namespace plimo::app {

PanelRowCell::PanelRowCell(Look look, QObject* parent) : RowCell(parent), look_(std::move(look)) {
    setSeparatorStyle(SeparatorStyle{SeparatorStyle::Kind::none});
    setDisableHighlight(true);
}

PanelRowLook PanelRowCell::lookFor(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    return look_(option.state.testFlag(QStyle::State_Selected), isHighlighted(option),
                 index.data(PanelListModel::markedRole).toBool());
}

void PanelRowCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // Empty rows still take up the height given by sizeHint(), but nothing is drawn in them.
    if (static_cast<PanelRow::Kind>(index.data(PanelListModel::kindRole).toInt()) == PanelRow::Kind::empty) {
        return;
    }
    const PanelRowLook look = lookFor(option, index);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (look.background.alpha() > 0) {
        QPainterPath background;
        background.addRoundedRect(QRectF(option.rect), rowCornerRadius_, rowCornerRadius_);
        painter->fillPath(background, look.background);
    }
    const QString title = index.data(Qt::DisplayRole).toString();
    const CellText titleLook{font_, look.title, Qt::AlignLeft};
    const CellLayout parts = ListCell::layout(ListCell::Style::basicImage, option.rect, 12, imageSize_,
                                              QFontMetrics(font_).horizontalAdvance(title), 0);
    QImage image = index.data(Qt::DecorationRole).value<QImage>();
    if (!image.isNull() && !parts.image.isEmpty()) {
        // The tint uses the title's colour for the current state, so icon and text change
        // together.
        if (tintsImage_) {
            image = tinted(image, look.title);
        }
        // This inner save limits the clip to the image; without the matching restore the title
        // would be cut to the image's shape too.
        painter->save();
        QPainterPath clip;
        clip.addRoundedRect(QRectF(parts.image), imageCornerRadius_, imageCornerRadius_);
        painter->setClipPath(clip);
        if (imageFillsShape_) {
            // Scales the picture until it covers the shape, then centres it. For a 24 by 24 shape,
            // a 200 by 100 picture becomes 48 by 24 and the clip removes 12 from the left and
            // right.
            const QSizeF size =
                image.deviceIndependentSize().scaled(QSizeF(parts.image.size()), Qt::KeepAspectRatioByExpanding);
            const QPointF centre = QRectF(parts.image).center();
            painter->setRenderHint(QPainter::SmoothPixmapTransform);
            painter->drawImage(
                QRectF(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height()),
                image);
        } else {
            drawCellImage(*painter, parts.image, image);
        }
        painter->restore();
    }
    drawCellText(*painter, parts.title, title, titleLook);
    painter->restore();
}

QSize PanelRowCell::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const bool empty =
        static_cast<PanelRow::Kind>(index.data(PanelListModel::kindRole).toInt()) == PanelRow::Kind::empty;
    // emptyRowHeight is tested first because calling an unset std::function throws.
    return QSize(option.rect.width(), empty && emptyRowHeight ? emptyRowHeight() : rowHeight_);
}

}  // namespace plimo::app
