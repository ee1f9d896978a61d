/*
 * Names a colour by searching the shared thesaurus, and derives contrasting and complementary
 * colours from its luminance. The constructors all end in the one taking RGBA, so components are
 * clamped before any search or calculation.
 */
#include "PlimoCore/Colors/WaddaColor.hpp"

#include <cmath>
#include <limits>

#include "PlimoCore/Colors/ColorThesaurus.hpp"
#include "PlimoCore/Colors/LAB.hpp"
#include "PlimoCore/Colors/XYZ.hpp"

namespace plimo {

WaddaColor::WaddaColor(const ColorValue& color) : WaddaColor(color.red(), color.green(), color.blue(), color.alpha()) {}

WaddaColor::WaddaColor(double r, double g, double b, double a) : WaddaColor(RGBA(r, g, b, a)) {}

WaddaColor::WaddaColor(const RGBA& values) : values_(values), colorNames_(sharedColorThesaurus()) {}

double WaddaColor::luminance() const { return 0.2126 * values_.r() + 0.7152 * values_.g() + 0.0722 * values_.b(); }

ColorMatch WaddaColor::closestMatch() const {
    // Exact equality includes alpha, and the thesaurus entries are opaque, so a translucent colour
    // always goes on to the distance search.
    for (const ColorNameTable::Entry& entry : *colorNames_) {
        if (entry.values == values_) {
            return ColorMatch{entry.name, entry.values, 0.0};
        }
    }
    // A minimum search rather than a sort: it needs no strict weak order, so a
    // distance that is not a number cannot break it, and ties keep table order.
    const LAB lab{XYZ(values_)};
    const ColorNameTable::Entry* best = nullptr;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (const ColorNameTable::Entry& entry : *colorNames_) {
        // The entry is the reference; swapping the two would change the weights and could change
        // the name found.
        double distance = entry.lab.distance(lab);
        if (std::isnan(distance)) {
            distance = std::numeric_limits<double>::infinity();
        }
        // The null test accepts the first entry even at infinite distance, so a result exists
        // whatever the distances are. The strict < keeps the earlier entry on a tie.
        if (best == nullptr || distance < bestDistance) {
            best = &entry;
            bestDistance = distance;
        }
    }
    // The thesaurus is never empty (reading it checks), so `best` is set.
    return ColorMatch{best->name, best->values, bestDistance};
}

WaddaColor WaddaColor::contrastingColor() const {
    return luminance() > 0.6 ? WaddaColor(0.0, 0.0, 0.0, 1.0) : WaddaColor(1.0, 1.0, 1.0, 1.0);
}

WaddaColor WaddaColor::complementaryColor() const {
    const double lum = luminance();
    // Blue, with luminance 0.0722, gives white, and yellow, with 0.9278, gives black. Red, with
    // 0.2126, goes on: its hue 0 becomes 0.5, which is cyan.
    if (lum < 0.1 || lum > 0.9) {
        return contrastingColor();
    }
    const HSBComponents hsb = color().hsbComponents();
    // fmod brings the turned hue back below 1: 0.75 + 0.5 becomes 0.25.
    const ColorValue turned =
        ColorValue::fromHSB(std::fmod(hsb.hue + 0.5, 1.0), hsb.saturation, hsb.brightness, hsb.alpha);
    return WaddaColor(turned);
}

std::string WaddaColor::description() const { return "<WaddaColor(values: " + values_.description() + ")>"; }

std::string colorName(const ColorValue& color) { return WaddaColor(color).closestMatch().name; }

}  // namespace plimo
