// The large swatch of a colour asset in the inspector: the colour over a painted
// checkerboard, so transparency shows, with an edit button in the same colour made
// opaque and a label in the colour's contrasting tint (white on dark colours).
// A widget cell; GUI thread only.
#pragma once

#include <QColor>

#include "PlimoApp/PUIKit/Collection/CollectionWidgetCell.hpp"
#include "PlimoApp/PUIKit/WeakDelegate.hpp"

namespace plimo {
class Color;
}

namespace plimo::app {

class ColorBoxCell;
class VQButton;

class ColorBoxCellDelegate {
public:
    virtual ~ColorBoxCellDelegate() = default;
    virtual void colorBoxCellDidSelectEdit(ColorBoxCell& cell) = 0;
};

class ColorBoxCell : public CollectionWidgetCell {
    Q_OBJECT

public:
    static constexpr const char* kReuseIdentifier = "ColorBoxCell";
    static constexpr int kSideInset = 12;
    static constexpr int kButtonHeight = 24;

    explicit ColorBoxCell(QObject* parent = nullptr);

    // Shows the colour of `color` (its alpha kept in the swatch).
    void configure(const Color& color);
    void configure(const QColor& color);
    // The swatch colour, and the edit button's background and tint.
    QColor swatchColor() const { return swatch_; }
    VQButton* editButton() const { return editButton_; }
    QColor editTint() const { return tint_; }

    template <typename Delegate>
    void setDelegate(Delegate* delegate) {
        delegate_.set(delegate);
    }
    void clearDelegate() { delegate_.clear(); }

private:
    void layoutCell();
    void drawSwatch(QPainter& painter);

    VQButton* editButton_;
    WeakDelegate<ColorBoxCellDelegate> delegate_;
    QColor swatch_;
    QColor tint_;
};

}  // namespace plimo::app
