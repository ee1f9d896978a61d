/*
 * Checks icon shapes as plain geometry, and the layers and views that draw them through their
 * state, the events they report or the pixels they render. Animations run on the test clock, so a
 * test can stop part way through a morph, look at it, and then run it to its end. The engine
 * behind them is one shared object, which is why some tests also check that nothing is left
 * running on it. The closing test renders icons from many different views at several pixel ratios
 * and measures how far each is from the expected drawing.
 */
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <cmath>
#include <optional>

#include <gtest/gtest.h>

#include "PlimoApp/PUIKit/AnimationEngine.hpp"
#include "PlimoApp/PUIKit/AppCustomizations/SearchItem.hpp"
#include "PlimoApp/PUIKit/AssetView.hpp"
#include "PlimoApp/PUIKit/AttributedButton.hpp"
#include "PlimoApp/PUIKit/IconGeometry.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/VQClipView_NoScroll.hpp"
#include "PlimoApp/PUIKit/VQIconButton.hpp"
#include "PlimoApp/PUIKit/VQImageView.hpp"
#include "PlimoApp/PUIKit/VQInnerShadowView.hpp"
#include "PlimoApp/PUIKit/VQInteractionView.hpp"
#include "PlimoApp/UI/CollectionViewCells/KitCell.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/CatalogCreationType.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/InsertPanel.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/Menus/KitVersionMenu.hpp"
#include "PlimoApp/UI/Dashboard/Inspectors/InspectorSectionHeader.hpp"
#include "PlimoApp/UI/Shell/AboutWindow.hpp"
#include "tests/support/app/AppTestSupport.hpp"

namespace plimo::app {
namespace {

using testing::pixelAt;
using testing::render;
using testing::testClock;

// Moves the clock on in frame-sized steps instead of one jump, so that the animations pass through
// their frames. The 0.6 s must outlast whatever the caller started; a longer animation would still
// be running afterwards.
void finishAnimations() { testClock().advanceInSteps(0.6, AnimationEngine::kFrameInterval); }

// Compares x and y separately, so the tolerance is a box and not a circle: with 1.0, a point off
// by 0.9 both ways passes although it is about 1.27 away. A difference of exactly the tolerance
// passes as well.
bool near(const IconPolyline& a, const IconPolyline& b, double tolerance) {
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::abs(a[i].x() - b[i].x()) > tolerance || std::abs(a[i].y() - b[i].y()) > tolerance) {
            return false;
        }
    }
    return true;
}

// Bar ends (start, end) of each bar at 24 x 24 with bars 1 wide; hidden bars sit
// at the centre (12, 12).
TEST(IconGeometry, AllTwelveTypes) {
    const IconFrame frame{{24, 24}, {24, 24}, 1};
    // The inset is a third of the square root of the icon's side: sqrt(24) is 4.899, which gives
    // 1.633. The hamburger's outer bars therefore lie at y 2.133 and 21.867.
    const double d = std::sqrt(24.0) / 3;
    EXPECT_NEAR(d, 1.633, 0.001);
    EXPECT_NEAR(iconBarInset(frame), d, 1e-9);
    // Half a bar in from each edge, so that a stroke 1 wide stays within 0 to 24.
    const double lo = 0.5;
    const double hi = 23.5;
    const QPointF c(12, 12);
    struct Bar {
        QPointF start;
        QPointF end;
        double opacity;
    };
    struct Case {
        VQIconType type;
        std::array<Bar, 3> bars;
    };
    // A hidden bar collapses to the centre point with opacity 0. It still has a position, from
    // which it can grow when the icon changes.
    const Bar off{c, c, 0};
    // The drawn shapes' rectangle: 1 (half a bar, then 1) inside the icon, 2 with the extra point.
    const double s0 = 1;
    const double s1 = 23;
    const double m0 = 2;
    const double m1 = 22;
    // 20 here, so the fractions below are 5 for a quarter and 6.667 for a third.
    const double h = m1 - m0;
    // Worked through: the right chevron's back lies at x 12 - 22 / 4 = 6.5, the down chevron's
    // ends at y 12 - 5 = 7, and the check mark runs from (2, 12) to (22, 5.333). The warning's
    // stem ends at 15, which is 22 - 6.667 = 15.333 rounded.
    const Case cases[] = {
        {VQIconType::none, {off, off, off}},
        {VQIconType::hamburger,
         {Bar{{lo, lo + d}, {hi, lo + d}, 1}, Bar{{lo, 12}, {hi, 12}, 1}, Bar{{lo, hi - d}, {hi, hi - d}, 1}}},
        {VQIconType::close,
         {Bar{{hi - d, lo + d}, {lo + d, hi - d}, 1}, off, Bar{{hi - d, hi - d}, {lo + d, lo + d}, 1}}},
        {VQIconType::add, {Bar{{12, lo}, {12, hi}, 1}, off, Bar{{hi, 12}, {lo, 12}, 1}}},
        {VQIconType::angleLeft, {Bar{{12, lo}, {lo, 12}, 1}, off, Bar{{lo, 12}, {12, hi}, 1}}},
        {VQIconType::angleRight, {Bar{{12 - (s1 - s0) / 4, s0}, {12 - (s1 - s0) / 4, s1}, 1}, off, off}},
        {VQIconType::angleDown, {Bar{{m0, 12 - h / 4}, {m1, 12 - h / 4}, 1}, off, off}},
        {VQIconType::angleUp, {Bar{{m0, 12 + h / 4}, {m1, 12 + h / 4}, 1}, off, off}},
        {VQIconType::arrowLeft, {Bar{{12, lo}, {lo, 12}, 1}, Bar{{lo, 12}, {hi, 12}, 1}, Bar{{lo, 12}, {12, hi}, 1}}},
        {VQIconType::arrowRight, {Bar{{hi, 12}, {12, hi}, 1}, Bar{{hi, 12}, {lo, 12}, 1}, Bar{{12, lo}, {hi, 12}, 1}}},
        {VQIconType::checkmark, {Bar{{m0, 12}, {m1, 12 - h / 3}, 1}, off, off}},
        {VQIconType::warning,
         {Bar{{12, 2}, {12, std::round(m1 - h / 3)}, 1}, Bar{{12, m1 - 0.5}, {12 - 0.43, m1 + 0.25}, 1}, off}},
    };
    // A new icon type without a row here stops the test before the loop, so no type goes unchecked
    // unnoticed.
    ASSERT_EQ(std::size(cases), static_cast<std::size_t>(kIconTypeCount));
    for (const Case& test : cases) {
        const IconShape shape = iconShape(test.type, frame);
        for (std::size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(::testing::Message() << "type " << static_cast<int>(test.type) << " bar " << i + 1);
            const IconBar& bar = shape.bars[i];
            // A bar is three points, and the table holds only the first and last. A middle point
            // is checked further down, for the two shapes that bend there.
            EXPECT_NEAR(bar.points[0].x(), test.bars[i].start.x(), 1e-6);
            EXPECT_NEAR(bar.points[0].y(), test.bars[i].start.y(), 1e-6);
            EXPECT_NEAR(bar.points[2].x(), test.bars[i].end.x(), 1e-6);
            EXPECT_NEAR(bar.points[2].y(), test.bars[i].end.y(), 1e-6);
            EXPECT_EQ(bar.opacity, test.bars[i].opacity);
        }
    }
    EXPECT_EQ(iconShape(VQIconType::none, frame).duration, 0.08);
    // The chevron's tip and the check's corner are the middle points.
    EXPECT_EQ(iconShape(VQIconType::angleRight, frame).bars[0].points[1], QPointF(12 + (s1 - s0) / 4, 12));
    // The corner comes to (7, 18.667). QPointF's == allows for rounding, so thirds can be compared
    // without an explicit tolerance.
    EXPECT_EQ(iconShape(VQIconType::checkmark, frame).bars[0].points[1], QPointF(m0 + h / 4, 12 + h / 3));
}

TEST(VQIconButton, AutoDisableAndHoverTint) {
    VQIconButton button;
    button.resize(24, 24);
    button.show();
    EXPECT_EQ(button.icon(), VQIconType::hamburger);
    EXPECT_EQ(button.tintColor(), QColor(Qt::lightGray));

    button.setAutoDisable(true);
    button.setIcon(VQIconType::none, true);
    // Enablement follows the new icon at once, while the bars only reach opacity 0 when the
    // animation is over.
    EXPECT_FALSE(button.isEnabled());
    finishAnimations();
    EXPECT_EQ(button.iconLayer().barOpacity(0), 0);
    button.setIcon(VQIconType::close, true);
    EXPECT_TRUE(button.isEnabled());
    button.setAutoDisable(false);
    button.setEnabled(false);
    // With auto-disable off, setting an icon enables the button, even for none and even right
    // after setEnabled(false). A caller that wants it disabled has to disable it after setting the
    // icon.
    button.setIcon(VQIconType::none, false);
    EXPECT_TRUE(button.isEnabled());

    button.setHovered(true);
    EXPECT_EQ(button.iconLayer().strokeColor(), QColor(Qt::lightGray));  // no highlight colour
    button.setHovered(false);
    button.setHighlightTintColor(QColor(Qt::red));
    button.setHovered(true);
    EXPECT_EQ(button.iconLayer().strokeColor(), QColor(Qt::red));  // fadeDuration 0: at once
    button.setHovered(false);
    EXPECT_EQ(button.iconLayer().strokeColor(), QColor(Qt::lightGray));
}

TEST(VQIconButton, MorphsAndResizes) {
    VQIconButton button;
    button.resize(24, 24);
    button.show();
    // The widget's size, the icon's size and the bar width. After the resize below only the first
    // changes: the icon stays 24 x 24 inside 48 x 48.
    const IconFrame frame{{24, 24}, {24, 24}, 1};
    button.setIcon(VQIconType::close, true);
    testClock().advance(0.05);
    const IconPolyline midway = button.iconLayer().bar(0);
    EXPECT_NE(midway, iconShape(VQIconType::close, frame).bars[0].points);  // still on its way
    finishAnimations();
    EXPECT_EQ(button.iconLayer().bar(0), iconShape(VQIconType::close, frame).bars[0].points);

    button.resize(48, 48);  // a new frame redraws at once
    QApplication::processEvents();
    EXPECT_EQ(button.iconLayer().bar(0), iconShape(VQIconType::close, {{48, 48}, {24, 24}, 1}).bars[0].points);
    // A new bar width alone doesn't move the bars already drawn: the expected shape is still the
    // one for a width of 1.
    button.setBarWidth(3);
    EXPECT_EQ(button.iconLayer().bar(0), iconShape(VQIconType::close, {{48, 48}, {24, 24}, 1}).bars[0].points);
}

TEST(VQIconLayer, CheckMarkDrawsInStepsAndANewTypeVoidsThem) {
    VQIconLayer layer;
    layer.setFrame({0, 0, 24, 24});
    const IconFrame frame{{24, 24}, {24, 24}, 1};
    // Starts from no icon, without animation, so that the check mark has no earlier bars to morph
    // from.
    layer.setType(VQIconType::none, false);
    layer.setType(VQIconType::checkmark, true);
    // The stub is in place before the clock has moved at all, although the change is animated.
    EXPECT_EQ(layer.bar(0), checkStub(frame));
    // Steps of 0.005 s are half the first wait, fine enough to stop inside it.
    testClock().advanceInSteps(0.005, 0.005);
    EXPECT_EQ(layer.bar(0), checkStub(frame));  // the first step waits 0.01 s
    // Brings the total to 0.125 s since the type was set.
    testClock().advanceInSteps(0.12, 0.005);
    // Most of the way along the first stroke, just before the last step begins.
    EXPECT_TRUE(near(layer.bar(0), checkFirstStroke(frame), 1.0))
        << layer.bar(0)[2].x() << "," << layer.bar(0)[2].y() << " vs " << checkFirstStroke(frame)[2].x() << ","
        << checkFirstStroke(frame)[2].y();
    // At 0.325 s in total the mark must have reached its final shape exactly, not just nearly.
    testClock().advanceInSteps(0.2, 0.005);
    EXPECT_EQ(layer.bar(0), iconShape(VQIconType::checkmark, frame).bars[0].points);

    layer.setType(VQIconType::none, false);
    layer.setType(VQIconType::checkmark, true);
    layer.setType(VQIconType::none, false);  // before the steps run
    // Longer than the 0.325 s in which the whole mark was drawn above, so a step still pending
    // would have run by now and drawn over the empty icon.
    testClock().advanceInSteps(0.5, 0.005);
    EXPECT_EQ(layer.bar(0), iconShape(VQIconType::none, frame).bars[0].points);
    EXPECT_EQ(layer.type(), VQIconType::none);
}

TEST(AttributedButton, TitleSwapsOnHoverAndKeepsItsColours) {
    AttributedButton button;
    StyledText::Attributes red;
    red.foregroundColor = StyledText::Color{1, 0, 0, 1};
    // Both titles have the same words, so the checks can only tell them apart by their attributes.
    const StyledText rest("Forgot password?", red);
    const StyledText hover("Forgot password?", {});
    button.setAttrTitle(rest);
    EXPECT_EQ(button.shownTitle(), rest);
    button.setHovered(true);
    EXPECT_EQ(button.shownTitle(), rest);  // no hover title yet
    button.setHovered(false);
    button.setAttrTitleHover(hover);
    button.setHovered(true);
    EXPECT_EQ(button.shownTitle(), hover);
    button.setHovered(false);
    EXPECT_EQ(button.shownTitle(), rest);
    // The button's own title colour must not override the red carried by the styled text.
    button.setTitleColor(QColor(Qt::blue));
    EXPECT_EQ(button.shownTitle(), rest);
}

TEST(AssetView, ImageFrameTable) {
    struct Case {
        double width;
        QSizeF dimensions;
        bool cover;
        QRectF expected;
    };
    // A picture smaller than the square keeps its size and is centred: 50 x 40 in 100 starts at
    // (25, 30). A larger one shrinks to leave 8 at each side: 400 becomes 84, a factor of 0.21, so
    // 200 becomes 42 and starts at y 29. With cover, or with unknown dimensions of 0, the whole
    // square is used.
    const Case cases[] = {
        {100, {50, 40}, false, {25, 30, 50, 40}},  {100, {400, 200}, false, {8, 29, 84, 42}},
        {101, {400, 200}, true, {0, 0, 101, 101}}, {100, {0, 0}, false, {0, 0, 100, 100}},
        {100, {0, 0}, true, {0, 0, 100, 100}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(assetImageFrame(c.width, c.dimensions, c.cover), c.expected) << c.width;
    }
    AssetView view;
    view.resize(100, 30);
    EXPECT_EQ(view.imageFrame(), QRectF(0, 0, 100, 100));  // whatever its height
}

TEST(ImageLayer, CoverCropsStretchSqueezesAndOnlyAskedFadesAnimate) {
    QImage image(200, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::blue);
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 50; ++x) {
            image.setPixelColor(x, y, Qt::red);  // the left quarter
        }
    }
    ImageLayer layer;
    layer.setFrame({0, 0, 100, 100});
    QImage canvas(100, 100, QImage::Format_ARGB32_Premultiplied);
    // The canvas is cleared each time; otherwise the previous picture would still be there when a
    // null image draws nothing.
    auto paint = [&] {
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        layer.paint(painter);
    };
    // Stretched, the 200 wide source is halved, so x 10 shows source column 20, which is red.
    // Cover keeps the scale at 1 and cuts 50 columns off each side, so x 10 then shows column 60,
    // which is blue.
    layer.setImage(image, false, false);
    paint();
    EXPECT_EQ(canvas.pixelColor(10, 50), QColor(Qt::red));
    layer.setImage(image, true, false);
    paint();
    EXPECT_EQ(canvas.pixelColor(10, 50), QColor(Qt::blue));  // the left quarter is cut off
    EXPECT_EQ(AnimationEngine::shared().runningCount(), 0u);
    layer.setImage(QImage(), false, false);
    paint();
    EXPECT_EQ(canvas.pixelColor(50, 50).alpha(), 0);
    layer.setImage(image, false, true);
    // A fade that was asked for starts at 0 and moves only with the clock.
    EXPECT_NEAR(layer.fadeProgress(), 0, 1e-9);
    finishAnimations();
    EXPECT_EQ(layer.fadeProgress(), 1);
}

TEST(VQInteractionView, EnterExitMovesAndDisabling) {
    QWidget window;
    window.resize(200, 100);
    VQInteractionView view(&window);
    view.setGeometry(10, 10, 80, 80);
    std::vector<std::string> events;
    view.onInteraction = [&](VQInteractionView::Interaction interaction, QPointF point) {
        switch (interaction) {
        case VQInteractionView::Interaction::entered: events.push_back("entered"); break;
        case VQInteractionView::Interaction::exited: events.push_back("exited"); break;
        case VQInteractionView::Interaction::moved:
            // Moves record their x, so that the test can see which coordinates the point is given
            // in.
            events.push_back("moved " + std::to_string(static_cast<int>(point.x())));
            break;
        }
    };
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::mouseMove(window.windowHandle(), QPoint(30, 30));
    QTest::mouseMove(window.windowHandle(), QPoint(40, 30));
    QTest::mouseMove(window.windowHandle(), QPoint(150, 30));
    // The move from 30 to 40 stays inside the view and isn't reported, because move reports are
    // off until asked for.
    EXPECT_EQ(events, (std::vector<std::string>{"entered", "exited"}));
    events.clear();
    view.setReportsMoves(true);
    QTest::mouseMove(window.windowHandle(), QPoint(30, 30));
    QTest::mouseMove(window.windowHandle(), QPoint(40, 30));
    // Only the first and last events are pinned, so a move reported together with the entry is
    // allowed.
    EXPECT_EQ(events.front(), "entered");
    // Window x 40 less the view's left edge at 10: points are in the view's own coordinates.
    EXPECT_EQ(events.back(), "moved 30");
    events.clear();
    // Switched off while the pointer is inside, so even the exit that would otherwise follow goes
    // unreported.
    view.setTrackingEnabled(false);
    QTest::mouseMove(window.windowHandle(), QPoint(150, 30));
    EXPECT_TRUE(events.empty());
}

TEST(VQClipView_NoScroll, TheWheelScrollsNothing) {
    VQClipView_NoScroll area;
    area.resize(100, 100);
    auto* content = new QWidget;
    // Ten times as tall as the area, so there is room to scroll, and a value of 0 means the wheel
    // was ignored.
    content->resize(100, 1000);
    area.setWidget(content);
    area.show();
    QWheelEvent wheel(QPointF(50, 50), area.mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(area.viewport(), &wheel);
    EXPECT_EQ(area.verticalScrollBar()->value(), 0);
}

TEST(VQInnerShadowView, ShadowOnlyWhereItFallsInside) {
    VQInnerShadowView view;
    view.resize(60, 40);
    const QImage none = render(view, 1);
    EXPECT_EQ(pixelAt(none, 30, 1).alpha(), 0);
    EXPECT_EQ(pixelAt(none, 1, 20).alpha(), 0);
    view.setShadowRadius(4);
    // Shifts the shadow upwards, which should make it heavier along the top than along the bottom.
    view.setShadowOffset({0, -2});
    for (const double ratio : {1.0, 2.0}) {
        const QImage image = render(view, ratio);
        // Both points lie half a unit in from their edge, so the comparison is fair. The middle,
        // 20 from either edge, is well out of reach of a radius of 4.
        EXPECT_GT(pixelAt(image, 30, 0.5).alpha(), pixelAt(image, 30, 39.5).alpha());  // along the top
        EXPECT_GT(pixelAt(image, 30, 0.5).alpha(), 40);
        EXPECT_EQ(pixelAt(image, 30, 20).alpha(), 0);  // the middle stays clear
    }
}

// Every view that shows a named icon draws it for the pixel ratio it is shown at: a
// render into an image of each ratio gives the icon drawn at that ratio, not one
// drawn at 2 and scaled.
TEST(IconLook, EachViewDrawsItsIconForTheRatioItIsShownAt) {
    struct Row {
        const char* view;
        QWidget* widget;  // what is rendered
        QString icon;
        QSizeF iconSize;
        std::optional<QColor> tint;
        QColor under;  // the widget's fill around the icon
    };
    // Takes the tint and fill from the button itself, so that a row follows the button's current
    // style. White stands in where no background is in force.
    const auto buttonRow = [](const char* view, VQButton* button, const QString& icon, QSizeF size) {
        return Row{
            view, button, icon, size, button->imageTintInForce(), button->backgroundInForce().value_or(Qt::white)};
    };
    VQImageView imageView;
    imageView.resize(20, 20);
    imageView.setTintColor(QColor(200, 40, 40));
    imageView.setIcon(QStringLiteral("checkmark"), QSize(16, 16));
    VQButton button;
    button.resize(24, 24);
    button.setBackgroundColor(QColor(230, 230, 230));
    button.setImageTint(QColor(40, 40, 200));
    button.setIcon(QStringLiteral("kit_options"), QSize(16, 16));
    SearchItem search;
    search.button()->resize(24, 24);
    InspectorSectionHeader header;
    KitCell kit;
    InsertActionItem insert(QStringLiteral("Edit"), QStringLiteral("insert_reorder"), {});
    DragItemView tile(CatalogCreationType::fileAsset, {});
    VersionPickerCell version;
    version.imageView()->resize(16, 16);
    AboutWindow about;
    auto* logo = about.findChild<VQImageView*>();
    // The rows below read the logo's size, so the test has to stop here if there is no logo.
    ASSERT_NE(logo, nullptr);
    const Row rows[] = {
        {"image view", &imageView, QStringLiteral("checkmark"), QSizeF(16, 16), QColor(200, 40, 40), Qt::white},
        buttonRow("button", &button, QStringLiteral("kit_options"), QSizeF(16, 16)),
        buttonRow("toolbar filter", search.button(), QStringLiteral("search"), QSizeF(12, 12)),
        buttonRow("inspector section header", header.button(), QStringLiteral("kit_options"), QSizeF(16, 16)),
        buttonRow("kit card options", kit.optionsButton(), QStringLiteral("kit_options"), QSizeF(16, 16)),
        buttonRow("kit card favourite", kit.favoriteButton(), QStringLiteral("favorite"), QSizeF(16, 16)),
        buttonRow("insert panel's edit button", insert.button(), QStringLiteral("insert_reorder"), QSizeF(20, 20)),
        {"insert panel's tile", &tile, tileIconName(CatalogCreationType::fileAsset), QSizeF(tile.size()),
         style::iconColor(), Qt::white},
        {"version menu", version.imageView(), QStringLiteral("checkmark"), QSizeF(16, 16), std::nullopt, Qt::white},
        {"about", logo, QStringLiteral("logo"), QSizeF(logo->size()), std::nullopt, Qt::white},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.view);
        // An empty widget would render nothing to compare, so its size is checked first.
        ASSERT_FALSE(row.widget->size().isEmpty());
        // The icon is expected in the centre: 16 x 16 in a 24 x 24 button starts at (4, 4).
        const QRectF icon(QPointF((row.widget->width() - row.iconSize.width()) / 2,
                                  (row.widget->height() - row.iconSize.height()) / 2),
                          row.iconSize);
        // 2 again: back to a ratio drawn before.
        for (const double ratio : {1.0, 1.5, 2.0, 3.0, 2.0}) {
            SCOPED_TRACE(ratio);
            EXPECT_LE(testing::iconMismatch(*row.widget, icon, row.icon, row.tint, row.under, ratio), 2);
        }
    }
    // The views' own fades end here, not in a later test.
    finishAnimations();
    EXPECT_EQ(AnimationEngine::shared().runningCount(), 0u);
}

}  // namespace
}  // namespace plimo::app
