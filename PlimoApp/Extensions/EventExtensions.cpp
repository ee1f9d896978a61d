/*
 * Answers yes-or-no questions about input events and about a widget's pointer and focus state,
 * changing nothing.
 */
#include "PlimoApp/Extensions/EventExtensions.hpp"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace plimo::app {

bool isMouseClick(const QEvent& event) {
    const auto type = event.type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseMove) {
        return false;
    }
    // The cast is valid only because the type test above let nothing but mouse events through.
    const auto& mouse = static_cast<const QMouseEvent&>(event);
    const bool primary = mouse.button() == Qt::LeftButton || mouse.button() == Qt::RightButton;
    switch (type) {
    case QEvent::MouseButtonPress: return primary;
    case QEvent::MouseButtonRelease: return mouse.button() != Qt::NoButton;
    default:  // a drag with another button than left or right held
        // A move event reports NoButton from button(), so the held buttons are read from
        // buttons().
        return (mouse.buttons() & ~(Qt::LeftButton | Qt::RightButton)) != Qt::NoButton;
    }
}

bool charactersMatch(const QKeyEvent& event, const QString& characters) {
    const QString text = event.text();
    if (text.isEmpty()) {
        return false;
    }
    if (characters.size() < 2) {
        return characters == text;
    }
    // UCS-4 keeps a character that takes two QChars whole. With "abc", the text "ca" matches and
    // "cd" does not.
    for (const char32_t character : text.toUcs4()) {
        if (!characters.toUcs4().contains(character)) {
            return false;
        }
    }
    return true;
}

bool isMouseInside(const QWidget* view) {
    if (view->window() == nullptr || !view->window()->isVisible()) {
        return false;
    }
    return view->rect().contains(view->mapFromGlobal(QCursor::pos()));
}

bool isFirstResponder(const QWidget* view) {
    // focusWidget() also names a remembered child while the window is inactive; hasFocus()
    // requires the focus now.
    return view->window() != nullptr && view->window()->focusWidget() == view && view->hasFocus();
}

}  // namespace plimo::app
