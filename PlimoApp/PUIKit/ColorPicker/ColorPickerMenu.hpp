// The hosts of the shared colour picker.
//
// ColorPickerMenu is the content of a MenuController: the picker over a footer
// with a Done button, 220 pixels wide. When the menu presents it, it takes the
// picker (from whichever host had it), gives it the colour it was made with and
// the matching type (grayscale for a grey, else RGB). Done hands the picker's
// colour to the delegate and the completion; the owner closes the menu. Escape
// closes it.
//
// VQColorPickerPopup is the same picker with a close button and Done, reporting
// through its delegate and also shown in a MenuController. It takes the picker
// when its view loads and gives it back when it hides; when another host takes
// the picker away, it notices its emptied container and has its menu close it,
// without reporting a cancel. GUI thread only.
#pragma once

#include <QColor>
#include <functional>
#include <optional>

#include "PlimoApp/PUIKit/ColorPicker/VQColorPicker.hpp"
#include "PlimoApp/PUIKit/Controller.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/MenuContentController.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/MenuController.hpp"  // parentMenuController() needs the whole type

namespace plimo::app {

class ColorPickerMenu;
class VQBorderView;
class VQButton;
class VQColorPickerPopup;
class VQIconButton;

// Not owned by the menu; outlives it or is cleared first.
class ColorPickerMenuDelegate {
public:
    virtual ~ColorPickerMenuDelegate() = default;
    virtual void colorPickerMenuDidSelect(ColorPickerMenu* menu, const QColor& color) = 0;
    virtual void colorPickerMenuDidChange(ColorPickerMenu* menu, const QColor& color) = 0;
};

class ColorPickerMenu : public Controller, public MenuContentController, private VQColorPickerDelegate {
    Q_OBJECT

public:
    static constexpr int kWidth = 220;
    static constexpr int kFooterHeight = 40;

    ColorPickerMenu(std::optional<QColor> color, std::function<void(const QColor&)> completionHandler,
                    QWidget* parent = nullptr);
    ~ColorPickerMenu() override;

    ColorPickerMenuDelegate* delegate() const { return delegate_; }
    void setDelegate(ColorPickerMenuDelegate* delegate) { delegate_ = delegate; }
    VQButton* doneButton() const { return doneButton_; }
    QWidget* contentView() const { return contentView_; }

    // Done: the picker's colour to the delegate, then the completion.
    void doneSelected();
    // Escape: closes the enclosing menu with its fade.
    void cancelOperation();

    void willMoveToMenu(MenuController* menu) override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void colorPickerDidReloadChannels(VQColorPicker* picker) override;
    void colorPickerDidChange(VQColorPicker* picker, const QColor& color) override;
    void layoutParts();

    ColorPickerMenuDelegate* delegate_ = nullptr;
    std::function<void(const QColor&)> completionHandler_;
    QWidget* contentView_;
    VQBorderView* footer_;
    VQButton* doneButton_;
    std::optional<QColor> color_;
};

// Not owned by the popup; outlives it or is cleared first.
class VQColorPickerPopupDelegate {
public:
    virtual ~VQColorPickerPopupDelegate() = default;
    virtual void colorPickerPopupDidCancel(VQColorPickerPopup* popup) = 0;
    virtual void colorPickerPopupDidSelect(VQColorPickerPopup* popup, const QColor& color) = 0;
    virtual void colorPickerPopupDidChange(VQColorPickerPopup* popup, const QColor& color) = 0;
};

class VQColorPickerPopup : public Controller, public MenuContentController, private VQColorPickerDelegate {
    Q_OBJECT

public:
    explicit VQColorPickerPopup(QWidget* parent = nullptr);
    ~VQColorPickerPopup() override;

    VQColorPickerPopupDelegate* delegate() const { return delegate_; }
    void setDelegate(VQColorPickerPopupDelegate* delegate) { delegate_ = delegate; }
    VQIconButton* cancelButton() const { return cancelButton_; }
    VQButton* doneButton() const { return doneButton_; }
    QWidget* colorPickerContainer() const { return colorPickerContainer_; }
    bool didSelectDone() const { return didSelectDone_; }

    // Closes the popup; unless Done was chosen, the delegate hears a cancel.
    void dismissController();
    void cancelSelected() { dismissController(); }
    void doneSelected();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void viewDidLoad() override;
    void viewDidAppear() override;
    void viewDidDisappear() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void colorPickerDidReloadChannels(VQColorPicker* picker) override;
    void colorPickerDidChange(VQColorPicker* picker, const QColor& color) override;
    // Closes the popup when another host took the picker.
    void closeIfEmptied();
    void layoutParts();

    VQIconButton* cancelButton_;
    QWidget* colorPickerContainer_;
    VQButton* doneButton_;
    VQColorPickerPopupDelegate* delegate_ = nullptr;
    bool didSelectDone_ = false;
};

}  // namespace plimo::app
