#include "PlimoApp/UI/Shell/SessionProgressController.hpp"

#include <QLabel>
#include <QVBoxLayout>

#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/UI/Shell/SpinnerView.hpp"

namespace plimo::app {

SessionProgressController::SessionProgressController(QWidget* parent) : RootController(parent) {
    spinner_ = new SpinnerView(32, this);
    spinner_->startAnimating();
    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("progressMessage"));
    message_->setAlignment(Qt::AlignHCenter);
    QFont font = message_->font();
    font.setPixelSize(13);
    message_->setFont(font);
    message_->setStyleSheet(QStringLiteral("color: %1;").arg(style::mediumTextColor().name()));
    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(spinner_, 0, Qt::AlignHCenter);
    layout->addSpacing(16);
    layout->addWidget(message_);
    layout->addStretch();
}

QString SessionProgressController::message() const { return message_->text(); }

void SessionProgressController::setMessage(const QString& message) { message_->setText(message); }

}  // namespace plimo::app
