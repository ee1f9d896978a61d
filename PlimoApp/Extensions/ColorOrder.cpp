/*
 * Orders colours by building a tuple for each and comparing the tuples field by field.
 */
#include "PlimoApp/Extensions/ColorOrder.hpp"

#include <cmath>
#include <tuple>

#include "PlimoCore/Models/Catalog/Color.hpp"

namespace plimo::app {

namespace {

// The sort key; non-finite values count as 0 so that the order stays total.
std::tuple<int, float, int, int, float> sortKey(float saturation, float brightness) {
    if (!std::isfinite(saturation)) {
        saturation = 0;
    }
    if (!std::isfinite(brightness)) {
        brightness = 0;
    }
    if (saturation == 0) {
        // The leading 0 puts greys ahead of the 1 of colours; the constant fields never decide.
        return {0, brightness, 0, 0, 0};
    }
    // Saturation 50 and brightness 45 give {1, 0, 2, 2, -45}, which sorts before brightness 41
    // with -41: negation puts the brighter first.
    return {1, 0, static_cast<int>(brightness / 20), static_cast<int>(saturation / 20), -brightness};
}

}  // namespace

bool colorSortsBefore(float saturationA, float brightnessA, float saturationB, float brightnessB) {
    return sortKey(saturationA, brightnessA) < sortKey(saturationB, brightnessB);
}

bool colorSortsBefore(const Color& a, const Color& b) {
    return colorSortsBefore(a.saturation(), a.brightness(), b.saturation(), b.brightness());
}

}  // namespace plimo::app
