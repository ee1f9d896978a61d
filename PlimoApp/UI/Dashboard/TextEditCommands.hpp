// The Edit menu's commands on text being typed. Copy, cut, paste and select all
// go to the focused text editor (a line edit, a text edit or a plain-text edit)
// wherever the keyboard is: in the dashboard, on the login form or in a panel.
// GUI thread only.
#pragma once

#include "PlimoApp/UI/Dashboard/MenuAction.hpp"

class QObject;
class QWidget;

namespace plimo::app {

// Whether `object` is a widget that edits text.
bool isTextEditor(const QObject* object);

// Whether `action` is one of the text commands: copy, cut, paste, select all.
bool isTextEditCommand(MenuAction action);

// Whether the text command `action` can act on `editor` now: cut and paste need
// an editor that may be changed.
bool canRunTextEditCommand(const QWidget& editor, MenuAction action);

// Sends the text command `action` to `editor`; nothing for other actions.
void runTextEditCommand(QWidget& editor, MenuAction action);

}  // namespace plimo::app
