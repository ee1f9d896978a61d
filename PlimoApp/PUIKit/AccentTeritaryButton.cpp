/*
 * Gives a themed button a quieter normal look: style() alters a copy of the theme's look for that
 * state alone, and applyAccentThemeStyle() puts the result on the button.
 */
#include "PlimoApp/PUIKit/AccentTeritaryButton.hpp"

#include <memory>

#include "PlimoApp/PUIKit/ThemeManager.hpp"

namespace plimo::app {

AccentTeritaryButton::AccentTeritaryButton(QWidget* parent) : VQButton(parent) {}

ButtonStyle AccentTeritaryButton::style(const ButtonStyle& base, ThemeState state) {
    if (state != ThemeState::normal) {
        return base;
    }
    ButtonStyle quiet = base;
    quiet.tint = QColor::fromRgbF(0.6f, 0.6f, 0.6f, 1);
    quiet.cornerRadius = 0;
    quiet.border.reset();
    return quiet;
}

void AccentTeritaryButton::applyAccentThemeStyle(ThemeStyle themeStyle) {
    // Comes first so that the quiet values set below have the last word.
    applyThemeStyle(themeStyle);
    const std::shared_ptr<const PlimoTheme> theme = ThemeManager::shared().current();
    const ButtonStyle normal = style(theme->buttonStyle(themeStyle, ThemeState::normal), ThemeState::normal);
    setTitleColor(normal.tint);
    setImageTint(normal.tint);
    setCornerRadius(normal.cornerRadius);
    setBorderWidth(0);
    update();
}

}  // namespace plimo::app
