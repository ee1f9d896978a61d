// The card that modals and menus float over a window: an outer view and, filling
// it, a white card with corner radius 2 that clips what it holds, plus its soft
// shadow (blur 20, black at half opacity, 10 down). The shadow reaches beyond the
// card, so the widget under the card paints it, from an image blurred once per
// card size: repainting the window then costs no blur. Content goes into the
// card's vertical layout. GUI thread only.
#pragma once

#include <QImage>
#include <QRect>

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
    static constexpr int kBlurRadius = 20;
    static constexpr int kOffsetY = 10;

    // Paints the shadow of a card whose frame is `card` in `painter`'s coordinates.
    void paint(QPainter& painter, const QRect& card);
    // The area the shadow of `card` covers.
    static QRect area(const QRect& card);

private:
    QImage image_;
    QSize cardSize_;
};

}  // namespace plimo::app
