/*
 * Makes the kit's fonts, colours and code text attributes, each in a function-local static, so the
 * first call builds the value and later calls return the same object. The fonts check for the
 * application before they are built. The code attributes join codeFont() with colours taken from
 * the core library's listing attributes.
 */
#include "PlimoApp/PUIKit/StyleConstants.hpp"

#include <QApplication>
#include <QFontDatabase>
#include <cstdlib>

#include "Platform/Fonts/FontLookup.hpp"

#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Utilities/DrawingTheme.hpp"

#include "PlimoApp/Extensions/ColorConversion.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/PUIKit/LabelStyle.hpp"

namespace plimo::app::style {

namespace {

// Aborts instead of going on, because a font built too early would be kept in its static for the
// rest of the process.
void requireApplication() {
    if (QApplication::instance() == nullptr) {
        log::error("Style constants read before the QApplication exists");
        std::abort();
    }
}

QFont applicationFont(int pixels, bool bold) {
    requireApplication();
    return systemFont(pixels, bold);
}

// Only the colour comes from the framework's attributes; their font is replaced by codeFont().
// Without a foreground colour, a default-constructed one is converted.
TextAttributes codeAttributes(const StyledText::Attributes& framework) {
    return {codeFont(), toQColor(framework.foregroundColor.value_or(StyledText::Color{}))};
}

}  // namespace

const QFont& defaultBoldFont() {
    static const QFont font = applicationFont(13, true);
    return font;
}

const QFont& defaultFont() {
    static const QFont font = applicationFont(13, false);
    return font;
}

// Defines one accessor per colour, whose value expression runs once, at the first call. Commas
// inside the parentheses of a call such as greyColor(1.0, 0.98) don't split the macro's argument.
#define PLIMO_STYLE_COLOR(name, value)     \
    const QColor& name() {                 \
        static const QColor color = value; \
        return color;                      \
    }

PLIMO_STYLE_COLOR(overlayColor, greyColor(1.0, 0.98))
PLIMO_STYLE_COLOR(bannerColor, greyColor(0.16, 0.9))
PLIMO_STYLE_COLOR(lineColor, greyColor(0.95))
PLIMO_STYLE_COLOR(translucentFillColor, greyColor(0.95, 0.6))
PLIMO_STYLE_COLOR(darkTextColor, greyColor(0.16))
PLIMO_STYLE_COLOR(mediumTextColor, greyColor(0.6))
PLIMO_STYLE_COLOR(lightTextColor, greyColor(0.8))
PLIMO_STYLE_COLOR(iconColor, greyColor(0.16))
PLIMO_STYLE_COLOR(lightIconColor, greyColor(0.8))
PLIMO_STYLE_COLOR(darkFillColor, greyColor(0.9))
PLIMO_STYLE_COLOR(fillColor, greyColor(0.95))
PLIMO_STYLE_COLOR(lightFillColor, greyColor(0.98))
PLIMO_STYLE_COLOR(accentColor, QColor(255, 97, 97))
PLIMO_STYLE_COLOR(accentHoverColor, QColor(207, 74, 74))
PLIMO_STYLE_COLOR(infoColor, QColor(85, 134, 255))
PLIMO_STYLE_COLOR(infoHoverColor, QColor(64, 101, 191))
PLIMO_STYLE_COLOR(errorColor, QColor(255, 68, 68))

#undef PLIMO_STYLE_COLOR

const QFont& codeFont() {
    // The lambda is called on the spot, so the font can be adjusted in several steps while the
    // static is still initialised only once.
    static const QFont font = [] {
        requireApplication();
        QFont code = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        // Family and style name are set together to pick the exact face found; when the lookup
        // finds none, the system's fixed font stays as it is.
        if (const auto face = resolveFont(themeCodeFont().postScriptName)) {
            code.setFamily(toQString(face->family));
            code.setStyleName(toQString(face->style));
        }
        // Set after the branch, so the size holds for the looked-up face and for the fallback.
        code.setPixelSize(11);
        return code;
    }();
    return font;
}

// The `plimo::` prefix is needed here: without it the name would find this very function, which
// would then call itself while its static is being initialised.
const TextAttributes& codeKeywordAttributes() {
    static const TextAttributes attributes = codeAttributes(plimo::codeKeywordAttributes());
    return attributes;
}

const TextAttributes& codeTextAttributes() {
    static const TextAttributes attributes = codeAttributes(plimo::codePunctuationAttributes());
    return attributes;
}

const TextAttributes& codeTypeAttributes() {
    static const TextAttributes attributes = codeAttributes(plimo::codeIdentifierAttributes());
    return attributes;
}

}  // namespace plimo::app::style
