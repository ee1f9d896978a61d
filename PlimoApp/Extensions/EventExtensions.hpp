// Pointer and key event tests the kit's widgets share. GUI thread.
#pragma once

#include <QString>

class QEvent;
class QKeyEvent;
class QWidget;

namespace plimo::app {

// True for left and right presses and releases, other-button releases and drags
// with another button held; false for other-button presses, plain moves, keys.
bool isMouseClick(const QEvent& event);

// False when the event has no text. With fewer than two characters in `characters`:
// whether they equal the event's text; otherwise whether every character of the
// event's text is one of `characters`.
bool charactersMatch(const QKeyEvent& event, const QString& characters);

// Whether the pointer is over `view`; false when the view is in no shown window.
bool isMouseInside(const QWidget* view);

// Whether `view` has the keyboard focus of its window.
bool isFirstResponder(const QWidget* view);

}  // namespace plimo::app
