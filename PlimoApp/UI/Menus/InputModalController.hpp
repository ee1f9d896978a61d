// The application's one-question panel, shown in a ModalController: a bold title,
// a caption, one text field in a 320 × 32 container, a confirm button and a close
// button in the corner. Return confirms and Escape closes; Tab stays in the field
// and the buttons never take the focus, so no key presses one unasked. Confirming
// hands the field's text, exactly as typed, to `completion`, whose answer decides
// whether the panel closes; without a completion confirming does nothing.
//
// The panel is 392 points wide; it takes the keyboard focus for its field as soon
// as its modal has installed it, so the user can type (or confirm a prefilled text)
// at once. A panel outside a modal cannot close itself. GUI thread only.
#pragma once

#include <QString>
#include <functional>

#include "PlimoApp/PUIKit/ModalsAndMenus/ModalContentController.hpp"

class QKeyEvent;

namespace plimo::app {

class VQButton;
class VQIconButton;
class VQLabel;
class VQTextField;
class VQView;

class InputModalController : public ModalContentController {
    Q_OBJECT

public:
    static constexpr int kWidth = 392;
    static constexpr int kFieldWidth = 320;
    static constexpr int kFieldHeight = 32;

    InputModalController(const QString& title, const QString& label, const QString& placeholder,
                         const QString& buttonTitle, QWidget* parent = nullptr);
    ~InputModalController() override;

    // Receives the field's text; true closes the panel, false leaves it as it is.
    std::function<bool(const QString&)> completion;

    VQLabel* titleLabel() const { return titleLabel_; }
    VQLabel* fieldLabel() const { return fieldLabel_; }
    VQTextField* field() const { return field_; }
    // The view that holds the field; it shakes when the text is refused.
    VQView* fieldContainer() const { return container_; }
    VQButton* confirmButton() const { return confirm_; }
    VQIconButton* closeButton() const { return close_; }

    // The most characters (Unicode code points) the field takes; 0, the default,
    // sets no limit. Typing or pasting beyond it cuts the text and shakes the field.
    int maxTextLength() const { return maxTextLength_; }
    void setMaxTextLength(int length);

    // What the confirm button and Return do: confirm() here.
    virtual void confirmSelected();
    // Dismisses the modal showing the panel; nothing outside one.
    void closeSelected();

    // Calls the completion with the field's text and closes the panel when it
    // answers true. Nothing happens without a completion.
    void confirm();

    void modalWillPresent() override;
    void modalDidPresent() override {}

    QSize sizeHint() const override;

    // `text` cut to at most `length` code points (never inside a surrogate pair);
    // `text` itself when it is short enough or `length` is 0.
    static QString limitedText(const QString& text, int length);

protected:
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutViews();
    void enforceMaxLength();
    int panelHeight() const;

    // In stacking order: later siblings lie over earlier ones.
    VQLabel* fieldLabel_;
    VQLabel* titleLabel_;
    VQView* container_;
    VQTextField* field_;
    VQButton* confirm_;
    VQIconButton* close_;
    int maxTextLength_ = 0;
};

}  // namespace plimo::app
