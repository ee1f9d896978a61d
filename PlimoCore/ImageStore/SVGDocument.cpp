/*
 * Parses the bytes with pugixml, copies the root element's name and attributes out and lets the
 * parsed tree go, so a document holds no pointers into the parser. size() works from that copy: it
 * picks two texts, from width and height or from the viewBox, and sizeOf passes each to
 * parseSVGLength. One unreadable length makes the whole size none.
 */
#include "PlimoCore/ImageStore/SVGDocument.hpp"

#include <cmath>

#include <pugixml.hpp>

#include "PlimoCore/Utilities/NumberParsing.hpp"

namespace plimo {
namespace {

// `suffix` must be in lower case: only the letters of `text` are folded, and only the ASCII ones.
bool endsWithIgnoringCase(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size()) {
        return false;
    }
    text.remove_prefix(text.size() - suffix.size());
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
        if (c != suffix[i]) {
            return false;
        }
    }
    return true;
}

std::optional<Size> sizeOf(std::string_view width, std::string_view height) {
    const std::optional<int> w = parseSVGLength(width);
    const std::optional<int> h = parseSVGLength(height);
    if (!w || !h) {
        return std::nullopt;
    }
    return Size{static_cast<double>(*w), static_cast<double>(*h)};
}

}  // namespace

// The view points into this element's own string, so it must not outlive the element or a change
// to its attributes.
std::optional<std::string_view> SVGElement::attribute(std::string_view attributeName) const {
    for (const auto& [name, value] : attributes) {
        if (name == attributeName) {
            return value;
        }
    }
    return std::nullopt;
}

std::optional<SVGDocument> SVGDocument::make(std::span<const std::uint8_t> data) {
    pugi::xml_document document;
    // The default options leave DOCTYPE parsing off; pugixml never loads a DTD or an
    // external entity, and expands only the predefined and numeric references.
    const pugi::xml_parse_result parsed = document.load_buffer(data.data(), data.size(), pugi::parse_default);
    if (!parsed) {
        return std::nullopt;
    }
    const pugi::xml_node root = document.document_element();
    if (!root) {
        return std::nullopt;
    }
    SVGElement element;
    element.name = root.name();
    for (const pugi::xml_attribute& attribute : root.attributes()) {
        element.attributes.emplace_back(attribute.name(), attribute.value());
    }
    return SVGDocument(std::move(element));
}

std::optional<Size> SVGDocument::size() const {
    const std::optional<std::string_view> width = root_.attribute("width");
    const std::optional<std::string_view> height = root_.attribute("height");
    // Having both attributes settles the matter: if one of them is unreadable the answer is none,
    // with no second try at the viewBox.
    if (width && height) {
        return sizeOf(*width, *height);
    }
    const std::optional<std::string_view> viewBox = root_.attribute("viewBox");
    if (!viewBox) {
        return std::nullopt;
    }
    std::vector<std::string_view> parts;
    std::string_view rest = *viewBox;
    // "0 0 24 16" splits into four parts and gives 24 by 16. With two blanks before the 24 there
    // are five parts, one of them empty, and the size is none.
    for (;;) {
        const std::size_t space = rest.find(' ');
        parts.push_back(rest.substr(0, space));
        if (space == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(space + 1);
    }
    if (parts.size() != 4) {
        return std::nullopt;
    }
    return sizeOf(parts[2], parts[3]);
}

std::optional<int> parseSVGLength(std::string_view text) {
    const std::optional<float> leading = parseLeadingFloat(text);
    if (!leading) {
        return std::nullopt;  // beyond the float range: no usable length
    }
    float number = *leading;
    // The unit must be the very end of the text, so a blank after "pt" leaves the number unscaled.
    // "10pt" becomes 13.33333 and is rounded up to 14.
    if (endsWithIgnoringCase(text, "pt")) {
        number *= 1.333333f;
    } else if (endsWithIgnoringCase(text, "mm")) {
        number *= 3.543307f;
    } else if (endsWithIgnoringCase(text, "in")) {
        number *= 95.0f;
    }
    // Rounding comes before the range check so that the value tested is the one converted.
    // Negative numbers are let through and move towards zero: -1.5 becomes -1.
    const float rounded = std::ceil(number);
    // 2^31 is exactly representable as a float; every float below it and at least
    // -2^31 fits an int.
    if (!std::isfinite(rounded) || rounded >= 2147483648.0f || rounded < -2147483648.0f) {
        return std::nullopt;
    }
    return static_cast<int>(rounded);
}

}  // namespace plimo
