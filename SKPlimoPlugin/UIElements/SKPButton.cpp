/*
 * Paints a flat button whose look depends on one flag, hovered_, which picks between the plain and
 * hover variants. Enter, leave and show events and reset() change it through setHovered(), which
 * repaints only on a real change. sizeHint() measures the titles, padding and image, and
 * paintEvent() fits the same parts into the width it gets, so the two must use the same sums.
 */
#include "SKPlimoPlugin/UIElements/SKPButton.hpp"

#include <QCursor>
#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "SKPlimoPlugin/Core/SKPUtils.hpp"

namespace skp {
namespace {

constexpr int kButtonImageSize = 10;
constexpr int kButtonImageGap = 4;

}  // namespace

SKPButton::SKPButton(const QString& title, QWidget* parent) : QAbstractButton(parent) {
    setText(title);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    // A fixed policy makes layouts use sizeHint() as the exact size, which is why setters that
    // affect it call updateGeometry().
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SKPButton::setBackgroundColor(std::optional<QColor> color) {
    backgroundColor_ = std::move(color);
    update();
}
void SKPButton::setHoverBackgroundColor(std::optional<QColor> color) {
    hoverBackgroundColor_ = std::move(color);
    update();
}
void SKPButton::setTitleColor(std::optional<QColor> color) {
    titleColor_ = std::move(color);
    update();
}
void SKPButton::setHoverTitleColor(std::optional<QColor> color) {
    hoverTitleColor_ = std::move(color);
    update();
}
void SKPButton::setImageName(std::string name) {
    imageName_ = std::move(name);
    updateGeometry();
    update();
}
void SKPButton::setAlternateImageName(std::string name) {
    alternateImageName_ = std::move(name);
    // The size stays as it is: sizeHint() counts only the plain image, and both images are painted
    // at the same size.
    update();
}
void SKPButton::setAlternateTitle(const QString& title) {
    alternateTitle_ = title;
    updateGeometry();
    update();
}
void SKPButton::setTitlePadding(int padding) {
    titlePadding_ = padding;
    updateGeometry();
}

QString SKPButton::shownTitle() const {
    if (alternateTitle_.isEmpty()) {
        return text();
    }
    return hovered_ ? alternateTitle_ : QString();
}

std::optional<QColor> SKPButton::shownBackground() const {
    // Without a hover colour the plain background stays under the pointer; with neither set, no
    // background is painted.
    return hovered_ && hoverBackgroundColor_ ? hoverBackgroundColor_ : backgroundColor_;
}

QColor SKPButton::shownTitleColor() const {
    if (hovered_ && hoverTitleColor_) {
        return *hoverTitleColor_;
    }
    return titleColor_.value_or(QColor::fromRgbF(0.16f, 0.16f, 0.16f));
}

void SKPButton::reset() { setHovered(false); }

void SKPButton::setHovered(bool hovered) {
    if (hovered_ != hovered) {
        hovered_ = hovered;
        update();
    }
}

QSize SKPButton::sizeHint() const {
    const QFontMetrics metrics = fontMetrics();
    // Hovering swaps in the alternate title, which must not be cut.
    const int titleWidth = std::max(metrics.horizontalAdvance(text()), metrics.horizontalAdvance(alternateTitle_));
    // A title 40 wide with padding 6 and an image gives 40 + 1 + 12 + 14 = 67. The extra 1 is
    // added again in paintEvent(), so a title at its full hint is not elided.
    int width = titleWidth + 1 + 2 * titlePadding_;
    if (!imageName_.empty()) {
        width += kButtonImageGap + kButtonImageSize;
    }
    return {width, std::max(22, metrics.height() + 6)};
}

void SKPButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    if (isEnabled()) {
        setHovered(true);
    }
}

void SKPButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    if (isEnabled()) {
        setHovered(false);
    }
}

void SKPButton::showEvent(QShowEvent* event) {
    // A button shown again away from the pointer gets no leave event.
    if (hovered_ && !rect().contains(mapFromGlobal(QCursor::pos()))) {
        setHovered(false);
    }
    QAbstractButton::showEvent(event);
}

void SKPButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (const std::optional<QColor> background = shownBackground()) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), cornerRadius_, cornerRadius_);
        painter.fillPath(path, *background);
    }
    // Set after the background is filled, so a disabled button dims only its title and image.
    if (!isEnabled()) {
        painter.setOpacity(0.5);
    }
    painter.setPen(shownTitleColor());
    const QString title = shownTitle();
    const QFontMetrics metrics = fontMetrics();
    const std::string& image = hovered_ && !alternateImageName_.empty() ? alternateImageName_ : imageName_;
    const int imageWidth = image.empty() ? 0 : kButtonImageGap + kButtonImageSize;
    // At the hinted width of 67 the text gets min(41, 67 - 12 - 14) = 41 and starts at (67 - 41 -
    // 14) / 2 = 6, with the image from 51 to 61. At a width of 50 only 24 is left, so the title is
    // elided.
    const int textWidth = std::min(metrics.horizontalAdvance(title) + 1, width() - 2 * titlePadding_ - imageWidth);
    const int left = (width() - textWidth - imageWidth) / 2;
    painter.drawText(QRect(left, 0, textWidth, height()), Qt::AlignVCenter | Qt::AlignLeft,
                     metrics.elidedText(title, Qt::ElideRight, textWidth));
    if (!image.empty()) {
        const QRect imageRect(left + textWidth + kButtonImageGap, (height() - kButtonImageSize) / 2, kButtonImageSize,
                              kButtonImageSize);
        imageNamed(image).paint(&painter, imageRect);
    }
}

}  // namespace skp
