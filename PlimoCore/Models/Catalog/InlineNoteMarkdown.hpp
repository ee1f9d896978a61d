// The Markdown of inline notes: a deliberately small dialect. Its blocks are ordered
// lists ("1. ", "2) "), unordered lists ("- ", "* ", "+ ") and horizontal rules ("---",
// "***", "___", spaces allowed between); within a line, strong text ("**", "__"),
// emphasis ("*", "_") and links "[label](url)" whose URL is a web or mail address.
// Everything else a note holds, headings, code, other links and HTML included, stays the text that
// was typed: notes come from other users, and a renderer of full CommonMark would
// turn some of it into markup and drop other parts (link reference definitions).
//
// Lines are kept as lines; a blank line separates paragraphs. A list item continues
// on the lines that follow it up to a blank line, and after one on lines indented to
// its text. Items indented to the text of the item above nest inside it.
//
// Pure functions; any thread.
#pragma once

#include <string_view>

#include "PlimoCore/Utilities/StyledText.hpp"

namespace plimo {

// `source` as styled text in `attributes`: list items start with their marker ("•",
// "◦" or "▪" by depth, "N." numbered from the list's first number) and are indented
// by depth; a rule is a line of box-drawing strokes in a lighter grey; strong text
// is bold, emphasis italic, and a link's label carries its URL, underlined.
StyledText renderInlineNoteMarkdown(std::string_view source, const StyledText::Attributes& attributes);

}  // namespace plimo
