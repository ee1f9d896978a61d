// Moving a window by dragging one of its views. The main window keeps the native
// title bar, so only frameless windows (panels, pop-ups) move this way; there the
// window system runs the move. GUI thread only.
#pragma once

class QWidget;

namespace plimo::app {

// Starts a system move of `view`'s window when that window is frameless. False
// when it is not, or when the window system refuses (the caller then treats the
// press as its own).
bool startWindowDrag(QWidget* view);

}  // namespace plimo::app
