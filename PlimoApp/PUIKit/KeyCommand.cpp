/*
 * Reduces a key event to a command by its key and the Shift state, and answers two separate
 * questions about modifiers.
 */
#include "PlimoApp/PUIKit/KeyCommand.hpp"

#include <QKeyEvent>

namespace plimo::app {

KeyCommand keyCommand(const QKeyEvent& event) {
    // Shift is the only modifier looked at: Ctrl+Up still gives up, so a caller that tells them
    // apart has to ask hasCommandModifier() as well.
    const bool shift = event.modifiers().testFlag(Qt::ShiftModifier);
    switch (event.key()) {
    case Qt::Key_Up: return shift ? KeyCommand::shiftUp : KeyCommand::up;
    case Qt::Key_Down: return shift ? KeyCommand::shiftDown : KeyCommand::down;
    case Qt::Key_Left: return shift ? KeyCommand::shiftLeft : KeyCommand::left;
    case Qt::Key_Right: return shift ? KeyCommand::shiftRight : KeyCommand::right;
    case Qt::Key_Tab: return shift ? KeyCommand::backtab : KeyCommand::tab;
    // Qt usually reports Shift+Tab as this key of its own; both forms give the same command.
    case Qt::Key_Backtab: return KeyCommand::backtab;
    case Qt::Key_Return:
    case Qt::Key_Enter: return KeyCommand::returnKey;
    case Qt::Key_Escape: return KeyCommand::escape;
    default: return KeyCommand::other;
    }
}

bool isModifierKey(const QKeyEvent& event) {
    switch (event.key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta: return true;
    default: return false;
    }
}

bool hasCommandModifier(Qt::KeyboardModifiers modifiers) { return modifiers.testFlag(Qt::ControlModifier); }

}  // namespace plimo::app
