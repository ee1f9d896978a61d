/*
 * Keeps the current theme behind a shared pointer, created at the first read if none was
 * installed.
 */
#include "PlimoApp/PUIKit/ThemeManager.hpp"

namespace plimo::app {

ThemeManager& ThemeManager::shared() {
    static ThemeManager manager;
    return manager;
}

std::shared_ptr<const PlimoTheme> ThemeManager::current() {
    if (!current_) {
        current_ = std::make_shared<const PlimoTheme>(PlimoTheme::makeDefault());
    }
    return current_;
}

void ThemeManager::setCurrent(PlimoTheme theme) {
    // Replaced before the signal, because followers read current() in their handlers.
    current_ = std::make_shared<const PlimoTheme>(std::move(theme));
    emit themeChanged();
}

}  // namespace plimo::app
