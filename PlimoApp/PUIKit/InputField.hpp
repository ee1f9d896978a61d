// The kit's one-line search and filter box: a white rounded box holding the
// "search" image, a borderless VQTextField and a small round cancel button that
// shows while the text, trimmed, is not empty. Keys are caught on the text field
// before Qt handles them (Qt takes Tab for focus moves before the field sees it)
// and become calls on the delegate: Return submits, Escape cancels (clearing the
// text, also when it is already empty), Tab gives the focus to the window, and
// other commands go to the delegate, which may take them.
//
// SearchBar is the 32-pixel bar of the container menus holding one input field.
// GUI thread only.
#pragma once

#include <QFont>
#include <QRect>

#include "PlimoApp/PUIKit/KeyCommand.hpp"
#include "PlimoApp/PUIKit/VQBorderView.hpp"
#include "PlimoApp/PUIKit/VQView.hpp"

namespace plimo::app {

class InputField;
class VQIconButton;
class VQImageView;
class VQTextField;

// Told of an input field's edits. Not owned by the field; it must outlive the
// field or be cleared first.
class InputFieldDelegate {
public:
    virtual ~InputFieldDelegate() = default;
    // After every edit of the user's, with the whole text (not trimmed).
    virtual void inputFieldDidChangeText(InputField* field, const QString& text) = 0;
    // Return.
    virtual void inputFieldDidSubmit(InputField* field) = 0;
    // The text was cleared by the cancel button or Escape.
    virtual void inputFieldDidCancel(InputField* field) = 0;
    // Any other command; true takes it, false lets the text field handle the key.
    virtual bool inputFieldDoCommand(InputField* field, KeyCommand command);
};

// Where an input field of `size` places its parts for the box height `height`.
struct InputFieldLayout {
    QRect image;
    QRect text;
    QRect cancel;
};
InputFieldLayout inputFieldLayout(QSize size, int height, int textHeight);

class InputField : public VQView {
    Q_OBJECT

public:
    InputField(const QFont& font, int height, QWidget* parent = nullptr);

    VQImageView* imageView() const { return imageView_; }
    VQTextField* textField() const { return textField_; }
    VQIconButton* cancelButton() const { return cancelButton_; }
    InputFieldDelegate* delegate() const { return delegate_; }
    void setDelegate(InputFieldDelegate* delegate) { delegate_ = delegate; }
    // Kept for owners; the field's own behaviour does not read it.
    bool isFieldEnabled() const { return fieldEnabled_; }
    void setFieldEnabled(bool enabled) { fieldEnabled_ = enabled; }

    QString text() const;
    // Whether the text field has the keyboard focus.
    bool isFirstResponder() const;
    // Gives the text field the keyboard focus; answers whether it has it.
    bool becomeFirstResponder();

    // The text field's action: ends editing, the window keeps the focus, and the
    // border returns to its resting colour.
    void textFieldAction();
    // Clears the text, tells the delegate and hides the cancel button.
    virtual void cancelButtonSelected();

protected:
    // After each edit: the delegate hears the text, the cancel button follows it.
    virtual void textDidChange(const QString& text);
    // A key command while editing; true takes the key.
    virtual bool doCommand(KeyCommand command);
    // Focus gains (true) and ends of editing (false) of the text field.
    virtual void focusChanged(bool focused);

    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutParts();

    const int height_;
    VQImageView* imageView_;
    VQTextField* textField_;
    VQIconButton* cancelButton_;
    InputFieldDelegate* delegate_ = nullptr;
    bool fieldEnabled_ = true;
};

class SearchBar : public VQBorderView {
    Q_OBJECT

public:
    static constexpr int kHeight = 32;

    explicit SearchBar(QWidget* parent = nullptr);

    InputField* inputField() const { return inputField_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    InputField* inputField_;
};

}  // namespace plimo::app
