#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitMessageView.hpp"

#include <QLabel>

#include "PlimoApp/PUIKit/Icons.hpp"
#include "PlimoApp/PUIKit/ImageTint.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/PUIKit/VQProgressView.hpp"

namespace plimo::app {

namespace {

constexpr int kMessageImageSide = 64;
constexpr int kMessageWidth = 360;
constexpr int kMessageRing = 80;

QLabel* makeKitMessageLabel(int pixelSize, bool bold, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(parent);
    QFont font;
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setWordWrap(true);
    return label;
}

}  // namespace

KitMessageView::KitMessageView(QWidget* parent)
    : QWidget(parent),
      image_(new QLabel(this)),
      title_(makeKitMessageLabel(24, true, style::darkTextColor(), this)),
      text_(makeKitMessageLabel(14, false, style::mediumTextColor(), this)),
      detail_(makeKitMessageLabel(12, false, style::lightTextColor(), this)),
      button_(new VQButton(this)),
      ring_(new VQProgressView(this)) {
    setObjectName(QStringLiteral("kitMessage"));
    image_->setAlignment(Qt::AlignCenter);
    button_->setObjectName(QStringLiteral("kitMessageButton"));
    button_->apply(PMButtonStyle::primary);
    connect(button_, &QAbstractButton::clicked, this, [this] {
        if (onPrimaryButton) {
            onPrimaryButton();
        }
    });
    ring_->setLineWidth(8);
    ring_->setHidesWhenStopped(true);
    ring_->hide();
}

void KitMessageView::configure(const KitMessage& message) {
    message_ = message;
    loading_ = false;
    ring_->stopAnimating(false);
    ring_->hide();
    const double ratio = std::max(1.0, devicePixelRatioF());
    QImage picture =
        tinted(iconImage(message.image, QSize(kMessageImageSide, kMessageImageSide), ratio), style::lightIconColor());
    picture.setDevicePixelRatio(ratio);
    image_->setPixmap(QPixmap::fromImage(picture));
    image_->show();
    title_->setText(message.title);
    title_->show();
    text_->setText(message.message);
    text_->show();
    detail_->setText(message.detail.value_or(QString()));
    detail_->setVisible(message.detail.has_value());
    button_->setTitle(message.buttonTitle.value_or(QString()));
    button_->setVisible(message.buttonTitle.has_value());
    layoutBlock();
}

void KitMessageView::showLoading() {
    loading_ = true;
    message_ = {};
    for (QWidget* part : {static_cast<QWidget*>(image_), static_cast<QWidget*>(title_), static_cast<QWidget*>(text_),
                          static_cast<QWidget*>(detail_), static_cast<QWidget*>(button_)}) {
        part->hide();
    }
    ring_->show();
    ring_->startAnimating(false);
    layoutBlock();
}

void KitMessageView::resizeEvent(QResizeEvent*) { layoutBlock(); }

void KitMessageView::layoutBlock() {
    ring_->setGeometry((width() - kMessageRing) / 2, (height() - kMessageRing) / 2, kMessageRing, kMessageRing);
    const int blockWidth = std::min(kMessageWidth, std::max(0, width() - 24));
    const int left = (width() - blockWidth) / 2;
    const auto heightOf = [blockWidth](const QLabel* label) {
        return label->isHidden() || label->text().isEmpty() ? 0 : label->heightForWidth(blockWidth);
    };
    const int titleHeight = heightOf(title_);
    const int textHeight = heightOf(text_);
    const int detailHeight = heightOf(detail_);
    const int buttonHeight = button_->isHidden() ? 0 : 32;
    const int total = kMessageImageSide + 16 + titleHeight + 8 + textHeight +
                      (detailHeight > 0 ? 8 + detailHeight : 0) + (buttonHeight > 0 ? 30 + buttonHeight : 0);
    int y = std::max(0, (height() - total) / 2);
    image_->setGeometry(left, y, blockWidth, kMessageImageSide);
    y += kMessageImageSide + 16;
    title_->setGeometry(left, y, blockWidth, titleHeight);
    y += titleHeight + 8;
    text_->setGeometry(left, y, blockWidth, textHeight);
    y += textHeight;
    if (detailHeight > 0) {
        detail_->setGeometry(left, y + 8, blockWidth, detailHeight);
        y += 8 + detailHeight;
    }
    button_->setGeometry((width() - 140) / 2, y + 30, 140, 32);
}

}  // namespace plimo::app
