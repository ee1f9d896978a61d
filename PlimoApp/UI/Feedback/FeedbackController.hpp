// The feedback form shown in a modal: a subject line, a message and "Send", which
// sends both with the log file as a FeedbackReport to the cloud service. While the
// report travels the form waits; success closes the modal, a failure shows the
// service's message under the fields and keeps what the user wrote.
// GUI thread only.
#pragma once

#include <QString>

#include "PlimoApp/PUIKit/ModalsAndMenus/ModalContentController.hpp"

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace plimo::app {

class VQButton;

class FeedbackController : public ModalContentController {
    Q_OBJECT

public:
    FeedbackController(const QString& subject, const QString& message, QWidget* parent = nullptr);

    QLineEdit* subjectField() const { return subjectField_; }
    QPlainTextEdit* messageField() const { return messageField_; }
    VQButton* sendButton() const { return sendButton_; }
    VQButton* cancelButton() const { return cancelButton_; }
    QLabel* errorLabel() const { return errorLabel_; }

    void send();

signals:
    void reportSent();

private:
    QLineEdit* subjectField_;
    QPlainTextEdit* messageField_;
    QLabel* errorLabel_;
    VQButton* cancelButton_;
    VQButton* sendButton_;
};

}  // namespace plimo::app
