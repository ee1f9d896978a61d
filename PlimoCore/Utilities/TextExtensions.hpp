// Operations on styled text built from other parts of the framework: making the
// links in a text clickable. Stateless; any thread (on a text no other thread uses).
#pragma once

#include "PlimoCore/Utilities/StyledText.hpp"

namespace plimo {

// Marks every link that detectLinks() finds in `text`, in place: over each link's
// range it sets the pointing-hand cursor, a single underline and the link's URL,
// with `extra` set over them (so an underline style in `extra` replaces the single
// one). Other attributes in the range stay. A text without links is unchanged.
void addLinkAttributes(StyledText& text, const StyledText::Attributes& extra = {});

}  // namespace plimo
