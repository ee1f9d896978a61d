/*
 * Turns an error into a message with one or two buttons, shows them, and reports a press as an
 * action without carrying it out. expiredContent() is the plain table from error to texts and
 * actions. configure() and configureNoSpace() both end in present(), which fills widgets built
 * once in the constructor and stores the actions of the two variable buttons. A press emits
 * actionChosen with the action stored at that moment, so the screen can be filled again without
 * new connections. showFailure() belongs after one of these calls, since present() hides the
 * failure text.
 */
#include "PlimoApp/UI/Shell/ExpiredController.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"

namespace plimo::app {

ExpiredContent expiredContent(ConfigError error) {
    const QString updates = QStringLiteral("Check For Updates");
    // There is no default label, so a compiler can warn when a new ConfigError is not handled
    // here. The kinds without a text of their own are listed at the end and break to the general
    // message.
    switch (error) {
    case ConfigError::catalogInvalid:
    case ConfigError::previousVersion:
        return {QStringLiteral("Your account has been used with a newer, incompatible version of Plimo on this "
                               "computer.\nPlease make sure you have the latest version."),
                updates, ExpiredAction::checkForUpdates, QStringLiteral("Logout"), ExpiredAction::logout};
    case ConfigError::migrationFailed:
        return {QStringLiteral("There was a problem updating your library. Don't worry, your assets are safe."),
                updates, ExpiredAction::checkForUpdates, QStringLiteral("Logout"), ExpiredAction::logout};
    case ConfigError::backwardMigration:
        return {QStringLiteral("Your account has been used with a newer version of Plimo that is not backwards "
                               "compatible.\nPlease open the latest version."),
                updates, ExpiredAction::checkForUpdates, std::nullopt};
    case ConfigError::invalidCDStore:
        return {QStringLiteral("It looks like your account is not valid with the version of Plimo.\nMake sure you "
                               "have the latest version to continue."),
                updates, ExpiredAction::checkForUpdates, QStringLiteral("Help"), ExpiredAction::help};
    case ConfigError::expiredAppVersion:
        return {QStringLiteral("This version of Plimo is no longer supported.\nPlease update to the latest version."),
                updates, ExpiredAction::checkForUpdates, QStringLiteral("Help"), ExpiredAction::help};
    case ConfigError::accountDisabled:
        // The button reads "Login" but sends logout: whoever handles the action has to end the old
        // login before a new one can start. An expired session uses the same pair.
        return {QStringLiteral("Your account has been disabled. Login with a different account."),
                QStringLiteral("Login"), ExpiredAction::logout, std::nullopt};
    case ConfigError::sessionExpired:
        return {QStringLiteral("Your session has expired. Please log in again."), QStringLiteral("Login"),
                ExpiredAction::logout, QStringLiteral("Help"), ExpiredAction::help};
    case ConfigError::unknown:
    case ConfigError::catalogNotFound:
    case ConfigError::malformedUserData:
    case ConfigError::missingCDModel: break;
    }
    // Also catches a value outside the enumerators, so the function returns usable content for
    // whatever it is given.
    return {QStringLiteral("An unknown error occurred opening Plimo. Make sure you have the latest version."), updates,
            ExpiredAction::checkForUpdates, QStringLiteral("Help"), ExpiredAction::help};
}

ExpiredController::ExpiredController(QWidget* parent) : RootController(parent) {
    titleLabel_ = new QLabel(QStringLiteral("Uh Oh"), this);
    QFont titleFont = titleLabel_->font();
    titleFont.setPixelSize(24);
    titleFont.setBold(true);
    titleLabel_->setFont(titleFont);
    titleLabel_->setAlignment(Qt::AlignHCenter);
    titleLabel_->setStyleSheet(QStringLiteral("color: rgb(41, 41, 41);"));

    messageLabel_ = new QLabel(this);
    QFont messageFont = messageLabel_->font();
    messageFont.setPixelSize(13);
    messageLabel_->setFont(messageFont);
    messageLabel_->setAlignment(Qt::AlignHCenter);
    messageLabel_->setWordWrap(true);
    // With word wrap on, a label's height depends on its width. Fixing the width here gives
    // present() a known 420 pixels to measure the text against.
    messageLabel_->setFixedWidth(420);
    messageLabel_->setStyleSheet(QStringLiteral("color: rgb(153, 153, 153);"));

    failureLabel_ = new QLabel(this);
    failureLabel_->setFont(messageFont);
    failureLabel_->setAlignment(Qt::AlignHCenter);
    failureLabel_->setWordWrap(true);
    failureLabel_->setFixedWidth(420);
    failureLabel_->setStyleSheet(QStringLiteral("color: rgb(207, 74, 74);"));
    // Stays hidden until showFailure() gets a text that is not empty.
    failureLabel_->hide();

    primaryButton_ = new VQButton(this);
    primaryButton_->setObjectName(QStringLiteral("primaryButton"));
    primaryButton_->apply(PMButtonStyle::primary);
    secondaryButton_ = new VQButton(this);
    secondaryButton_->setObjectName(QStringLiteral("secondaryButton"));
    secondaryButton_->apply(PMButtonStyle::secondary);
    startOverButton_ = new VQButton(this);
    startOverButton_->setObjectName(QStringLiteral("startOverButton"));
    startOverButton_->apply(PMButtonStyle::secondary);
    startOverButton_->setTitle(QStringLiteral("Start Over"));
    startOverButton_->hide();
    for (VQButton* button : {primaryButton_, secondaryButton_, startOverButton_}) {
        button->setFixedHeight(32);
        button->setMinimumWidth(140);
    }
    // The lambdas capture this and read the member on each click, not its value at construction,
    // so they follow what present() stored last. "Start Over" has just one meaning and sends a
    // constant.
    connect(primaryButton_, &VQButton::clicked, this, [this] { emit actionChosen(primaryAction_); });
    connect(secondaryButton_, &VQButton::clicked, this, [this] { emit actionChosen(secondaryAction_); });
    connect(startOverButton_, &VQButton::clicked, this, [this] { emit actionChosen(ExpiredAction::startOver); });

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    // The stretches on both sides keep the row centred however many buttons show, as a box layout
    // gives hidden widgets no space. The primary button stays rightmost.
    buttons->addStretch();
    buttons->addWidget(secondaryButton_);
    buttons->addWidget(startOverButton_);
    buttons->addWidget(primaryButton_);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    // This stretch and the one at the end share the spare height, which keeps the whole column in
    // the vertical middle.
    layout->addStretch();
    layout->addWidget(titleLabel_, 0, Qt::AlignHCenter);
    layout->addSpacing(12);
    layout->addWidget(messageLabel_, 0, Qt::AlignHCenter);
    layout->addSpacing(24);
    layout->addLayout(buttons);
    layout->addSpacing(12);
    layout->addWidget(failureLabel_, 0, Qt::AlignHCenter);
    layout->addStretch();
}

void ExpiredController::configure(ConfigError error, bool offerStartOver) {
    present(expiredContent(error), offerStartOver);
}

// A full disk has no ConfigError here, so the content is built in place instead of coming from
// expiredContent(). Starting over is not offered.
void ExpiredController::configureNoSpace() {
    present({QStringLiteral("There is no space left on the disk for your library. Free some space, then try again."),
             QStringLiteral("Try Again"), ExpiredAction::retry, QStringLiteral("Logout"), ExpiredAction::logout},
            false);
}

void ExpiredController::present(const ExpiredContent& content, bool offerStartOver) {
    messageLabel_->setText(content.message);
    // A centred label in a column is not asked for its height at its width.
    messageLabel_->setFixedHeight(messageLabel_->heightForWidth(messageLabel_->width()));
    primaryButton_->setTitle(content.primaryTitle);
    primaryAction_ = content.primary;
    secondaryButton_->setVisible(content.secondaryTitle.has_value());
    // Without a second title the old title and action stay in place, which does not show because
    // the button was hidden just above.
    if (content.secondaryTitle) {
        secondaryButton_->setTitle(*content.secondaryTitle);
        secondaryAction_ = content.secondary;
    }
    startOverButton_->setVisible(offerStartOver);
    // A failure shown earlier belongs to the previous content, so it goes away with it.
    failureLabel_->hide();
}

QString ExpiredController::title() const { return titleLabel_->text(); }

QString ExpiredController::message() const { return messageLabel_->text(); }

void ExpiredController::showFailure(const QString& text) {
    failureLabel_->setText(text);
    failureLabel_->setFixedHeight(failureLabel_->heightForWidth(failureLabel_->width()));
    // An empty text hides the label again, so showFailure() also serves to clear an earlier
    // failure.
    failureLabel_->setVisible(!text.isEmpty());
}

}  // namespace plimo::app
