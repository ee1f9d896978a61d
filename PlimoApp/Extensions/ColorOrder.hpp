// The order of an asset's stored colours in the inspectors: a total order on
// (saturation, brightness), both 0...100. Greys (saturation exactly 0) come first,
// darker first; then colours by brightness band (brightness / 20, truncated),
// lower band first, then by saturation band, lower first, then brighter first.
// Pure; any thread.
#pragma once

namespace plimo {
class Color;
}

namespace plimo::app {

bool colorSortsBefore(float saturationA, float brightnessA, float saturationB, float brightnessB);
// The same on two stored colours; reads them on their context's queue.
bool colorSortsBefore(const Color& a, const Color& b);

}  // namespace plimo::app
