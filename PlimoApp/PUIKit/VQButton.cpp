/*
 * Draws a button with an optional image, title, rounded background and border, whose colours
 * follow the normal, hovered and disabled states. Enter, leave and enabled changes lead to
 * updateTitle(), which picks the title colour and tints the image again for the new state.
 * Background and border colours are picked only while painting. Both choices go through inForce(),
 * so the states rank the same for all the colours. Size hint and painting measure the same tinted
 * image and text.
 */
#include "PlimoApp/PUIKit/VQButton.hpp"

#include <QCursor>
#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "PlimoApp/PUIKit/Icons.hpp"
#include "PlimoApp/PUIKit/ImageTint.hpp"
#include "PlimoApp/PUIKit/PaintRatio.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/ThemeManager.hpp"

namespace plimo::app {
namespace {

constexpr double kContentInset = 6;  // between the edges and the title in the size hint
constexpr double kImageGap = 4;      // between an image and a title

QSizeF logicalSize(const QImage& image) {
    // Image sizes count device pixels: 48 pixels at a ratio of 2 take up 24 units of layout. A
    // null image gives a size for which isEmpty() holds.
    return image.isNull() ? QSizeF() : QSizeF(image.size()) / image.devicePixelRatio();
}

}  // namespace

VQButton::VQButton(QWidget* parent) : QAbstractButton(parent) {
    // Repaints on hover come from setHovered(), so Qt's own repaint on enter and leave isn't
    // needed.
    setAttribute(Qt::WA_Hover, false);
    setFocusPolicy(Qt::TabFocus);
    enableTracking();
    updateImageTint();
}

void VQButton::setBackgroundColor(OptionalColor color) {
    backgroundColor_ = std::move(color);
    update();
}

void VQButton::setTitlePadding(double padding) {
    titlePadding_ = padding;
    updateGeometry();
    update();
}

void VQButton::setTitleColor(OptionalColor color) {
    titleColor_ = std::move(color);
    updateTitle();
}

void VQButton::setImageTint(OptionalColor color) {
    imageTint_ = std::move(color);
    updateImageTint();
}

void VQButton::setHovered(bool hovered) {
    if (hovered == hovered_) {
        return;
    }
    hovered_ = hovered;
    updateTitle();
    update();
}

void VQButton::setTitle(const QString& title) {
    setText(title);
    updateTitle();
    updateGeometry();
}

void VQButton::setImage(const QImage& image) {
    // Without a name, paintContent() never renders an icon in place of this image.
    iconName_.clear();
    sourceImage_ = image;
    updateImageTint();
    updateGeometry();
}

void VQButton::setIcon(const QString& name, QSize size) {
    // Rendered for the widget's present pixel ratio. Name and size are kept so that paintContent()
    // can render it again for another ratio.
    sourceImage_ = iconImage(name, size, devicePixelRatioF());
    iconName_ = name;
    iconSize_ = size;
    updateImageTint();
    updateGeometry();
}

void VQButton::enableTracking() {
    trackingEnabled_ = true;
    updateTrackingAreas();
}

void VQButton::disableTracking() {
    trackingEnabled_ = false;
    updateTrackingAreas();
}

void VQButton::updateTrackingAreas() {
    if (!trackingEnabled_) {
        // A button that is to stay highlighted keeps its hovered look when tracking is switched
        // off.
        if (!stayHighlighted_) {
            setHovered(false);
        }
        return;
    }
    // A resize can move the edge away from under a still pointer: with the pointer at x = 80,
    // shrinking from 100 to 60 wide ends the hover. This check only clears the state; enterEvent()
    // sets it.
    if (hovered_ && window() != nullptr && !rect().contains(mapFromGlobal(QCursor::pos()))) {
        setHovered(false);
    }
}

VQButton::OptionalColor VQButton::inForce(const OptionalColor& normal, const OptionalColor& hover,
                                          const OptionalColor& disabled) const {
    // Disabled comes before hovered, so a disabled button under the pointer shows no hover colour.
    // A state without its own colour falls back on the normal one, which may itself be unset.
    if (!isEnabled()) {
        return disabled ? disabled : normal;
    }
    if (hovered_ && hover) {
        return hover;
    }
    return normal;
}

VQButton::OptionalColor VQButton::backgroundInForce() const {
    return inForce(backgroundColor_, backgroundHoverColor_, backgroundDisableColor_);
}

// Dereferenced without a check: inForce() falls back on the normal colour, so the result is set as
// long as borderColor_ is.
QColor VQButton::borderInForce() const { return *inForce(borderColor_, borderHoverColor_, borderDisableColor_); }

VQButton::OptionalColor VQButton::titleInForce() const {
    return inForce(titleColor_, titleHoverColor_, titleDisableColor_);
}

VQButton::OptionalColor VQButton::imageTintInForce() const {
    return inForce(imageTint_, imageHoverTint_, imageDisableTint_);
}

void VQButton::updateImageTint() {
    // Always from the image as given: a tint never lands on an earlier tint.
    shownImage_ = tinted(sourceImage_, imageTintInForce());
    update();
}

void VQButton::updateTitle() {
    updateImageTint();
    // With no title colour in force, the last shown colour stays.
    if (const OptionalColor colour = titleInForce()) {
        shownTitleColor_ = *colour;
    }
    update();
}

void VQButton::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    // Being enabled decides which colours are in force, while the font only affects the measured
    // size.
    if (event->type() == QEvent::EnabledChange) {
        updateTitle();
    } else if (event->type() == QEvent::FontChange) {
        updateGeometry();
    }
}

void VQButton::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    updateTrackingAreas();
}

void VQButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    if (trackingEnabled_) {
        setHovered(true);
    }
}

void VQButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    // With tracking off, a leaving pointer must not clear a highlight that updateTrackingAreas()
    // has kept.
    if (trackingEnabled_) {
        setHovered(false);
    }
}

QSize VQButton::sizeHint() const {
    const QFontMetricsF metrics(font());
    const QSizeF imageSize = logicalSize(shownImage_);
    double width = text().isEmpty() ? 0 : metrics.horizontalAdvance(text());
    // A 16-wide image with a 50-wide title gives 16 + 50 + 4 for the gap + 12 for the insets = 82.
    // A title padding of 5 makes it 92.
    if (!imageSize.isEmpty()) {
        width += imageSize.width() + (text().isEmpty() ? 0 : kImageGap);
    }
    width += 2 * kContentInset;
    if (titlePadding_ > 0) {
        width += 2 * titlePadding_;
    }
    const double height = std::max(metrics.height() + 8, imageSize.height());
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
}

void VQButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    paintBackground(painter);
    paintContent(painter);
}

void VQButton::paintBackground(QPainter& painter) {
    // With a fade duration set and no layer in use, neither background nor border is painted here.
    if (fadeDuration_ > 0 && !useLayer_) {
        return;
    }
    const QRectF bounds(rect());
    QPainterPath path;
    path.addRoundedRect(bounds, cornerRadius_, cornerRadius_);
    if (const OptionalColor background = backgroundInForce()) {
        painter.fillPath(path, *background);
    }
    if (borderWidth_ != 0) {
        // A line twice as wide, clipped to the outline: the inner half remains, so
        // the border is borderWidth wide and stays inside the bounds.
        painter.save();
        painter.setClipPath(path);
        painter.setPen(QPen(borderInForce(), 2 * borderWidth_));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
        painter.restore();
    }
}

void VQButton::paintContent(QPainter& painter) {
    // An icon is rendered again when the target's pixel ratio differs from the one it was made
    // for. The tint is applied directly because updateImageTint() would also ask for another
    // repaint from inside this one.
    if (const double ratio = paintRatio(painter); !iconName_.isEmpty() && sourceImage_.devicePixelRatio() != ratio) {
        sourceImage_ = iconImage(iconName_, iconSize_, ratio);
        shownImage_ = tinted(sourceImage_, imageTintInForce());
    }
    const QSizeF imageSize = logicalSize(shownImage_);
    const QFontMetricsF metrics(font());
    const double textWidth = text().isEmpty() ? 0 : metrics.horizontalAdvance(text());
    const double gap = !imageSize.isEmpty() && textWidth > 0 ? kImageGap : 0;
    const double total = imageSize.width() + gap + textWidth;
    // Image, gap and title are centred as one block: in a width of 100, a 16-wide image and a
    // 40-wide title make 60, so the image starts at 20 and the title at 40.
    double x = (width() - total) / 2;
    if (!imageSize.isEmpty()) {
        const QRectF target(x, (height() - imageSize.height()) / 2, imageSize.width(), imageSize.height());
        painter.drawImage(target, shownImage_);
        x += imageSize.width() + gap;
    }
    if (textWidth > 0) {
        painter.setFont(font());
        painter.setPen(shownTitleColor_);
        // One unit more than the measured width leaves room for rounding in the text layout.
        painter.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
}

// Properties that a case doesn't set keep their present values, such as the border width in
// cancel.
void VQButton::apply(PMButtonStyle style) {
    setCornerRadius(style::defaultCornerRadius);
    setFont(style::defaultFont());
    const QColor paleRed(255, 210, 214);
    switch (style) {
    case PMButtonStyle::primary:
        setBackgroundColor(style::accentColor());
        setBackgroundHoverColor(style::accentHoverColor());
        setBackgroundDisableColor(paleRed);
        setTitleColor(QColor(Qt::white));
        // Clearing both makes inForce() fall back on the normal colour, so the title stays white
        // in every state.
        setTitleHoverColor(std::nullopt);
        setTitleDisableColor(std::nullopt);
        setBorderWidth(0);
        break;
    case PMButtonStyle::secondary:
        setBackgroundColor(style::fillColor());
        setBackgroundHoverColor(style::darkFillColor());
        // Transparent rather than unset: an unset colour would fall back on the normal fill, and
        // the disabled button would still look filled.
        setBackgroundDisableColor(QColor(Qt::transparent));
        setTitleColor(style::darkTextColor());
        setTitleDisableColor(style::mediumTextColor());
        setBorderWidth(0);
        break;
    case PMButtonStyle::cancel:
        // No fill until the pointer is over the button; then the dark fill appears, the title
        // turns white and the border goes transparent.
        setBackgroundColor(std::nullopt);
        setBackgroundHoverColor(style::darkTextColor());
        setTitleColor(style::darkTextColor());
        setTitleHoverColor(QColor(Qt::white));
        setTitleDisableColor(style::mediumTextColor());
        setBorderColor(style::darkTextColor());
        setBorderHoverColor(QColor(Qt::transparent));
        setBorderDisableColor(style::mediumTextColor());
        break;
    case PMButtonStyle::subtle:
        setBackgroundColor(style::fillColor());
        setTitleColor(style::mediumTextColor());
        setTitleHoverColor(style::accentColor());
        setTitleDisableColor(QColor(Qt::white));
        setBorderWidth(0);
        break;
    }
    update();
}

void VQButton::applyThemeStyle(ThemeStyle style) {
    // Holding the shared pointer keeps this theme alive until both states have been read.
    const std::shared_ptr<const PlimoTheme> theme = ThemeManager::shared().current();
    const ButtonStyle normal = theme->buttonStyle(style, ThemeState::normal);
    const ButtonStyle hover = theme->buttonStyle(style, ThemeState::hover);
    if (normal.font) {
        setFont(*normal.font);
    }
    setBackgroundColor(normal.background);
    setTitleColor(normal.tint);
    setCornerRadius(normal.cornerRadius);
    setBorderColor(normal.border ? normal.border->color : QColor(Qt::transparent));
    setBorderWidth(normal.border ? normal.border->width : 0);
    setBackgroundHoverColor(hover.background);
    setTitleHoverColor(hover.tint);
    // From the hover style only the colours are taken. Border width, corner radius and font come
    // from the normal style, so hovering never changes the button's shape or size.
    setBorderHoverColor(hover.border ? hover.border->color : QColor(Qt::transparent));
    update();
}

}  // namespace plimo::app
