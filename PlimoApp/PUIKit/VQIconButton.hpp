// A kit button that shows a vector icon (VQIconLayer) over its whole bounds, with
// an optional tint while hovered, and that can disable itself while it shows no
// icon. GUI thread only.
#pragma once

#include <optional>

#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/PUIKit/VQIconLayer.hpp"

namespace plimo::app {

class VQIconButton : public VQButton {
    Q_OBJECT

public:
    explicit VQIconButton(QWidget* parent = nullptr);

    VQIconLayer& iconLayer() { return *iconLayer_; }
    const VQIconLayer& iconLayer() const { return *iconLayer_; }

    QColor tintColor() const { return iconLayer_->tintColor(); }
    void setTintColor(const QColor& color) { iconLayer_->setTintColor(color); }
    QSizeF iconSize() const { return iconLayer_->iconSize(); }
    void setIconSize(const QSizeF& size) { iconLayer_->setIconSize(size); }
    double barWidth() const { return iconLayer_->barWidth(); }
    void setBarWidth(double width) { iconLayer_->setBarWidth(width); }

    // The bars' colour while hovered; none: hovering leaves them as they are.
    std::optional<QColor> highlightTintColor() const { return highlightTintColor_; }
    void setHighlightTintColor(std::optional<QColor> color) { highlightTintColor_ = std::move(color); }
    // With it on, showing no icon disables the button.
    bool autoDisable() const { return autoDisable_; }
    void setAutoDisable(bool autoDisable) { autoDisable_ = autoDisable; }

    VQIconType icon() const { return iconLayer_->type(); }
    using VQButton::setIcon;  // a picture drawn from an icon file, beside the vector icon
    // Enables the button (unless autoDisable keeps it off for none) and shows `type`.
    void setIcon(VQIconType type, bool animated);
    // Shows `image` in place of the vector icon.
    void showImage(const QImage& image);

    void setHovered(bool hovered) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateIconColor();

    VQIconLayer* iconLayer_;
    std::optional<QColor> highlightTintColor_;
    bool autoDisable_ = false;
};

}  // namespace plimo::app
