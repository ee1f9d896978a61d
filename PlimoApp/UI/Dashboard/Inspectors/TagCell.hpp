// One tag of an inspector: the tag's text with a remove button and a secondary
// button ("Add to all" where several assets are inspected) at the right end. The
// panel sets the text, hides the buttons it does not offer and hears their clicks.
// Reuse drops the buttons' hover. A widget cell; GUI thread only.
#pragma once

#include "PlimoApp/PUIKit/Collection/CollectionWidgetCell.hpp"
#include "PlimoApp/PUIKit/WeakDelegate.hpp"

class QLabel;

namespace plimo::app {

class TagCell;
class VQIconButton;

class TagCellDelegate {
public:
    virtual ~TagCellDelegate() = default;
    virtual void tagCellRemoveButtonSelected(TagCell& cell) = 0;
    virtual void tagCellSecondaryButtonSelected(TagCell& cell) = 0;
};

class TagCell : public CollectionWidgetCell {
    Q_OBJECT

public:
    static constexpr const char* kReuseIdentifier = "TagCell";
    static constexpr int kSideInset = 12;
    static constexpr int kButtonSize = 16;

    explicit TagCell(QObject* parent = nullptr);

    QLabel* label() const { return label_; }
    VQIconButton* secondaryButton() const { return secondaryButton_; }
    VQIconButton* button() const { return button_; }
    template <typename Delegate>
    void setDelegate(Delegate* delegate) {
        delegate_.set(delegate);
    }
    void clearDelegate() { delegate_.clear(); }

    void prepareForReuse() override;

private:
    void layoutCell();

    QLabel* label_;
    VQIconButton* secondaryButton_;
    VQIconButton* button_;
    WeakDelegate<TagCellDelegate> delegate_;
};

}  // namespace plimo::app
