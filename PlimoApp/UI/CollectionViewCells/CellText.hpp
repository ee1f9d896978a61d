// Draws a laid-out text document into a cell: clipped to `rect`, from its top-left
// corner, in the grey of `white` wherever the text sets no colour of its own.
// GUI thread only.
#pragma once

#include <QPixmap>
#include <QRectF>
#include <array>

class QPainter;
class QTextDocument;

namespace plimo::app {

void paintCellText(QPainter& painter, const QTextDocument& document, const QRectF& rect, double white);

// A cell's text kept as a picture between paints, so a scrolled grid copies the
// pixels instead of drawing every glyph again. The picture is drawn afresh when the
// rectangle's size or the grey changes, and after clear(), which the cell calls
// whenever it replaces or changes its document. One picture per pixel ratio (a
// window between two screens, or a rendering at another ratio, keeps both). Where
// the painter is scaled or rotated the text is drawn directly.
class CellTextPicture {
public:
    void paint(QPainter& painter, const QTextDocument& document, const QRectF& rect, double white);
    void clear();

private:
    struct Picture {
        QPixmap pixels;
        double ratio = 0;
        QSizeF size;
        double white = -1;
    };
    std::array<Picture, 2> pictures_;
    std::size_t nextReplaced_ = 0;
};

}  // namespace plimo::app
