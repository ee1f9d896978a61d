// Screen cases of the kit's controls: buttons in their styles and states,
// bordered and drag buttons, labels and text cells, text fields and views, image
// views, the inner shadow, the vector icons, the attributed button and the asset
// view.
#include <QLinearGradient>
#include <QPainter>

#include "PlimoApp/PUIKit/AnimationEngine.hpp"
#include "PlimoApp/PUIKit/AssetView.hpp"
#include "PlimoApp/PUIKit/AttributedButton.hpp"
#include "PlimoApp/PUIKit/DragButton.hpp"
#include "PlimoApp/PUIKit/Icons.hpp"
#include "PlimoApp/PUIKit/ImageSizing.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/UIClock.hpp"
#include "PlimoApp/PUIKit/VQBorderedButton.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/PUIKit/VQIconButton.hpp"
#include "PlimoApp/PUIKit/VQIconView.hpp"
#include "PlimoApp/PUIKit/VQImageView.hpp"
#include "PlimoApp/PUIKit/VQInnerShadowView.hpp"
#include "PlimoApp/PUIKit/VQLabel.hpp"
#include "PlimoApp/PUIKit/VQTextField.hpp"
#include "PlimoApp/PUIKit/VQTextFieldCell.hpp"
#include "PlimoApp/PUIKit/VQTextView.hpp"
#include "tools/screens/ScreenCase.hpp"

namespace plimo::app::screens {
namespace {

// Builds small still scenes of the kit's widgets, each in several looks side by side, and
// registers them by group and name. A builder makes a parentless root, places children on it at
// fixed coordinates and returns it; the children belong to the root through Qt's parent link. No
// builder sizes its root, so the size listed in the registrar has to cover the coordinates used.
// Looks that normally need a pointer or keyboard focus are set by hand. The icon morph also swaps
// the program-wide clock, and has to put it back before returning.
VQLabel* caption(const QString& text, QWidget* parent, int x, int y, int width = 90) {
    auto* label = new VQLabel(text, parent);
    label->setFont(style::defaultFont());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style::mediumTextColor());
    label->setPalette(palette);
    label->setGeometry(x, y, width, 26);
    return label;
}

// A lasting hover look: with tracking on, showing the button would drop it, as
// the pointer is elsewhere.
void showHovered(VQButton& button, bool hovered) {
    // Passing false does nothing at all, so loops can call this for each button and leave the
    // others with their normal tracking.
    if (hovered) {
        button.disableTracking();
        button.setStayHighlighted(true);
        button.setHovered(true);
    }
}

// A wide picture with a gradient, a circle and a corner mark, so crops and fits show.
QImage samplePicture() {
    // The pixels of a new QImage are undefined, so the gradient fill over the whole rectangle has
    // to come before the shapes.
    QImage image(400, 200, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 400, 0);
    gradient.setColorAt(0, style::accentColor());
    gradient.setColorAt(1, style::infoColor());
    painter.fillRect(image.rect(), gradient);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::white);
    // Without this the default pen would outline the circle and make the corner mark one pixel
    // larger each way.
    painter.setPen(Qt::NoPen);
    // The circle spans x 140 to 260 and y 40 to 160. The picture is twice as wide as high, so in a
    // square of 100 it fits at 100 by 50, while filling the square takes 200 by 100 and loses half
    // the width.
    painter.drawEllipse(QPointF(200, 100), 60, 60);
    painter.setBrush(style::darkTextColor());
    painter.drawRect(0, 0, 40, 40);
    return image;
}

// A grid with one row per style and one column per state. Columns start at 96, 208 and 320 and
// rows at 36, 76, 116 and 156, so the last button ends at (416, 182), inside the registered 440 by
// 200.
std::unique_ptr<QWidget> buttonStyles() {
    auto root = std::make_unique<QWidget>();
    const std::pair<const char*, PMButtonStyle> styles[] = {{"primary", PMButtonStyle::primary},
                                                            {"secondary", PMButtonStyle::secondary},
                                                            {"cancel", PMButtonStyle::cancel},
                                                            {"subtle", PMButtonStyle::subtle}};
    const char* states[] = {"normal", "hovered", "disabled"};
    for (int column = 0; column < 3; ++column) {
        caption(QString::fromLatin1(states[column]), root.get(), 96 + column * 112, 8);
    }
    int y = 36;
    for (const auto& [name, buttonStyle] : styles) {
        caption(QString::fromLatin1(name), root.get(), 16, y);
        for (int column = 0; column < 3; ++column) {
            auto* button = new VQButton(root.get());
            // Only the cancel style is given a border width here; the other three keep whatever
            // width they have by default.
            if (buttonStyle == PMButtonStyle::cancel) {
                button->setBorderWidth(1);
            }
            button->apply(buttonStyle);
            button->setTitle(QStringLiteral("Continue"));
            button->setGeometry(96 + column * 112, y, 96, 26);
            // Column 1 gets the lasting hover look and column 2 is really disabled, matching the
            // order of the names in states. Reordering that array means changing these two tests
            // as well.
            showHovered(*button, column == 1);
            button->setEnabled(column != 2);
        }
        y += 40;
    }
    return root;
}

std::unique_ptr<QWidget> borderedAndDrag() {
    auto root = std::make_unique<QWidget>();
    const char* tabs[] = {"Installed", "Google", "Adobe"};
    // The tabs are 96 wide and 96 apart, so they touch and their bottom borders read as one line
    // from 16 to 304. The first one poses as the selected tab, with darker text and a thicker
    // accent border.
    for (int i = 0; i < 3; ++i) {
        auto* tab = new VQBorderedButton(root.get());
        tab->setTitle(QString::fromLatin1(tabs[i]));
        tab->setFont(style::defaultFont());
        tab->setTitleColor(i == 0 ? style::darkTextColor() : style::mediumTextColor());
        tab->setBackgroundColor(style::lightFillColor());
        tab->setBottomBorder(true);
        tab->setBorderWidth(i == 0 ? 2 : 1);
        tab->setBorderColor(i == 0 ? style::accentColor() : style::lineColor());
        tab->setGeometry(16 + i * 96, 16, 96, 32);
    }
    auto* inset = new VQBorderedButton(root.get());
    inset->setTitle(QStringLiteral("Insets 10"));
    inset->setFont(style::defaultFont());
    inset->setTopBorder(true);
    inset->setBottomBorder(true);
    inset->setLeftInset(10);
    inset->setRightInset(10);
    inset->setBorderWidth(2);
    inset->setBorderColor(style::infoColor());
    inset->setGeometry(16, 64, 120, 32);
    auto* drag = new DragButton(root.get());
    drag->setText(QStringLiteral("Drag or click"));
    drag->setGeometry(160, 64, 140, 32);
    return root;
}

// The grey backgrounds make the edges of the cells visible, so the position of the text inside
// each 22 pixel height can be judged.
std::unique_ptr<QWidget> labelsAndCells() {
    auto root = std::make_unique<QWidget>();
    auto* bold = new VQLabel(QStringLiteral("Design system kits"), root.get());
    bold->setFont(style::defaultBoldFont());
    bold->setGeometry(16, 12, 300, 20);
    auto* plain = new VQLabel(QStringLiteral("A click-through label in medium grey"), root.get());
    plain->setFont(style::defaultFont());
    QPalette palette = plain->palette();
    palette.setColor(QPalette::WindowText, style::mediumTextColor());
    plain->setPalette(palette);
    plain->setGeometry(16, 34, 300, 20);
    auto* centred = new VQTextFieldCell(root.get());
    centred->setText(QStringLiteral("Centred in 22"));
    centred->setGeometry(16, 64, 150, 22);
    centred->setStyleSheet(QStringLiteral("background: #f2f2f2"));
    auto* inset = new VQTextFieldCell(root.get());
    // The pair {4, 2} is the one named in the cell's text; change both together.
    inset->options = {false, 0, {4, 2}};
    inset->setText(QStringLiteral("Insets (4, 2)"));
    inset->setGeometry(176, 64, 150, 22);
    inset->setStyleSheet(QStringLiteral("background: #f2f2f2"));
    auto* secure = new VQSecureTextFieldCell(root.get());
    secure->setText(QStringLiteral("secret"));
    secure->setGeometry(16, 96, 150, 22);
    secure->setStyleSheet(QStringLiteral("background: #f2f2f2"));
    return root;
}

// Four fields with the same base look, 36 apart; the branches at the end of the loop then change
// single properties. Field 0 matches no branch and stays as set up, showing its placeholder.
std::unique_ptr<QWidget> textFields() {
    auto root = std::make_unique<QWidget>();
    const char* states[] = {"empty", "hovered", "focused", "disabled"};
    for (int i = 0; i < 4; ++i) {
        caption(QString::fromLatin1(states[i]), root.get(), 16, 12 + i * 36);
        auto* field = new VQTextField(root.get());
        field->setGeometry(100, 12 + i * 36, 220, 26);
        field->setFont(style::defaultFont());
        field->setCornerRadius(style::defaultCornerRadius);
        field->setBackgroundColor(style::lightFillColor());
        field->setHoverBackgroundColor(style::fillColor());
        field->setBorderWidth(1);
        field->setBorderColor(style::lineColor());
        field->setPlaceholderText(QStringLiteral("Search kits"));
        field->setPlaceholderColor(style::lightTextColor());
        field->setTextMargins(6, 0, 6, 0);
        if (i == 1) {
            // The hover colour is put on directly, as no pointer is over the field. It is the same
            // colour as the hover background set above, and has to follow it if that changes.
            field->setDisplayedBackground(style::fillColor());
        } else if (i == 2) {
            field->setText(QStringLiteral("Buttons"));
            // Focus is imitated by the border colour alone; the field does not take the keyboard
            // focus.
            field->setBorderColor(style::infoColor());
        } else if (i == 3) {
            field->setText(QStringLiteral("Locked"));
            field->setEnabled(false);
        }
    }
    return root;
}

// No text is set, because the placeholder is what this case is meant to show.
std::unique_ptr<QWidget> textView() {
    auto root = std::make_unique<QWidget>();
    auto* view = new VQTextView(root.get());
    view->setGeometry(16, 16, 300, 90);
    view->setFont(style::defaultFont());
    view->setPlaceholder(QStringLiteral("Tell us what happened"));
    return root;
}

// Four square views, 116 apart, ending at 464 of the registered 480. The first three start from
// the same wide picture, so their differences come from the sizing and the corner radius.
std::unique_ptr<QWidget> imageViews() {
    auto root = std::make_unique<QWidget>();
    const QImage picture = samplePicture();
    const char* names[] = {"fitted", "cropped", "rounded", "tinted"};
    for (int i = 0; i < 4; ++i) {
        caption(QString::fromLatin1(names[i]), root.get(), 16 + i * 116, 8);
        auto* view = new VQImageView(root.get());
        view->setGeometry(16 + i * 116, 36, 100, 100);
        view->setBackgroundColor(style::fillColor());
        // Equal to the size of the view set above, so the prepared images match the area they are
        // shown in.
        const QSizeF size(100, 100);
        switch (i) {
        case 0: view->setImage(scaledToFit(picture, size, 2)); break;
        case 1: view->setImage(croppedToFill(picture, size, 2)); break;
        case 2:
            view->setImage(croppedToFill(picture, size, 2));
            // Half the side of 100, which turns the square into a full circle.
            view->setCornerRadius(50);
            break;
        default:
            // Tinting keeps each pixel's alpha: the icon's shape in the tint.
            view->setImage(iconImage(QStringLiteral("search"), QSize(48, 48), 2));
            view->setCornerRadius(12);
            view->setTintColor(style::accentColor());
            break;
        }
    }
    return root;
}

// Each setting is a corner radius, a shadow radius and an offset. The first two pairs differ in
// both radii, and the last one drops the offset so the shadow is even on all sides.
std::unique_ptr<QWidget> innerShadow() {
    auto root = std::make_unique<QWidget>();
    const std::tuple<double, double, QPointF> settings[] = {{0, 4, {0, -2}}, {8, 6, {0, -2}}, {8, 10, {0, 0}}};
    int x = 16;
    for (const auto& [radius, blur, offset] : settings) {
        // The plain backing is a sibling created before the shadow view, and Qt stacks later
        // siblings on top, so the shadow is drawn over it.
        auto* back = new QWidget(root.get());
        back->setGeometry(x, 16, 120, 80);
        back->setStyleSheet(QStringLiteral("background: #fafafa"));
        auto* shadow = new VQInnerShadowView(root.get());
        shadow->setGeometry(x, 16, 120, 80);
        shadow->setCornerRadius(radius);
        shadow->setShadowRadius(blur);
        shadow->setShadowOffset(offset);
        // The width of 120 plus a gap of 16.
        x += 136;
    }
    return root;
}

// Shows each icon type, six to a row with a step of 44. Type 7, for example, lands in column 1 of
// row 1, at (60, 60). Two rows end at y 92, within the registered height of 108; a thirteenth type
// would start a third row at y 104 and be cut off, so the size has to grow with the count.
std::unique_ptr<QWidget> icons() {
    auto root = std::make_unique<QWidget>();
    for (int i = 0; i < kIconTypeCount; ++i) {
        auto* view = new VQIconView(root.get());
        view->setGeometry(16 + (i % 6) * 44, 16 + (i / 6) * 44, 32, 32);
        view->setBackgroundColor(style::lightFillColor());
        view->setTintColor(style::iconColor());
        view->setBarWidth(1.5);
        // The cast relies on the enum's values running from 0 to kIconTypeCount - 1 without gaps.
        view->iconLayer().setType(static_cast<VQIconType>(i), false);
    }
    return root;
}

// The left button shows the hover tint and is finished before the clock is swapped; the right one
// is caught in the middle of changing its icon.
std::unique_ptr<QWidget> iconHoverAndMorph() {
    auto root = std::make_unique<QWidget>();
    caption(QStringLiteral("hovered"), root.get(), 16, 8);
    auto* hovered = new VQIconButton(root.get());
    hovered->setGeometry(16, 36, 32, 32);
    hovered->setTintColor(style::iconColor());
    hovered->setHighlightTintColor(style::accentColor());
    hovered->setIcon(VQIconType::close, false);
    showHovered(*hovered, true);

    caption(QStringLiteral("menu to close, halfway"), root.get(), 100, 8, 200);
    // A manual clock holds the morph halfway; its animations are stopped where
    // they stand before the program's own clock comes back.
    UIClock::install(std::make_unique<ManualClock>());
    auto* morphing = new VQIconButton(root.get());
    morphing->setGeometry(100, 36, 32, 32);
    morphing->setTintColor(style::iconColor());
    // Qt holds back the resize event of a widget that has not been shown, so the layer gets its
    // frame by hand, equal to the button's size, before the morph starts.
    morphing->iconLayer().setFrame(QRectF(0, 0, 32, 32));
    // No icon was set before, so the morph starts from the one a new button has. The true asks for
    // the animated change, where the other button passes false.
    morphing->setIcon(VQIconType::close, true);
    // The cast is valid only while the manual clock is installed, so this has to stay between the
    // two install calls. Steps of half a frame interval keep the clock from jumping over frames.
    static_cast<ManualClock&>(UIClock::current()).advanceInSteps(0.075, AnimationEngine::kFrameInterval / 2);
    AnimationEngine::shared().removeAll(&morphing->iconLayer());
    UIClock::install(nullptr);
    return root;
}

std::unique_ptr<QWidget> attributedButtons() {
    auto root = std::make_unique<QWidget>();
    StyledText::Attributes rest;
    rest.font = StyledText::Font::system(13);
    rest.foregroundColor = StyledText::Color{0.6, 0.6, 0.6, 1};
    // Copied after the font and colour are set, so the hover title keeps the font and differs only
    // in colour and underline.
    StyledText::Attributes hover = rest;
    // Components run from 0 to 1. The 97.0 matters: with whole numbers 97 / 255 would be 0, while
    // here it gives about 0.38.
    hover.foregroundColor = StyledText::Color{1, 97.0 / 255, 97.0 / 255, 1};
    hover.underlineStyle = StyledText::LineStyle::single;
    for (int i = 0; i < 2; ++i) {
        caption(i == 0 ? QStringLiteral("at rest") : QStringLiteral("hovered"), root.get(), 16, 12 + i * 32);
        auto* button = new AttributedButton(root.get());
        button->setAttrTitle(StyledText("Forgot password?", rest));
        // Both buttons get both titles; only the call to showHovered below makes the second one
        // differ.
        button->setAttrTitleHover(StyledText("Forgot password?", hover));
        button->setGeometry(100, 12 + i * 32, 160, 24);
        showHovered(*button, i == 1);
    }
    return root;
}

// The same 400 by 200 picture in two squares of 120. Fitted, it is 120 by 60, leaving 30 of the
// grey frame above and below; covering, it has to fill the square and lose its sides.
std::unique_ptr<QWidget> assetViews() {
    auto root = std::make_unique<QWidget>();
    const QImage picture = samplePicture();
    for (int i = 0; i < 2; ++i) {
        caption(i == 0 ? QStringLiteral("fitted") : QStringLiteral("covering"), root.get(), 16 + i * 136, 8);
        // The frame is a sibling placed under the view, not its parent, so both use the same
        // coordinates and have to be moved together.
        auto* frame = new QWidget(root.get());
        frame->setGeometry(16 + i * 136, 36, 120, 120);
        frame->setStyleSheet(QStringLiteral("background: #f2f2f2"));
        auto* view = new AssetView(root.get());
        view->setGeometry(16 + i * 136, 36, 120, 120);
        view->setDimensions(QSizeF(picture.size()));
        view->setCover(i == 1);
        // The second argument repeats the cover choice made on the view, so the two have to agree.
        view->imageLayer().setImage(picture, i == 1, false);
    }
    return root;
}

// Being a namespace-scope object, this registers the cases during static initialization; the
// builders are only handed over here, not called. The unnamed namespace lets other case files use
// the name registrar too. When a builder's layout grows, its size here has to grow with it.
const ScreenCaseRegistrar registrar({
    {QStringLiteral("controls"), QStringLiteral("button-styles-normal-hovered-disabled"), QSize(440, 200),
     buttonStyles},
    {QStringLiteral("controls"), QStringLiteral("bordered-and-drag-buttons"), QSize(330, 112), borderedAndDrag},
    {QStringLiteral("controls"), QStringLiteral("labels-and-text-cells"), QSize(344, 132), labelsAndCells},
    {QStringLiteral("controls"), QStringLiteral("text-field-states"), QSize(340, 160), textFields},
    {QStringLiteral("controls"), QStringLiteral("text-view-placeholder"), QSize(332, 122), textView},
    {QStringLiteral("controls"), QStringLiteral("image-views-fit-crop-round-tint"), QSize(480, 152), imageViews},
    {QStringLiteral("controls"), QStringLiteral("inner-shadows"), QSize(440, 112), innerShadow},
    {QStringLiteral("controls"), QStringLiteral("icons-all-twelve"), QSize(290, 108), icons},
    {QStringLiteral("controls"), QStringLiteral("icon-hover-tint-and-mid-morph"), QSize(320, 84), iconHoverAndMorph},
    {QStringLiteral("controls"), QStringLiteral("attributed-button-rest-hovered"), QSize(280, 80), attributedButtons},
    {QStringLiteral("controls"), QStringLiteral("asset-view-fitted-covering"), QSize(290, 172), assetViews},
});

}  // namespace
}  // namespace plimo::app::screens
