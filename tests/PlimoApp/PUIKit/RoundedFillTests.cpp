/*
 * Checks fillRoundedRect() and strokeRoundedRect() against what QPainter itself draws with
 * antialiasing. Each case renders the same scene twice through drawn(), once with plain QPainter
 * calls and once with the function under test, and compares the two images exactly. Every render
 * starts from a fresh image and painter, so no state passes from one case to the next. The last
 * test draws fill and border together, where the order of the two matters.
 */
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>
#include <gtest/gtest.h>

#include "PlimoApp/PUIKit/RoundedFill.hpp"

namespace plimo::app {
namespace {

// `draw` on a blue ground of `size` points at `ratio`, under `transform`.
template <typename Draw>
QImage drawn(QSize size, double ratio, const QTransform& transform, Draw draw) {
    // Device pixels, while the callers think in points: 200 x 120 points at ratio 1.5 make an
    // image of 300 x 180.
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    // Has to come before the painter is opened, which takes its scale from the image; from then on
    // `draw` works in points.
    image.setDevicePixelRatio(ratio);
    // An opaque ground makes partly covered edge pixels blend into it, so a wrong coverage shows
    // up as a wrong colour.
    image.fill(QColor(10, 120, 240));
    QPainter painter(&image);
    // The transform is in points too: a move by (38, 64) at ratio 2 shifts the drawing by 76 and
    // 128 device pixels.
    painter.setTransform(transform, true);
    draw(painter);
    return image;
}

// The cheap fill gives every pixel of the whole antialiased path, on whole device
// pixels and off them (where it is the whole path).
TEST(RoundedFill, PaintsThePixelsOfTheAntialiasedPath) {
    struct Case {
        const char* name;
        double ratio;
        QRectF rect;
        double radius;
        QTransform transform;
    };
    // Whether an edge meets the pixel grid depends on position times ratio: 3.5 points is off it
    // at 1x but lands on device pixel 7 at 2x, and 3 points at ratio 1.5 falls on 4.5. A 4 x 4
    // rect of radius 2 has no straight edge left between its corners, and a width of 3 is less
    // than the two radii together.
    const Case cases[] = {
        {"a note at 1x", 1, QRectF(3, 2, 180, 90), 2, {}},
        {"a note at 2x", 2, QRectF(3, 2, 180, 90), 2, {}},
        {"moved by the cell's place", 2, QRectF(0, 0, 150, 40), 2, QTransform::fromTranslate(38, 64)},
        {"as small as its corners", 2, QRectF(10, 10, 4, 4), 2, {}},
        {"narrower than its corners", 1, QRectF(10, 10, 3, 30), 2, {}},
        {"a wide radius", 2, QRectF(5, 5, 120, 60), 9, {}},
        {"half points at 1x", 1, QRectF(3.5, 2.5, 180, 90), 2, {}},
        {"half points at 2x", 2, QRectF(3.5, 2.5, 180, 90), 2, {}},
        {"ratio 1.5", 1.5, QRectF(3, 2, 171, 77), 2, {}},
        {"turned", 1, QRectF(20, 10, 100, 50), 2, QTransform().rotate(7)},
        {"no radius", 2, QRectF(3, 2, 60, 30), 0, {}},
    };
    // The half transparent colour catches overlaps: a pixel painted twice would end up about 75%
    // covered instead of 50%.
    const QColor colours[] = {QColor(Qt::white), QColor::fromRgbF(0.95f, 0.95f, 0.95f), QColor(200, 30, 60, 128)};
    for (const Case& c : cases) {
        for (const QColor& colour : colours) {
            // HexArgb keeps the alpha in the failure message, so the last colour reads #80c81e3c.
            SCOPED_TRACE(std::string(c.name) + " " + colour.name(QColor::HexArgb).toStdString());
            const QImage expected = drawn(QSize(200, 120), c.ratio, c.transform, [&](QPainter& painter) {
                painter.setRenderHint(QPainter::Antialiasing);
                QPainterPath shape;
                shape.addRoundedRect(c.rect, c.radius, c.radius);
                painter.fillPath(shape, colour);
            });
            // No antialiasing hint is set here, unlike in the expected image: the function has to
            // give smooth corners without the caller's help.
            const QImage filled = drawn(QSize(200, 120), c.ratio, c.transform,
                                        [&](QPainter& painter) { fillRoundedRect(painter, c.rect, c.radius, colour); });
            // No tolerance: a single pixel that is off by one step in one channel fails the case.
            EXPECT_TRUE(filled == expected);
        }
    }
}

// The cheap outline gives every pixel of the antialiased pen's, whether its edges
// fall on whole device pixels (a card's 1-point border on half points) or not.
TEST(RoundedFill, OutlinesWithThePixelsOfTheAntialiasedPen) {
    struct Case {
        const char* name;
        double ratio;
        QRectF rect;
        double radius;
        double width;
        QTransform transform;
    };
    // The pen is centred on the rect's edge, so its width decides which positions are whole. One
    // point wide at 2.5 covers 2 to 3, and two points wide at 4 covers 3 to 5, both whole pixels
    // at 1x. One point wide at 3 covers 2.5 to 3.5, half of two pixels.
    const Case cases[] = {
        {"a card at 1x", 1, QRectF(2.5, 2.5, 180, 90), 2, 1, {}},
        {"a card at 2x", 2, QRectF(2.5, 2.5, 180, 90), 2, 1, {}},
        {"moved by the cell's place", 2, QRectF(0.5, 0.5, 150, 40), 2, 1, QTransform::fromTranslate(38, 64)},
        {"a 2-point pen on whole points", 1, QRectF(4, 4, 120, 60), 2, 2, {}},
        {"a 2-point pen at 2x", 2, QRectF(4, 4, 120, 60), 2, 2, {}},
        {"a wide radius", 2, QRectF(5.5, 5.5, 120, 60), 9, 1, {}},
        {"a radius off whole points", 1, QRectF(5.5, 5.5, 120, 60), 2.5, 1, {}},
        {"as small as its corners", 2, QRectF(10.5, 10.5, 5, 5), 2, 1, {}},
        {"edges between pixels at 1x", 1, QRectF(3, 2, 180, 90), 2, 1, {}},
        {"ratio 1.5", 1.5, QRectF(2.5, 2.5, 171, 77), 2, 1, {}},
        {"turned", 1, QRectF(20.5, 10.5, 100, 50), 2, 1, QTransform().rotate(7)},
        {"no radius", 2, QRectF(3.5, 2.5, 60, 30), 0, 1, {}},
    };
    // With the translucent colour, sides and corners that overlapped would show as denser spots.
    const QColor colours[] = {QColor::fromRgbF(0.95f, 0.95f, 0.95f), QColor(200, 30, 60, 128)};
    for (const Case& c : cases) {
        for (const QColor& colour : colours) {
            SCOPED_TRACE(std::string(c.name) + " " + colour.name(QColor::HexArgb).toStdString());
            const QImage expected = drawn(QSize(200, 120), c.ratio, c.transform, [&](QPainter& painter) {
                painter.setRenderHint(QPainter::Antialiasing);
                painter.setPen(QPen(colour, c.width));
                painter.setBrush(Qt::NoBrush);
                painter.drawRoundedRect(c.rect, c.radius, c.radius);
            });
            const QImage outlined = drawn(QSize(200, 120), c.ratio, c.transform, [&](QPainter& painter) {
                strokeRoundedRect(painter, c.rect, c.radius, colour, c.width);
            });
            EXPECT_TRUE(outlined == expected);
        }
    }
}

// A card draws its border over the fill: the two together, with either way of
// drawing the border, are what one drawRoundedRect() with that pen and brush gives.
TEST(RoundedFill, UnderABorderPaintsTheRoundedRectOfPenAndBrush) {
    const QColor border = QColor::fromRgbF(0.95f, 0.95f, 0.95f);
    const QColor background = QColor::fromRgbF(0.98f, 0.98f, 0.98f);
    for (const bool cheapBorder : {false, true}) {
        for (const double ratio : {1.0, 2.0}) {
            // The first two cards have their border on whole pixels at 1x, but the edge of the
            // fill runs through the middle of a pixel there. For the third it is the other way
            // round: its fill is on whole pixels and its border spans 9.5 to 10.5.
            for (const QRectF& card :
                 {QRectF(40.5, 19.5, 1075, 112), QRectF(2.5, 2.5, 99, 59), QRectF(10, 10, 60, 30)}) {
                SCOPED_TRACE(::testing::Message() << (cheapBorder ? "strokeRoundedRect, " : "drawRoundedRect, ")
                                                  << ratio << "x, " << card.width() << " x " << card.height());
                const QImage expected = drawn(QSize(1140, 140), ratio, {}, [&](QPainter& painter) {
                    painter.setRenderHint(QPainter::Antialiasing);
                    painter.setPen(QPen(border, 1));
                    painter.setBrush(background);
                    painter.drawRoundedRect(card, 2, 2);
                });
                const QImage filled = drawn(QSize(1140, 140), ratio, {}, [&](QPainter& painter) {
                    // On for both ways of drawing the border: drawRoundedRect() below needs it, so
                    // the case also relies on fillRoundedRect() leaving the hint set.
                    painter.setRenderHint(QPainter::Antialiasing);
                    // The fill goes first, because the inner half of the border lies on top of it;
                    // in the other order the background would cover that half.
                    fillRoundedRect(painter, card, 2, background);
                    if (cheapBorder) {
                        strokeRoundedRect(painter, card, 2, border, 1);
                        return;
                    }
                    painter.setPen(QPen(border, 1));
                    painter.setBrush(Qt::NoBrush);
                    painter.drawRoundedRect(card, 2, 2);
                });
                EXPECT_TRUE(filled == expected);
            }
        }
    }
}

}  // namespace
}  // namespace plimo::app
