/*
 * Scales a picture to cover a square, centres it and paints it through an elliptical clip onto a
 * transparent image; the placeholder icon goes through the same steps.
 */
#include "PlimoApp/UI/Dashboard/GlobalNavigator/CircleAvatar.hpp"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoApp/PUIKit/Icons.hpp"

namespace plimo::app {

QImage circleAvatar(const QImage& image, int side, double ratio) {
    QImage circle(QSize(side, side) * ratio, QImage::Format_ARGB32_Premultiplied);
    circle.fill(Qt::transparent);
    // Set before the painter opens, so the drawing below is measured in points.
    circle.setDevicePixelRatio(ratio);
    QPainter painter(&circle);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addEllipse(QRectF(0, 0, side, side));
    painter.setClipPath(clip);
    const QSizeF source = image.size() / image.devicePixelRatio();
    // A 200 x 100 picture at side 32 scales by 0.32 to 64 x 32 and starts at x = -16. The floor of
    // 1 keeps an empty picture from dividing by zero.
    const double scale = side / std::max(1.0, std::min(source.width(), source.height()));
    const QSizeF drawn = source * scale;
    painter.drawImage(QRectF((side - drawn.width()) / 2, (side - drawn.height()) / 2, drawn.width(), drawn.height()),
                      image);
    return circle;
}

QImage defaultCircleAvatar(int side, double ratio) {
    return circleAvatar(iconImage(QString::fromLatin1(Scope::defaultAvatar.data()), QSize(side, side), ratio), side,
                        ratio);
}

}  // namespace plimo::app
