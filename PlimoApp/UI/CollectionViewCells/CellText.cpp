/*
 * Draws a document through its own layout, with the painter's state saved around the call.
 */
#include "PlimoApp/UI/CollectionViewCells/CellText.hpp"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextDocument>

#include "PlimoApp/UI/CollectionViewCells/CellWhite.hpp"

namespace plimo::app {

void paintCellText(QPainter& painter, const QTextDocument& document, const QRectF& rect, double white) {
    painter.save();
    // Set before the translation, because `rect` is in the caller's coordinates, not the
    // document's.
    painter.setClipRect(rect);
    painter.translate(rect.topLeft());
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, cellWhite(white));
    document.documentLayout()->draw(&painter, context);
    painter.restore();
}

}  // namespace plimo::app
