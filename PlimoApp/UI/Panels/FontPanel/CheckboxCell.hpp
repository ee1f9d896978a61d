// One face of a family in the font panel: a 20-point check box 24 in from the left
// and the face's name 8 to its right. A click on the box or anywhere on the row
// toggles it, after asking the delegate; the delegate hears of the new state. A
// resting row draws a faint 2-point line along its top from the box's left edge; a
// highlighted row is filled light grey instead. A widget cell; GUI thread only.
#pragma once

#include <QColor>

#include "PlimoApp/PUIKit/Collection/CollectionWidgetCell.hpp"
#include "PlimoApp/PUIKit/WeakDelegate.hpp"

class QLabel;

namespace plimo::app {

class CheckboxCell;
class VQIconButton;

class CheckboxCellDelegate {
public:
    virtual ~CheckboxCellDelegate() = default;
    // After a toggle, with the new state.
    virtual void checkboxCellDidToggle(CheckboxCell& cell, bool checked) = 0;
    // Before a toggle, with the current state: false refuses it.
    virtual bool checkboxCellShouldToggle(CheckboxCell& cell, bool checked) = 0;
};

class CheckboxCell : public CollectionWidgetCell {
    Q_OBJECT

public:
    static constexpr const char* kReuseIdentifier = "CheckboxCell";
    static constexpr int kLeftInset = 24;
    static constexpr int kBoxSide = 20;
    static constexpr int kTitleGap = 8;

    explicit CheckboxCell(QObject* parent = nullptr);

    template <typename Delegate>
    void setDelegate(Delegate* delegate) {
        delegate_.set(delegate);
    }
    void setTitle(const QString& title);
    QString title() const;
    bool isChecked() const { return checked_; }
    // Shows `checked` in `tint` without asking or telling the delegate.
    void setChecked(bool checked, const QColor& tint, bool animated);
    // The box's click: asks the delegate, flips, tells it.
    void checkboxSelected();

    VQIconButton* checkbox() const { return checkbox_; }
    QLabel* titleLabel() const { return titleLabel_; }

    void prepareForReuse() override;
    void setHighlighted(bool highlighted, bool animated) override;
    QString accessibleName() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutContent();
    void drawBackground(QPainter& painter);

    VQIconButton* checkbox_;
    QLabel* titleLabel_;
    const QObject* rowView_ = nullptr;  // the cell's view, compared only
    WeakDelegate<CheckboxCellDelegate> delegate_;
    QColor tint_;
    bool checked_ = false;
};

}  // namespace plimo::app
