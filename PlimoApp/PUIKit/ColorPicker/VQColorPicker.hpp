// The application's colour chooser: a colour well over the checkerboard, a hex
// field, a screen dropper, the type buttons (grey, RGB, HSB) and a column of
// channel rows (one VQColorPickerCell per channel, then the alpha row). Built in
// code; the rows are live editors in a plain column.
//
// One picker serves the process (shared()); a host moves it into its own
// container with setParent, makes itself the delegate and reads color() when the
// user confirms. Channel rows and the dropper report every change to the
// delegate; hex entry and colours set by a host are applied without a report.
// Every edit keeps the colour's alpha, except the alpha row's. GUI thread only.
#pragma once

#include <QColor>
#include <QPointer>
#include <memory>
#include <optional>
#include <vector>

#include "PlimoApp/PUIKit/ColorPicker/VQColorMagnifier.hpp"
#include "PlimoApp/PUIKit/ColorPicker/VQColorPickerCell.hpp"
#include "PlimoApp/PUIKit/Controller.hpp"

namespace plimo::app {

class VQButton;
class VQColorPicker;
class VQTextField;
class VQView;

class VQColorPickerDelegate {
public:
    virtual ~VQColorPickerDelegate() = default;
    // The channel rows were rebuilt (after each type change).
    virtual void colorPickerDidReloadChannels(VQColorPicker* picker) = 0;
    // A channel row or the dropper changed the colour.
    virtual void colorPickerDidChange(VQColorPicker* picker, const QColor& color) = 0;
    virtual void colorPickerDidStartDropper(VQColorPicker* picker) { (void)picker; }
    // The dropper ended: before the colour it picked is reported, or without one.
    virtual void colorPickerDidEndDropper(VQColorPicker* picker) { (void)picker; }
    virtual void colorPickerDropperFlagsChanged(VQColorPicker* picker) { (void)picker; }
};

// The colour of hex text, or none: "#" and other non-digits are dropped; three
// digits are shorthand (ABC is AABBCC), six are RGB, eight are alpha then RGB.
std::optional<QColor> colorFromHex(const QString& text);

class VQColorPicker : public Controller, private VQColorPickerCellDelegate, private VQColorMagnifierWindowDelegate {
    Q_OBJECT

public:
    enum class PickerType { grayscale, rgb, hsb, cmyk };

    static constexpr int kWidth = 204;
    static constexpr int kHeaderHeight = 72;  // the well row and the type buttons

    // The process's picker, made on first use; it lives until the application ends.
    static VQColorPicker* shared();
    // The process's picker when it has been made (and not yet ended), else null.
    static VQColorPicker* sharedIfMade();

    explicit VQColorPicker(QWidget* parent = nullptr);
    ~VQColorPicker() override;

    const QColor& color() const { return color_; }
    // Shows `color` without changing the type or telling the delegate.
    void setColor(const QColor& color);
    PickerType pickerType() const { return pickerType_; }
    // A new type rebuilds the rows; the current one does nothing.
    void setPickerType(PickerType type);
    VQColorPickerDelegate* delegate() const { return delegate_; }
    void setDelegate(VQColorPickerDelegate* delegate) { delegate_ = delegate; }

    // The screen loupe's backend (the platform's at first); none hides the dropper.
    void setLoupeBackend(std::unique_ptr<LoupeBackend> backend);
    VQColorMagnifierWindowController* magnifierWindow() const { return magnifier_; }

    // Channel rows of the current type, then the alpha row.
    const std::vector<VQColorPickerCell*>& channelRows() const { return rows_; }
    VQTextField* hexField() const { return hexField_; }
    VQButton* dropperButton() const { return dropperButton_; }
    VQButton* typeToggleButton() const { return typeToggleButton_; }
    VQButton* typeButton(PickerType type) const;
    VQView* colorWell() const { return colorWell_; }

    // Cycles grayscale, RGB, HSB, grayscale (CMYK goes to grayscale).
    void toggleType();
    // Opens the screen loupe (or the desktop's picker).
    void startDropper();
    // Each typed key in the hex field, and the end of its editing.
    void hexFieldDidChange();
    void hexFieldDidEndEditing();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void reloadChannelRows();
    void configureChannelCell(VQColorPickerCell* cell, int section, int row);
    void refreshSliderCells(const VQColorPickerCell* except = nullptr);
    void updateColorViews();
    void updateTypeButtons();
    void layoutParts();

    void colorPickerCellDidChange(VQColorPickerCell* cell, double fraction) override;
    void colorMagnifierDidSelect(VQColorMagnifierWindowController* controller, const QColor& color) override;
    void colorMagnifierDidCancel(VQColorMagnifierWindowController* controller) override;
    void colorMagnifierFlagsChanged(VQColorMagnifierWindowController* controller) override;

    QColor color_;
    PickerType pickerType_ = PickerType::rgb;
    VQColorPickerDelegate* delegate_ = nullptr;
    VQView* colorWell_;
    VQView* hexContainer_;
    VQTextField* hexField_;
    VQButton* dropperButton_;
    VQButton* grayButton_;
    VQButton* rgbButton_;
    VQButton* hsbButton_;
    VQButton* typeToggleButton_;
    std::vector<VQColorPickerCell*> rows_;
    VQColorMagnifierWindowController* magnifier_ = nullptr;  // child object; null without a backend
};

}  // namespace plimo::app
