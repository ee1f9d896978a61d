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
constexpr int kShadowMargin = 2 * CardShadow::kBlurRadius;

QImage blurredCardShape(const QSize& cardSize) {
    QImage shape(cardSize + QSize(2 * kShadowMargin, 2 * kShadowMargin), QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    {
        QPainter painter(&shape);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(kShadowMargin, kShadowMargin, cardSize.width(), cardSize.height()), 2, 2);
        painter.fillPath(path, QColor(0, 0, 0, 128));
    }
    QGraphicsScene scene;
    QGraphicsPixmapItem* item = scene.addPixmap(QPixmap::fromImage(shape));
    auto* blur = new QGraphicsBlurEffect();
    blur->setBlurRadius(CardShadow::kBlurRadius);
    blur->setBlurHints(QGraphicsBlurEffect::QualityHint);
    item->setGraphicsEffect(blur);
    QImage result(shape.size(), QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    QPainter painter(&result);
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

QRect CardShadow::area(const QRect& card) {
    return card.translated(0, kOffsetY).adjusted(-kShadowMargin, -kShadowMargin, kShadowMargin, kShadowMargin);
}

void CardShadow::paint(QPainter& painter, const QRect& card) {
    if (card.isEmpty()) {
        return;
    }
    if (card.size() != cardSize_) {
        image_ = blurredCardShape(card.size());
        cardSize_ = card.size();
    }
    painter.drawImage(area(card).topLeft(), image_);
}

}  // namespace plimo::app
