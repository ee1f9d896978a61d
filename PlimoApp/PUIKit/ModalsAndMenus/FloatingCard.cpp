#include "PlimoApp/PUIKit/ModalsAndMenus/FloatingCard.hpp"

#include <QGraphicsDropShadowEffect>
#include <QVBoxLayout>

#include "PlimoApp/PUIKit/VQView.hpp"

namespace plimo::app {

FloatingCard makeFloatingCard(QWidget* parent) {
    auto* container = new QWidget(parent);
    auto* content = new VQView(container);
    auto* shadow = new QGraphicsDropShadowEffect(container);
    shadow->setBlurRadius(20);
    shadow->setOffset(0, 10);
    shadow->setColor(QColor(0, 0, 0, 128));
    container->setGraphicsEffect(shadow);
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

}  // namespace plimo::app
