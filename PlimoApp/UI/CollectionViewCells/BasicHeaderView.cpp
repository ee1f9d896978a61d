/*
 * Builds a header from a label and a button placed inside the cell's widget, with a line drawn
 * behind them. The constructor hooks layout and drawing into that widget, and both insets feed one
 * layout routine that places the button first and gives the title what remains. Button clicks are
 * passed to a weakly held delegate.
 */
#include "PlimoApp/UI/CollectionViewCells/BasicHeaderView.hpp"

#include <QLabel>
#include <QPainter>
#include <algorithm>

#include "PlimoApp/PUIKit/LabelStyle.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/VQIconButton.hpp"

namespace plimo::app {

BasicHeaderView::BasicHeaderView(QObject* parent)
    : CollectionWidgetCell(parent),
      titleLabel_(new QLabel(cellView())),
      accessoryButton_(new VQIconButton(cellView())) {
    styleText(*titleLabel_, 14, false, style::darkTextColor());
    titleLabel_->setTextInteractionFlags(Qt::NoTextInteraction);
    accessoryButton_->setImageTint(style::darkTextColor());
    accessoryButton_->setImageHoverTint(style::accentColor());
    accessoryButton_->setTintColor(style::darkTextColor());
    accessoryButton_->setHighlightTintColor(std::nullopt);
    accessoryButton_->setIconSize(QSizeF(12, 12));
    accessoryButton_->setBarWidth(1);
    accessoryButton_->setAutoDisable(false);
    accessoryButton_->setTitle(QString());
    connect(accessoryButton_, &QAbstractButton::clicked, this, &BasicHeaderView::accessoryButtonSelected);
    cellView()->layout = [this] { layoutContent(); };
    cellView()->draw = [this](QPainter& painter) { drawSeparator(painter); };
}

void BasicHeaderView::setDrawBorder(bool draw) {
    drawBorder_ = draw;
    cellView()->update();
}

void BasicHeaderView::setTitleInset(int inset) {
    titleInset_ = inset;
    // Moving an inset changes geometry without resizing the widget, so the layout is run directly
    // here.
    layoutContent();
}

void BasicHeaderView::setButtonInset(int inset) {
    buttonInset_ = inset;
    layoutContent();
}

void BasicHeaderView::accessoryButtonSelected() {
    // With no delegate to reach, the click is dropped.
    if (BasicHeaderDelegate* delegate = delegate_.get()) {
        delegate->basicHeaderView(*this, *accessoryButton_);
    }
}

void BasicHeaderView::drawSeparator(QPainter& painter) const {
    if (!drawBorder_) {
        return;
    }
    painter.setPen(QPen(style::lineColor(), 1));
    // Half a point down, the 1-point pen covers exactly 0 to 1; at y = 0 half of it would fall
    // outside the view.
    painter.drawLine(QPointF(0, 0.5), QPointF(cellView()->width(), 0.5));
}

void BasicHeaderView::layoutContent() {
    const QWidget* view = cellView();
    const int buttonLeft = view->width() - buttonInset_ - kButtonSide;
    accessoryButton_->setGeometry(buttonLeft, (view->height() - kButtonSide) / 2, kButtonSide, kButtonSide);
    const int titleHeight = titleLabel_->sizeHint().height();
    // In a view 300 wide with both insets at 12, the button starts at 258 and the title gets 246;
    // a view too narrow for both leaves the title zero width.
    titleLabel_->setGeometry(titleInset_, (view->height() - titleHeight) / 2, std::max(0, buttonLeft - titleInset_),
                             titleHeight);
}

}  // namespace plimo::app
