// A one-line input with a confirm button below an inspector section (the panels
// use it to add tags). Typing reports the whole text, Return and the button go to
// the delegate, and Escape hands the keyboard back to the widget that had it
// before the field (the window when none was recorded). Reuse forgets that widget
// and the button's hover. A widget cell; GUI thread only.
#pragma once

#include <QPointer>

#include "PlimoApp/PUIKit/Collection/CollectionWidgetCell.hpp"
#include "PlimoApp/PUIKit/WeakDelegate.hpp"

namespace plimo::app {

class InputFooterView;
class VQIconButton;
class VQTextField;

class InputFooterDelegate {
public:
    virtual ~InputFooterDelegate() = default;
    virtual void inputFooterTextDidChange(InputFooterView& footer, const QString& text) = 0;
    virtual void inputFooterDidReturn(InputFooterView& footer) = 0;
    virtual void inputFooterDidSelectButton(InputFooterView& footer) = 0;
};

class InputFooterView : public CollectionWidgetCell {
    Q_OBJECT

public:
    static constexpr const char* kReuseIdentifier = "InputFooterView";
    static constexpr int kSideInset = 12;
    static constexpr int kFieldHeight = 24;

    explicit InputFooterView(QObject* parent = nullptr);
    ~InputFooterView() override;

    VQTextField* textField() const { return textField_; }
    // Empties the field once its text was used, forgetting its typing: Undo then
    // reaches the change that the text made.
    void clearText();
    VQIconButton* button() const { return button_; }
    // The widget that had the keyboard before the field took it; none when unknown.
    QWidget* previousResponder() const { return previousResponder_; }

    template <typename Delegate>
    void setDelegate(Delegate* delegate) {
        delegate_.set(delegate);
    }
    void clearDelegate() { delegate_.clear(); }

    void didDisplay() override;
    void prepareForReuse() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutFooter();
    void focusMoved(QWidget* old, QWidget* now);
    void cancel();

    VQTextField* textField_;
    VQIconButton* button_;
    WeakDelegate<InputFooterDelegate> delegate_;
    QPointer<QWidget> previousResponder_;
};

}  // namespace plimo::app
