/*
 * Builds the input field from its three parts, places them, and turns edits, keys and clicks into
 * delegate calls. The user's edits arrive through textEdited and reach textDidChange(); key
 * presses are caught by eventFilter(), mapped by keyCommand() and settled in doCommand(). Escape
 * and the cancel button share cancelButtonSelected(). The delegate may be unset, so it is checked
 * before each call. SearchBar holds one such field and keeps it centred.
 */
#include "PlimoApp/PUIKit/InputField.hpp"

#include <QFontDatabase>
#include <QKeyEvent>

#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/VQIconButton.hpp"
#include "PlimoApp/PUIKit/VQImageView.hpp"
#include "PlimoApp/PUIKit/VQTextField.hpp"

namespace plimo::app {

// Declines by default, so a delegate that does not override this leaves the key to the text field.
bool InputFieldDelegate::inputFieldDoCommand(InputField*, KeyCommand) { return false; }

InputFieldLayout inputFieldLayout(QSize size, int height, int textHeight) {
    // Boxes taller than 32 keep their parts at a 32-pixel box's places, moved in.
    const int inset = height > 32 ? (height - 32) / 2 : 0;
    InputFieldLayout layout;
    // The inset both moves the box and widens it: a height of 44 gives an inset of 6, so the box
    // spans 6 to 36.
    layout.image = QRect(inset, 0, 24 + inset, size.height());
    const int cancelRight = size.width() - (inset + 8);
    layout.cancel = QRect(cancelRight - 12, (size.height() - 12) / 2, 12, 12);
    // QRect::right() is the last column inside the rectangle, hence the + 1.
    const int textLeft = layout.image.right() + 1;
    // In a 144 x 24 field the text starts at 24 and stops 2 short of the button at 124, so it is
    // 98 wide. The max() keeps a very narrow field from giving a negative width.
    layout.text =
        QRect(textLeft, (size.height() - textHeight) / 2, std::max(0, layout.cancel.left() - 2 - textLeft), textHeight);
    return layout;
}

InputField::InputField(const QFont& font, int height, QWidget* parent)
    : VQView(parent),
      height_(height),
      imageView_(new VQImageView(this)),
      textField_(new VQTextField(this)),
      cancelButton_(new VQIconButton(this)) {
    setUseLayer(true);
    setBackgroundColor(Qt::white);
    setBorderWidth(1);
    setBorderColor(style::fillColor());
    setClipSubviews(true);
    setCornerRadius(2);
    setFixedHeight(height);

    // A 16-point glyph in the 24-point image box: clear of the box's edge and of the text.
    imageView_->setIcon(QStringLiteral("search"), QSize(16, 16));
    imageView_->setTintColor(style::mediumTextColor());

    textField_->setFont(font);
    textField_->setPlaceholderColor(style::mediumTextColor());
    QPalette colours = textField_->palette();
    colours.setColor(QPalette::Text, style::darkTextColor());
    textField_->setPalette(colours);
    textField_->setBackgroundColor(std::nullopt);
    textField_->setPlaceholderText(QStringLiteral("Filter"));
    textField_->installEventFilter(this);
    // textEdited reports only the user's edits, so the clear() in cancelButtonSelected() does not
    // come back here as a change of text.
    connect(textField_, &QLineEdit::textEdited, this, [this](const QString& text) { textDidChange(text); });
    textField_->focusChanged = [this](VQTextField*, bool focused) { focusChanged(focused); };

    cancelButton_->setBarWidth(1);
    cancelButton_->setTitle(QString());
    cancelButton_->setIcon(VQIconType::close, false);
    cancelButton_->setTintColor(style::mediumTextColor());
    cancelButton_->setCornerRadius(6);
    cancelButton_->setIconSize(QSizeF(7, 7));
    cancelButton_->setBackgroundColor(style::fillColor());
    cancelButton_->setBackgroundHoverColor(style::darkFillColor());
    // A click on the button leaves the keyboard focus where it is, so the user can go on typing.
    cancelButton_->setFocusPolicy(Qt::NoFocus);
    connect(cancelButton_, &QAbstractButton::clicked, this, [this] { cancelButtonSelected(); });
    cancelButton_->hide();

    setFocusProxy(textField_);
    layoutParts();
}

QString InputField::text() const { return textField_->text(); }

bool InputField::isFirstResponder() const { return textField_->hasFocus(); }

bool InputField::becomeFirstResponder() {
    textField_->setFocus(Qt::OtherFocusReason);
    // Read back rather than assumed: setFocus() gives no focus at once to a field that is hidden
    // or in a window that is not active.
    return textField_->hasFocus();
}

void InputField::textFieldAction() {
    textField_->setReadOnly(true);
    // When the field is itself the window there is no other widget to take the focus, so the text
    // field just gives it up.
    if (QWidget* top = window(); top != this && top) {
        top->setFocus(Qt::OtherFocusReason);
    } else {
        textField_->clearFocus();
    }
    setBorderColor(style::fillColor());
    textField_->setReadOnly(false);
}

// The text is cleared first, so a delegate that reads text() in inputFieldDidCancel() finds it
// empty. The button has to be hidden here because clear() does not lead to textDidChange().
void InputField::cancelButtonSelected() {
    textField_->clear();
    if (delegate_) {
        delegate_->inputFieldDidCancel(this);
    }
    cancelButton_->hide();
}

void InputField::textDidChange(const QString& text) {
    if (delegate_) {
        delegate_->inputFieldDidChangeText(this, text);
    }
    // Spaces alone keep the button hidden, although the delegate has just been given them.
    cancelButton_->setHidden(text.trimmed().isEmpty());
}

bool InputField::doCommand(KeyCommand command) {
    switch (command) {
    case KeyCommand::tab:
        // Focus goes to the window itself, not on to the next control.
        if (QWidget* top = window(); top != this && top) {
            top->setFocus(Qt::TabFocusReason);
        }
        // Taken even when there is no other window to focus, so Qt does not move the focus on by
        // itself.
        return true;
    case KeyCommand::returnKey:
        if (delegate_) {
            delegate_->inputFieldDidSubmit(this);
        }
        return true;
    case KeyCommand::escape: cancelButtonSelected(); return true;
    // The arrows, with or without Shift, and backtab end up here; without a delegate the text
    // field handles them.
    default: return delegate_ ? delegate_->inputFieldDoCommand(this, command) : false;
    }
}

void InputField::focusChanged(bool focused) { setBorderColor(focused ? style::infoColor() : style::fillColor()); }

bool InputField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == textField_ && event->type() == QEvent::KeyPress) {
        const KeyCommand command = keyCommand(*static_cast<QKeyEvent*>(event));
        // Ordinary typing maps to other and goes straight to the text field, without the delegate
        // being asked.
        if (command != KeyCommand::other && doCommand(command)) {
            return true;
        }
    }
    return VQView::eventFilter(watched, event);
}

void InputField::resizeEvent(QResizeEvent* event) {
    VQView::resizeEvent(event);
    layoutParts();
}

void InputField::layoutParts() {
    // The text's height follows its size hint, so the line stays centred in the box for the font
    // in use.
    const InputFieldLayout layout = inputFieldLayout(size(), height_, textField_->sizeHint().height());
    imageView_->setGeometry(layout.image);
    textField_->setGeometry(layout.text);
    cancelButton_->setGeometry(layout.cancel);
}

SearchBar::SearchBar(QWidget* parent)
    : VQBorderView(parent), inputField_(new InputField(style::defaultFont(), 24, this)) {
    setGeometry(0, 0, 160, kHeight);
    setFixedHeight(kHeight);
    setBackgroundColor(style::lightFillColor());
    setBottomBorder(true);
    setBorderWidth(1);
    setBorderColor(style::lineColor());
    setFocusProxy(inputField_);
}

void SearchBar::resizeEvent(QResizeEvent* event) {
    VQBorderView::resizeEvent(event);
    // With the field fixed at 24 in a bar of 32 it sits 4 from the top, and 8 stay free at either
    // side.
    inputField_->setGeometry(8, (height() - inputField_->height()) / 2, std::max(0, width() - 16),
                             inputField_->height());
}

}  // namespace plimo::app
