// Colour naming: a colour together with the thesaurus of named colours, which
// answers the nearest name, the luminance, and a contrasting and a complementary
// colour.
#pragma once

#include <memory>
#include <string>

#include "PlimoCore/Colors/ColorNameTable.hpp"
#include "PlimoCore/Colors/ColorValue.hpp"
#include "PlimoCore/Colors/RGBA.hpp"

namespace plimo {

// One thesaurus entry as the answer to a search.
struct ColorMatch {
    std::string name;
    RGBA values;
    double distance;  // from the colour searched for; 0 for an exact match
};

// Immutable value; any thread. Every WaddaColor holds the thesaurus; the table is
// shared between them (it never changes), so making one costs no copy.
class WaddaColor {
public:
    // The colour's RGB components as they are, clamped into RGBA's 0...1.
    explicit WaddaColor(const ColorValue& color);
    WaddaColor(double r, double g, double b, double a);
    explicit WaddaColor(const RGBA& values);

    const RGBA& values() const { return values_; }
    const ColorNameTable& colorNames() const { return *colorNames_; }

    ColorValue color() const { return values_.color(); }

    // 0.2126 r + 0.7152 g + 0.0722 b on the components as stored (no
    // linearisation); alpha is ignored.
    double luminance() const;

    // The thesaurus entry nearest to this colour. An entry equal in all four
    // components (alpha included) wins outright, the first in table order when
    // several share the colour. Otherwise the entry at the smallest CIE 1994
    // distance measured from the entry (the entry is the reference), the first in
    // table order among equals. Alpha plays no part in the distance, so a
    // translucent colour finds its opaque namesakes at distance 0.
    ColorMatch closestMatch() const;

    // Opaque black for a luminance above 0.6, otherwise opaque white.
    WaddaColor contrastingColor() const;

    // For a luminance below 0.1 or above 0.9, contrastingColor(). Otherwise the
    // colour half a turn round the hue circle, with saturation, brightness and
    // alpha unchanged.
    WaddaColor complementaryColor() const;

    // "<WaddaColor(values: <RGBA(r: 1.0, g: 1.0, b: 1.0, a: 1.0)>)>".
    std::string description() const;

    // Equal values; the tables are not compared.
    friend bool operator==(const WaddaColor& lhs, const WaddaColor& rhs) { return lhs.values_ == rhs.values_; }

private:
    RGBA values_;
    std::shared_ptr<const ColorNameTable> colorNames_;
};

// The thesaurus name nearest to `color`: WaddaColor(color).closestMatch().name.
std::string colorName(const ColorValue& color);

}  // namespace plimo
