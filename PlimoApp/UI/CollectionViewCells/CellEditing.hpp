// The editing shape that the inspector's text rows share (the attribute field, the
// name and notes text): while a row is edited, Tab, Shift-Tab and Return do what
// its delegate answers; a focus loss ends the edit unless a menu or another window
// only borrowed the keys; and the end hands the keys back to the grid. GUI thread
// only.
#pragma once

#include <functional>
#include <QtCore/qnamespace.h>

class QKeyEvent;
class QWidget;

namespace plimo::app {

class FlowGridView;

// The delegate's answers, asked only when their key is pressed.
struct CellEditingKeys {
    std::function<bool()> shouldInsertTab;      // Tab: true puts a tab character in
    std::function<bool()> shouldPassBacktab;    // Shift-Tab: true leaves it to the editor
    std::function<bool()> shouldInsertNewline;  // Alt+Return: true breaks the line; none: Return ends
};

enum class CellEditingKey { notHandled, swallowed, insertTab, insertNewline, endEditing };

// What `event` does in an edited row. A missing answer counts as false.
CellEditingKey cellEditingKey(const QKeyEvent& event, const CellEditingKeys& keys);

// Whether losing the focus for `reason` ends the edit.
bool focusLossEndsEditing(Qt::FocusReason reason);

// Hands the keys from `editor`, when it has them, to `grid`; without a grid to the
// editor's window, or lets them go.
void handFocusBack(QWidget& editor, FlowGridView* grid);

}  // namespace plimo::app
