#include "tests/support/app/AppTestSupport.hpp"

#include <QPainter>
#include <QTest>
#include <cmath>

#include "PlimoCore/Config/Config.hpp"

namespace plimo::app::testing {

ManualClock& testClock() { return static_cast<ManualClock&>(UIClock::current()); }

void setUpProductionConfig() {
    Config::setup(Config(Config::Service::production(),
                         {.name = "Plimo", .bundleID = "com.plimoapp.Plimo", .version = "1.0", .buildNumber = 1},
                         "com.plimoapp.Plimo"));
}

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
