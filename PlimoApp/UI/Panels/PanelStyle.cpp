#include "PlimoApp/UI/Panels/PanelStyle.hpp"

#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/VQIconButton.hpp"

namespace plimo::app::panelstyle {

QColor darkGray() { return QColor::fromRgbF(1.0F / 3, 1.0F / 3, 1.0F / 3); }

QColor rowTint() { return QColor(255, 210, 214); }

QColor checkBoxBorder() { return QColor::fromRgbF(0.7F, 0.7F, 0.7F); }

void makeCheckBox(VQIconButton& button) {
    button.setFixedSize(16, 16);
    button.setIconSize(QSizeF(13, 13));
    // A check of strong strokes: a hairline in light red reads as no state at all.
    button.setBarWidth(2);
    button.setTintColor(style::accentColor());
    button.setBackgroundColor(style::fillColor());
    // An outline that reads on a white panel, so an empty box is seen as one.
    button.setBorderWidth(1);
    button.setBorderColor(checkBoxBorder());
    button.setBorderHoverColor(style::mediumTextColor());
    button.setCornerRadius(3);
    button.setFocusPolicy(Qt::StrongFocus);
    button.setIcon(VQIconType::none, false);
}

void showChecked(VQIconButton& button, bool on, bool animated) {
    button.setIcon(on ? VQIconType::checkmark : VQIconType::none, animated);
}

bool isChecked(const VQIconButton& button) { return button.icon() == VQIconType::checkmark; }

}  // namespace plimo::app::panelstyle
