/*
 * Wires a text field, a magnifier and a clear button into one filter box and reports to a weakly
 * held delegate. Keys pass through an event filter before the field sees them, typed text arrives
 * by the field's textEdited signal, and focus changes recolour the border. Cancelling by Escape or
 * by the button takes the same path, with a delegate call on either side of the emptying. Changes
 * made by code do not raise textEdited, so those methods update the clear button themselves.
 */
#include "PlimoApp/PUIKit/AppCustomizations/SearchItem.hpp"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <algorithm>

#include "PlimoApp/PUIKit/LabelStyle.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/PUIKit/VQIconButton.hpp"
#include "PlimoApp/PUIKit/VQTextField.hpp"
#include "PlimoApp/PUIKit/VQView.hpp"

namespace plimo::app {

// Takes Tab, Escape and Return from the field before its editor does.
class SearchItem::Filter : public QObject {
public:
    explicit Filter(SearchItem& item) : item_(item) {}

protected:
    // Returning true consumes the key, so the field never handles it; false lets it through.
    // Events other than key presses pass untouched.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) {
            return false;
        }
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Tab:
        // The cast holds because the filter is installed on the text field alone. Losing focus
        // also resets the border through focusChanged.
        case Qt::Key_Backtab: static_cast<QWidget*>(watched)->clearFocus(); return true;
        case Qt::Key_Escape: item_.cancel(); return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Return is consumed even when no delegate is set.
            if (SearchItemDelegate* delegate = item_.delegate_.get()) {
                delegate->searchItemDidPressReturn(item_);
            }
            return true;
        default: return false;
        }
    }

private:
    // The item owns the filter, so this reference does not outlive it.
    SearchItem& item_;
};

namespace {

// Asks for its full width, which a toolbar short of room may narrow once the owner
// allows it.
class SearchBox : public VQView {
public:
    // setFixedSize() also sets the maximum height, so maximumHeight() gives back the height the
    // box was made with.
    QSize sizeHint() const override { return {SearchItem::kWidth, maximumHeight()}; }
};

VQView* makeSearchBox(int height) {
    auto* box = new SearchBox();
    box->setUseLayer(true);
    box->setBackgroundColor(style::lightFillColor());
    box->setBorderWidth(1);
    box->setBorderColor(style::fillColor());
    box->setClipSubviews(true);
    box->setCornerRadius(2);
    // Fixes minimum and maximum alike; allowNarrowing() later lowers only the minimum width, so
    // the box can shrink but never grow past 184.
    box->setFixedSize(SearchItem::kWidth, height);
    return box;
}

}  // namespace

SearchItem::SearchItem(int height)
    : Item(makeSearchBox(height)),
      button_(new VQButton(view())),
      textField_(new VQTextField(view())),
      cancelButton_(new VQIconButton(view())),
      filter_(std::make_unique<Filter>(*this)) {
    button_->setIcon(QStringLiteral("search"), QSize(12, 12));
    button_->disableTracking();
    button_->setImageTint(style::mediumTextColor());
    button_->setFixedWidth(24);
    // Neither button takes focus on a click, so the field keeps it and typing can go on.
    button_->setFocusPolicy(Qt::NoFocus);
    // The field is the connection's context object, so the connection ends when the field is
    // destroyed.
    QObject::connect(button_, &VQButton::clicked, textField_, [this] { textField_->setFocus(); });

    textField_->setFont(systemFont(12));
    textField_->setFrame(false);
    textField_->setPlaceholderColor(style::mediumTextColor());
    textField_->setPlaceholderText(QStringLiteral("Filter"));
    QPalette palette = textField_->palette();
    palette.setColor(QPalette::Text, style::darkTextColor());
    palette.setColor(QPalette::Base, Qt::transparent);
    textField_->setPalette(palette);
    textField_->installEventFilter(filter_.get());
    // Qt emits textEdited for edits by the user, not for setText() or clear(), which is why the
    // delegate does not hear of those.
    QObject::connect(textField_, &QLineEdit::textEdited, textField_, [this](const QString& text) { textEdited(text); });
    textField_->focusChanged = [this](VQTextField*, bool focused) { setFocused(focused); };

    cancelButton_->setBarWidth(1);
    cancelButton_->setIcon(VQIconType::close, false);
    cancelButton_->setTintColor(style::mediumTextColor());
    cancelButton_->setCornerRadius(6);
    cancelButton_->setIconSize(QSizeF(7, 7));
    cancelButton_->setFixedSize(12, 12);
    cancelButton_->setBackgroundColor(style::fillColor());
    cancelButton_->setBackgroundHoverColor(style::darkFillColor());
    cancelButton_->setFocusPolicy(Qt::NoFocus);
    QObject::connect(cancelButton_, &VQButton::clicked, textField_, [this] { cancel(); });

    auto* layout = new QHBoxLayout(view());
    layout->setContentsMargins(0, 0, 6, 0);
    layout->setSpacing(0);
    layout->addWidget(button_);
    // Stretch 1 gives the field all the spare width: 184 - 24 - 2 - 12 - 6 = 140 at full width.
    layout->addWidget(textField_, 1, Qt::AlignVCenter);
    layout->addSpacing(2);
    layout->addWidget(cancelButton_, 0, Qt::AlignVCenter);
    // A hidden button keeps its room, so the field does not jump when it shows.
    QSizePolicy keep = cancelButton_->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    cancelButton_->setSizePolicy(keep);
    cancelButton_->hide();
}

// Capped at the full width, so a larger request, say 250, gives 184 and the minimum cannot pass
// the maximum.
void SearchItem::allowNarrowing(int minimumWidth) { view()->setMinimumWidth(std::min(minimumWidth, kWidth)); }

bool SearchItem::isEnabled() const { return textField_->isEnabled(); }

void SearchItem::setEnabled(bool enabled) {
    textField_->setEnabled(enabled);
    textField_->setPlaceholderColor(enabled ? style::mediumTextColor() : style::lightTextColor());
}

// Blank text counts as empty: three spaces keep the button hidden.
void SearchItem::showCancelFor(const QString& text) { cancelButton_->setVisible(!text.trimmed().isEmpty()); }

void SearchItem::setText(const QString& text) {
    textField_->setText(text);
    // Needed because setText() does not reach textEdited() below.
    showCancelFor(text);
}

void SearchItem::clear() {
    textField_->clear();
    cancelButton_->hide();
    // The cast holds because the constructor always makes the item's view a SearchBox, which is a
    // VQView.
    static_cast<VQView*>(view())->setBorderColor(style::fillColor());
}

void SearchItem::cancel() {
    if (SearchItemDelegate* delegate = delegate_.get()) {
        delegate->searchItemWillCancel(*this);
    }
    textField_->clear();
    // Fetched again instead of reusing the first pointer, since the will-cancel call may have
    // replaced or destroyed the delegate.
    if (SearchItemDelegate* delegate = delegate_.get()) {
        delegate->searchItemDidCancel(*this);
    }
    cancelButton_->hide();
}

void SearchItem::textEdited(const QString& text) {
    if (SearchItemDelegate* delegate = delegate_.get()) {
        delegate->searchItemDidChangeText(*this, text);
    }
    // Runs after the delegate call and uses the text the signal carried.
    showCancelFor(text);
}

void SearchItem::setFocused(bool focused) {
    // The focused colour lasts until the field loses focus or clear() resets it.
    static_cast<VQView*>(view())->setBorderColor(focused ? style::infoColor() : style::fillColor());
}

QColor SearchItem::borderColor() const { return static_cast<VQView*>(view())->borderColor(); }

}  // namespace plimo::app
