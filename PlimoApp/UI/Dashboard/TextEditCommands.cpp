/*
 * Recognises Qt's three text editor classes and passes them four edit commands by slot name.
 * Callers ask canRunTextEditCommand first, since runTextEditCommand checks neither the editor's
 * class nor whether it is read-only.
 */
#include "PlimoApp/UI/Dashboard/TextEditCommands.hpp"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace plimo::app {

bool isTextEditor(const QObject* object) {
    // qobject_cast yields null for a null object, which gives false here, and it accepts
    // subclasses of the three.
    return qobject_cast<const QLineEdit*>(object) != nullptr || qobject_cast<const QTextEdit*>(object) != nullptr ||
           qobject_cast<const QPlainTextEdit*>(object) != nullptr;
}

bool isTextEditCommand(MenuAction action) {
    return action == MenuAction::copy || action == MenuAction::cut || action == MenuAction::paste ||
           action == MenuAction::selectAll;
}

bool canRunTextEditCommand(const QWidget& editor, MenuAction action) {
    if (!isTextEditCommand(action) || !isTextEditor(&editor)) {
        return false;
    }
    // Copy and select all leave the text as it is, so a read-only editor takes them too.
    if (action != MenuAction::cut && action != MenuAction::paste) {
        return true;
    }
    if (const auto* line = qobject_cast<const QLineEdit*>(&editor)) {
        return !line->isReadOnly();
    }
    if (const auto* text = qobject_cast<const QTextEdit*>(&editor)) {
        return !text->isReadOnly();
    }
    const auto* plain = qobject_cast<const QPlainTextEdit*>(&editor);
    return plain != nullptr && !plain->isReadOnly();
}

void runTextEditCommand(QWidget& editor, MenuAction action) {
    const char* method = nullptr;
    switch (action) {
    case MenuAction::copy: method = "copy"; break;
    case MenuAction::cut: method = "cut"; break;
    case MenuAction::paste: method = "paste"; break;
    case MenuAction::selectAll: method = "selectAll"; break;
    // Leaves before the call below, which would otherwise get a null method name.
    default: return;
    }
    // Each of the three editor classes has these as slots.
    QMetaObject::invokeMethod(&editor, method);
}

}  // namespace plimo::app
