#include "PlimoApp/PUIKit/Icons.hpp"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

// Outside any namespace, as Qt's resource macro requires.
static void initIconResources() {
    Q_INIT_RESOURCE(Icons);
    Q_INIT_RESOURCE(KitIcons);
}

namespace plimo::app {

void registerAppResources() { initIconResources(); }

QImage iconImage(const QString& name, QSize size, double devicePixelRatio) {
    QSvgRenderer renderer(QStringLiteral(":/icons/%1.svg").arg(name));
    if (!renderer.isValid()) {
        return {};
    }
    QImage image(size * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(devicePixelRatio);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    painter.end();
    return image;
}

}  // namespace plimo::app
