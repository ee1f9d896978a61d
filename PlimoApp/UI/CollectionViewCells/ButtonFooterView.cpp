/*
 * Pins one button to the bottom of the cell's view and passes its clicks to a weakly held
 * delegate.
 */
#include "PlimoApp/UI/CollectionViewCells/ButtonFooterView.hpp"

#include <algorithm>

#include "PlimoApp/PUIKit/LabelStyle.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"

namespace plimo::app {

ButtonFooterView::ButtonFooterView(QObject* parent) : CollectionWidgetCell(parent), button_(new VQButton(cellView())) {
    cellView()->resize(100, kButtonHeight);
    button_->applyThemeStyle(ThemeStyle::secondary);
    button_->setFont(systemFont(12));
    connect(button_, &QAbstractButton::clicked, this, &ButtonFooterView::buttonSelected);
    cellView()->layout = [this] {
        const QWidget* view = cellView();
        // In a view 200 wide and 30 high the button is 176 wide with its top at 5; a view narrower
        // than 24 gives width 0, not a negative one.
        button_->setGeometry(kSideInset, view->height() - kBottomInset - kButtonHeight,
                             std::max(0, view->width() - 2 * kSideInset), kButtonHeight);
    };
}

void ButtonFooterView::buttonSelected() {
    // Looked up at each click, so a click without a delegate does nothing.
    if (ButtonFooterDelegate* delegate = delegate_.get()) {
        delegate->buttonFooterViewSelected(*this);
    }
}

}  // namespace plimo::app
