// Screen cases of the base views: fills, borders, a capsule, rounded corners,
// gradients and a tinted icon.
#include <QLabel>
#include <QPixmap>

#include "PlimoApp/PUIKit/Icons.hpp"
#include "PlimoApp/PUIKit/ImageTint.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/VQBorderView.hpp"
#include "PlimoApp/PUIKit/VQGradientView.hpp"
#include "PlimoApp/PUIKit/VQRoundedView.hpp"
#include "PlimoApp/PUIKit/VQView.hpp"
#include "tools/screens/ScreenCase.hpp"

namespace plimo::app::screens {
namespace {

// Two rows: four plain fills above, and below them two bordered views and two narrow ones with
// oversized radii. The views are made with `root` as their parent, which deletes them, so the raw
// pointers are never freed here.
std::unique_ptr<QWidget> fills() {
    auto root = std::make_unique<QWidget>();
    const QColor colours[] = {style::accentColor(), style::infoColor(), style::darkFillColor(),
                              style::translucentFillColor()};
    int x = 16;
    for (const QColor& colour : colours) {
        auto* view = new VQView(root.get());
        view->setGeometry(x, 16, 60, 40);
        view->setBackgroundColor(colour);
        // 60 wide plus a gap of 16: the fills start at 16, 92, 168 and 244, and the last ends at
        // 304.
        x += 76;
    }
    auto* bordered = new VQView(root.get());
    bordered->setGeometry(16, 72, 120, 40);
    bordered->setBackgroundColor(style::lightFillColor());
    bordered->setBorderWidth(1);
    bordered->setBorderColor(style::accentColor());
    bordered->setCornerRadius(style::defaultCornerRadius);
    auto* inside = new VQView(root.get());
    inside->setGeometry(152, 72, 120, 40);
    inside->setBackgroundColor(style::lightFillColor());
    inside->setBorderWidth(2);
    inside->setBorderColor(style::infoColor());
    inside->setCornerRadius(8);
    // Together with the view before it, this puts a border drawn with the layer setting beside one
    // drawn without it.
    inside->setUseLayer(true);
    auto* capsule = new VQView(root.get());
    capsule->setGeometry(288, 72, 12, 40);
    capsule->setBackgroundColor(style::accentColor());
    // The radius is more than half the width (10 against 6), so the picture shows how the view
    // handles a radius that does not fit.
    capsule->setCornerRadius(10);
    auto* pill = new VQView(root.get());
    pill->setGeometry(316, 80, 60, 24);
    pill->setBackgroundColor(style::bannerColor());
    // The same question for a wide view: 100 against half the height, 12.
    pill->setCornerRadius(100);
    return root;
}

std::unique_ptr<QWidget> borders() {
    auto root = std::make_unique<QWidget>();
    struct Edge {
        // The rows of `edges` are filled by position, so this order must match them: {false, true,
        // false, false} is the bottom edge alone.
        bool top, bottom, left, right;
    };
    const Edge edges[] = {{true, false, false, false}, {false, true, false, false}, {true, true, true, true}};
    int x = 16;
    for (const Edge& edge : edges) {
        auto* view = new VQBorderView(root.get());
        view->setGeometry(x, 16, 100, 30);
        view->setBackgroundColor(style::lightFillColor());
        view->setBorderColor(style::darkTextColor());
        view->setTopBorder(edge.top);
        view->setBottomBorder(edge.bottom);
        view->setLeftBorder(edge.left);
        view->setRightBorder(edge.right);
        // The three views start at 16, 132 and 248; the last ends at 348, level with the inset
        // view below (16 + 332).
        x += 116;
    }
    auto* inset = new VQBorderView(root.get());
    inset->setGeometry(16, 62, 332, 40);
    inset->setBackgroundColor(Qt::white);
    inset->setBorderColor(style::accentColor());
    inset->setBorderWidth(2);
    // Two edges are on, yet all four insets are set, and they differ between the axes (24 across,
    // 8 down), so a mix-up of the two would show in the picture.
    inset->setBottomBorder(true);
    inset->setLeftBorder(true);
    inset->setLeftInset(24);
    inset->setRightInset(24);
    inset->setTopInset(8);
    inset->setBottomInset(8);
    return root;
}

std::unique_ptr<QWidget> roundedCorners() {
    auto root = std::make_unique<QWidget>();
    // A diagonal pair, the top pair, all but the top left, and none. The last keeps its radius of
    // 16, so it shows that the radius alone rounds nothing without a chosen corner.
    const unsigned sets[] = {topLeftCorner | bottomRightCorner, topLeftCorner | topRightCorner,
                             bottomLeftCorner | bottomRightCorner | topRightCorner, 0};
    int x = 16;
    for (const unsigned corners : sets) {
        auto* view = new VQRoundedView(root.get());
        view->setGeometry(x, 16, 64, 64);
        view->setBackgroundColor(style::infoColor());
        view->setCornerRadius(16);
        view->setCorners(corners);
        x += 80;
    }
    // `x` has moved on by four steps of 80, from 16 to 336, so this view continues the row and
    // ends at 400, 16 short of the case's width.
    auto* outlined = new VQRoundedView(root.get());
    outlined->setGeometry(x, 16, 64, 64);
    outlined->setBackgroundColor(style::lightFillColor());
    outlined->setCornerRadius(12);
    outlined->setCorners(topLeftCorner | topRightCorner | bottomLeftCorner | bottomRightCorner);
    outlined->setBorderWidth(2);
    outlined->setBorderColor(style::accentColor());
    return root;
}

std::unique_ptr<QWidget> gradients() {
    auto root = std::make_unique<QWidget>();
    // Gets nothing but a frame, so it shows the gradient view's own default colours and angle.
    auto* down = new VQGradientView(root.get());
    down->setGeometry(16, 16, 100, 80);
    auto* across = new VQGradientView(root.get());
    across->setGeometry(132, 16, 100, 80);
    across->setAngle(90);
    across->setStartColor(style::accentColor());
    across->setEndColor(style::infoColor());
    auto* three = new VQGradientView(root.get());
    three->setGeometry(248, 16, 100, 80);
    three->setStartColor(style::accentColor());
    // The middle colour is what makes this a three-stop gradient; the angle stays at its default,
    // unlike in the view before.
    three->setMiddleColor(Qt::white);
    three->setEndColor(style::infoColor());
    three->setBottomBorder(true);
    three->setBorderColor(style::darkTextColor());
    return root;
}

std::unique_ptr<QWidget> tintedIcon() {
    auto root = std::make_unique<QWidget>();
    const QColor tints[] = {style::iconColor(), style::accentColor(), style::infoColor(), style::lightIconColor()};
    int x = 16;
    for (const QColor& tint : tints) {
        auto* label = new QLabel(root.get());
        label->setGeometry(x, 16, 32, 32);
        // The icon is fetched and tinted anew for each colour, so no tint is laid over an earlier
        // one.
        QImage icon = tinted(iconImage(QStringLiteral("search"), QSize(32, 32), 2), tint);
        label->setPixmap(QPixmap::fromImage(icon));
        x += 48;
    }
    return root;
}

// Constructing this static adds the cases to the registry. The sizes follow from the frames above
// plus a margin of 16, for example 72 + 40 + 16 = 128 for the fills, so a view that is moved or
// added may need a new size here. Each function runs only when its case's `make` is called.
const ScreenCaseRegistrar registrar({
    {QStringLiteral("base-views"), QStringLiteral("fills-borders-capsule"), QSize(400, 128), fills},
    {QStringLiteral("base-views"), QStringLiteral("border-view-edges"), QSize(364, 118), borders},
    {QStringLiteral("base-views"), QStringLiteral("rounded-corners"), QSize(416, 96), roundedCorners},
    {QStringLiteral("base-views"), QStringLiteral("gradients-0-90-three-stops"), QSize(364, 112), gradients},
    {QStringLiteral("base-views"), QStringLiteral("tinted-search-icon"), QSize(208, 64), tintedIcon},
});

}  // namespace
}  // namespace plimo::app::screens
