#include "PlimoApp/UI/Feedback/FeedbackController.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "PlimoCore/Models/General/FeedbackReport.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"

namespace plimo::app {

FeedbackController::FeedbackController(const QString& subject, const QString& message, QWidget* parent)
    : ModalContentController(parent),
      subjectField_(new QLineEdit(subject, this)),
      messageField_(new QPlainTextEdit(message, this)),
      errorLabel_(new QLabel(this)),
      cancelButton_(new VQButton(this)),
      sendButton_(new VQButton(this)) {
    setObjectName(QStringLiteral("feedbackController"));
    setFixedSize(420, 320);
    auto* title = new QLabel(QStringLiteral("Send Feedback"), this);
    QFont font = title->font();
    font.setPixelSize(16);
    font.setBold(true);
    title->setFont(font);
    subjectField_->setPlaceholderText(QStringLiteral("Subject"));
    messageField_->setPlaceholderText(QStringLiteral("Message"));
    errorLabel_->setWordWrap(true);
    errorLabel_->setStyleSheet(QStringLiteral("color: %1;").arg(style::errorColor().name()));
    errorLabel_->hide();
    cancelButton_->setTitle(QStringLiteral("Cancel"));
    cancelButton_->applyThemeStyle(ThemeStyle::plain);
    sendButton_->setTitle(QStringLiteral("Send"));
    sendButton_->applyThemeStyle(ThemeStyle::primary);
    for (VQButton* button : {cancelButton_, sendButton_}) {
        button->setFixedSize(96, 26);
    }
    connect(cancelButton_, &QAbstractButton::clicked, this, [this] { buttonSelected(); });
    connect(sendButton_, &QAbstractButton::clicked, this, &FeedbackController::send);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancelButton_);
    buttons->addWidget(sendButton_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->setSpacing(10);
    layout->addWidget(title);
    layout->addWidget(subjectField_);
    layout->addWidget(messageField_, 1);
    layout->addWidget(errorLabel_);
    layout->addLayout(buttons);
}

void FeedbackController::send() {
    FeedbackReport report(toStdString(subjectField_->text()), toStdString(messageField_->toPlainText()));
    sendButton_->setEnabled(false);
    errorLabel_->hide();
    report.send([self = QPointer<FeedbackController>(this)](Result<void> result) {
        if (!self) {
            return;
        }
        self->sendButton_->setEnabled(true);
        if (const SyncError* error = result.error()) {
            self->errorLabel_->setText(toQString(error->message));
            self->errorLabel_->show();
            return;
        }
        emit self->reportSent();
        self->buttonSelected();
    });
}

}  // namespace plimo::app
