/*
 * Starts and stops a timer together with the widget's visibility; each tick advances the angle
 * that the next paint reads.
 */
#include "PlimoApp/UI/Shell/SpinnerView.hpp"

#include <QPainter>

#include "PlimoApp/PUIKit/StyleConstants.hpp"

namespace plimo::app {
namespace {

constexpr int kTickMilliseconds = 16;  // about sixty frames a second
constexpr int kDegreesPerTick = 6;     // one turn a second

}  // namespace

SpinnerView::SpinnerView(int diameter, QWidget* parent) : QWidget(parent) {
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SpinnerView::startAnimating() {
    // A second start must not overwrite a running timer's id, or stopAnimating() could no longer
    // kill it.
    if (timer_ == 0) {
        timer_ = startTimer(kTickMilliseconds);
    }
    show();
}

void SpinnerView::stopAnimating() {
    if (timer_ != 0) {
        killTimer(timer_);
        timer_ = 0;
    }
    hide();
}

void SpinnerView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen is 2 wide and reaches 1 beyond the ring's line, so the 1.5 inset keeps the stroke
    // inside the widget.
    const QRectF ring = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    painter.setPen(QPen(style::darkFillColor(), 2));
    painter.drawEllipse(ring);
    painter.setPen(QPen(style::accentColor(), 2, Qt::SolidLine, Qt::RoundCap));
    // Qt counts sixteenths of a degree, anticlockwise from three o'clock.
    painter.drawArc(ring, (90 - angle_) * 16, -90 * 16);
}

void SpinnerView::timerEvent(QTimerEvent*) {
    angle_ = (angle_ + kDegreesPerTick) % 360;
    update();
}

}  // namespace plimo::app
