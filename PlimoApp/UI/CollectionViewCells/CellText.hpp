// Draws a laid-out text document into a cell: clipped to `rect`, from its top-left
// corner, in the grey of `white` wherever the text sets no colour of its own.
// GUI thread only.
#pragma once

#include <QRectF>

class QPainter;
class QTextDocument;

namespace plimo::app {

void paintCellText(QPainter& painter, const QTextDocument& document, const QRectF& rect, double white);

}  // namespace plimo::app
