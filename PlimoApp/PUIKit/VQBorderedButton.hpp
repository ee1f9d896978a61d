// A kit button that draws single straight edges (any of top, bottom, left and
// right, with insets) instead of a rounded border: tab-like items, the selected
// one with a bottom edge. The edges are always in borderColor, whatever the state,
// and lie wholly inside the button. GUI thread only.
#pragma once

#include "PlimoApp/PUIKit/BorderEdges.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"

namespace plimo::app {

class VQBorderedButton : public VQButton {
    Q_OBJECT

public:
    explicit VQBorderedButton(QWidget* parent = nullptr);

    bool topBorder() const { return edges_.top; }
    void setTopBorder(bool on);
    bool bottomBorder() const { return edges_.bottom; }
    void setBottomBorder(bool on);
    bool leftBorder() const { return edges_.left; }
    void setLeftBorder(bool on);
    bool rightBorder() const { return edges_.right; }
    void setRightBorder(bool on);
    // The top and bottom edges start leftInset from the left and end rightInset
    // from the right; the side edges stop topInset and bottomInset from the ends.
    double leftInset() const { return edges_.leftInset; }
    void setLeftInset(double inset);
    double rightInset() const { return edges_.rightInset; }
    void setRightInset(double inset);
    double topInset() const { return edges_.topInset; }
    void setTopInset(double inset);
    double bottomInset() const { return edges_.bottomInset; }
    void setBottomInset(double inset);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    BorderEdges edges_;
};

}  // namespace plimo::app
