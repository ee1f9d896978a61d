#include "tests/support/app/AppTestSupport.hpp"

#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <cmath>

#include "PlimoCore/Config/Config.hpp"
#include "PlimoApp/PUIKit/FlowGridView.hpp"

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

std::string stateCellMisfit(const FlowGridView& grid) {
    const QRect frame = grid.itemFrame(grid.model()->index(0, 0));
    const QRect wanted(0, grid.contentTopInset(), grid.viewport()->width() - grid.contentRightInset(),
                       grid.viewport()->height() - grid.contentTopInset());
    const auto text = [](const QRect& rect) {
        return std::to_string(rect.x()) + "," + std::to_string(rect.y()) + " " + std::to_string(rect.width()) + "x" +
               std::to_string(rect.height());
    };
    std::string misfit;
    if (frame != wanted) {
        misfit = "the cell lies at " + text(frame) + " rather than " + text(wanted);
    }
    if (const int range = grid.verticalScrollBar()->maximum(); range > 0) {
        misfit += (misfit.empty() ? "" : "; ") + std::string("the grid scrolls by ") + std::to_string(range);
    }
    return misfit;
}

}  // namespace plimo::app::testing
