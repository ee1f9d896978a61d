// A coloured pill in a toolbar, 164 × 24, with a white 16-point icon and an
// 11-point white title over a button that covers it all. The icon and title let
// clicks through to the button, which is enabled exactly when a handler is given.
// GUI thread only.
#pragma once

#include <QImage>

#include "PlimoApp/PUIKit/Toolbar.hpp"

namespace plimo::app {

class VQButton;
class VQImageView;
class VQLabel;

class BannerItem : public Toolbar::Item {
public:
    BannerItem(const QImage& image, const QString& title, const QColor& color, const QColor& hoverColor,
               Handler handler = {});

    VQLabel* titleLabel() const { return titleLabel_; }
    VQImageView* imageView() const { return imageView_; }
    VQButton* button() const { return button_; }

private:
    VQButton* button_;
    VQImageView* imageView_;
    VQLabel* titleLabel_;
};

}  // namespace plimo::app
