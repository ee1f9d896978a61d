/*
 * Stacks a spinning ring over a line of text and starts the ring in the constructor, so the screen
 * looks busy from the start and only its text changes later. makeSpinner() stands apart from the
 * class so a ring of another size can be made with the same look.
 */
#include "PlimoApp/UI/Shell/SessionProgressController.hpp"

#include <QLabel>
#include <QVBoxLayout>

#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/VQProgressView.hpp"

namespace plimo::app {

VQProgressView* makeSpinner(QWidget* parent, int side) {
    auto* spinner = new VQProgressView(parent);
    spinner->setFixedSize(side, side);
    spinner->setLineWidth(2);
    spinner->setTrackColor(style::darkFillColor());
    spinner->setIndeterminateTint(style::accentColor());
    spinner->setHidesWhenStopped(true);
    return spinner;
}

SessionProgressController::SessionProgressController(QWidget* parent) : RootController(parent) {
    spinner_ = makeSpinner(this, 32);
    spinner_->startAnimating(false);
    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("progressMessage"));
    message_->setAlignment(Qt::AlignHCenter);
    QFont font = message_->font();
    font.setPixelSize(13);
    message_->setFont(font);
    message_->setStyleSheet(QStringLiteral("color: %1;").arg(style::mediumTextColor().name()));
    auto* layout = new QVBoxLayout(this);
    // This stretch and the one at the end share the spare height equally, which keeps the ring and
    // text in the vertical middle.
    layout->addStretch();
    layout->addWidget(spinner_, 0, Qt::AlignHCenter);
    layout->addSpacing(16);
    layout->addWidget(message_);
    layout->addStretch();
}

QString SessionProgressController::message() const { return message_->text(); }

void SessionProgressController::setMessage(const QString& message) { message_->setText(message); }

}  // namespace plimo::app
