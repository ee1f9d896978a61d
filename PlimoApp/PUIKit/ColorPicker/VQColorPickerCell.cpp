/*
 * Keeps a slider and a text field on the same number, whichever of them the user edits. The slider
 * holds the value that counts: drags, keys and typed text go into it first, it clamps them, and
 * the fraction sent to the delegate is read back from it. value_ is only the host's input and no
 * edit here writes it, so updateValue() shows the old number again unless the host has stored a
 * new one. Reports are skipped while the slider's maximum is 0, because the fraction is divided by
 * it.
 */
#include "PlimoApp/PUIKit/ColorPicker/VQColorPickerCell.hpp"

#include <QKeyEvent>
#include <algorithm>
#include <cmath>

#include "PlimoApp/PUIKit/ColorPicker/VQSlider.hpp"
#include "PlimoApp/PUIKit/KeyCommand.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/VQLabel.hpp"
#include "PlimoApp/PUIKit/VQTextField.hpp"

namespace plimo::app {

std::optional<double> parseChannelText(const QString& text) {
    QString number;
    bool hasDigit = false;
    for (const QChar character : text) {
        const bool digit = character >= QLatin1Char('0') && character <= QLatin1Char('9');
        hasDigit = hasDigit || digit;
        if (digit || character == QLatin1Char('.')) {
            number.append(character);
        }
    }
    // A lone "." has no digit and is refused here, while ".5" passes and becomes 0.5.
    if (!hasDigit || number.count(QLatin1Char('.')) > 1) {
        return std::nullopt;
    }
    bool ok = false;
    const double value = number.toDouble(&ok);
    // A number too large for a double also ends up as none, which the callers in this class turn
    // into 0.
    return ok ? std::optional<double>(value) : std::nullopt;
}

QString roundedChannelText(double value) { return QString::number(static_cast<long long>(std::llround(value))); }

VQColorPickerCell::VQColorPickerCell(QWidget* parent)
    : QWidget(parent), titleLabel_(new VQLabel(this)), slider_(new VQSlider(this)), textField_(new VQTextField(this)) {
    setFixedHeight(kHeight);
    setFocusPolicy(Qt::ClickFocus);
    titleLabel_->setFont(style::defaultBoldFont());
    QPalette colours = titleLabel_->palette();
    colours.setColor(QPalette::WindowText, style::darkTextColor());
    titleLabel_->setPalette(colours);
    titleLabel_->setAlignment(Qt::AlignCenter);

    textField_->setFont(style::defaultFont());
    textField_->setAlignment(Qt::AlignCenter);
    textField_->setBackgroundColor(Qt::white);
    textField_->setBorderWidth(1);
    textField_->setBorderColor(style::darkFillColor());
    textField_->setCornerRadius(style::defaultCornerRadius);
    // The filter sees the field's keys before the field does, so Up and Down can step the value.
    textField_->installEventFilter(this);
    // editingFinished comes on Return and also when the field loses focus, so commitText() must
    // cope with text that has not changed.
    connect(textField_, &QLineEdit::editingFinished, this, &VQColorPickerCell::commitText);
    connect(slider_, &VQSlider::moved, this, &VQColorPickerCell::sliderMoved);
}

void VQColorPickerCell::updateValue() {
    // Setting the slider in code does not emit moved(), so showing a value cannot loop back into
    // sliderMoved().
    slider_->setValue(value_);
    textField_->setText(roundedChannelText(value_));
}

void VQColorPickerCell::report() {
    textField_->setText(QString::number(slider_->intValue()));
    if (delegate_ && slider_->maxValue() != 0) {
        delegate_->colorPickerCellDidChange(this, slider_->value() / slider_->maxValue());
    }
}

void VQColorPickerCell::sliderMoved() {
    // The text is updated before setFocus() below: taking focus from a field being edited ends its
    // editing, and commitText() then finds the slider's own number and sends no second report.
    textField_->setText(roundedChannelText(slider_->value()));
    if (delegate_ && slider_->maxValue() != 0) {
        delegate_->colorPickerCellDidChange(this, slider_->value() / slider_->maxValue());
    }
    // Arrow keys reach the row from now on.
    setFocus(Qt::MouseFocusReason);
}

void VQColorPickerCell::keyPressEvent(QKeyEvent* event) {
    if (!hasFocus() || isModifierKey(*event)) {
        // A key the focused field let through (Return, for one), or a modifier
        // alone: not a key of the row's.
        QWidget::keyPressEvent(event);
        return;
    }
    const bool large = event->modifiers().testFlag(Qt::ShiftModifier) || hasCommandModifier(event->modifiers());
    const double step = large ? 5 : 1;
    switch (event->key()) {
    case Qt::Key_Left:
    // The ends of the range need no check, as the slider clamps: 253 plus 5 with a maximum of 255
    // stops at 255.
    case Qt::Key_Down: slider_->setValue(slider_->value() - step); break;
    case Qt::Key_Right:
    case Qt::Key_Up: slider_->setValue(slider_->value() + step); break;
    default: QWidget::keyPressEvent(event); break;
    }
    report();
}

bool VQColorPickerCell::eventFilter(QObject* watched, QEvent* event) {
    if (watched == textField_ && event->type() == QEvent::KeyPress) {
        double step = 0;
        switch (keyCommand(*static_cast<QKeyEvent*>(event))) {
        case KeyCommand::up: step = 1; break;
        case KeyCommand::down: step = -1; break;
        case KeyCommand::shiftUp: step = 5; break;
        case KeyCommand::shiftDown: step = -5; break;
        default: return QWidget::eventFilter(watched, event);
        }
        // Steps start from the text, not the slider, so a number typed but not yet committed
        // counts: "20" typed over 10, then Up, gives 21. Text without a number starts from 0.
        const double typed = parseChannelText(textField_->text()).value_or(0);
        slider_->setValue(typed + step);  // the slider keeps it within its range
        report();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void VQColorPickerCell::commitText() {
    const double typed = parseChannelText(textField_->text()).value_or(0);
    // Compared as whole numbers, because the field shows no fraction: with the slider at 127.6 and
    // "128" in the field, leaving the field must neither move the slider nor report.
    if (std::llround(typed) == std::llround(slider_->value())) {
        textField_->setText(QString::number(slider_->intValue()));
        return;
    }
    slider_->setValue(typed);
    // Read back from the slider so that the field shows the clamped number: 300 with a maximum of
    // 255 becomes 255 and is reported as 1.
    textField_->setText(QString::number(slider_->intValue()));
    if (delegate_ && slider_->maxValue() != 0) {
        delegate_->colorPickerCellDidChange(this, slider_->value() / slider_->maxValue());
    }
}

void VQColorPickerCell::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    constexpr int titleWidth = 28;
    constexpr int fieldWidth = 40;
    titleLabel_->setGeometry(0, 0, titleWidth, height());
    // The 12 is a gap of 4 before the slider and 8 after it. In a row 204 wide the slider runs
    // from 32 to 156 and the field starts at 164.
    slider_->setGeometry(titleWidth + 4, 0, std::max(0, width() - titleWidth - fieldWidth - 12), height());
    textField_->setGeometry(width() - fieldWidth, (height() - 24) / 2, fieldWidth, 24);
}

}  // namespace plimo::app
