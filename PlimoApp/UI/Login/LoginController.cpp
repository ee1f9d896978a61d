/*
 * Runs one form that serves both for logging in and for signing up. buildForm makes the widgets,
 * viewDidLoad puts them in the log-in state, and formToggleSelected switches modes by animating
 * three distances from which placeForm works out the rows' positions. The submit button and the
 * return key lead to continueSelected, which checks the fields and starts a Session request. The
 * answer comes back through finishRequest, which informs the delegate or passes the error to
 * showServerError. signingUp_ and doingRequest_ are the shared state: the first selects the layout
 * and the checks, the second blocks a second request.
 */
#include "PlimoApp/UI/Login/LoginController.hpp"

#include <cmath>

#include <QApplication>
#include <QCheckBox>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionButton>
#include <QVBoxLayout>

#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Accounts/Account.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoCore/Utilities/Browser.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/PUIKit/AnimateHelpers.hpp"
#include "PlimoApp/PUIKit/AnimationEngine.hpp"
#include "PlimoApp/PUIKit/BasicAnimation.hpp"
#include "PlimoApp/PUIKit/PinLayout.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/PUIKit/VQProgressView.hpp"
#include "PlimoApp/PUIKit/VQTextField.hpp"
#include "PlimoApp/PUIKit/VQView.hpp"
#include "PlimoApp/PUIKit/ViewExtensions.hpp"
#include "PlimoApp/UI/Dashboard/TextEditCommands.hpp"
#include "PlimoApp/UI/Login/LoginControllerDelegate.hpp"
#include "PlimoApp/UI/Shell/AppFlavour.hpp"
#include "PlimoApp/UI/Shell/DeveloperFacilities.hpp"
#include "PlimoApp/UI/Shell/SessionProgressController.hpp"
#include "PlimoApp/UI/Shell/ShellAlert.hpp"

namespace plimo::app {
namespace {

using Attribute = PinConstraint::Attribute;

constexpr int kFormWidth = 300;
constexpr int kFormHeight = 600;
// Four rows of this height with the gaps between them take 4 * 40 + 3 * 4 = 172 pixels, and the
// two log-in rows take 84.
constexpr int kFieldHeight = 40;
constexpr int kFieldGap = 4;
constexpr int kLogoHeight = 64;
constexpr int kActionHeight = 36;
constexpr const char* kHeightAnimationKey = "HeightAnim";
constexpr const char* kMakerURL = "https://tollwen.com";

QString trimmed(const QString& text) { return text.trimmed(); }

QFont pixelFont(int size, bool bold = false) {
    QFont font = QApplication::font();
    font.setPixelSize(size);
    font.setBold(bold);
    return font;
}

// The field has no border of its own and sits 12 pixels inside its container. The container is
// what the user sees as the box, so markField colours the container and not the field.
VQTextField* makeField(VQView* container, const QString& placeholder, const QString& name) {
    auto* field = new VQTextField(container);
    field->setObjectName(name);
    field->setPlaceholderText(placeholder);
    field->setFont(pixelFont(13));
    field->setBorderWidth(0);
    auto* layout = new QVBoxLayout(container);
    layout->setContentsMargins(12, 0, 12, 0);
    layout->addWidget(field);
    return field;
}

VQButton* makeLinkButton(QWidget* parent, const QString& title, const QString& name, int size, bool bold) {
    auto* button = new VQButton(parent);
    button->setObjectName(name);
    button->setTitle(title);
    button->setFont(pixelFont(size, bold));
    button->setTitleColor(style::darkTextColor());
    button->setTitleHoverColor(style::accentColor());
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QCheckBox* makeToggle(QWidget* parent, const QString& title, const QString& name) {
    auto* toggle = new QCheckBox(title, parent);
    toggle->setObjectName(name);
    toggle->setFont(pixelFont(11));
    return toggle;
}

// The path is appended to the site's base address as it is, so callers pass it with its leading
// slash. Without an installed configuration the click does nothing.
void openWebPage(const std::string& path) {
    const std::shared_ptr<const Config> config = Config::currentIfInstalled();
    if (config) {
        Browser::open(config->wwwURL() + path);
    }
}

// A user id for the alpha build's debug session: digits and full stops only.
bool isDebugUserID(const QString& text) {
    // The loop below would accept an empty text, since it finds no wrong character in it.
    if (text.isEmpty()) {
        return false;
    }
    for (const QChar c : text) {
        if (!c.isDigit() && c != QLatin1Char('.')) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Joins up to three names into one sentence: "email" gives "Enter your email", two names give
// "Enter your email & name", and three give "Enter your email, name & password". Names after the
// third are not read, so a fourth required field needs a change here.
QString missingFieldsMessage(const QStringList& names) {
    QString list;
    if (names.size() == 1) {
        list = names.front();
    } else if (names.size() == 2) {
        list = names[0] + QStringLiteral(" & ") + names[1];
    } else if (names.size() >= 3) {
        list = names[0] + QStringLiteral(", ") + names[1] + QStringLiteral(" & ") + names[2];
    }
    return QStringLiteral("Enter your ") + list;
}

QColor LoginController::fieldNormalColor() { return QColor::fromRgbF(0.98, 0.98, 0.98); }

// Red stays full while green and blue drop to 240 of 255, which gives a pale red tint next to the
// near-white normal colour.
QColor LoginController::fieldErrorColor() { return QColor::fromRgbF(1.0, 240.0 / 255, 240.0 / 255); }

LoginController::LoginController(QWidget* parent) : RootController(parent) {
    setFocusPolicy(Qt::ClickFocus);  // Tab from the password leaves the focus here
    // The form has to exist before the view loads, because viewDidLoad writes to its widgets and
    // to the height handles without checking them.
    buildForm();
    loadViewIfNeeded();
}

LoginController::~LoginController() { log::debug("Deinit Login Controller"); }

void LoginController::buildForm() {
    form_ = new QWidget(this);
    form_->setObjectName(QStringLiteral("formContainer"));
    // The form keeps one size in both modes and is centred as a block, so a mode switch moves the
    // rows inside it but not the form itself.
    form_->setFixedSize(kFormWidth, kFormHeight);
    PinLayout& outer = PinLayout::of(this);
    outer.add(form_, Attribute::centerX, 0);
    outer.add(form_, Attribute::centerY, 0);

    logo_ = new QLabel(QStringLiteral("Plimo"), form_);
    logo_->setObjectName(QStringLiteral("logo"));
    logo_->setFont(pixelFont(36, true));
    logo_->setAlignment(Qt::AlignCenter);
    logo_->setStyleSheet(QStringLiteral("color: %1;").arg(style::accentColor().name()));

    formDescription_ = new QWidget(form_);
    descriptionTitle_ = new QLabel(formDescription_);
    descriptionTitle_->setObjectName(QStringLiteral("descriptionTitle"));
    descriptionTitle_->setFont(pixelFont(24, true));
    descriptionTitle_->setAlignment(Qt::AlignHCenter);
    descriptionTitle_->setStyleSheet(QStringLiteral("color: %1;").arg(style::darkTextColor().name()));
    taglineLabel_ = new QLabel(QStringLiteral("Your team's design assets, on every desktop."), formDescription_);
    taglineLabel_->setFont(pixelFont(13));
    taglineLabel_->setAlignment(Qt::AlignHCenter);
    taglineLabel_->setStyleSheet(QStringLiteral("color: %1;").arg(style::mediumTextColor().name()));
    // The title fills the log-in heading; the tag line shows below it once the
    // heading has grown for signing up.
    PinLayout& heading = PinLayout::of(formDescription_);
    for (QLabel* label : {descriptionTitle_, taglineLabel_}) {
        heading.add(label, Attribute::left, 0);
        heading.add(label, Attribute::right, 0);
    }
    heading.add(descriptionTitle_, Attribute::top, 0);
    heading.add(descriptionTitle_, Attribute::height, 34);
    heading.add(taglineLabel_, Attribute::top, 44);
    heading.add(taglineLabel_, Attribute::height, 20);

    fieldStack_ = new QWidget(form_);
    fieldStack_->setObjectName(QStringLiteral("fieldStack"));
    // The stack has no layout of its own. Its rows get their geometry in eventFilter when the
    // stack is resized, so the filter goes in before the stack receives its height further down.
    fieldStack_->installEventFilter(this);
    const auto makeContainer = [this](const QString& name) {
        auto* container = new VQView(fieldStack_);
        container->setObjectName(name);
        container->setBackgroundColor(fieldNormalColor());
        container->setCornerRadius(style::defaultCornerRadius);
        return container;
    };
    nameContainer_ = makeContainer(QStringLiteral("nameContainer"));
    companyContainer_ = makeContainer(QStringLiteral("companyContainer"));
    emailContainer_ = makeContainer(QStringLiteral("emailContainer"));
    passwordContainer_ = makeContainer(QStringLiteral("passwordContainer"));
    nameField_ = makeField(nameContainer_, QStringLiteral("Name"), QStringLiteral("nameField"));
    companyField_ = makeField(companyContainer_, QStringLiteral("Company (optional)"), QStringLiteral("companyField"));
    emailField_ = makeField(emailContainer_, QStringLiteral("Email"), QStringLiteral("emailField"));
    passwordField_ = makeField(passwordContainer_, QStringLiteral("Password"), QStringLiteral("passwordField"));
    passwordField_->setEchoMode(QLineEdit::Password);
    // The filter on the fields takes over Tab and Backtab, and the return key in each of them
    // submits the form just as the button does.
    for (VQTextField* field : {nameField_, companyField_, emailField_, passwordField_}) {
        field->installEventFilter(this);
        connect(field, &QLineEdit::returnPressed, this, &LoginController::continueSelected);
    }

    toggleContainer_ = new QWidget(form_);
    toggleContainer_->setObjectName(QStringLiteral("toggleContainer"));
    productEmailToggle_ =
        makeToggle(toggleContainer_, QStringLiteral("Send me product updates"), QStringLiteral("productEmailToggle"));
    newsletterToggle_ =
        makeToggle(toggleContainer_, QStringLiteral("Send me the newsletter"), QStringLiteral("newsletterToggle"));
    // The check box and the link share a row widget of their own, so that both shake together when
    // the terms have not been accepted.
    auto* agreeRow = new QWidget(toggleContainer_);
    agreeRow->setObjectName(QStringLiteral("agreeRow"));
    agreeToggle_ = makeToggle(agreeRow, QStringLiteral("I agree to the"), QStringLiteral("agreeToggle"));
    touButton_ = makeLinkButton(agreeRow, QStringLiteral("Terms of Use"), QStringLiteral("touButton"), 11, false);
    touButton_->setTitleColor(style::accentColor());
    touButton_->setTitleHoverColor(style::accentHoverColor());
    connect(touButton_, &VQButton::clicked, this, &LoginController::openTermsOfUse);
    auto* agreeLayout = new QHBoxLayout(agreeRow);
    agreeLayout->setContentsMargins(0, 0, 0, 0);
    // The link reads as the sentence's last words: the box ends at its text, one space follows and the button
    // has no inset, where the two widgets' size hints would leave a wide gap.
    QStyleOptionButton agreeOption;
    agreeOption.initFrom(agreeToggle_);
    // initFrom copies only the general widget state, so the text is filled in by hand for the
    // style to measure the contents.
    agreeOption.text = agreeToggle_->text();
    const QRect agreeText =
        agreeToggle_->style()->subElementRect(QStyle::SE_CheckBoxContents, &agreeOption, agreeToggle_);
    const QFontMetricsF agreeMetrics(agreeToggle_->font());
    // The contents' left edge already includes the check indicator and its spacing. With an edge
    // at 20 and a text 71.3 pixels wide, the box becomes 20 + 72 + 1 = 93 pixels. Rounding up and
    // the extra pixel keep the last letter from being cut.
    agreeToggle_->setFixedWidth(agreeText.x() +
                                static_cast<int>(std::ceil(agreeMetrics.horizontalAdvance(agreeOption.text))) + 1);
    const QFontMetricsF linkMetrics(touButton_->font());
    touButton_->setFixedWidth(static_cast<int>(std::ceil(linkMetrics.horizontalAdvance(touButton_->title()))) + 1);
    agreeLayout->setSpacing(static_cast<int>(std::round(agreeMetrics.horizontalAdvance(QLatin1Char(' ')))));
    agreeLayout->addWidget(agreeToggle_);
    agreeLayout->addWidget(touButton_);
    agreeLayout->addStretch();
    auto* toggleLayout = new QVBoxLayout(toggleContainer_);
    toggleLayout->setContentsMargins(4, 0, 0, 0);
    toggleLayout->setSpacing(2);
    toggleLayout->addWidget(productEmailToggle_);
    toggleLayout->addWidget(newsletterToggle_);
    toggleLayout->addWidget(agreeRow);
    toggleLayout->addStretch();

    actionRow_ = new QWidget(form_);
    submitButton_ = new VQButton(actionRow_);
    submitButton_->setObjectName(QStringLiteral("submitButton"));
    submitButton_->apply(PMButtonStyle::primary);
    submitButton_->setBackgroundColor(style::accentColor());
    submitButton_->setBackgroundHoverColor(style::accentHoverColor());
    submitButton_->setFont(pixelFont(13, true));
    connect(submitButton_, &VQButton::clicked, this, &LoginController::continueSelected);
    // The spinner lies centred in the same row as the submit button. setDoingRequest shows one and
    // hides the other, so the row keeps its place during a request.
    progressIndicator_ = makeSpinner(actionRow_, 24);
    progressIndicator_->setObjectName(QStringLiteral("progressIndicator"));
    progressIndicator_->hide();
    PinLayout& actions = PinLayout::of(actionRow_);
    actions.add(submitButton_, Attribute::left, 0);
    actions.add(submitButton_, Attribute::right, 0);
    actions.add(submitButton_, Attribute::top, 0);
    actions.add(submitButton_, Attribute::height, kActionHeight);
    actions.add(progressIndicator_, Attribute::centerX, 0);
    actions.add(progressIndicator_, Attribute::centerY, 0);

    methodToggleButton_ = makeLinkButton(form_, QString(), QStringLiteral("methodToggleButton"), 13, false);
    connect(methodToggleButton_, &VQButton::clicked, this, &LoginController::formToggleSelected);
    forgotPasswordButton_ = makeLinkButton(form_, QStringLiteral("Forgot your password"),
                                           QStringLiteral("forgotPasswordButton"), 11, false);
    connect(forgotPasswordButton_, &VQButton::clicked, this, &LoginController::forgotPasswordSelected);

    errorLabel_ = new QLabel(form_);
    errorLabel_->setObjectName(QStringLiteral("errorLabel"));
    errorLabel_->setFont(pixelFont(12));
    errorLabel_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    errorLabel_->setWordWrap(true);
    errorLabel_->setStyleSheet(QStringLiteral("color: %1;").arg(style::accentHoverColor().name()));

    madeByButton_ = new VQButton(this);
    madeByButton_->setObjectName(QStringLiteral("madeByButton"));
    madeByButton_->setTitle(QStringLiteral("Made with ♥ by Tollwen"));
    madeByButton_->setFont(pixelFont(11, true));
    madeByButton_->setTitleColor(style::lightTextColor());
    madeByButton_->setTitleHoverColor(style::mediumTextColor());
    connect(madeByButton_, &VQButton::clicked, this, &LoginController::madeBySelected);
    outer.add(madeByButton_, Attribute::centerX, 0);
    outer.add(madeByButton_, Attribute::bottom, 16);

    // The three handles the mode switch animates; placeForm() stacks the rows
    // under them.
    PinLayout& inner = PinLayout::of(form_);
    descriptionHeight_ = inner.add(formDescription_, Attribute::height, kLoginDescriptionHeight);
    formHeight_ = inner.add(fieldStack_, Attribute::height, kInitialFormHeight);
    // Unlike the other two handles, this one is not added to the layout. Its constant is the
    // distance from the bottom of the field stack to the action row, and placeForm turns it into a
    // real top position. It therefore needs a parent of its own to be freed with the controller.
    actionTop_ = new PinConstraint(actionRow_, Attribute::top, kLoginActionTop, 1);
    actionTop_->setParent(this);
    for (QWidget* row : {static_cast<QWidget*>(logo_), formDescription_, fieldStack_, toggleContainer_, actionRow_,
                         static_cast<QWidget*>(methodToggleButton_), static_cast<QWidget*>(forgotPasswordButton_),
                         static_cast<QWidget*>(errorLabel_)}) {
        inner.add(row, Attribute::left, 0);
        inner.add(row, Attribute::right, 0);
    }
    inner.add(logo_, Attribute::top, 0);
    inner.add(logo_, Attribute::height, kLogoHeight);
    inner.add(actionRow_, Attribute::height, kActionHeight);
    inner.add(methodToggleButton_, Attribute::height, 24);
    inner.add(forgotPasswordButton_, Attribute::height, 20);
    inner.add(errorLabel_, Attribute::height, 48);
    // Sets the top positions that depend on the handles. It reads all three handles, so it can run
    // only after they have been created.
    placeForm();
}

// Stacks the rows from the top down, each position built on the one before. The logo's 64 pixels
// and a gap of 8 put the heading at 72; a heading 34 high would then put the field stack at 72 +
// 34 + 8 = 114. The function runs at each animation step as well as after a mode change, so it
// uses the handles' current values and not their targets.
void LoginController::placeForm() {
    PinLayout& inner = PinLayout::of(form_);
    const double descriptionTop = kLogoHeight + 8;
    const double stackTop = descriptionTop + descriptionHeight_->constant() + 8;
    const double stackBottom = stackTop + formHeight_->constant();
    const double actionTop = stackBottom + actionTop_->constant();
    inner.add(formDescription_, Attribute::top, descriptionTop);
    inner.add(fieldStack_, Attribute::top, stackTop);
    inner.add(toggleContainer_, Attribute::top, stackBottom + 8);
    // The toggles get the space between the stack and the action row, less 8 pixels above and 4
    // below. The lower bound keeps the height from going negative when that space is under 12: a
    // distance of 4 gives 0, not -8.
    inner.add(toggleContainer_, Attribute::height, std::max(0.0, actionTop_->constant() - 12));
    inner.add(actionRow_, Attribute::top, actionTop);
    inner.add(methodToggleButton_, Attribute::top, actionTop + kActionHeight + 12);
    inner.add(forgotPasswordButton_, Attribute::top, actionTop + kActionHeight + 40);
    // Signing up hides the forgot-password row; the messages take its place.
    inner.add(errorLabel_, Attribute::top, actionTop + kActionHeight + (signingUp_ ? 40 : 68));
}

// Puts the form in its log-in state. The mode flag and both heights are set before placeForm is
// called, because it reads them to find the rows' positions.
void LoginController::viewDidLoad() {
    passwordField_->setEnabled(true);
    errorLabel_->setText(QString());
    errorLabel_->hide();
    descriptionTitle_->setText(QStringLiteral("Log in"));
    signingUp_ = false;
    nameField_->setEnabled(false);
    companyField_->setEnabled(false);
    methodToggleButton_->setTitle(QStringLiteral("Create account instead"));
    submitButton_->setTitle(QStringLiteral("Log in"));
    // The opening height is a constant separate from kLoginFormHeight, which the form uses when it
    // returns from signing up. A change to the log-in layout has to consider both.
    formHeight_->setConstant(kInitialFormHeight);
    descriptionHeight_->setConstant(kLoginDescriptionHeight);
    placeForm();
    // The name and company boxes stay in the widget tree at zero opacity, ready to be faded in.
    // Their fields were disabled above so that they cannot take the focus while unseen.
    nameContainer_->setOpacity(0);
    companyContainer_->setOpacity(0);
    forgotPasswordButton_->show();
    taglineLabel_->hide();
    toggleContainer_->hide();
    setTabOrder(nameField_, companyField_);
    setTabOrder(companyField_, emailField_);
    setTabOrder(emailField_, passwordField_);
    // Product updates start out selected. The newsletter and the agreement keep a check box's
    // unchecked default, so the user has to accept the terms by an action of their own.
    productEmailToggle_->setChecked(true);
    if (const auto account = debugAccount()) {
        emailField_->setText(toQString(account->first));
        passwordField_->setText(toQString(account->second));
    }
}

void LoginController::viewDidAppear() {
    // During a request the fields are read-only and have lost the focus, so a form that reappears
    // then does not take it back.
    if (!doingRequest_) {
        focusField(signingUp_ ? nameField_ : emailField_);
    }
}

void LoginController::focusField(VQTextField* field) {
    if (window() != nullptr) {
        field->setFocus(Qt::OtherFocusReason);
    }
}

bool LoginController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == fieldStack_ && event->type() == QEvent::Resize) {
        // The rows sit at the bottom of the stack, so the log-in fields stay in place
        // while the sign-up fields grow in above them.
        const int height = fieldStack_->height();
        int bottom = height;
        // Places the rows from the bottom up. In a stack 172 high the password box starts at 132,
        // the email at 88, the company at 44 and the name at 0. In a stack 84 high the password
        // starts at 44 and the email at 0; the other two get negative positions and are clipped by
        // the stack.
        for (VQView* container : {passwordContainer_, emailContainer_, companyContainer_, nameContainer_}) {
            container->setGeometry(0, bottom - kFieldHeight, fieldStack_->width(), kFieldHeight);
            bottom -= kFieldHeight + kFieldGap;
        }
        return false;
    }
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Shift+Tab reaches Qt as the separate key Backtab, so Tab counts only without modifiers.
        // Combinations such as Ctrl+Tab pass on to the base class.
        const bool tab = key->key() == Qt::Key_Tab && key->modifiers() == Qt::NoModifier;
        const bool backtab = key->key() == Qt::Key_Backtab;
        if (tab || backtab) {
            // The name is the first field: Backtab matches no branch for it, is still consumed
            // below, and the focus stays where it is.
            if (watched == nameField_ && tab) {
                companyField_->setFocus(Qt::TabFocusReason);
            } else if (watched == companyField_) {
                (tab ? static_cast<QWidget*>(emailField_) : nameField_)->setFocus(Qt::TabFocusReason);
            } else if (watched == emailField_) {
                if (tab) {
                    passwordField_->setFocus(Qt::TabFocusReason);
                } else {
                    // While logging in the company field is disabled, and Qt gives a disabled
                    // widget no focus, so Backtab then leaves the focus in the email field.
                    companyField_->setFocus(Qt::BacktabFocusReason);
                }
            } else if (watched == passwordField_) {
                if (tab) {
                    setFocus(Qt::TabFocusReason);  // no field keeps the focus
                } else {
                    emailField_->setFocus(Qt::BacktabFocusReason);
                }
            }
            // Consuming the key keeps Qt from moving the focus a second time along its own tab
            // order.
            return true;
        }
    }
    return RootController::eventFilter(watched, event);
}

// Gives the focused widget only if it lies inside this form and can edit text. The controller
// itself holds the focus after Tab from the password, and that counts as no field.
QWidget* LoginController::editedField() const {
    QWidget* focus = QApplication::focusWidget();
    return focus != nullptr && isAncestorOf(focus) && isTextEditor(focus) ? focus : nullptr;
}

bool LoginController::validateMenuAction(MenuAction action, MenuItem&) {
    const QWidget* field = editedField();
    return field != nullptr && canRunTextEditCommand(*field, action);
}

void LoginController::performMenuAction(MenuAction action, MenuItem& item) {
    // The command is validated again here, since the focus may have moved after the menu item was
    // last validated.
    if (QWidget* field = editedField(); field != nullptr && validateMenuAction(action, item)) {
        runTextEditCommand(*field, action);
    }
}

// The three heights use the same animation key, each with its own handle as the target. Each new
// value goes through placeForm, because the rows below a growing part have to move with it.
void LoginController::animateHeight(PinConstraint* handle, double to) {
    auto animation = std::make_unique<BasicAnimation>(std::nullopt, QVariant(to), kModeSwitchDuration);
    AnimationEngine::shared().add(
        handle, QString::fromLatin1(kHeightAnimationKey), [handle] { return QVariant(handle->constant()); },
        [this, handle](const QVariant& value) {
            handle->setConstant(value.toDouble());
            placeForm();
        },
        std::move(animation));
}

void LoginController::formToggleSelected() {
    // The flag is flipped first: the rest of the function, including placeForm and the focus at
    // the end, reads the new mode from it. The texts in the fields are kept, so an email typed for
    // logging in is still there for signing up.
    signingUp_ = !signingUp_;
    resetHighlights();
    errorLabel_->setText(QString());
    // Only the two sign-up fields change here; email and password are used in both modes.
    nameField_->setEnabled(signingUp_);
    companyField_->setEnabled(signingUp_);
    methodToggleButton_->setTitle(signingUp_ ? QStringLiteral("Log in instead")
                                             : QStringLiteral("Create account instead"));
    submitButton_->setTitle(signingUp_ ? QStringLiteral("Create account") : QStringLiteral("Log in"));
    animateHeight(formHeight_, signingUp_ ? kSignUpFormHeight : kLoginFormHeight);
    animateHeight(actionTop_, signingUp_ ? kSignUpActionTop : kLoginActionTop);
    animateHeight(descriptionHeight_, signingUp_ ? kSignUpDescriptionHeight : kLoginDescriptionHeight);
    descriptionTitle_->setText(signingUp_ ? QStringLiteral("Create your account") : QStringLiteral("Log in"));
    forgotPasswordButton_->setEnabled(!signingUp_);

    const double shown = signingUp_ ? 1 : 0;
    // The boxes fade as they paint themselves; the other rows show or hide at once
    // (an opacity effect would take them out of the window's own drawing).
    logo_->setVisible(!signingUp_);
    toggleContainer_->setVisible(signingUp_);
    taglineLabel_->setVisible(signingUp_);
    forgotPasswordButton_->setVisible(!signingUp_);
    // The animations move the rows over time, but the message row depends on the mode flag itself
    // and has to be placed for the new mode now.
    placeForm();
    animateOpacity(nameContainer_, shown, kModeSwitchDuration);
    animateOpacity(companyContainer_, shown, kModeSwitchDuration);
    focusField(signingUp_ ? nameField_ : emailField_);
}

// The company is optional and is not marked as an error anywhere, so its box needs no reset.
void LoginController::resetHighlights() {
    for (VQView* container : {emailContainer_, nameContainer_, passwordContainer_}) {
        markField(container, false);
    }
}

void LoginController::markField(VQView* container, bool error) {
    container->setBackgroundColor(error ? fieldErrorColor() : fieldNormalColor());
}

void LoginController::showMessage(const QString& text) {
    errorLabel_->setText(text);
    errorLabel_->show();
}

// Hiding the label does not clear it, so this can still return the last message after a new
// attempt has hidden it.
QString LoginController::errorText() const { return errorLabel_->text(); }

void LoginController::continueSelected() {
    // The return key in a field comes here without passing through the submit button, so disabling
    // the button is not enough to prevent a second request.
    if (doingRequest_) {
        return;
    }
    errorLabel_->hide();

    // The alpha build's debug session: a user id in the e-mail field opens that
    // user's library on this machine, without the service. Compiled into no other
    // flavour.
    if (buildFlavour() == Config::Flavour::alpha &&
        QApplication::keyboardModifiers() == (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier)) {
        const QString userID = trimmed(emailField_->text());
        if (!isDebugUserID(userID)) {
            ShellAlert{QStringLiteral("Error"),
                       QStringLiteral("Enter a userID to the email field to create a session config pointer"),
                       std::nullopt,
                       QStringLiteral("Okay"),
                       {}}
                .present(this);
            return;
        }
        const SessionConfig config = SessionConfig::debugUser(toStdString(userID));
        if (delegate_ != nullptr) {
            delegate_->loginControllerDidLogIn(*this, config);
        }
        // The debug path ends here in either case and does not go on to the ordinary field checks
        // or a request.
        return;
    }

    const QString email = trimmed(emailField_->text());
    // The password is trimmed only to test whether it is blank, and is sent exactly as typed,
    // because spaces can belong to it. The email is sent trimmed.
    const QString password = passwordField_->text();
    if (signingUp_) {
        const QString name = nameField_->text();
        QStringList missing;
        // All three required boxes are marked on each attempt, so one that has been filled in
        // since the last attempt returns to its normal colour.
        markField(emailContainer_, email.isEmpty());
        markField(nameContainer_, trimmed(name).isEmpty());
        markField(passwordContainer_, trimmed(password).isEmpty());
        // The order of these checks is the order of the names in the message: with only the name
        // filled in, it reads "Enter your email & password".
        if (email.isEmpty()) {
            missing << QStringLiteral("email");
        }
        if (trimmed(name).isEmpty()) {
            missing << QStringLiteral("name");
        }
        if (trimmed(password).isEmpty()) {
            missing << QStringLiteral("password");
        }
        if (!missing.isEmpty()) {
            showMessage(missingFieldsMessage(missing));
            return;
        }
        // The agreement is checked only after the fields are complete, so the user sees one
        // message at a time.
        if (!agreeToggle_->isChecked()) {
            shake(agreeToggle_->parentWidget());
            showMessage(QStringLiteral("Agree to the Terms of Use to create your account"));
            return;
        }
        const Account::EmailPreferences preferences{.newsletter = newsletterToggle_->isChecked(),
                                                    .productAnnouncements = productEmailToggle_->isChecked()};
        // The busy state is set before the call so that finishRequest is the one to end it,
        // however soon the answer comes. Set afterwards, it could lock the form after an immediate
        // answer.
        setDoingRequest(true);
        Session::signUp(toStdString(email), toStdString(name), toStdString(password),
                        toStdString(companyField_->text()), preferences,
                        [self = QPointer<LoginController>(this)](Result<SessionConfig> outcome) {
                            if (self) {
                                self->finishRequest(outcome);
                            }
                        });
        return;
    }

    // A password of nothing but spaces counts as missing, as it does when signing up.
    const bool noEmail = email.isEmpty();
    const bool noPassword = trimmed(password).isEmpty();
    markField(emailContainer_, noEmail);
    markField(passwordContainer_, noPassword);
    if (noEmail || noPassword) {
        showMessage(noEmail && noPassword ? QStringLiteral("Enter your email & password")
                    : noEmail             ? QStringLiteral("Enter your email")
                                          : QStringLiteral("Enter your password"));
        return;
    }
    setDoingRequest(true);
    resetHighlights();
    Session::login(toStdString(email), toStdString(password),
                   [self = QPointer<LoginController>(this)](Result<SessionConfig> outcome) {
                       if (self) {
                           self->finishRequest(outcome);
                       }
                   });
}

void LoginController::finishRequest(const Result<SessionConfig>& outcome) {
    // The form is released before the outcome is examined, so it can be used again after an error
    // and the delegate finds no request in progress.
    setDoingRequest(false);
    if (const SyncError* error = outcome.error()) {
        showServerError(*error);
        return;
    }
    // Reached only without an error, which is when the outcome's value can be read. Without a
    // delegate a successful answer has no further effect.
    if (delegate_ != nullptr) {
        delegate_->loginControllerDidLogIn(*this, *outcome.value());
    }
}

// Turns a service error into marked boxes and one text. A body of {"field_errors": {"email":
// [{"message": "Taken"}]}} marks the email box and shows "Taken". Each level's type is tested
// before it is read, so a body of another shape adds no messages. The JSON object is walked in key
// order, so email messages come before those for the name and the password.
void LoginController::showServerError(const SyncError& error) {
    resetHighlights();
    QStringList messages;
    const std::optional<nlohmann::json> raw = error.rawError();
    if (raw && raw->is_object()) {
        const auto fields = raw->find("field_errors");
        if (fields != raw->end() && fields->is_object()) {
            for (const auto& [field, value] : fields->items()) {
                if (value.is_array()) {
                    for (const nlohmann::json& entry : value) {
                        const auto message = entry.is_object() ? entry.find("message") : entry.end();
                        if (entry.is_object() && message != entry.end() && message->is_string()) {
                            messages << toQString(message->get<std::string>());
                        }
                    }
                }
                // The box is marked even if its entry held no readable message. A field without a
                // box here still adds its messages to the text.
                if (field == "email") {
                    markField(emailContainer_, true);
                } else if (field == "name") {
                    markField(nameContainer_, true);
                } else if (field == "password") {
                    markField(passwordContainer_, true);
                }
            }
        }
    }
    QString text = messages.join(QLatin1Char('\n'));
    // With no field messages, the error's own message is shown instead.
    if (text.isEmpty()) {
        text = toQString(error.message);
    }
    showMessage(text);
}

// Switches the whole form in or out of the busy state. The fields become read-only and keep their
// texts for another attempt. The mode button is disabled too, so a click cannot change the mode
// before the answer arrives and marks the boxes. The focus is cleared on the way out as well as on
// the way in.
void LoginController::setDoingRequest(bool doing) {
    doingRequest_ = doing;
    for (VQTextField* field : {companyField_, emailField_, nameField_, passwordField_}) {
        field->clearFocus();
        field->setReadOnly(doing);
    }
    for (VQButton* button : {submitButton_, forgotPasswordButton_, methodToggleButton_}) {
        button->setEnabled(!doing);
    }
    // The forgot-password link is only disabled and stays visible if the mode shows it, while
    // these two buttons disappear and leave room for the spinner.
    submitButton_->setVisible(!doing);
    methodToggleButton_->setVisible(!doing);
    if (doing) {
        progressIndicator_->show();
        progressIndicator_->startAnimating(true);
    } else {
        // The folded arc leaves its track ring behind: the ring goes with the request.
        progressIndicator_->stopAnimating(false);
        progressIndicator_->hide();
    }
}

void LoginController::forgotPasswordSelected() { openWebPage("/password-reset/"); }

void LoginController::openTermsOfUse() { openWebPage("/legal/"); }

void LoginController::madeBySelected() { Browser::open(kMakerURL); }

}  // namespace plimo::app
