/*
 * Shows an onboarding page: the picture is painted directly, while the title and the check box are
 * child widgets that layoutParts() places. A new step or a resize runs layoutParts() again; a new
 * picture or scale only asks for a repaint.
 */
#include "PlimoApp/UI/Cells/WelcomeCell.hpp"

#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>

#include "PlimoApp/PUIKit/StyleConstants.hpp"

namespace plimo::app {

WelcomeCell::WelcomeCell(QWidget* parent)
    : QWidget(parent), textField_(new QLabel(this)), checkBox_(new QCheckBox(this)) {
    textField_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    textField_->setWordWrap(true);
    QFont font = textField_->font();
    font.setPixelSize(16);
    font.setBold(true);
    textField_->setFont(font);
    textField_->setStyleSheet(QStringLiteral("color: %1;").arg(style::darkTextColor().name()));
    textField_->hide();
    checkBox_->setText(QStringLiteral("Install the Plimo plugin"));
    checkBox_->setChecked(true);
    checkBox_->hide();
}

void WelcomeCell::setStep(WelcomeStep step) {
    step_ = step;
    layoutParts();
}

void WelcomeCell::setTitle(std::optional<QString> title) {
    title_ = std::move(title);
    updateTitle();
}

void WelcomeCell::setImage(const QImage& image) {
    image_ = image;
    update();
}

void WelcomeCell::setPictureScale(double scale) {
    pictureScale_ = scale;
    update();
}

// A title that is present but empty still shows the field; only a missing one hides it.
void WelcomeCell::updateTitle() {
    textField_->setText(title_.value_or(QString()));
    textField_->setVisible(title_.has_value());
}

// Multiplied before dividing, in whole numbers: a height of 405 gives 2835 / 10 = 283.
QRect WelcomeCell::imageFrame(const QSize& size) { return {0, 0, size.width(), size.height() * 7 / 10}; }

void WelcomeCell::layoutParts() {
    const QRect picture = imageFrame(size());
    // The first row under the picture. In a cell 400 high it is 280, so the title spans 296 to 344
    // and the check box starts at 352.
    const int below = picture.bottom() + 1;
    textField_->setGeometry(24, below + 16, std::max(0, width() - 48), 48);
    const QSize box = checkBox_->sizeHint();
    checkBox_->setGeometry((width() - box.width()) / 2, below + 72, box.width(), box.height());
    checkBox_->setVisible(step_ == WelcomeStep::sketch);
}

void WelcomeCell::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutParts();
}

void WelcomeCell::paintEvent(QPaintEvent*) {
    if (image_.isNull()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect frame = imageFrame(size());
    // Moving to the centre, scaling and moving back keeps the cell's centre in place. The clip is
    // set after that, so it grows with the picture.
    painter.translate(rect().center());
    painter.scale(pictureScale_, pictureScale_);
    painter.translate(-rect().center());
    painter.setClipRect(frame);
    // Fill the frame, cropping what overflows.
    const QSizeF source = image_.size() / image_.devicePixelRatio();
    // The larger ratio covers the frame: a 200 by 100 picture in a 300 by 210 frame takes max(1.5,
    // 2.1) = 2.1 and is drawn 420 by 210, losing 60 on each side. The lower bound of 1 avoids a
    // division by zero.
    const double scale =
        std::max(frame.width() / std::max(1.0, source.width()), frame.height() / std::max(1.0, source.height()));
    const QSizeF drawn = source * scale;
    painter.drawImage(QRectF(frame.center().x() + 0.5 - drawn.width() / 2,
                             frame.center().y() + 0.5 - drawn.height() / 2, drawn.width(), drawn.height()),
                      image_);
}

// An accepted event is not passed on to the parent widget, so a scroll area around the cell does
// not move.
void WelcomeCell::wheelEvent(QWheelEvent* event) {
    // The steps move only with the next button.
    event->accept();
}

}  // namespace plimo::app
