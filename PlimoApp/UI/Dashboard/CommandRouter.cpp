/*
 * Finds out who answers a menu command, enables the items accordingly and runs the chosen one.
 * Validation and execution are separate passes through the same candidates, so a change to the
 * order or conditions in one has to be made in the other, or an enabled item will do something
 * else than its state promised. Nothing is remembered between the passes: focus, current page,
 * session and clipboard are read afresh each time. The menu bar is set up by a static method and
 * its actions look up the current dashboard when they fire, so they don't hold on to one router.
 */
#include "PlimoApp/UI/Dashboard/CommandRouter.hpp"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <map>
#include <optional>
#include <vector>

#include "PlimoCore/ActionCoordinator/ActionCoordinator.hpp"
#include "PlimoCore/AppLink.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Import/InsertMark.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Session/Metrics.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/Pasteboard/QtPasteboard.hpp"
#include "PlimoApp/UI/Dashboard/ContentNavigator.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitSectionPage.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/ReplaceDropController.hpp"
#include "PlimoApp/UI/Dashboard/DashboardController.hpp"
#include "PlimoApp/UI/Dashboard/DashboardImports.hpp"
#include "PlimoApp/UI/Dashboard/DashboardPage.hpp"
#include "PlimoApp/UI/Dashboard/MenuItem.hpp"
#include "PlimoApp/UI/Dashboard/TextEditCommands.hpp"
#include "PlimoApp/UI/Panels/FontPanel/FontPanel.hpp"
#include "PlimoApp/UI/Panels/PreferencesController.hpp"

namespace plimo::app {
namespace {

// Where Insert ▸ Font… and Text Style… add assets: the end of the section shown,
// when the user may edit it and the kind is offered; none otherwise.
std::optional<InsertMark> routerFontPanelMark(DashboardController& dashboard, MenuAction action) {
    const Config::Feature feature =
        action == MenuAction::insertTextStyle ? Config::Feature::textStyles : Config::Feature::fonts;
    // Two levels of navigation are unwrapped: the dashboard's page has to be a ContentNavigator,
    // and the page inside it a KitSectionPage. A failed cast at either level leaves page null and
    // ends in no mark.
    auto* navigator = dynamic_cast<ContentNavigator*>(dashboard.pageController()->currentPage());
    auto* page = navigator != nullptr ? dynamic_cast<KitSectionPage*>(navigator->contentPageController()->currentPage())
                                      : nullptr;
    if (page == nullptr || !page->canEdit() || !page->section() || !Config::has(feature)) {
        return std::nullopt;
    }
    return InsertMark::section(page->section());
}

// A read-only editor answers false even if its document has history, so undo then passes to the
// action coordinator. The three editor classes are tested one by one because Qt gives them no
// common undo interface.
bool routerEditorCanUndo(QWidget* editor, bool redo) {
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        return !line->isReadOnly() && (redo ? line->isRedoAvailable() : line->isUndoAvailable());
    }
    if (auto* text = qobject_cast<QTextEdit*>(editor)) {
        return !text->isReadOnly() &&
               (redo ? text->document()->isRedoAvailable() : text->document()->isUndoAvailable());
    }
    if (auto* plain = qobject_cast<QPlainTextEdit*>(editor)) {
        return !plain->isReadOnly() &&
               (redo ? plain->document()->isRedoAvailable() : plain->document()->isUndoAvailable());
    }
    return false;
}

// Checks neither availability nor read-only state; callers ask routerEditorCanUndo() first. Both
// functions need a branch for the same editor classes, otherwise an undo could be reported as
// available and then do nothing.
void routerEditorUndo(QWidget* editor, bool redo) {
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        redo ? line->redo() : line->undo();
    } else if (auto* text = qobject_cast<QTextEdit*>(editor)) {
        redo ? text->redo() : text->undo();
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(editor)) {
        redo ? plain->redo() : plain->undo();
    }
}

// Whitespace around a copied link is trimmed before parsing. An empty clipboard, or one without
// text, gives none without reaching the parser.
std::optional<AppLink> routerPasteboardAppLink() {
    const QString text = QGuiApplication::clipboard()->text().trimmed();
    return text.isEmpty() ? std::nullopt : AppLink::fromURL(toStdString(text));
}

// What the File and Insert menus' own actions work on, which decides when they are offered.
enum class RouterFileActionNeed { shownSection, selectedAsset, space, nothing };

// The keys must equal the object names given in installCommandItems(). An action missing here
// counts as no command item, so opening its menu leaves its enabled state alone. The map is built
// once, on the first call.
std::optional<RouterFileActionNeed> routerFileActionNeed(const QAction* action) {
    static const std::map<QString, RouterFileActionNeed> needs{
        {QStringLiteral("command_importFiles"), RouterFileActionNeed::shownSection},
        {QStringLiteral("command_insertColor"), RouterFileActionNeed::shownSection},
        {QStringLiteral("command_exportAsset"), RouterFileActionNeed::selectedAsset},
        {QStringLiteral("command_printAsset"), RouterFileActionNeed::selectedAsset},
        {QStringLiteral("command_removeSelectedDownloads"), RouterFileActionNeed::selectedAsset},
        {QStringLiteral("command_clearSelectedCaches"), RouterFileActionNeed::selectedAsset},
        {QStringLiteral("command_removeSpaceDownloads"), RouterFileActionNeed::space},
        {QStringLiteral("command_removeAllDownloads"), RouterFileActionNeed::nothing},
    };
    const auto found = needs.find(action->objectName());
    return found != needs.end() ? std::optional(found->second) : std::nullopt;
}

bool routerFileActionAvailable(DashboardController& dashboard, RouterFileActionNeed need) {
    switch (need) {
    case RouterFileActionNeed::shownSection: return dashboard.imports().canAddToShownSection();
    case RouterFileActionNeed::selectedAsset: return dashboard.imports().hasSelectedAssets();
    case RouterFileActionNeed::space: return dashboard.scope() != nullptr;
    case RouterFileActionNeed::nothing: return true;
    }
    return false;
}

// Separators and actions that others put in the same menus fall outside this test, and so keep
// whatever enabled state their owners gave them.
bool routerIsCommandItem(const QAction* action) {
    return qobject_cast<const MenuItem*>(action) != nullptr || action->objectName() == CommandRouter::kUndoActionName ||
           action->objectName() == CommandRouter::kRedoActionName || routerFileActionNeed(action).has_value();
}

// The first widget from the focused one up its parents that answers commands: the
// form or panel on show when no dashboard decides. None when nothing has the focus.
MenuActionHandler* routerResponder() {
    // The walk follows QObject parents, so it can pass from a dialog to the window that is its
    // parent. The cast is dynamic because MenuActionHandler is an interface beside the widget's
    // class. The nearest handler wins, even if it later refuses the command and one further up
    // would accept it.
    for (QObject* object = QApplication::focusWidget(); object != nullptr; object = object->parent()) {
        if (auto* handler = dynamic_cast<MenuActionHandler*>(object)) {
            return handler;
        }
    }
    return nullptr;
}

void routerSetCommandItemsEnabled(QMenu& menu, bool enabled) {
    for (QAction* action : menu.actions()) {
        if (routerIsCommandItem(action)) {
            action->setEnabled(enabled);
        }
    }
}

// One row of the menu bar's table. An empty shortcut means that the item has none. The strings are
// UTF-8, as titles such as "Font…" hold a character outside ASCII, and are converted with
// fromUtf8().
struct RouterCommandItemSpec {
    const char* menu;
    const char* title;
    MenuAction action;
    QKeySequence shortcut;
};

}  // namespace

// The dashboard is also the QObject parent, so the router is deleted with it and the stored
// reference needs no null check.
CommandRouter::CommandRouter(DashboardController& dashboard) : QObject(&dashboard), dashboard_(dashboard) {}

// An editor in another window, such as a separate dialog, does not count. Without the window test,
// undo in the dashboard could act on text in that dialog.
QWidget* CommandRouter::focusedEditor() const {
    QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr || focus->window() != dashboard_.window() || !isTextEditor(focus)) {
        return nullptr;
    }
    return focus;
}

bool CommandRouter::validate(MenuItem& item) {
    const std::optional<MenuAction> action = item.menuAction();
    if (!action) {
        log::error("Menu item without a command: " + toStdString(item.text()));
        return false;
    }
    return validateMenuAction(*action, item);
}

void CommandRouter::trigger(MenuItem& item) {
    const std::optional<MenuAction> action = item.menuAction();
    if (!action) {
        log::error("Menu item without a command: " + toStdString(item.text()));
        return;
    }
    // The state shown in the menu may be stale by now, and a shortcut can fire without the menu
    // having opened, so the rules are asked again just before running.
    if (validateMenuAction(*action, item)) {
        performMenuAction(*action, item);
    }
}

void CommandRouter::validateMenu(QMenu& menu) {
    for (QAction* action : menu.actions()) {
        if (auto* item = qobject_cast<MenuItem*>(action)) {
            // validate() may also change the item's text while it decides, so this is more than a
            // query. Actions that match none of the branches are left as they are.
            item->setEnabled(validate(*item));
        } else if (action->objectName() == kUndoActionName) {
            action->setEnabled(validateUndo(*action));
        } else if (action->objectName() == kRedoActionName) {
            action->setEnabled(validateRedo(*action));
        } else if (const std::optional<RouterFileActionNeed> need = routerFileActionNeed(action)) {
            action->setEnabled(routerFileActionAvailable(dashboard_, *need));
        }
    }
}

bool CommandRouter::validateMenuAction(MenuAction action, MenuItem& item) {
    // Has to come before the text editor test, mirroring performMenuAction(): with the overlay up,
    // paste is offered even while a text field has the focus.
    if (action == MenuAction::paste && dashboard_.replaceDropOverlay() != nullptr) {
        return true;
    }
    // A target set on the item takes precedence over the focus, so a menu opened for a particular
    // widget keeps acting on it.
    QObject* target = item.target() != nullptr ? item.target() : QApplication::focusWidget();
    if (isTextEditor(target)) {
        // The editor's answer is final. If it refuses, neither the page nor the dashboard is
        // asked, which keeps Delete, for instance, from reaching selected items while the user is
        // typing.
        return canRunTextEditCommand(*static_cast<QWidget*>(target), action);
    }
    Page* current = dashboard_.pageController()->currentPage();
    // Only a yes from the page settles the matter. On a no, the dashboard's rules below still
    // apply, so a page can add commands but cannot veto the dashboard's own.
    if (auto* handler = dynamic_cast<MenuActionHandler*>(current);
        handler != nullptr && handler->validateMenuAction(action, item)) {
        return true;
    }
    PageController& pages = *dashboard_.pageController();
    const std::shared_ptr<Session> session = dashboard_.session();
    switch (action) {
    case MenuAction::sync: item.setText(QStringLiteral("Sync Now")); return session && !session->isSyncing();
    case MenuAction::createKit: {
        const std::shared_ptr<Scope> space = dashboard_.scope();
        return space && space->can(Scope::Permission::createKit);
    }
    // With a space shown the dashboard answers every paste: a link opens, anything else gets "Oops".
    case MenuAction::paste: return dashboard_.scope() != nullptr;
    case MenuAction::goBack: return pages.cursor() >= 1 && pages.previousPage() != nullptr;
    case MenuAction::goForward:
        // The size is cast before the subtraction, so an empty list gives -1 rather than a wrapped
        // unsigned value. With three pages and the cursor at 1, 1 < 2 allows going forward; at 2
        // it does not.
        return pages.cursor() < static_cast<int>(pages.pages().size()) - 1 && pages.nextPage() != nullptr;
    case MenuAction::search: return dashboard_.scope() != nullptr;
    case MenuAction::insertFont:
    case MenuAction::insertTextStyle: return routerFontPanelMark(dashboard_, action).has_value();
    case MenuAction::openPrefs: return dashboard_.isFree();
    default: return false;
    }
}

void CommandRouter::performMenuAction(MenuAction action, MenuItem& item) {
    // The overlay asking for an asset's new file covers the dashboard: a paste is
    // that file, and adds nothing to the section below.
    if (ReplaceDropController* overlay = dashboard_.replaceDropOverlay(); overlay && action == MenuAction::paste) {
        // Handled before the focus is looked at, so the editing below keeps its focus and its
        // text.
        overlay->paste(QtPasteboard::general());
        return;
    }
    QObject* target = item.target() != nullptr ? item.target() : QApplication::focusWidget();
    if (isTextEditor(target)) {
        if (isTextEditCommand(action)) {
            runTextEditCommand(*static_cast<QWidget*>(target), action);
            return;
        }
        // Any other command ends the text editing first.
        if (auto* page = dynamic_cast<DashboardPage*>(dashboard_.pageController()->currentPage())) {
            // Focus moves to the page so that the commands which follow find it; where the page is
            // of another kind, the editor merely gives its focus up. This runs before the command
            // itself, so edits that are committed on losing focus come first.
            page->setFocus();
        } else {
            static_cast<QWidget*>(target)->clearFocus();
        }
    }
    // This first switch holds what happens whether the page or the dashboard ends up running the
    // command. Back and forward are therefore counted even when the page handles them itself.
    switch (action) {
    case MenuAction::goBack:
    case MenuAction::goForward: Metrics::track("Used Page Navigation", {{"method", "Menu"}}); break;
    case MenuAction::sync:
        Metrics::track("Ran Sync");
        // An explicit sync must not queue behind the queues that edit mode pauses.
        dashboard_.leaveEditMode();
        if (const std::shared_ptr<Session> session = dashboard_.session()) {
            session->sync();
        }
        break;
    case MenuAction::paste:
        // An app link on the clipboard opens at once and the page is not asked. Other content goes
        // on to the page's handler and, if that declines, to the dashboard's paste().
        if (const std::optional<AppLink> link = routerPasteboardAppLink()) {
            dashboard_.openAppLink(*link);
            return;
        }
        break;
    default: break;
    }
    Page* current = dashboard_.pageController()->currentPage();
    // Asked again rather than reusing the earlier answer: trigger() may have passed on the
    // strength of the dashboard's rules, and ending the text editing or edit mode may have changed
    // what the page accepts.
    if (auto* handler = dynamic_cast<MenuActionHandler*>(current);
        handler != nullptr && handler->validateMenuAction(action, item)) {
        handler->performMenuAction(action, item);
        return;
    }
    PageController& pages = *dashboard_.pageController();
    switch (action) {
    case MenuAction::insertFont:
    case MenuAction::insertTextStyle:
        // The mark is worked out anew and may be none by now, in which case no panel opens. The
        // flag passed on tells the shared FontPanel which of the two commands asked for it.
        if (const std::optional<InsertMark> mark = routerFontPanelMark(dashboard_, action)) {
            dashboard_.presentModal(new FontPanel(FontPanel::Create{*mark, action == MenuAction::insertTextStyle}));
        }
        break;
    case MenuAction::createKit: dashboard_.showCreateKit(QString()); break;
    case MenuAction::goBack:
        // This method is public and can be reached without trigger()'s validation, so the
        // neighbouring page is checked here too.
        if (pages.previousPage()) {
            pages.goTo(pages.cursor() - 1);
        }
        break;
    case MenuAction::goForward:
        if (pages.nextPage()) {
            pages.goTo(pages.cursor() + 1);
        }
        break;
    case MenuAction::search: dashboard_.startSpaceSearch(); break;
    case MenuAction::openPrefs: dashboard_.presentModal(PreferencesController::instantiate()); break;
    case MenuAction::paste: dashboard_.paste(); break;
    default: break;
    }
}

// Static, as no router exists without a dashboard. An item without a command and a focus chain
// without a handler both give false, and neither is logged.
bool CommandRouter::validateInResponderChain(MenuItem& item) {
    const std::optional<MenuAction> action = item.menuAction();
    MenuActionHandler* responder = routerResponder();
    return action && responder != nullptr && responder->validateMenuAction(*action, item);
}

void CommandRouter::triggerInResponderChain(MenuItem& item) {
    const std::optional<MenuAction> action = item.menuAction();
    MenuActionHandler* responder = routerResponder();
    if (action && responder != nullptr && responder->validateMenuAction(*action, item)) {
        responder->performMenuAction(*action, item);
    }
}

bool CommandRouter::validateUndo(QAction& item) { return validateUndoOrRedo(item, false); }

bool CommandRouter::validateRedo(QAction& item) { return validateUndoOrRedo(item, true); }

void CommandRouter::undo() { undoOrRedo(false); }

void CommandRouter::redo() { undoOrRedo(true); }

bool CommandRouter::validateUndoOrRedo(QAction& item, bool redo) {
    // The same condition as in undoOrRedo(), so the title names what will really be undone. In a
    // line edit with nothing left to undo the test fails, and the item shows the coordinator's
    // title instead.
    if (QWidget* editor = focusedEditor(); editor != nullptr && routerEditorCanUndo(editor, redo)) {
        item.setText(redo ? QStringLiteral("Redo") : QStringLiteral("Undo"));
        return true;
    }
    const ActionCoordinator& coordinator = ActionCoordinator::shared();
    item.setText(toQString(redo ? coordinator.redoMenuTitle() : coordinator.undoMenuTitle()));
    // The title is set before this check, so a dashboard that is not free shows a disabled item
    // that still names the action.
    return dashboard_.isFree() && (redo ? coordinator.canRedo() : coordinator.canUndo());
}

// Typing is undone first. Once the focused editor's history is used up, the next undo goes on to
// the coordinator and reverts the last action there, provided the dashboard is free.
void CommandRouter::undoOrRedo(bool redo) {
    if (QWidget* editor = focusedEditor(); editor != nullptr && routerEditorCanUndo(editor, redo)) {
        routerEditorUndo(editor, redo);
        return;
    }
    if (dashboard_.isFree()) {
        redo ? ActionCoordinator::shared().redo() : ActionCoordinator::shared().undo();
    }
}

void CommandRouter::installCommandItems(QMenuBar& bar) {
    QMenu* edit = nullptr;
    std::map<QString, QMenu*> menus;
    // Existing menus are matched by their exact title; one titled "&File" would not be found as
    // "File", and a second menu would be added.
    for (QAction* action : bar.actions()) {
        if (QMenu* menu = action->menu()) {
            menus[menu->title()] = menu;
        }
    }
    const auto menuNamed = [&](const QString& title) {
        // The reference points into the map, so a menu created here is stored for later requests
        // too. New menus go to the end of the bar in the order they are first asked for: an empty
        // bar ends up as Edit, File, View, Go, Kit, Insert, Plimo.
        QMenu*& menu = menus[title];
        if (menu == nullptr) {
            menu = bar.addMenu(title);
        }
        return menu;
    };
    edit = menuNamed(QStringLiteral("Edit"));
    auto* undo = new QAction(QStringLiteral("Undo"), edit);
    undo->setObjectName(kUndoActionName);
    undo->setShortcut(QKeySequence::Undo);
    auto* redo = new QAction(QStringLiteral("Redo"), edit);
    redo->setObjectName(kRedoActionName);
    // Ctrl+Shift+Z on every platform theme, besides the theme's own redo keys.
    QList<QKeySequence> redoKeys{QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)};
    for (const QKeySequence& keys : QKeySequence::keyBindings(QKeySequence::Redo)) {
        // Bindings the theme already shares are not listed twice: a theme with Ctrl+Y and
        // Ctrl+Shift+Z adds only Ctrl+Y.
        if (!redoKeys.contains(keys)) {
            redoKeys.append(keys);
        }
    }
    redo->setShortcuts(redoKeys);
    // The action is the connection's context as well as the captured pointer, so the connection
    // goes away with it and the pointer cannot dangle. The dashboard is looked up when the action
    // fires, because the bar can exist without one.
    QObject::connect(undo, &QAction::triggered, undo, [undo] {
        if (DashboardController* dashboard = DashboardController::current();
            dashboard != nullptr && dashboard->commandRouter().validateUndo(*undo)) {
            dashboard->commandRouter().undo();
        }
    });
    QObject::connect(redo, &QAction::triggered, redo, [redo] {
        if (DashboardController* dashboard = DashboardController::current();
            dashboard != nullptr && dashboard->commandRouter().validateRedo(*redo)) {
            dashboard->commandRouter().redo();
        }
    });
    edit->addAction(undo);
    edit->addAction(redo);
    edit->addSeparator();

    // Ctrl+E and Ctrl+S stay free for the section page's insert panel.
    const std::vector<RouterCommandItemSpec> specs{
        {"File", "Create Kit", MenuAction::createKit, QKeySequence(Qt::CTRL | Qt::Key_N)},
        {"File", "Sync Now", MenuAction::sync, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
        {"Edit", "Cut", MenuAction::cut, QKeySequence::Cut},
        {"Edit", "Copy", MenuAction::copy, QKeySequence::Copy},
        {"Edit", "Paste", MenuAction::paste, QKeySequence::Paste},
        {"Edit", "Select All", MenuAction::selectAll, QKeySequence::SelectAll},
        {"Edit", "Delete", MenuAction::delete_, QKeySequence::Delete},
        {"Edit", "Edit Tags…", MenuAction::editTags, QKeySequence()},
        {"Edit", "Group items", MenuAction::groupItems, QKeySequence(Qt::CTRL | Qt::Key_G)},
        {"Edit", "Find", MenuAction::search, QKeySequence::Find},
        {"View", "Reload", MenuAction::reloadView, QKeySequence::Refresh},
        {"View", "Toggle Preview", MenuAction::togglePreview, QKeySequence(Qt::CTRL | Qt::Key_Y)},
        {"View", "Show Inspector", MenuAction::toggleInspector, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_I)},
        {"View", "Show Type Badges", MenuAction::toggleBadges, QKeySequence()},
        {"View", "Zoom In", MenuAction::zoomIn, QKeySequence::ZoomIn},
        {"View", "Zoom Out", MenuAction::zoomOut, QKeySequence::ZoomOut},
        {"Go", "Back", MenuAction::goBack, QKeySequence::Back},
        {"Go", "Forward", MenuAction::goForward, QKeySequence::Forward},
        {"Kit", "Create Section", MenuAction::createSection, QKeySequence()},
        {"Kit", "Edit Kit…", MenuAction::editKit, QKeySequence()},
        {"Kit", "Recovered Assets", MenuAction::recoveredAssets, QKeySequence()},
        {"Insert", "Font…", MenuAction::insertFont, QKeySequence()},
        {"Insert", "Text Style…", MenuAction::insertTextStyle, QKeySequence()},
    };
    for (const RouterCommandItemSpec& spec : specs) {
        QMenu* menu = menuNamed(QString::fromUtf8(spec.menu));
        MenuItem* item = MenuItem::barItem(QString::fromUtf8(spec.title), spec.action, menu);
        // The name is built from the command's raw value, which gives the item a stable name that
        // does not depend on its title.
        item->setObjectName(QStringLiteral("command_") + rawValue(spec.action));
        item->setShortcut(spec.shortcut);
        menu->addAction(item);
    }
    // Preferences lead the application's menu, whatever it already holds.
    QMenu* application = menuNamed(QStringLiteral("Plimo"));
    MenuItem* preferences = MenuItem::barItem(QStringLiteral("Preferences…"), MenuAction::openPrefs, application);
    preferences->setObjectName(QStringLiteral("command_") + rawValue(MenuAction::openPrefs));
    preferences->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    QAction* first = application->actions().isEmpty() ? nullptr : application->actions().front();
    // With no first action the null pointer makes insertAction() append. Otherwise the order
    // becomes Preferences, separator, then the previous first action; the separator is left out
    // when nothing would follow it.
    application->insertAction(first, preferences);
    if (first != nullptr) {
        application->insertSeparator(first);
    }
    // The file actions of the dashboard's imports, offered where they have something to work on.
    QMenu* file = menuNamed(QStringLiteral("File"));
    QAction* importItem = file->addAction(QStringLiteral("Import…"));
    importItem->setObjectName(QStringLiteral("command_importFiles"));
    importItem->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I));
    QObject::connect(importItem, &QAction::triggered, importItem, [] {
        if (DashboardController* dashboard = DashboardController::current()) {
            dashboard->imports().importIntoShownSection();
        }
    });
    QAction* colorItem = menuNamed(QStringLiteral("Insert"))->addAction(QStringLiteral("Color…"));
    colorItem->setObjectName(QStringLiteral("command_insertColor"));
    QObject::connect(colorItem, &QAction::triggered, colorItem, [] {
        if (DashboardController* dashboard = DashboardController::current()) {
            dashboard->imports().colorIntoShownSection();
        }
    });
    // The operation is a plain function pointer, to which the captureless lambdas below convert.
    // It is copied into the connection, so nothing from this call has to outlive it. The imports
    // object is fetched from the current dashboard on each trigger, and without a dashboard the
    // action does nothing.
    const auto addFileAction = [file](const QString& title, const QString& name, QKeySequence shortcut,
                                      void (*perform)(DashboardImports&)) {
        QAction* action = file->addAction(title);
        action->setObjectName(name);
        action->setShortcut(shortcut);
        QObject::connect(action, &QAction::triggered, action, [perform] {
            if (DashboardController* dashboard = DashboardController::current()) {
                perform(dashboard->imports());
            }
        });
    };
    addFileAction(QStringLiteral("Export…"), QStringLiteral("command_exportAsset"), QKeySequence(),
                  [](DashboardImports& imports) { imports.exportFirstSelectedAsset(); });
    addFileAction(QStringLiteral("Print…"), QStringLiteral("command_printAsset"), QKeySequence::Print,
                  [](DashboardImports& imports) { imports.printFirstSelectedAsset(); });
    file->addSeparator();
    addFileAction(QStringLiteral("Remove Downloads of Selection"), QStringLiteral("command_removeSelectedDownloads"),
                  QKeySequence(), [](DashboardImports& imports) { imports.removeDownloadsForSelectedItems(); });
    addFileAction(QStringLiteral("Remove Downloads of Space"), QStringLiteral("command_removeSpaceDownloads"),
                  QKeySequence(), [](DashboardImports& imports) { imports.removeDownloadsForCurrentSpace(); });
    addFileAction(QStringLiteral("Remove All Downloads"), QStringLiteral("command_removeAllDownloads"), QKeySequence(),
                  [](DashboardImports& imports) { imports.removeAllDownloads(); });
    addFileAction(QStringLiteral("Clear Caches of Selection"), QStringLiteral("command_clearSelectedCaches"),
                  QKeySequence(), [](DashboardImports& imports) { imports.clearCachesForSelectedItems(); });
    // Has to stay last: a menu that menuNamed() created after this loop would get no validation
    // when it opens. Menus that were already in the bar are covered as well, whatever their title.
    for (const auto& [title, menu] : menus) {
        QMenu* validated = menu;
        QObject::connect(validated, &QMenu::aboutToShow, validated, [validated] {
            if (DashboardController* dashboard = DashboardController::current()) {
                dashboard->commandRouter().validateMenu(*validated);
            } else {
                // Everything is switched off first and only MenuItem commands can come back on,
                // through the focus chain. Undo, redo and the file actions need a dashboard, so
                // they stay disabled.
                routerSetCommandItemsEnabled(*validated, false);
                for (QAction* action : validated->actions()) {
                    if (auto* item = qobject_cast<MenuItem*>(action)) {
                        item->setEnabled(validateInResponderChain(*item));
                    }
                }
            }
        });
        // A shortcut reaches only an enabled action; it is validated when it fires.
        QObject::connect(validated, &QMenu::aboutToHide, validated,
                         [validated] { routerSetCommandItemsEnabled(*validated, true); });
    }
}

}  // namespace plimo::app
