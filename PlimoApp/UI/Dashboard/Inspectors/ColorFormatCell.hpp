// One text form of a colour in the inspector: the format's name above the colour
// written in it, and a copy button that slides in from the right (55 pixels, 0.3 s)
// while the pointer is over the row, pushing the text 55 to the left. A click on
// the copy button shows a check mark for a second and reports the row as selected
// to the list's delegate, which copies; the cell never touches the clipboard.
// A widget cell; GUI thread only.
#pragma once

#include "PlimoApp/PUIKit/Collection/CollectionWidgetCell.hpp"

class QLabel;

namespace plimo::app {

class VQBorderView;
class VQIconButton;

class ColorFormatCell : public CollectionWidgetCell {
    Q_OBJECT
    Q_PROPERTY(double titleCenter READ titleCenter WRITE setTitleCenter)
    Q_PROPERTY(double buttonCenter READ buttonCenter WRITE setButtonCenter)

public:
    static constexpr const char* kReuseIdentifier = "ColorFormatCell";
    static constexpr double kSlide = 55;
    static constexpr double kSlideDuration = 0.3;
    static constexpr double kCopyFeedback = 1.0;
    static constexpr int kSideInset = 12;

    explicit ColorFormatCell(QObject* parent = nullptr);
    ~ColorFormatCell() override;

    QLabel* titleLabel() const { return titleLabel_; }
    QLabel* detailLabel() const { return detailLabel_; }
    VQIconButton* button() const { return button_; }
    // Whether the button shows its check mark now.
    bool showsCheckmark() const { return checkmark_; }

    // The text's and the button block's horizontal offsets: 0 and 55 at rest,
    // -55 and 0 while highlighted.
    double titleCenter() const { return titleCenter_; }
    void setTitleCenter(double offset);
    double buttonCenter() const { return buttonCenter_; }
    void setButtonCenter(double offset);

    void setHighlighted(bool highlighted, bool animated) override;
    void prepareForReuse() override;
    // The copy button's click.
    void copySelected();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The view as the event filter compares it: no cast of a view being destroyed.
    const QObject* filteredView_ = nullptr;

    void layoutCell();
    void showClipboard();

    QLabel* titleLabel_;
    QLabel* detailLabel_;
    VQBorderView* buttonContainer_;
    VQIconButton* button_;
    double titleCenter_ = 0;
    double buttonCenter_ = kSlide;
    bool checkmark_ = false;
};

}  // namespace plimo::app
