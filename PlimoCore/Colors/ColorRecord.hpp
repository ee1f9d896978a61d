// One colour as the colour entity stores it: hue, saturation, brightness and
// alpha as 32-bit numbers, its own optional name, and the owning asset's type and
// name when it has one. The colour text formats and code snippets are functions of
// this value, so they can be used and tested without a store; the entity hands
// them a record of itself.
#pragma once

#include <optional>
#include <string>

#include "PlimoCore/Colors/ColorValue.hpp"

namespace plimo {

// The asset that a colour belongs to, as far as the colour texts need it.
struct ColorOwner {
    std::string type;  // the asset's stored type text, "COLOR" for a colour asset
    std::string name;
};

// Plain value; any thread.
struct ColorRecord {
    float hue = 0.0F;         // degrees, 0...360
    float saturation = 0.0F;  // percent, 0...100
    float brightness = 0.0F;  // percent, 0...100
    float alpha = 100.0F;     // percent, 0...100; 100 is opaque
    std::optional<std::string> name;
    std::optional<ColorOwner> asset;

    // The colour of hue / 360, saturation / 100, brightness / 100 and alpha / 100,
    // each divided in double precision. Every text and code of the colour starts
    // from it.
    ColorValue color() const;

    // Alpha below 100. Not the same test as "alpha is not exactly 100": a text's
    // prefix and its fourth value each say which one they use.
    bool isTranslucent() const { return alpha < 100.0F; }
};

// The name the colour goes by: its stored name trimmed of white space and line
// breaks when that is not empty, otherwise the thesaurus name of color(). The
// entity stores the thesaurus name it gets here; this function stores nothing.
std::string colorName(const ColorRecord& color);

}  // namespace plimo
