/*
 * Runs the closure a menu entry carries whenever the action is triggered, handing it the item; an
 * empty closure is skipped.
 */
#include "PlimoApp/PUIKit/ModalsAndMenus/ActionMenuItem.hpp"

namespace plimo::app {

ActionMenuItem::ActionMenuItem(const QString& title, QVariantMap info, Handler handler, QObject* parent)
    : QAction(title, parent), info_(std::move(info)), handler_(std::move(handler)) {
    connect(this, &QAction::triggered, this, [this] {
        if (handler_) {
            handler_(*this);
        }
    });
}

}  // namespace plimo::app
