/*
 * Lays out the feedback form and carries a report from the typed texts to the answer the user
 * sees. Submitting covers the modal with an overlay, copies the fields into a report and sends it;
 * the callback takes the overlay away and presents the alert built by reportAlert. Only the
 * success alert is given a way to close the form, so a failure leaves the typed texts in place.
 * The form may be gone before the answer arrives, so the callbacks hold it through guarded
 * pointers.
 */
#include "PlimoApp/UI/Feedback/FeedbackController.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTextDocument>
#include <QVBoxLayout>
#include <optional>
#include <string>
#include <utility>

#include "Platform/Defaults/UserDefaults.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Models/General/FeedbackReport.hpp"
#include "PlimoCore/Utilities/StyledText.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/PUIKit/AlertController.hpp"
#include "PlimoApp/PUIKit/LoadingOverlay.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/ModalController.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/PUIKit/VQIconButton.hpp"
#include "PlimoApp/PUIKit/VQTextView.hpp"
#include "PlimoApp/UI/Panels/PanelStyle.hpp"

namespace plimo::app {
namespace {

// The address is looked up at each call. Missing settings, a missing entry and an empty entry all
// lead to the wording without an address, so the sentence never has a gap in it.
QString feedbackFailureMessage() {
    const std::optional<std::string> address =
        Config::settings() ? Config::settings()->string("support-email") : std::nullopt;
    if (!address || address->empty()) {
        return QStringLiteral(
            "There was a problem submitting your report. Please try again, or contact customer support if the problem "
            "continues.");
    }
    return QStringLiteral("There was a problem submitting your report. Please try again or email us at ") +
           toQString(*address) + QStringLiteral(" if the problem continues.");
}

}  // namespace

FeedbackController::FeedbackController(const QString& subject, const QString& message, QWidget* parent)
    : ModalContentController(parent),
      subjectField_(new QLineEdit(subject, this)),
      textView_(new VQTextView(this)),
      logCheckButton_(new VQIconButton(this)),
      cancelButton_(new VQButton(this)),
      submitButton_(new VQButton(this)) {
    setObjectName(QStringLiteral("feedbackController"));
    setFixedSize(420, 340);
    auto* title = new QLabel(QStringLiteral("Send Feedback"), this);
    title->setFont(style::defaultBoldFont());
    subjectField_->setObjectName(QStringLiteral("feedbackSubject"));
    subjectField_->setPlaceholderText(QStringLiteral("Subject"));
    textView_->setObjectName(QStringLiteral("feedbackMessage"));
    textView_->setPlaceholder(QStringLiteral("Message"));
    textView_->setFont(style::defaultFont());
    textView_->document()->setDocumentMargin(6);
    // Set as plain text, so markup characters in a prefilled message show as typed instead of
    // being rendered.
    textView_->setPlainText(message);

    logCheckButton_->setObjectName(QStringLiteral("includeLogsCheck"));
    panelstyle::makeCheckBox(*logCheckButton_);
    logCheckButton_->setBackgroundColor(QColor::fromRgbF(0.95F, 0.95F, 0.95F));
    // The checkmark shown here has to agree with the initial value of includeLogs_, which is true.
    // After this only toggleLogs keeps the two in step.
    logCheckButton_->setIcon(VQIconType::checkmark, false);
    connect(logCheckButton_, &QAbstractButton::clicked, this, &FeedbackController::toggleLogs);
    auto* logLabel = new QLabel(QStringLiteral("Include logs"), this);

    cancelButton_->setTitle(QStringLiteral("Cancel"));
    cancelButton_->applyThemeStyle(ThemeStyle::plain);
    submitButton_->setObjectName(QStringLiteral("feedbackSubmit"));
    submitButton_->setTitle(QStringLiteral("Submit"));
    submitButton_->applyThemeStyle(ThemeStyle::primary);
    for (VQButton* button : {cancelButton_, submitButton_}) {
        button->setFixedSize(96, 26);
    }
    connect(cancelButton_, &QAbstractButton::clicked, this, &FeedbackController::cancelSelected);
    connect(submitButton_, &QAbstractButton::clicked, this, &FeedbackController::submitSelected);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(logCheckButton_);
    buttons->addWidget(logLabel);
    buttons->addStretch();
    buttons->addWidget(cancelButton_);
    buttons->addWidget(submitButton_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->setSpacing(10);
    layout->addWidget(title);
    layout->addWidget(subjectField_);
    layout->addWidget(textView_, 1);
    layout->addLayout(buttons);
}

// The focus waits until the modal is presented, so the user can type the subject at once.
void FeedbackController::modalDidPresent() { subjectField_->setFocus(); }

void FeedbackController::toggleLogs() {
    includeLogs_ = !includeLogs_;
    panelstyle::showChecked(*logCheckButton_, includeLogs_, true);
}

void FeedbackController::cancelSelected() { buttonSelected(); }

void FeedbackController::submitSelected() {
    // The overlay goes over the whole modal when there is one, and otherwise over the form alone.
    QWidget* covered = parentModalController() != nullptr ? static_cast<QWidget*>(parentModalController()) : this;
    QPointer<LoadingOverlay> overlay = new LoadingOverlay(QStringLiteral("Sending Feedback"), QString());
    overlay->setObjectName(QStringLiteral("sendingFeedbackOverlay"));
    overlay->show(covered, true, true);
    // The texts and the log choice are copied into the report before it is sent, so later edits do
    // not change what goes out.
    FeedbackReport report(toStdString(subjectField_->text()), toStdString(textView_->toPlainText()));
    report.includeLogs = includeLogs_;
    report.send([self = QPointer<FeedbackController>(this), overlay](Result<void> result) {
        // The overlay may cover the modal and not the form, so it can outlive the form. It is
        // dismissed before the form is checked, or it would stay on screen when the form is gone.
        if (overlay) {
            overlay->dismiss(true);
        }
        // With the form gone there is nothing to present on: no alert appears and reportSent is
        // not emitted.
        if (!self) {
            return;
        }
        const bool sent = result.error() == nullptr;
        // The closure checks the form again because the user may press "Okay" long after this
        // callback has checked it.
        AlertController* alert = reportAlert(result, [self] {
            if (self) {
                self->buttonSelected();
            }
        });
        alert->present(self);
        if (sent) {
            emit self->reportSent();
        }
    });
}

AlertController* FeedbackController::reportAlert(const Result<void>& result, std::function<void()> okay) {
    // A failure drops the okay callback without running it, and this is what keeps the form open
    // for another attempt.
    if (result.error() != nullptr) {
        auto* alert = new AlertController(QStringLiteral("Uh-Oh, Something went wrong"),
                                          StyledText(toStdString(feedbackFailureMessage())), std::nullopt,
                                          QStringLiteral("Okay"));
        alert->setObjectName(QStringLiteral("reportFailedAlert"));
        return alert;
    }
    auto* alert = new AlertController(QStringLiteral("Report Sent"), StyledText("Thanks for sending your report."));
    alert->setObjectName(QStringLiteral("reportSentAlert"));
    alert->addAction(QStringLiteral("Okay"), AlertAction::Style::defaultStyle,
                     [okay = std::move(okay)](AlertAction&, bool) {
                         // The callback is empty by default, and calling an empty std::function
                         // throws.
                         if (okay) {
                             okay();
                         }
                     });
    return alert;
}

}  // namespace plimo::app
