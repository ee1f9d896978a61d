// The login and sign-up form: the main window's content while nobody is signed
// in. One form, two modes: log-in (e-mail, password) and sign-up (name, company,
// e-mail, password and three check boxes). It checks the fields, sends the request
// through Session::login or Session::signUp, shows the service's field errors beside
// the fields, and hands the signed-in user's configuration to its delegate, which
// opens the session.
//
// The e-mail address is sent trimmed (a pasted space would otherwise read as an
// unknown account); the password goes as typed. Heights of the heading, the field
// stack and the gap above the buttons are layout handles animated together under
// "HeightAnim" when the mode changes. GUI thread only.
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <optional>

#include "PlimoCore/Errors/Result.hpp"
#include "PlimoCore/Errors/SyncError.hpp"
#include "PlimoCore/Session/SessionConfig.hpp"
#include "PlimoApp/PUIKit/RootController.hpp"
#include "PlimoApp/UI/Dashboard/MenuAction.hpp"

class QCheckBox;
class QLabel;

namespace plimo::app {

class LoginControllerDelegate;
class PinConstraint;
class VQButton;
class VQTextField;
class VQView;
class VQProgressView;

class LoginController : public RootController, public MenuActionHandler {
    Q_OBJECT

public:
    // Heights of the form's three animated handles in each mode.
    static constexpr double kInitialFormHeight = 88;
    static constexpr double kLoginFormHeight = 84;
    static constexpr double kSignUpFormHeight = 180;
    static constexpr double kLoginActionTop = 36;
    static constexpr double kSignUpActionTop = 96;
    static constexpr double kLoginDescriptionHeight = 36;
    static constexpr double kSignUpDescriptionHeight = 80;
    static constexpr double kModeSwitchDuration = 0.25;

    explicit LoginController(QWidget* parent = nullptr);
    ~LoginController() override;

    void setDelegate(LoginControllerDelegate* delegate) { delegate_ = delegate; }

    bool isSigningUp() const { return signingUp_; }
    bool isDoingRequest() const { return doingRequest_; }

    // The form's actions, as the buttons run them.
    void continueSelected();
    void formToggleSelected();
    void forgotPasswordSelected();
    void openTermsOfUse();
    void madeBySelected();

    // Shows a refused log-in or sign-up: the "field_errors" messages, one a line,
    // with the boxes of the named fields marked; else the error's message.
    void showServerError(const SyncError& error);

    // The message shown under the form ("" when none).
    QString errorText() const;

    // The busy state, which the form applies around its own requests: the fields
    // read-only, the buttons disabled and faded out, the ring turning.
    void setDoingRequest(bool doing);

    VQTextField* nameField() const { return nameField_; }
    VQTextField* companyField() const { return companyField_; }
    VQTextField* emailField() const { return emailField_; }
    VQTextField* passwordField() const { return passwordField_; }
    VQView* nameContainer() const { return nameContainer_; }
    VQView* emailContainer() const { return emailContainer_; }
    VQView* passwordContainer() const { return passwordContainer_; }
    VQView* companyContainer() const { return companyContainer_; }
    VQButton* submitButton() const { return submitButton_; }
    VQButton* methodToggleButton() const { return methodToggleButton_; }
    VQButton* forgotPasswordButton() const { return forgotPasswordButton_; }
    QCheckBox* agreeToggle() const { return agreeToggle_; }
    QCheckBox* newsletterToggle() const { return newsletterToggle_; }
    QCheckBox* productEmailToggle() const { return productEmailToggle_; }
    QWidget* toggleContainer() const { return toggleContainer_; }
    VQProgressView* progressIndicator() const { return progressIndicator_; }
    PinConstraint* formHeightConstraint() const { return formHeight_; }
    PinConstraint* actionTopConstraint() const { return actionTop_; }
    PinConstraint* formDescriptionHeight() const { return descriptionHeight_; }

    // The Edit menu's copy, cut, paste and select all: offered while one of the
    // form's fields is being edited, and acting on that field.
    bool validateMenuAction(MenuAction action, MenuItem& item) override;
    void performMenuAction(MenuAction action, MenuItem& item) override;

    // The colours of a field's box.
    static QColor fieldNormalColor();
    static QColor fieldErrorColor();

protected:
    void viewDidLoad() override;
    void viewDidAppear() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildForm();
    void placeForm();
    void animateHeight(PinConstraint* handle, double to);
    void resetHighlights();
    void markField(VQView* container, bool error);
    void showMessage(const QString& text);
    void finishRequest(const Result<SessionConfig>& outcome);
    void focusField(VQTextField* field);
    // The form's field that has the keyboard, or null.
    QWidget* editedField() const;

    LoginControllerDelegate* delegate_ = nullptr;
    bool signingUp_ = true;  // the view opens in log-in mode (viewDidLoad sets false)
    bool doingRequest_ = false;

    QWidget* form_ = nullptr;  // the centred column everything is placed in
    QLabel* logo_ = nullptr;
    QWidget* formDescription_ = nullptr;
    QLabel* descriptionTitle_ = nullptr;
    QLabel* taglineLabel_ = nullptr;
    QWidget* fieldStack_ = nullptr;
    VQView* nameContainer_ = nullptr;
    VQView* companyContainer_ = nullptr;
    VQView* emailContainer_ = nullptr;
    VQView* passwordContainer_ = nullptr;
    VQTextField* nameField_ = nullptr;
    VQTextField* companyField_ = nullptr;
    VQTextField* emailField_ = nullptr;
    VQTextField* passwordField_ = nullptr;
    QWidget* toggleContainer_ = nullptr;
    QCheckBox* productEmailToggle_ = nullptr;
    QCheckBox* newsletterToggle_ = nullptr;
    QCheckBox* agreeToggle_ = nullptr;
    VQButton* touButton_ = nullptr;
    QWidget* actionRow_ = nullptr;
    VQButton* submitButton_ = nullptr;
    VQProgressView* progressIndicator_ = nullptr;
    VQButton* methodToggleButton_ = nullptr;
    VQButton* forgotPasswordButton_ = nullptr;
    QLabel* errorLabel_ = nullptr;
    VQButton* madeByButton_ = nullptr;

    PinConstraint* formHeight_ = nullptr;
    PinConstraint* actionTop_ = nullptr;
    PinConstraint* descriptionHeight_ = nullptr;
};

// The message for empty required fields, from their names in order: "Enter your "
// and one name, two joined by " & ", three as "a, b & c".
QString missingFieldsMessage(const QStringList& names);

}  // namespace plimo::app
