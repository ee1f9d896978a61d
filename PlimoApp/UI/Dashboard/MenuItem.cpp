/*
 * Carries a command from a triggered action to whoever runs it: the router of the item's own
 * dashboard, else that of the current one, else the responder chain.
 */
#include "PlimoApp/UI/Dashboard/MenuItem.hpp"

#include "PlimoApp/UI/Dashboard/CommandRouter.hpp"
#include "PlimoApp/UI/Dashboard/DashboardController.hpp"

namespace plimo::app {

MenuItem::MenuItem(const QString& title, MenuAction action, std::optional<QVariantMap> info, QObject* parent)
    : QAction(title, parent),
      actionID_(rawValue(action)),
      info_(std::move(info)),
      target_(DashboardController::current()) {
    // Sync and paste run once for a held key, not once per repeat.
    if (action == MenuAction::sync || action == MenuAction::paste) {
        setAutoRepeat(false);
    }
    connect(this, &QAction::triggered, this, &MenuItem::route);
}

MenuItem* MenuItem::barItem(const QString& title, MenuAction action, QObject* parent) {
    auto* item = new MenuItem(title, action, std::nullopt, parent);
    // Undoes the constructor, which has just taken the current dashboard as the target.
    item->setTarget(nullptr);
    return item;
}

std::optional<MenuAction> MenuItem::menuAction() const {
    return actionID_ ? menuActionFromRawValue(*actionID_) : std::nullopt;
}

void MenuItem::setInfo(const QVariant& value, const QString& key) {
    if (!info_) {
        info_ = QVariantMap();
    }
    info_->insert(key, value);
}

// A missing key gives none, which differs from a key stored with an invalid QVariant.
std::optional<QVariant> MenuItem::getInfo(const QString& key) const {
    if (!info_ || !info_->contains(key)) {
        return std::nullopt;
    }
    return info_->value(key);
}

void MenuItem::route() {
    // The QPointer turns null when its dashboard is destroyed, and the cast gives null for a
    // target of another type; both fall back to the current dashboard.
    auto* dashboard = qobject_cast<DashboardController*>(target_);
    if (dashboard == nullptr) {
        dashboard = DashboardController::current();
    }
    if (dashboard != nullptr) {
        dashboard->commandRouter().trigger(*this);
    } else {
        CommandRouter::triggerInResponderChain(*this);
    }
}

}  // namespace plimo::app
