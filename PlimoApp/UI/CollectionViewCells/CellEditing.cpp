/*
 * Decides what the editing keys and a focus loss mean for a text row, and moves the focus away
 * when the edit is over. The key and focus-loss functions only return a decision for the caller to
 * carry out.
 */
#include "PlimoApp/UI/CollectionViewCells/CellEditing.hpp"

#include <QKeyEvent>
#include <QWidget>

#include "PlimoApp/PUIKit/FlowGridView.hpp"
#include "PlimoApp/PUIKit/KeyCommand.hpp"

namespace plimo::app {

namespace {
// Calling an empty std::function throws, so its presence is tested first.
bool cellEditingAnswer(const std::function<bool()>& answer) { return answer && answer(); }
}  // namespace

CellEditingKey cellEditingKey(const QKeyEvent& event, const CellEditingKeys& keys) {
    switch (keyCommand(event)) {
    case KeyCommand::tab:
        return cellEditingAnswer(keys.shouldInsertTab) ? CellEditingKey::insertTab : CellEditingKey::swallowed;
    case KeyCommand::backtab:
        return cellEditingAnswer(keys.shouldPassBacktab) ? CellEditingKey::notHandled : CellEditingKey::swallowed;
    case KeyCommand::returnKey:
        // Without Alt the delegate is not asked, and Return ends the edit.
        if (event.modifiers().testFlag(Qt::AltModifier) && cellEditingAnswer(keys.shouldInsertNewline)) {
            return CellEditingKey::insertNewline;
        }
        return CellEditingKey::endEditing;
    default: return CellEditingKey::notHandled;
    }
}

bool focusLossEndsEditing(Qt::FocusReason reason) {
    return reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason;
}

void handFocusBack(QWidget& editor, FlowGridView* grid) {
    // When the focus is already elsewhere, moving it would take the keys from their new owner.
    if (!editor.hasFocus()) {
        return;
    }
    if (grid != nullptr) {
        grid->setFocus(Qt::OtherFocusReason);
    } else if (QWidget* window = editor.window(); window != nullptr && window != &editor) {
        window->setFocus(Qt::OtherFocusReason);
    } else {
        // Reached when the editor is its own window, where focusing the window would leave the
        // keys with the editor.
        editor.clearFocus();
    }
}

}  // namespace plimo::app
