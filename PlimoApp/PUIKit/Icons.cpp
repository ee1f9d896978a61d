#include "PlimoApp/PUIKit/Icons.hpp"

#include <QCache>
#include <QFile>
#include <QMutex>
#include <QPainter>
#include <QSvgRenderer>
#include <algorithm>

// Outside any namespace, as Qt's resource macro requires.
static void initIconResources() {
    Q_INIT_RESOURCE(Icons);
    Q_INIT_RESOURCE(KitIcons);
}

namespace plimo::app {

void registerAppResources() { initIconResources(); }

namespace {

QImage renderIconImage(const QString& name, QSize size, double devicePixelRatio) {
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

}  // namespace

QImage iconImage(const QString& name, QSize size, double devicePixelRatio) {
    // Every cell of a grid asks for the same few icons: each is drawn once per size
    // and handed out shared (a QImage copies its pixels only when written to). Sizes
    // that follow a window being resized pass through; the cache keeps 8 MB at most.
    static QMutex mutex;
    static QCache<QString, QImage> drawn(8 * 1024);  // in KB
    const QString key =
        QStringLiteral("%1@%2x%3@%4").arg(name).arg(size.width()).arg(size.height()).arg(devicePixelRatio);
    const QMutexLocker lock(&mutex);
    if (const QImage* found = drawn.object(key)) {
        return *found;
    }
    QImage image = renderIconImage(name, size, devicePixelRatio);
    drawn.insert(key, new QImage(image), std::max<qsizetype>(1, image.sizeInBytes() / 1024));
    return image;
}

}  // namespace plimo::app
