/*
 * Builds and runs a modal panel with one text field, a confirm button and a close button. Button
 * clicks and keys meet in confirmSelected() and closeSelected(), so a subclass that overrides
 * confirmSelected() changes what both the button and Return do. Each edit passes through
 * enforceMaxLength(), which cuts text over the limit. The panel's height and the positions of its
 * views come from the same constants and label size hints, so panelHeight() and layoutViews() have
 * to change together.
 */
#include "PlimoApp/UI/Menus/InputModalController.hpp"

#include <QFont>
#include <QKeyEvent>
#include <QResizeEvent>
#include <algorithm>

#include "PlimoApp/PUIKit/LabelStyle.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/ModalController.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/ThemeManager.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/PUIKit/VQIconButton.hpp"
#include "PlimoApp/PUIKit/VQLabel.hpp"
#include "PlimoApp/PUIKit/VQTextField.hpp"
#include "PlimoApp/PUIKit/VQView.hpp"
#include "PlimoApp/PUIKit/ViewExtensions.hpp"

namespace plimo::app {

namespace {

// The panel's vertical rhythm, top to bottom.
constexpr int kInputTitleTop = 36;
// The title has smaller side margins than the rows below it: it gets the width less 32, they get
// the width less 72.
constexpr int kInputTitleSide = 16;
constexpr int kInputSide = 36;
constexpr int kInputLabelGap = 24;
constexpr int kInputFieldGap = 4;
constexpr int kInputButtonGap = 12;
constexpr int kInputButtonHeight = 32;
constexpr int kInputBottom = 32;
// The inset and the text height place the field inside its box, not inside the panel.
constexpr int kInputFieldInset = 4;
constexpr int kInputFieldTextHeight = 18;
constexpr int kInputCloseSize = 24;
constexpr int kInputCloseMargin = 8;

}  // namespace

// The field is created as a child of container_, so container_ has to be initialised first.
// Members are initialised in the order the class declares them, whatever order this list has.
InputModalController::InputModalController(const QString& title, const QString& label, const QString& placeholder,
                                           const QString& buttonTitle, QWidget* parent)
    : ModalContentController(parent),
      // Created in the order they stack, so the close button lies over everything.
      fieldLabel_(new VQLabel(this)),
      titleLabel_(new VQLabel(this)),
      container_(new VQView(this)),
      field_(new VQTextField(container_)),
      confirm_(new VQButton(this)),
      close_(new VQIconButton(this)) {
    setObjectName(QStringLiteral("inputModalController"));

    titleLabel_->setFont(systemFont(16, true));
    titleLabel_->setAlignment(Qt::AlignCenter);
    titleLabel_->setAutoFillBackground(true);
    QPalette titlePalette = titleLabel_->palette();
    titlePalette.setColor(QPalette::Window, Qt::white);
    titlePalette.setColor(QPalette::WindowText, style::darkTextColor());
    titleLabel_->setPalette(titlePalette);
    titleLabel_->setText(title);

    fieldLabel_->setFont(systemFont(13, false));
    QPalette labelPalette = fieldLabel_->palette();
    labelPalette.setColor(QPalette::WindowText, style::darkTextColor());
    fieldLabel_->setPalette(labelPalette);
    fieldLabel_->setText(label);

    container_->setBackgroundColor(style::lightFillColor());
    container_->setCornerRadius(2);
    container_->setClipSubviews(true);

    field_->setFrame(false);
    field_->setBackgroundColor(style::lightFillColor());
    field_->setFont(systemFont(13, false));
    QPalette fieldPalette = field_->palette();
    fieldPalette.setColor(QPalette::Text, style::darkTextColor());
    field_->setPalette(fieldPalette);
    field_->setPlaceholderColor(style::mediumTextColor());
    field_->setPlaceholderText(placeholder);
    // Connected to textChanged, so pasted text and text set by code are limited as well as typed
    // text.
    connect(field_, &QLineEdit::textChanged, this, &InputModalController::enforceMaxLength);

    confirm_->applyThemeStyle(ThemeStyle::primary);
    confirm_->setTitle(buttonTitle);
    // confirmSelected() is virtual, so a click runs the subclass's version.
    connect(confirm_, &QAbstractButton::clicked, this, [this] { confirmSelected(); });
    // Return and Escape are the keyboard's ways to the two buttons; neither takes
    // the focus, so a space typed after a Tab never presses one of them.
    confirm_->setFocusPolicy(Qt::NoFocus);

    close_->setIcon(VQIconType::close, false);
    close_->setIconSize(QSizeF(14, 14));
    close_->setTintColor(style::iconColor());
    // The theme's colour is read once, here at construction.
    close_->setHighlightTintColor(ThemeManager::shared().current()->primaryColor());
    close_->setEnabled(true);
    close_->setFocusPolicy(Qt::NoFocus);
    connect(close_, &QAbstractButton::clicked, this, &InputModalController::closeSelected);

    // The size comes after the texts and fonts, because the labels' size hints depend on them, and
    // before the layout, which reads width().
    setFixedSize(sizeHint());
    layoutViews();
}

InputModalController::~InputModalController() = default;

// Adds up the rows in the order layoutViews() stacks them. The constants defined above give 36 +
// 24 + 4 + 12 + 32 + 32 = 140; the two label heights and kFieldHeight come on top.
int InputModalController::panelHeight() const {
    return kInputTitleTop + titleLabel_->sizeHint().height() + kInputLabelGap + fieldLabel_->sizeHint().height() +
           kInputFieldGap + kFieldHeight + kInputButtonGap + kInputButtonHeight + kInputBottom;
}

QSize InputModalController::sizeHint() const { return QSize(kWidth, panelHeight()); }

// Works downwards, each top being the previous top plus that row's height and gap. What remains
// under the confirm button is kInputBottom when the panel has the height from panelHeight().
void InputModalController::layoutViews() {
    const int w = width();
    const int titleHeight = titleLabel_->sizeHint().height();
    titleLabel_->setGeometry(kInputTitleSide, kInputTitleTop, w - 2 * kInputTitleSide, titleHeight);
    const int labelTop = kInputTitleTop + titleHeight + kInputLabelGap;
    const int labelHeight = fieldLabel_->sizeHint().height();
    fieldLabel_->setGeometry(kInputSide, labelTop, w - 2 * kInputSide, labelHeight);
    const int fieldTop = labelTop + labelHeight + kInputFieldGap;
    container_->setGeometry(kInputSide, fieldTop, w - 2 * kInputSide, kFieldHeight);
    // These coordinates are relative to container_, whose geometry must already be set because its
    // width is read here. The text line is centred vertically in the box.
    field_->setGeometry(kInputFieldInset, (kFieldHeight - kInputFieldTextHeight) / 2,
                        container_->width() - 2 * kInputFieldInset, kInputFieldTextHeight);
    confirm_->setGeometry(kInputSide, fieldTop + kFieldHeight + kInputButtonGap, w - 2 * kInputSide,
                          kInputButtonHeight);
    // Measured from the right edge: the left side is at the width less 32.
    close_->setGeometry(w - kInputCloseMargin - kInputCloseSize, kInputCloseMargin, kInputCloseSize, kInputCloseSize);
}

void InputModalController::resizeEvent(QResizeEvent* event) {
    ModalContentController::resizeEvent(event);
    layoutViews();
}

// Zero or a negative length means no limit. Text already in the field is cut at once if it is too
// long.
void InputModalController::setMaxTextLength(int length) {
    maxTextLength_ = std::max(0, length);
    enforceMaxLength();
}

// Counts code points, not UTF-16 units, so a cut does not split a surrogate pair. With a limit of
// 2, "a", an emoji and "b" take 4 units; the end moves to 1, then to 3, and the result is "a" and
// the whole emoji. A high surrogate in the last position advances by 1, so the end stays within
// the text.
QString InputModalController::limitedText(const QString& text, int length) {
    if (length <= 0) {
        return text;
    }
    qsizetype end = 0;
    for (int points = 0; points < length && end < text.size(); ++points) {
        end += (text.at(end).isHighSurrogate() && end + 1 < text.size()) ? 2 : 1;
    }
    return end >= text.size() ? text : text.left(end);
}

// Comparing sizes is enough, since limitedText() returns either the whole text or a shorter prefix
// of it.
void InputModalController::enforceMaxLength() {
    const QString text = field_->text();
    const QString cut = limitedText(text, maxTextLength_);
    if (cut.size() == text.size()) {
        return;
    }
    // Setting the text emits textChanged and enters this method again; the nested call finds the
    // text within the limit and returns, so the box shakes once per cut.
    field_->setText(cut);
    shake(container_);
}

// The completion receives the text untrimmed and decides whether the panel closes: false keeps it
// open. With no completion set, confirming does nothing.
void InputModalController::confirm() {
    if (!completion) {
        return;
    }
    if (!completion(field_->text())) {
        return;
    }
    if (ModalController* modal = parentModalController()) {
        modal->dismiss();
    }
}

void InputModalController::confirmSelected() { confirm(); }

void InputModalController::closeSelected() { buttonSelected(); }

// Caps the modal at the panel's own fixed width, and puts the focus in the field so typing can
// start at once.
void InputModalController::modalWillPresent() {
    if (ModalController* modal = parentModalController()) {
        modal->setMaxWidthConstraint(kWidth);
    }
    field_->setFocus(Qt::OtherFocusReason);
}

// The direction is ignored, so Shift+Tab stays in the field too. Returning true tells Qt the focus
// change has been handled.
bool InputModalController::focusNextPrevChild(bool) {
    // The panel has one field: Tab keeps the typing there rather than leave it
    // for the page behind the panel.
    field_->setFocus(Qt::TabFocusReason);
    return true;
}

// Return and Escape are accepted before the action runs, so the event is not touched after a call
// that may dismiss the panel, and it does not travel on to parent widgets. Key_Enter is the
// keypad's key.
void InputModalController::keyPressEvent(QKeyEvent* event) {
    // The field leaves Return and Escape to its parent, so both reach the panel
    // wherever the focus is inside it.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        confirmSelected();
        return;
    case Qt::Key_Escape:
        event->accept();
        closeSelected();
        return;
    default: ModalContentController::keyPressEvent(event);
    }
}

}  // namespace plimo::app
