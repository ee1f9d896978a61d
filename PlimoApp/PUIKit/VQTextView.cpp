/*
 * Keeps the placeholder colour in the palette of a plain text edit and leaves the drawing to Qt.
 * Changes of text, colour or font all pass through updatePlaceholder(), which also counts the
 * rebuilds.
 */
#include "PlimoApp/PUIKit/VQTextView.hpp"

#include <QEvent>

namespace plimo::app {

VQTextView::VQTextView(QWidget* parent) : QPlainTextEdit(parent), lastFont_(font()) { updatePlaceholder(); }

void VQTextView::setPlaceholder(const QString& placeholder) {
    setPlaceholderText(placeholder);
    updatePlaceholder();
}

void VQTextView::setPlaceholderColor(const QColor& color) {
    placeholderColor_ = color;
    updatePlaceholder();
}

bool VQTextView::showsPlaceholder() const { return document()->isEmpty() && !placeholderText().isEmpty(); }

void VQTextView::changeEvent(QEvent* event) {
    QPlainTextEdit::changeEvent(event);
    // A FontChange event that leaves the font equal to the last one seen causes no rebuild.
    if (event->type() == QEvent::FontChange && font() != lastFont_) {
        lastFont_ = font();
        updatePlaceholder();
    }
}

void VQTextView::updatePlaceholder() {
    // Qt draws the placeholder in the view's font, also with focus, in the palette's
    // placeholder colour.
    QPalette colours = palette();
    colours.setColor(QPalette::PlaceholderText, placeholderColor_);
    setPalette(colours);
    // The constructor's call counts too, so a new view starts at 1.
    ++rebuilds_;
}

}  // namespace plimo::app
