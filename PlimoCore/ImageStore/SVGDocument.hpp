// A parsed SVG document: its root element and its size in points, as imports
// measure SVG files and the SVG converter sizes its page.
//
// Documents are untrusted: the parser never loads a DTD or an external entity.
// A value; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "PlimoCore/Utilities/Geometry.hpp"

namespace plimo {

// An element's name and attributes as written (entities and character references
// resolved), in document order.
struct SVGElement {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;

    // The value of the first attribute named `attributeName`, or none.
    std::optional<std::string_view> attribute(std::string_view attributeName) const;
};

class SVGDocument {
public:
    // The document in `data`; none when the bytes are not well-formed XML or have no
    // root element.
    static std::optional<SVGDocument> make(std::span<const std::uint8_t> data);

    const SVGElement& root() const { return root_; }

    // The root's "width" and "height" read by parseSVGLength when it has both;
    // otherwise the third and fourth parts of a "viewBox" split at single spaces
    // into exactly four parts. None without either, with a viewBox of another
    // shape (commas, double spaces), or when a length is unreadable.
    std::optional<Size> size() const;

private:
    explicit SVGDocument(SVGElement root) : root_(std::move(root)) {}

    SVGElement root_;
};

// One SVG length in whole points: its leading number (blanks skipped, 0 when there
// is none, units ignored) times 1.333333 for a text ending in "pt", 3.543307 for
// "mm" and 95 for "in" (any case; every other unit, "px", "%" and none leave the
// number as it is), computed in 32-bit floats and rounded up. None ("unreadable")
// when the result is not finite or does not fit a 32-bit integer.
std::optional<int> parseSVGLength(std::string_view text);

}  // namespace plimo
