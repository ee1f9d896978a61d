// A base view that shows one vector icon over its bounds. Owners reach the icon
// layer to change the icon, its tint or a bar's opacity. GUI thread only.
#pragma once

#include "PlimoApp/PUIKit/VQIconLayer.hpp"
#include "PlimoApp/PUIKit/VQView.hpp"

namespace plimo::app {

class VQIconView : public VQView {
    Q_OBJECT

public:
    explicit VQIconView(QWidget* parent = nullptr);

    VQIconLayer& iconLayer() { return *iconLayer_; }
    QColor tintColor() const { return iconLayer_->tintColor(); }
    void setTintColor(const QColor& color) { iconLayer_->setTintColor(color); }
    QSizeF iconSize() const { return iconLayer_->iconSize(); }
    void setIconSize(const QSizeF& size) { iconLayer_->setIconSize(size); }
    double barWidth() const { return iconLayer_->barWidth(); }
    void setBarWidth(double width) { iconLayer_->setBarWidth(width); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    VQIconLayer* iconLayer_;
};

}  // namespace plimo::app
