// The feedback form shown in a modal: a subject line, a message and a check button
// that decides whether the log file goes with the report ("Include logs", on at
// first). "Submit" sends a FeedbackReport under a "Sending Feedback" overlay; a
// success says "Report Sent" and its "Okay" closes the form; a failure says so and
// keeps the form as typed, so the user can submit again. The form checks nothing:
// empty texts go as they are. GUI thread only.
#pragma once

#include <QString>
#include <functional>

#include "PlimoCore/Errors/Result.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/ModalContentController.hpp"

class QLabel;
class QLineEdit;

namespace plimo::app {

class AlertController;
class LoadingOverlay;
class VQButton;
class VQIconButton;
class VQTextView;

class FeedbackController : public ModalContentController {
    Q_OBJECT

public:
    FeedbackController(const QString& subject, const QString& message, QWidget* parent = nullptr);

    QLineEdit* subjectField() const { return subjectField_; }
    VQTextView* textView() const { return textView_; }
    VQIconButton* logCheckButton() const { return logCheckButton_; }
    VQButton* submitButton() const { return submitButton_; }
    VQButton* cancelButton() const { return cancelButton_; }
    bool includeLogs() const { return includeLogs_; }

    void toggleLogs();
    void submitSelected();
    void cancelSelected();

    void modalDidPresent() override;

    // The alert that answers a sent report: "Report Sent", or the failure with the
    // support address (left out while none is set). `okay` runs when a success is
    // acknowledged.
    static AlertController* reportAlert(const Result<void>& result, std::function<void()> okay = {});

signals:
    void reportSent();

private:
    QLineEdit* subjectField_;
    VQTextView* textView_;
    VQIconButton* logCheckButton_;
    VQButton* cancelButton_;
    VQButton* submitButton_;
    bool includeLogs_ = true;
};

}  // namespace plimo::app
