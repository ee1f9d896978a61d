// Rich text (RTF) of a styled text, as the pasteboard offers a text style's preview
// to other programs: per run the font name, size, bold and italic, and the
// foreground colour. Other attributes (underlines, links, paragraph styles) are not
// written. Pure function; any thread.
#pragma once

#include <string>

#include "PlimoCore/Utilities/StyledText.hpp"

namespace plimo {

// An RTF document of `text`. "\", "{" and "}" are escaped, line breaks become
// paragraph breaks, characters beyond ASCII are written as "\uN" (UTF-16 units,
// signed, with "?" for readers that cannot show them) and bytes that are no UTF-8
// as U+FFFD. A run without a font uses Helvetica at 12 points. Bold is a weight
// from semibold up; italic an italic font or a font name that says "Italic" or "Oblique".
std::string rtfData(const StyledText& text);

}  // namespace plimo
