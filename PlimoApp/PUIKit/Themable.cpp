#include "PlimoApp/PUIKit/Themable.hpp"

#include "PlimoApp/PUIKit/ThemeManager.hpp"

namespace plimo::app {

void followTheme(QObject* view, Themable* themable) {
    auto& manager = ThemeManager::shared();
    themable->applyTheme(*manager.current());
    // The connection's context is the view, so it ends with the view.
    QObject::connect(&manager, &ThemeManager::themeChanged, view,
                     [themable] { themable->applyTheme(*ThemeManager::shared().current()); });
}

}  // namespace plimo::app
