// A slim list header: a 14-point title 12 points from the left and an accessory
// icon button (30 × 30) 12 points from the right, both centred vertically, over a
// 1-point separator along the top (unless drawBorder is off). A click on the
// accessory goes to the delegate. A widget cell; GUI thread only.
#pragma once

#include "PlimoApp/PUIKit/Collection/CollectionWidgetCell.hpp"
#include "PlimoApp/PUIKit/WeakDelegate.hpp"

class QLabel;

namespace plimo::app {

class BasicHeaderView;
class VQIconButton;

class BasicHeaderDelegate {
public:
    virtual ~BasicHeaderDelegate() = default;
    virtual void basicHeaderView(BasicHeaderView& header, VQIconButton& accessoryButton) = 0;
};

class BasicHeaderView : public CollectionWidgetCell {
    Q_OBJECT

public:
    static constexpr const char* kReuseIdentifier = "BasicHeaderView";
    static constexpr int kInset = 12;
    static constexpr int kButtonSide = 30;

    explicit BasicHeaderView(QObject* parent = nullptr);

    QLabel* titleLabel() const { return titleLabel_; }
    VQIconButton* accessoryButton() const { return accessoryButton_; }

    bool drawBorder() const { return drawBorder_; }
    void setDrawBorder(bool draw);
    int titleInset() const { return titleInset_; }
    void setTitleInset(int inset);
    int buttonInset() const { return buttonInset_; }
    void setButtonInset(int inset);

    template <typename Delegate>
    void setDelegate(Delegate* delegate) {
        delegate_.set(delegate);
    }
    void clearDelegate() { delegate_.clear(); }

    // Draws the separator (the view's own drawing; public for the screens).
    void drawSeparator(QPainter& painter) const;

private:
    void accessoryButtonSelected();
    void layoutContent();

    QLabel* titleLabel_;
    VQIconButton* accessoryButton_;
    bool drawBorder_ = true;
    int titleInset_ = kInset;
    int buttonInset_ = kInset;
    WeakDelegate<BasicHeaderDelegate> delegate_;
};

}  // namespace plimo::app
