// One channel row of the colour picker: a title, a VQSlider and a small numeric
// field kept in step. The host sets the title, the slider's range and `value`,
// then calls updateValue(), which tells nobody. Dragging the slider, the arrow
// keys on the row (1 a step, 5 with Shift or Ctrl), Up and Down in the field
// (Shift: 5) and typed numbers move the slider and report its position as a
// fraction of its maximum to the delegate. The field shows whole numbers.
// GUI thread only.
#pragma once

#include <QWidget>
#include <optional>

namespace plimo::app {

class VQColorPickerCell;
class VQLabel;
class VQSlider;
class VQTextField;

class VQColorPickerCellDelegate {
public:
    virtual ~VQColorPickerCellDelegate() = default;
    // `fraction`: the slider's value divided by its maximum.
    virtual void colorPickerCellDidChange(VQColorPickerCell* cell, double fraction) = 0;
};

// The number in typed text: everything but the digits and the full stop is
// dropped ("1a2" is 12, "-5" is 5), and the rest must be one decimal number
// ("1.2.3" and "" give none).
std::optional<double> parseChannelText(const QString& text);
// `value` rounded to a whole number, halves away from zero, as text.
QString roundedChannelText(double value);

class VQColorPickerCell : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHeight = 40;

    explicit VQColorPickerCell(QWidget* parent = nullptr);

    VQSlider* slider() const { return slider_; }
    VQTextField* textField() const { return textField_; }
    VQLabel* titleLabel() const { return titleLabel_; }
    VQColorPickerCellDelegate* delegate() const { return delegate_; }
    void setDelegate(VQColorPickerCellDelegate* delegate) { delegate_ = delegate; }

    // The channel value in slider units, written by the host.
    double value() const { return value_; }
    void setValue(double value) { value_ = value; }
    // Shows `value` in the slider and, rounded, in the field. No report.
    void updateValue();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void sliderMoved();
    void commitText();
    // Shows the slider's whole value and reports its position.
    void report();

    VQLabel* titleLabel_;
    VQSlider* slider_;
    VQTextField* textField_;
    VQColorPickerCellDelegate* delegate_ = nullptr;
    double value_ = 0;
};

}  // namespace plimo::app
