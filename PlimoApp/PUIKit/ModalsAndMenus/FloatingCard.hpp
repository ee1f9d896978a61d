// The card that modals and menus float over a window: an outer view and, filling
// it, a white card with corner radius 2 that clips what it holds, plus its soft
// shadow (blur 20, black at half opacity, 10 down). The shadow reaches beyond the
// card, so the widget under the card paints it, from an image blurred once per
// card size: repainting the window then costs no blur. Content goes into the
// card's vertical layout. Other floating boxes (the toast) give the shadow their own
// look. GUI thread only.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <utility>

class QPainter;
class QWidget;

namespace plimo::app {

class VQView;

struct FloatingCard {
    QWidget* container;
    VQView* content;
};

// Both views are made as children of `parent`'s tree (the container a child of `parent`).
FloatingCard makeFloatingCard(QWidget* parent);

// The shadow of a card, cached for the last card size.
class CardShadow {
public:
    struct Look {
        int blurRadius = 20;
        int offsetY = 10;  // downwards
        QColor color = QColor(0, 0, 0, 128);
        double cornerRadius = 2;
    };

    CardShadow() = default;
    explicit CardShadow(Look look) : look_(std::move(look)) {}

    // Paints the shadow of a card whose frame is `card` in `painter`'s coordinates.
    void paint(QPainter& painter, const QRect& card);
    // The area the shadow of `card` covers.
    QRect area(const QRect& card) const;

private:
    Look look_;
    QImage image_;
    QSize cardSize_;
};

}  // namespace plimo::app
