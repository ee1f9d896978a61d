#include "PlimoApp/UI/CollectionViewCells/CellText.hpp"

#include <QAbstractTextDocumentLayout>
#include <QPaintDevice>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTransform>
#include <algorithm>
#include <cmath>

#include "PlimoApp/UI/CollectionViewCells/CellWhite.hpp"

namespace plimo::app {

void paintCellText(QPainter& painter, const QTextDocument& document, const QRectF& rect, double white) {
    painter.save();
    painter.setClipRect(rect);
    painter.translate(rect.topLeft());
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, cellWhite(white));
    document.documentLayout()->draw(&painter, context);
    painter.restore();
}

namespace {

// Room past the lines' measured ends for what glyphs draw beyond them (a slanted
// last letter, a low descender).
constexpr double kCellTextOverhang = 4;

// The right end of the text's longest line, from the document's left edge.
double cellTextRight(const QTextDocument& document) {
    double right = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        if (layout == nullptr) {
            continue;
        }
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            right = std::max(right, layout->position().x() + line.x() + line.naturalTextWidth());
        }
    }
    return right;
}

}  // namespace

void CellTextPicture::clear() {
    for (Picture& picture : pictures_) {
        picture = Picture();
    }
}

void CellTextPicture::paint(QPainter& painter, const QTextDocument& document, const QRectF& rect, double white) {
    // Only a whole-point move keeps the glyphs on the same pixels as drawing directly.
    const QTransform& transform = painter.worldTransform();
    const QPointF at = transform.map(rect.topLeft());
    if (painter.device() == nullptr || transform.type() > QTransform::TxTranslate ||
        at != QPointF(std::round(at.x()), std::round(at.y())) || rect.isEmpty()) {
        paintCellText(painter, document, rect, white);
        return;
    }
    // What the text covers: a short text in a wide, tall cell keeps a small picture,
    // and the pixels around it are never copied. The height first: asking for it
    // lays the text out, which the lines' ends need.
    const double height = std::min(rect.height(), std::ceil(document.size().height() + kCellTextOverhang));
    const QSizeF size(std::min(rect.width(), std::ceil(cellTextRight(document) + kCellTextOverhang)), height);
    if (size.isEmpty()) {
        return;
    }
    const double ratio = painter.device()->devicePixelRatioF();
    auto found = std::find_if(pictures_.begin(), pictures_.end(),
                              [ratio](const Picture& picture) { return picture.ratio == ratio; });
    if (found == pictures_.end()) {
        found = pictures_.begin() + static_cast<std::ptrdiff_t>(nextReplaced_);
        nextReplaced_ = (nextReplaced_ + 1) % pictures_.size();
        *found = Picture();
    }
    if (found->pixels.isNull() || found->size != size || found->white != white) {
        found->pixels = QPixmap((size * ratio).toSize());
        found->pixels.setDevicePixelRatio(ratio);
        found->pixels.fill(Qt::transparent);
        QPainter picturePainter(&found->pixels);
        picturePainter.setRenderHints(painter.renderHints());
        paintCellText(picturePainter, document, QRectF(QPointF(0, 0), size), white);
        found->ratio = ratio;
        found->size = size;
        found->white = white;
    }
    painter.drawPixmap(rect.topLeft(), found->pixels);
}

}  // namespace plimo::app
