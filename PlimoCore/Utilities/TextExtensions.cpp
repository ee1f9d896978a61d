/*
 * Detects links once, then lays attributes over each range found; the edits leave the text's bytes
 * alone, so positions found at the start still fit later in the loop.
 */
#include "PlimoCore/Utilities/TextExtensions.hpp"

#include "PlimoCore/Utilities/LinkDetector.hpp"

namespace plimo {

void addLinkAttributes(StyledText& text, const StyledText::Attributes& extra) {
    for (const DetectedLink& link : detectLinks(text.text())) {
        StyledText::Attributes attributes;
        attributes.cursor = StyledText::Cursor::pointingHand;
        attributes.underlineStyle = StyledText::LineStyle::single;
        attributes.link = link.url;
        attributes.merge(extra);
        text.addAttributes(attributes, StyledText::Range{link.location, link.length});
    }
}

}  // namespace plimo
