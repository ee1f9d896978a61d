// The application's theme: two colour sets (primary and secondary) from which it
// answers the colours, fonts and button looks that screens read. A theme never
// changes after it is made; installing another is the ThemeManager's business.
// Immutable; the fonts need the QApplication, so themes are made on the GUI thread.
#pragma once

#include <QColor>
#include <QFont>
#include <optional>

namespace plimo::app {

// The looks a button can take from the theme.
enum class ThemeStyle { primary, secondary, plain };
enum class ThemeState { normal, hover, disabled };

// The composite look of a button for one style and state.
struct ButtonStyle {
    struct Border {
        double width = 0;
        QColor color;
    };

    QColor background;
    QColor tint;  // title and icon colour
    double cornerRadius = 2;
    std::optional<Border> border;  // the theme sets none
    std::optional<QFont> font;
};

class PlimoTheme {
public:
    // Four colours of one role.
    struct ColorSet {
        QColor base;      // at rest
        QColor alt;       // hovered
        QColor disabled;  // disabled
        QColor tint;      // drawn on top of base

        bool operator==(const ColorSet&) const = default;

        // 255/97/97, 207/74/74, 250/218/217 and a white tint.
        static ColorSet defaultPrimary();
        // Greys of white 0.95, 0.9 and 0.98, tint white 0.16.
        static ColorSet grey();
    };

    // No fonts: the system font at 13 pixels, regular and bold.
    PlimoTheme(ColorSet primary, ColorSet secondary, std::optional<QFont> font = std::nullopt,
               std::optional<QFont> boldFont = std::nullopt);

    // The default theme: the default primary set with the grey set.
    static PlimoTheme makeDefault();

    const ColorSet& primary() const { return primary_; }
    const ColorSet& secondary() const { return secondary_; }
    const QColor& darkText() const { return darkText_; }
    const QColor& mediumText() const { return mediumText_; }
    const QColor& lightText() const { return lightText_; }
    double cornerRadius() const { return 2; }
    double assetSpacing() const { return 4; }
    double sectionSpacing() const { return 48; }
    const QFont& font() const { return font_; }
    const QFont& boldFont() const { return boldFont_; }

    // The font of size step 0 (smallest) to 5: 9, 11, 13, 16, 24 and 36 pixels;
    // steps outside are clamped.
    QFont font(int sizeStep, bool bold) const;
    const QColor& primaryColor() const { return primary_.base; }
    const QColor& secondaryColor() const { return secondary_.base; }
    // The system font at 11 pixels for the plain style, at 13 for the others.
    QFont buttonFont(ThemeStyle style) const;
    QColor buttonBackground(ThemeStyle style, ThemeState state) const;
    QColor buttonTint(ThemeStyle style, ThemeState state) const;
    // Background, tint and font as above, corner radius 2, no border.
    ButtonStyle buttonStyle(ThemeStyle style, ThemeState state) const;

private:
    ColorSet primary_;
    ColorSet secondary_;
    QColor darkText_;
    QColor mediumText_;
    QColor lightText_;
    QFont font_;
    QFont boldFont_;
};

}  // namespace plimo::app
