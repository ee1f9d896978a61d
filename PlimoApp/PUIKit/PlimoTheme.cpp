/*
 * Turns two colour sets and two base fonts into answers for text and buttons. For a button, the
 * style picks the set and the state picks the shade; buttonStyle() joins background, tint, radius
 * and font into one value. The plain style is the odd case: it has no background, so its state
 * shows in the tint.
 */
#include "PlimoApp/PUIKit/PlimoTheme.hpp"

#include <QApplication>
#include <algorithm>
#include <array>

#include "PlimoApp/Extensions/ColorConversion.hpp"
#include "PlimoApp/PUIKit/LabelStyle.hpp"

namespace plimo::app {

namespace {

// The result refers into the set passed in and lives only as long as it does.
const QColor& fromSet(const PlimoTheme::ColorSet& set, ThemeState state) {
    switch (state) {
    case ThemeState::hover: return set.alt;
    case ThemeState::disabled: return set.disabled;
    case ThemeState::normal: break;
    }
    return set.base;
}

}  // namespace

PlimoTheme::ColorSet PlimoTheme::ColorSet::defaultPrimary() {
    return {QColor(255, 97, 97), QColor(207, 74, 74), QColor(250, 218, 217), QColor(Qt::white)};
}

PlimoTheme::ColorSet PlimoTheme::ColorSet::grey() {
    return {greyColor(0.95), greyColor(0.9), greyColor(0.98), greyColor(0.16)};
}

// value_or() takes a ready value, so systemFont() runs for both weights even when the caller
// passes fonts.
PlimoTheme::PlimoTheme(ColorSet primary, ColorSet secondary, std::optional<QFont> font, std::optional<QFont> boldFont)
    : primary_(std::move(primary)),
      secondary_(std::move(secondary)),
      darkText_(greyColor(0.16)),
      mediumText_(greyColor(0.6)),
      lightText_(greyColor(0.8)),
      font_(font.value_or(systemFont(13, false))),
      boldFont_(boldFont.value_or(systemFont(13, true))) {}

PlimoTheme PlimoTheme::makeDefault() { return PlimoTheme(ColorSet::defaultPrimary(), ColorSet::grey()); }

QFont PlimoTheme::font(int sizeStep, bool bold) const {
    static constexpr std::array<int, 6> kPixels{9, 11, 13, 16, 24, 36};
    QFont result = bold ? boldFont_ : font_;
    // Only the size is replaced; family and weight stay those of the chosen font. Step 7 is
    // clamped to 5 and gives 36 pixels.
    result.setPixelSize(kPixels[static_cast<std::size_t>(std::clamp(sizeStep, 0, 5))]);
    return result;
}

QFont PlimoTheme::buttonFont(ThemeStyle style) const { return systemFont(style == ThemeStyle::plain ? 11 : 13, false); }

QColor PlimoTheme::buttonBackground(ThemeStyle style, ThemeState state) const {
    switch (style) {
    case ThemeStyle::plain: return Qt::transparent;
    case ThemeStyle::primary: return fromSet(primary_, state);
    case ThemeStyle::secondary: break;
    }
    return fromSet(secondary_, state);
}

// Filled buttons keep one tint in every state, as their background already changes; a hovered
// plain button gets primary_.alt, 207/74/74 in the default theme.
QColor PlimoTheme::buttonTint(ThemeStyle style, ThemeState state) const {
    switch (style) {
    case ThemeStyle::secondary: return secondary_.tint;
    case ThemeStyle::plain: return fromSet(primary_, state);
    case ThemeStyle::primary: break;
    }
    return primary_.tint;
}

ButtonStyle PlimoTheme::buttonStyle(ThemeStyle style, ThemeState state) const {
    return {buttonBackground(style, state), buttonTint(style, state), cornerRadius(), std::nullopt, buttonFont(style)};
}

}  // namespace plimo::app
