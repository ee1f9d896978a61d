// The key commands the kit's fields and lists react to, read from a key press.
// Ctrl stands for the Command modifier of other desktops. Pure.
#pragma once

#include <Qt>

class QKeyEvent;

namespace plimo::app {

enum class KeyCommand {
    up,
    down,
    left,
    right,
    shiftUp,
    shiftDown,
    shiftLeft,
    shiftRight,
    tab,
    backtab,
    returnKey,  // Return and the keypad's Enter
    escape,
    other,
};

KeyCommand keyCommand(const QKeyEvent& event);

// True for a press or release of Shift, Ctrl, Alt or Meta alone.
bool isModifierKey(const QKeyEvent& event);

// True when `modifiers` hold the command modifier (Ctrl).
bool hasCommandModifier(Qt::KeyboardModifiers modifiers);

}  // namespace plimo::app
