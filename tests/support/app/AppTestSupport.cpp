/*
 * Gives the application's tests their common tools for waiting, drawing and inspecting. Waits run
 * on the manual clock from testClock(); the image helpers draw a widget into a QImage whose size
 * is in device pixels while painting stays in points. The layout checks return a description of
 * what does not fit, empty when all is well, so a test can compare with empty and print the rest.
 * The alert helpers work on the live widgets of the QApplication.
 */
#include "tests/support/app/AppTestSupport.hpp"

#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include "PlimoCore/Config/Config.hpp"
#include "PlimoApp/PUIKit/AlertController.hpp"
#include "PlimoApp/PUIKit/Collection/CellDelegate.hpp"
#include "PlimoApp/PUIKit/FlowGridView.hpp"
#include "PlimoApp/PUIKit/Icons.hpp"
#include "PlimoApp/PUIKit/ImageTint.hpp"
#include "PlimoApp/PUIKit/Toolbar.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/UI/CollectionViewCells/AssetCell.hpp"
#include "PlimoApp/UI/Dashboard/DashboardController.hpp"
#include "PlimoApp/UI/Dashboard/TitleBar.hpp"
#include "PlimoApp/UI/Shell/VQWindow.hpp"

namespace plimo::app::testing {

// The cast is unchecked: a ManualClock must have been installed with UIClock::install() before the
// first call, as the test main() does.
ManualClock& testClock() { return static_cast<ManualClock&>(UIClock::current()); }

void setUpProductionConfig() {
    Config::setup(Config(Config::Service::production(),
                         {.name = "Plimo", .bundleID = "com.plimoapp.Plimo", .version = "1.0", .buildNumber = 1},
                         "com.plimoapp.Plimo"));
}

bool waitRunningDueTimers(const std::function<bool()>& condition, int milliseconds) {
    return QTest::qWaitFor(
        [&] {
            // Due timers run before the condition is tested, so it sees their effects in the same
            // look.
            testClock().advance(0);
            return condition();
        },
        milliseconds);
}

QImage render(QWidget& widget, double ratio) {
    // A widget of 100 by 40 points at ratio 2 gets 200 by 80 pixels; setting the ratio on the
    // image then lets the widget paint in points. Only DrawChildren is passed, without the window
    // background, so what the widget does not paint stays transparent.
    QImage image(widget.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Draws twice and compares: once the widget itself, once the icon alone at the same place. Both
// images start from the same `under`, so the icon's translucent edges blend alike. The widget must
// paint nothing else within iconRect, or that counts as a difference.
int iconMismatch(QWidget& widget, const QRectF& iconRect, const QString& name, const std::optional<QColor>& tint,
                 const QColor& under, double ratio) {
    QImage shown(widget.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    shown.setDevicePixelRatio(ratio);
    shown.fill(under);
    widget.render(&shown, QPoint(), QRegion(), QWidget::DrawChildren);
    QImage expected(shown.size(), QImage::Format_ARGB32_Premultiplied);
    expected.setDevicePixelRatio(ratio);
    expected.fill(under);
    QPainter painter(&expected);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(iconRect, tinted(iconImage(name, iconRect.size().toSize(), ratio), tint));
    painter.end();
    // Rounded inwards, so pixels the icon covers only partly are left out. From 10.25 to 26.25
    // points at ratio 2 the edges are 20.5 and 52.5, which gives columns 21 to 51; the -1 is there
    // because QRect takes its second corner as inclusive. A rect with no whole pixel gives 0.
    const QRect pixels(QPoint(static_cast<int>(std::ceil(iconRect.left() * ratio)),
                              static_cast<int>(std::ceil(iconRect.top() * ratio))),
                       QPoint(static_cast<int>(std::floor(iconRect.right() * ratio)) - 1,
                              static_cast<int>(std::floor(iconRect.bottom() * ratio)) - 1));
    int worst = 0;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            const QColor a = shown.pixelColor(x, y);
            const QColor b = expected.pixelColor(x, y);
            // Alpha is not compared. Colours (10, 20, 30) and (12, 15, 30) differ by 5, the
            // largest of 2, 5 and 0.
            worst = std::max(
                {worst, std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
        }
    }
    return worst;
}

QSize smallestWindowPageSize() { return VQWindow::kMinimumSize - QSize(DashboardController::kNavigatorWidth, 0); }

QStringList toolbarItemsOutside(const TitleBar& bar) {
    QStringList outside;
    for (const std::shared_ptr<Toolbar::Item>& item : bar.toolbar()->items) {
        const QWidget* view = item->view();
        // isVisible() also needs the bar and its window to be shown; on a hidden bar every item is
        // skipped and the result is empty.
        if (view == nullptr || !view->isVisible()) {
            continue;
        }
        const QPoint at = view->mapTo(&bar, QPoint(0, 0));
        // By its edges: a flexible space squeezed to no width still lies inside.
        if (at.x() < 0 || at.y() < 0 || at.x() + view->width() > bar.width() ||
            at.y() + view->height() > bar.height()) {
            const QString name = view->objectName().isEmpty() ? QString::fromLatin1(view->metaObject()->className())
                                                              : view->objectName();
            // Only the horizontal place is written, even for an item that sticks out above or
            // below.
            outside << QStringLiteral("%1 at %2+%3 in %4").arg(name).arg(at.x()).arg(view->width()).arg(bar.width());
        }
    }
    return outside;
}

// Rounds down to the device pixel that contains the point: x = 10.6 at ratio 2 is 21.2, hence
// column 21.
QColor pixelAt(const QImage& image, double x, double y) {
    const double ratio = image.devicePixelRatio();
    return image.pixelColor(static_cast<int>(std::floor(x * ratio)), static_cast<int>(std::floor(y * ratio)));
}

std::string stateCellMisfit(const FlowGridView& grid) {
    const QRect frame = grid.itemFrame(grid.model()->index(0, 0));
    // In a viewport of 800 by 600 with a top inset of 50 and a right inset of 200, the cell should
    // lie at 0,50 and measure 600x550. The grid must have a first row and be laid out by now.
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

// An empty list has several causes: another delegate, no cell for the row, a cell of another
// class, or an asset cell without badges.
std::vector<BadgeStack::Badge> shownBadges(FlowGridView& grid, const QModelIndex& index) {
    grid.scrollTo(index);
    auto* cells = qobject_cast<CellDelegate*>(grid.itemDelegate());
    auto* cell = cells != nullptr ? dynamic_cast<AssetCell*>(cells->cellForIndex(index)) : nullptr;
    return cell != nullptr ? cell->contentView().badgeStack().badges() : std::vector<BadgeStack::Badge>();
}

AlertController* shownAlert(const QString& objectName) {
    // allWidgets() includes hidden widgets and children of other widgets, so an alert embedded in
    // a window is found and a hidden one of the same name is passed over.
    for (QWidget* widget : QApplication::allWidgets()) {
        if (auto* alert = qobject_cast<AlertController*>(widget);
            alert != nullptr && alert->objectName() == objectName && alert->isVisible()) {
            return alert;
        }
    }
    return nullptr;
}

void clickAlertAction(AlertController& alert, const QString& title) {
    for (const std::unique_ptr<AlertAction>& action : alert.actions()) {
        if (action->title == title) {
            QTest::mouseClick(action->button, Qt::LeftButton);
            // Leaves at once, since the click may close the alert and with it the list being
            // walked.
            return;
        }
    }
    ADD_FAILURE() << "no action " << title.toStdString();
}

}  // namespace plimo::app::testing
