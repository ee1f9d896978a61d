/*
 * Places content in a frame and rounds sizes to whole numbers. Both placement functions use only
 * the content's size, not its position, and build the result around the container's centre.
 */
#include "PlimoCore/Utilities/Geometry.hpp"

#include <cmath>

namespace plimo {

Rect aspectFitRect(const Rect& content, const Rect& container, bool enlarge) {
    Size size = content.size();
    if (enlarge || container.width <= content.width || container.height <= content.height) {
        double scale = container.width / content.width;
        // Content of 200 by 100 in a container of 100 by 40: the width ratio 0.5 would need a
        // height of 50, so 40 / 100 = 0.4 is taken, giving 80 by 40.
        if (container.height < content.height * scale) {
            scale = container.height / content.height;
        }
        if (!std::isfinite(scale)) {  // a content side of 0: nothing to scale by
            scale = 0;
        }
        size = {content.width * scale, content.height * scale};
    }
    return {container.midX() - size.width / 2, container.midY() - size.height / 2, size.width, size.height};
}

Rect aspectFillRect(const Rect& content, const Rect& container) {
    // The negated tests also catch a NaN side, for which "> 0" is false.
    if (!(content.width > 0) || !(content.height > 0)) {
        return {container.midX(), container.midY(), 0, 0};
    }
    double scale = container.width / content.width;
    if (container.height >= content.height * scale) {
        scale = container.height / content.height;
    }
    const Size size{content.width * scale, content.height * scale};
    return {container.midX() - size.width / 2, container.midY() - size.height / 2, size.width, size.height};
}

Size rounded(const Size& size) { return {std::round(size.width), std::round(size.height)}; }

Size roundedDown(const Size& size) { return {std::floor(size.width), std::floor(size.height)}; }

}  // namespace plimo
