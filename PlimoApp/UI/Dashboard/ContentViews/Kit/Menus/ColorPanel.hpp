// The small modal panel in which a user picks a colour and, optionally, names it,
// to add a colour asset to a section. It hosts the application's one colour
// picker, proposes the picked colour's thesaurus name as the name field's
// placeholder (following every change, a typed hex too), and on "Create" hands the colour and the trimmed name (none
// when blank; at most 100 user-perceived characters) to its completion; "Cancel" closes without calling it. While the
// picker's loupe samples the screen with Alt held, the panel's modal turns transparent so colours under it can be
// sampled.
//
// GUI thread only; shown by DashboardController::presentModal, at most 360 wide.
#pragma once

#include <QColor>
#include <functional>
#include <optional>

#include "PlimoApp/PUIKit/ColorPicker/VQColorPicker.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/ModalContentController.hpp"

class QLineEdit;

namespace plimo::app {

class VQButton;
class VQView;

class ColorPanel : public ModalContentController, public VQColorPickerDelegate {
    Q_OBJECT

public:
    static constexpr int kMaxWidth = 360;
    using Completion = std::function<void(std::optional<QColor> color, std::optional<QString> name)>;

    explicit ColorPanel(QWidget* parent = nullptr);
    ~ColorPanel() override;  // hands the shared picker back before the container goes

    void setCompletion(Completion completion) { completion_ = std::move(completion); }
    QLineEdit* nameField() const { return nameField_; }
    // The name field's box, drawn as the picker's hex box.
    VQView* nameBox() const { return nameBox_; }
    VQView* pickerContainer() const { return pickerContainer_; }
    VQButton* createButton() const { return createButton_; }
    VQButton* cancelButton() const { return cancelButton_; }

    // The name the completion receives for the field's `text`: trimmed, cut to 100
    // user-perceived characters, none when blank.
    static std::optional<QString> enteredName(const QString& text);

    void createSelected();
    void cancelSelected();

    void modalWillPresent() override;
    void modalDidPresent() override;
    void modalDidDismiss() override;

    void colorPickerDidReloadChannels(VQColorPicker*) override {}
    void colorPickerDidChange(VQColorPicker* picker, const QColor& color) override;
    void colorPickerDidEndDropper(VQColorPicker* picker) override;
    void colorPickerDropperFlagsChanged(VQColorPicker* picker) override;

private:
    void setModalOpacity(double opacity);
    void showSuggestedName(const QColor& color);
    void releasePicker();

    VQView* nameBox_;
    QLineEdit* nameField_;
    VQView* pickerContainer_;
    VQButton* createButton_;
    VQButton* cancelButton_;
    Completion completion_;
};

}  // namespace plimo::app
