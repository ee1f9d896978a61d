/*
 * Switches one widget between two states, a message cell and a spinning ring, that share the same
 * area. configure and showLoading each hide the other's child and update loading_ and message_ to
 * match. A press of the cell's button comes back through the delegate call emptyCell and is
 * forwarded to onPrimaryButton.
 */
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitMessageView.hpp"

#include <QLabel>

#include "PlimoApp/PUIKit/Icons.hpp"
#include "PlimoApp/PUIKit/ImageTint.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/PUIKit/VQProgressView.hpp"

namespace plimo::app {

KitMessageView::KitMessageView(QWidget* parent)
    : QWidget(parent), cell_(std::make_unique<EmptyCell>()), ring_(new VQProgressView(this)) {
    setObjectName(QStringLiteral("kitMessage"));
    cell_->view()->setParent(this);
    cell_->view()->show();
    cell_->setDelegate(this);
    ring_->setLineWidth(8);
    ring_->setHidesWhenStopped(true);
    ring_->hide();
}

KitMessageView::~KitMessageView() {
    // The cell's view is our child: it goes with us, before the cell.
    if (QWidget* view = cell_->view()) {
        view->setParent(nullptr);
        delete view;
    }
}

void KitMessageView::configure(const KitMessage& message) {
    message_ = message;
    loading_ = false;
    ring_->stopAnimating(false);
    ring_->hide();
    QImage picture;
    if (!message.image.isEmpty()) {  // a message without a picture asks for none
        // The ratio is at least 1. On a screen with ratio 2 the picture is marked as having two
        // pixels per point.
        const double ratio = std::max(1.0, devicePixelRatioF());
        picture = tinted(iconImage(message.image, QSize(kImageSide, kImageSide), ratio), style::lightIconColor());
        picture.setDevicePixelRatio(ratio);
    }
    cell_->configure(picture, message.title, message.message, message.detail);
    cell_->setButtonTitle(message.buttonTitle);
    cell_->view()->show();
}

void KitMessageView::showLoading() {
    loading_ = true;
    // Cleared so that message() does not report the previous text while the ring spins.
    message_ = {};
    cell_->view()->hide();
    ring_->show();
    ring_->startAnimating(false);
}

void KitMessageView::emptyCell(EmptyCell&, VQButton&) {
    // The callback is optional; without one a press does nothing.
    if (onPrimaryButton) {
        onPrimaryButton();
    }
}

void KitMessageView::resizeEvent(QResizeEvent*) {
    cell_->view()->setGeometry(rect());
    // Centred at a fixed size: in a view 400 wide the ring starts at x (400 - 80) / 2 = 160.
    ring_->setGeometry((width() - kRingSide) / 2, (height() - kRingSide) / 2, kRingSide, kRingSide);
}

}  // namespace plimo::app
