// Feeds SVG documents from outside to the parser and the size reader, and every
// attribute value of the root to the length reader, as imports and the SVG
// converter do.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "PlimoCore/ImageStore/SVGDocument.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::optional<plimo::SVGDocument> document = plimo::SVGDocument::make(std::span(data, size));
    if (!document) {
        return 0;
    }
    (void)document->size();
    for (const auto& [name, value] : document->root().attributes) {
        (void)plimo::parseSVGLength(value);
    }
    return 0;
}
