// The compact filter field of page toolbars: a magnifier, a field with the
// placeholder "Filter" and a clear button, in a 184-wide rounded box whose border
// turns blue while the field has focus. The clear button shows while the text is
// not blank. Typing and cancelling tell the delegate; setText() and clear() tell
// nobody. Tab takes the focus out of the field. GUI thread only.
#pragma once

#include "PlimoApp/PUIKit/Toolbar.hpp"
#include "PlimoApp/PUIKit/WeakDelegate.hpp"

namespace plimo::app {

class SearchItem;
class VQButton;
class VQIconButton;
class VQTextField;

class SearchItemDelegate {
public:
    virtual ~SearchItemDelegate() = default;
    virtual void searchItemDidChangeText(SearchItem& item, const QString& text) = 0;
    virtual void searchItemDidPressReturn(SearchItem& item) = 0;
    // The field has just been emptied by a cancel.
    virtual void searchItemDidCancel(SearchItem& item) = 0;
    // A cancel is about to empty the field; the text is still there.
    virtual void searchItemWillCancel(SearchItem& item) = 0;
};

class SearchItem : public Toolbar::Item {
public:
    static constexpr int kWidth = 184;

    explicit SearchItem(int height = 24);
    template <typename Delegate>
    void setDelegate(Delegate* delegate) {
        delegate_.set(delegate);
    }

    // Lets a toolbar short of room narrow the box down to `minimumWidth`; it keeps
    // its full width whenever there is room for it.
    void allowNarrowing(int minimumWidth);

    bool isEnabled() const;
    // Only the field and its placeholder colour change; both buttons stay clickable.
    void setEnabled(bool enabled);
    void setText(const QString& text);
    void clear();
    // Escape and the clear button: will cancel, emptied, did cancel, button hidden.
    void cancel();

    VQButton* button() const { return button_; }
    VQTextField* textField() const { return textField_; }
    VQIconButton* cancelButton() const { return cancelButton_; }
    // The box's border colour now.
    QColor borderColor() const;

private:
    class Filter;
    void textEdited(const QString& text);
    void showCancelFor(const QString& text);
    void setFocused(bool focused);

    WeakDelegate<SearchItemDelegate> delegate_;
    VQButton* button_;
    VQTextField* textField_;
    VQIconButton* cancelButton_;
    std::unique_ptr<QObject> filter_;
};

}  // namespace plimo::app
