// The error screen: shown instead of any other content when a library or a
// session cannot be used. "Uh Oh", a message for the error, and up to two buttons
// that lead to an update check, to logging in again or to the help site. After a
// failed library upgrade it also offers "Start Over"; for a disk too full to open
// the library, "Try Again". The window controller has always closed the session
// before it shows this screen. GUI thread only.
#pragma once

#include <QString>
#include <optional>

#include "PlimoCore/Errors/ConfigError.hpp"
#include "PlimoApp/PUIKit/RootController.hpp"

class QLabel;

namespace plimo::app {

class VQButton;

// What a button of the error screen does.
enum class ExpiredAction { checkForUpdates, logout, help, startOver, retry };

// What the screen shows for one error.
struct ExpiredContent {
    QString message;
    QString primaryTitle;
    ExpiredAction primary;
    std::optional<QString> secondaryTitle;  // none: the second button is hidden
    ExpiredAction secondary = ExpiredAction::help;
};

ExpiredContent expiredContent(ConfigError error);

class ExpiredController : public RootController {
    Q_OBJECT

public:
    explicit ExpiredController(QWidget* parent = nullptr);

    // Shows `error`'s texts and buttons; may be called again with another error.
    // `offerStartOver` adds the "Start Over" button (after a failed upgrade).
    void configure(ConfigError error, bool offerStartOver = false);
    // Shows that the library could not open for want of disk space: "Try Again"
    // (retry) and "Logout".
    void configureNoSpace();

    QString title() const;
    QString message() const;
    VQButton* primaryButton() const { return primaryButton_; }
    VQButton* secondaryButton() const { return secondaryButton_; }
    VQButton* startOverButton() const { return startOverButton_; }

    // Shows `text` under the buttons (a start-over that failed says why there).
    void showFailure(const QString& text);

signals:
    void actionChosen(plimo::app::ExpiredAction action);

private:
    void present(const ExpiredContent& content, bool offerStartOver);

    QLabel* titleLabel_ = nullptr;
    QLabel* messageLabel_ = nullptr;
    QLabel* failureLabel_ = nullptr;
    VQButton* primaryButton_ = nullptr;
    VQButton* secondaryButton_ = nullptr;
    VQButton* startOverButton_ = nullptr;
    ExpiredAction primaryAction_ = ExpiredAction::checkForUpdates;
    ExpiredAction secondaryAction_ = ExpiredAction::help;
};

}  // namespace plimo::app
