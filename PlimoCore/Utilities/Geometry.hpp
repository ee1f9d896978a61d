// Points, sizes and rectangles in points (double precision), and the few layout
// rules that previews share: fitting content into a frame and rounding a size.
// Plain values that travel together; any thread.
#pragma once

namespace plimo {

struct Point {
    double x = 0;
    double y = 0;

    bool operator==(const Point&) const = default;
};

struct Size {
    double width = 0;
    double height = 0;

    bool operator==(const Size&) const = default;
};

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    Point origin() const { return {x, y}; }
    Size size() const { return {width, height}; }
    double midX() const { return x + width / 2; }
    double midY() const { return y + height / 2; }

    bool operator==(const Rect&) const = default;
};

// `content` scaled to fit `container` with its aspect ratio kept, centred on the
// container's centre. Without `enlarge`, content smaller than the container in both
// directions keeps its size. The scale is the width ratio, or the height ratio when
// the width ratio would overflow the container's height; a scale that is not
// finite (content with a side of 0 and nothing else to go by) counts as 0.
Rect aspectFitRect(const Rect& content, const Rect& container, bool enlarge);

// `content` scaled to cover `container` with its aspect ratio kept (overflowing it
// on one axis), centred on the container's centre: the larger of the two ratios.
// Content with a side of 0 or less gives an empty rectangle at the centre.
Rect aspectFillRect(const Rect& content, const Rect& container);

// Both numbers rounded to the nearest whole number, halves away from zero.
Size rounded(const Size& size);
// Both numbers rounded down to whole numbers.
Size roundedDown(const Size& size);

}  // namespace plimo
