#include "tests/support/app/AppTestSupport.hpp"

#include <QPainter>
#include <QTest>
#include <cmath>

namespace plimo::app::testing {

ManualClock& testClock() { return static_cast<ManualClock&>(UIClock::current()); }

bool waitRunningDueTimers(const std::function<bool()>& condition, int milliseconds) {
    return QTest::qWaitFor(
        [&] {
            testClock().advance(0);
            return condition();
        },
        milliseconds);
}

QImage render(QWidget& widget, double ratio) {
    QImage image(widget.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

QColor pixelAt(const QImage& image, double x, double y) {
    const double ratio = image.devicePixelRatio();
    return image.pixelColor(static_cast<int>(std::floor(x * ratio)), static_cast<int>(std::floor(y * ratio)));
}

}  // namespace plimo::app::testing
