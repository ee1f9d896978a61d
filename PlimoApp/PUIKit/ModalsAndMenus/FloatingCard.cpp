/*
 * Builds the two nested views of a floating card and paints the card's shadow from a blurred image
 * kept between paints. paint() has blurredCardShape() make a new image only when the card's size
 * changes, then draws it at the top left of area(). The image's border and area() both take their
 * width from shadowMargin(), and the shadow lines up with the card only while they agree.
 */
#include "PlimoApp/PUIKit/ModalsAndMenus/FloatingCard.hpp"

#include <QGraphicsBlurEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "PlimoApp/PUIKit/VQView.hpp"

namespace plimo::app {
namespace {

// Room around the card for the blur to fade out in.
int shadowMargin(const CardShadow::Look& look) { return 2 * look.blurRadius; }

QImage blurredCardShape(const QSize& cardSize, const CardShadow::Look& look) {
    const int margin = shadowMargin(look);
    // With the default look a 200 x 100 card gives a 280 x 180 image, 40 on each side.
    QImage shape(cardSize + QSize(2 * margin, 2 * margin), QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    {
        QPainter painter(&shape);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(margin, margin, cardSize.width(), cardSize.height()), look.cornerRadius,
                            look.cornerRadius);
        painter.fillPath(path, look.color);
    }
    QGraphicsScene scene;
    QGraphicsPixmapItem* item = scene.addPixmap(QPixmap::fromImage(shape));
    auto* blur = new QGraphicsBlurEffect();
    blur->setBlurRadius(look.blurRadius);
    blur->setBlurHints(QGraphicsBlurEffect::QualityHint);
    item->setGraphicsEffect(blur);
    QImage result(shape.size(), QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    // Equal source and target rectangles keep the scale at 1, so the border stays as wide as
    // area() expects.
    scene.render(&painter, QRectF(result.rect()), QRectF(shape.rect()));
    return result;
}

}  // namespace

FloatingCard makeFloatingCard(QWidget* parent) {
    auto* container = new QWidget(parent);
    auto* content = new VQView(container);
    auto* containerLayout = new QVBoxLayout(container);
    containerLayout->setContentsMargins(0, 0, 0, 0);
    containerLayout->addWidget(content);
    content->setBackgroundColor(Qt::white);
    content->setCornerRadius(2);
    content->setClipSubviews(true);
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    return {container, content};
}

QRect CardShadow::area(const QRect& card) const {
    const int margin = shadowMargin(look_);
    // With the default look, a 200 x 100 card at (100, 100) gives 280 x 180 at (60, 70).
    return card.translated(0, look_.offsetY).adjusted(-margin, -margin, margin, margin);
}

void CardShadow::paint(QPainter& painter, const QRect& card) {
    if (card.isEmpty()) {
        return;
    }
    if (card.size() != cardSize_) {
        image_ = blurredCardShape(card.size(), look_);
        cardSize_ = card.size();
    }
    painter.drawImage(area(card).topLeft(), image_);
}

}  // namespace plimo::app
