// The framework's styled text turned into Qt rich text: a text document whose
// character formats carry each run's font, colours, lines and link, and whose
// blocks carry the paragraph indents. Fonts go by pixel size (a point is a pixel).
// GUI thread (fonts).
#pragma once

#include <QFont>
#include <QTextCharFormat>
#include <QTextDocument>
#include <memory>

#include "PlimoCore/Utilities/StyledText.hpp"

namespace plimo::app {

// The font of a request: the face named by its PostScript name (through the
// framework's font lookup, which also stands in for the few fonts Linux lacks),
// else its family, else the application's font; at its size in pixels.
QFont toQFont(const StyledText::Font& font);

QTextCharFormat toCharFormat(const StyledText::Attributes& attributes);

std::unique_ptr<QTextDocument> toTextDocument(const StyledText& text);

}  // namespace plimo::app
