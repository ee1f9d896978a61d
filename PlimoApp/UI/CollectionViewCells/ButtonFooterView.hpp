// A footer holding one themed button (secondary style, 12 points from the sides, 1
// above the bottom, 24 high) whose clicks go to the delegate; the inspectors use it
// to show or hide their code. Owners set the title and delegate after each
// dequeue: reuse leaves both as they were. A widget cell; GUI thread only.
#pragma once

#include "PlimoApp/PUIKit/Collection/CollectionWidgetCell.hpp"
#include "PlimoApp/PUIKit/WeakDelegate.hpp"

namespace plimo::app {

class ButtonFooterView;
class VQButton;

class ButtonFooterDelegate {
public:
    virtual ~ButtonFooterDelegate() = default;
    virtual void buttonFooterViewSelected(ButtonFooterView& footer) = 0;
};

class ButtonFooterView : public CollectionWidgetCell {
    Q_OBJECT

public:
    static constexpr const char* kReuseIdentifier = "ButtonFooterView";
    static constexpr int kSideInset = 12;
    static constexpr int kBottomInset = 1;
    static constexpr int kButtonHeight = 24;

    explicit ButtonFooterView(QObject* parent = nullptr);

    VQButton* button() const { return button_; }
    template <typename Delegate>
    void setDelegate(Delegate* delegate) {
        delegate_.set(delegate);
    }
    void clearDelegate() { delegate_.clear(); }

private:
    void buttonSelected();

    VQButton* button_;
    WeakDelegate<ButtonFooterDelegate> delegate_;
};

}  // namespace plimo::app
