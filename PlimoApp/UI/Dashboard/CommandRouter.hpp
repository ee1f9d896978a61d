// Decides the dashboard's commands. Qt asks nothing before a menu opens or a
// shortcut fires, so the router validates every command item of a menu when it is
// about to show (enabled state, titles such as "Sync Now" or the undo title), and
// validates an item again when it triggers: an item disabled by its rules does
// nothing, whatever started it.
//
// A paste goes first to the overlay asking for an asset's new file while it covers
// the dashboard. Any other command goes first to the focused text editor (copy,
// cut, paste and select all; its own undo stack for undo and redo), then to the page
// on show when it handles the command, then to the dashboard's own commands: sync,
// create kit, paste of an app link, back and forward, and space search. While no
// dashboard is shown, a command item goes to the first of the focused widget and its
// parents that answers commands (the login form), and is disabled when none does.
// GUI thread only.
#pragma once

#include <QObject>
#include <QString>

#include "PlimoApp/UI/Dashboard/MenuAction.hpp"

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace plimo::app {

class DashboardController;

class CommandRouter : public QObject {
    Q_OBJECT

public:
    static inline const QString kUndoActionName = QStringLiteral("undoAction");
    static inline const QString kRedoActionName = QStringLiteral("redoAction");

    explicit CommandRouter(DashboardController& dashboard);

    // Validates a command item as its menu opens: the item's enabled state and title.
    bool validate(MenuItem& item);
    // Validates every item of `menu`: command items, undo and redo, and the
    // dashboard's own actions (enabled while it is free).
    void validateMenu(QMenu& menu);
    // Validates `item` again and runs it when enabled.
    void trigger(MenuItem& item);

    // The dashboard's own answers for a command.
    bool validateMenuAction(MenuAction action, MenuItem& item);
    void performMenuAction(MenuAction action, MenuItem& item);

    // Undo and redo: the focused text editor's stack when it has something to undo
    // (redo), else the shared action coordinator's. validateUndo() retitles `item`
    // even while the dashboard is not free.
    bool validateUndo(QAction& item);
    bool validateRedo(QAction& item);
    void undo();
    void redo();

    // A command item while no dashboard decides: whether the focused widget or one
    // of its parents answers it, and running it there when one does.
    static bool validateInResponderChain(MenuItem& item);
    static void triggerInResponderChain(MenuItem& item);

    // Adds the command items of the menu bar to the shell's menus (by title: File,
    // Edit, View, Go) and validates each menu as it opens against the current
    // dashboard; without a dashboard, against the focused widget's chain.
    static void installCommandItems(QMenuBar& bar);

private:
    QWidget* focusedEditor() const;
    bool validateUndoOrRedo(QAction& item, bool redo);
    void undoOrRedo(bool redo);

    DashboardController& dashboard_;
};

}  // namespace plimo::app
