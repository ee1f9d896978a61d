// A themed button that stays quiet at rest: in the normal state it keeps the
// theme's background and font but draws its title and icon in the medium grey
// (white 0.6), square and without a border; hovered and disabled it looks as the
// theme says. GUI thread only.
#pragma once

#include "PlimoApp/PUIKit/PlimoTheme.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"

namespace plimo::app {

class AccentTeritaryButton : public VQButton {
    Q_OBJECT

public:
    explicit AccentTeritaryButton(QWidget* parent = nullptr);

    // The look for `state`, from the theme's look `base` for it.
    static ButtonStyle style(const ButtonStyle& base, ThemeState state);
    // Takes the current theme's looks for `themeStyle`, with the quiet normal look.
    void applyAccentThemeStyle(ThemeStyle themeStyle);
};

}  // namespace plimo::app
