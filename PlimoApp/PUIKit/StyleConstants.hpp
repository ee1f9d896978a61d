// The kit's named style values: two text fonts, a corner radius, two layout
// metrics, a palette of greys and accents, the code font and the three text
// attribute sets of code snippets. Widgets read these instead of writing colour
// and size literals, so that every screen shares one look.
//
// Each value is made at its first read, which must come after the QApplication
// exists (fonts need it), and returns the same object on every read. GUI thread.
#pragma once

#include <QColor>
#include <QFont>

namespace plimo::app::style {

// Fonts go by pixel size in the system family.
const QFont& defaultBoldFont();  // bold, 13
const QFont& defaultFont();      // regular, 13

inline constexpr double defaultCornerRadius = 2;
inline constexpr double gridSectionSpacing = 48;
inline constexpr double searchHeaderHeight = 40;

const QColor& overlayColor();          // white 1.0, alpha 0.98
const QColor& bannerColor();           // white 0.16, alpha 0.9
const QColor& lineColor();             // white 0.95
const QColor& translucentFillColor();  // white 0.95, alpha 0.6
const QColor& darkTextColor();         // white 0.16
const QColor& mediumTextColor();       // white 0.6
const QColor& lightTextColor();        // white 0.8
const QColor& iconColor();             // white 0.16
const QColor& lightIconColor();        // white 0.8
const QColor& darkFillColor();         // white 0.9
const QColor& fillColor();             // white 0.95
const QColor& lightFillColor();        // white 0.98
const QColor& accentColor();           // 255, 97, 97
const QColor& accentHoverColor();      // 207, 74, 74
const QColor& infoColor();             // 85, 134, 255
const QColor& infoHoverColor();        // 64, 101, 191
const QColor& errorColor();            // 255, 68, 68

// "Menlo-Regular" at 11 pixels through the framework's font lookup (which stands
// in a monospaced face for it on Linux), else the system's fixed font at 11.
const QFont& codeFont();

// Exactly a font and a foreground colour.
struct TextAttributes {
    QFont font;
    QColor foreground;
};

// The code font with the colours of the framework's code listings: keywords in
// the accent colour, plain text in medium grey, type names in teal (43, 131, 159).
const TextAttributes& codeKeywordAttributes();
const TextAttributes& codeTextAttributes();
const TextAttributes& codeTypeAttributes();

}  // namespace plimo::app::style
