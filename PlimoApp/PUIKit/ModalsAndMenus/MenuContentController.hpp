// What a widget shown in a MenuController may implement to hear of the menu: it is
// told before it moves into the menu and once the menu is in place, and it decides
// what a press beside the card does (by default: the menu fades away). Mixed into
// a QWidget subclass. GUI thread only.
#pragma once

#include <QPointer>

class QMouseEvent;

namespace plimo::app {

class MenuController;

class MenuContentController {
public:
    virtual ~MenuContentController() = default;

    virtual void willMoveToMenu(MenuController* /*menu*/) {}
    virtual void didMoveToMenu() {}
    // Default: dismisses the enclosing menu with its fade.
    virtual void menuClickedOutside(QMouseEvent& event);

    // The menu showing this content, or null.
    MenuController* parentMenuController() const { return menu_.data(); }

private:
    friend class MenuController;
    QPointer<MenuController> menu_;
};

}  // namespace plimo::app
