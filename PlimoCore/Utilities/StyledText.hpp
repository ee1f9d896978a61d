// The framework's styled text: UTF-8 text plus runs of display attributes (font,
// colours, underline and strikethrough, link, cursor hint, paragraph style). The
// framework builds it (code snippets, text items, CSS listings, text styles) and the
// application turns it into rich text of its toolkit at its edge.
//
// A value type. Copies share their storage until one of them is modified, so a
// cached text can be handed out by value cheaply. Like any value, one instance must
// not be modified on one thread while another thread reads it; distinct copies may
// be used on different threads freely.
//
// Indices and ranges count bytes of the UTF-8 text. A range must lie inside the text
// and must not cut a UTF-8 sequence; breaking either rule is a programming error
// that stops the program.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace plimo {

class StyledText {
public:
    // An RGBA colour with components in 0...1 (values outside are kept as given).
    struct Color {
        double red = 0;
        double green = 0;
        double blue = 0;
        double alpha = 1;

        bool operator==(const Color&) const = default;
    };

    // Font weights on the usual 100...900 scale; other values in between are allowed.
    enum class FontWeight : int {
        thin = 100,
        extraLight = 200,
        light = 300,
        regular = 400,
        medium = 500,
        semibold = 600,
        bold = 700,
        heavy = 800,
        black = 900,
    };

    // A font request. A PostScript name (such as "Menlo-Regular") names one face and
    // wins over the family; with neither, the text uses the application's UI font.
    // `file`, when set, is a font file that holds the named face although it is not
    // installed (the font file of a text-style asset): the application loads it
    // before it looks the face up. Sizes are in points, not pixels. `italic` asks for
    // the slanted face of the family (emphasis in notes).
    struct Font {
        std::string postScriptName;
        std::string family;
        double pointSize = 13;
        FontWeight weight = FontWeight::regular;
        std::string file;
        bool italic = false;

        static Font system(double pointSize, FontWeight weight = FontWeight::regular);
        static Font named(std::string postScriptName, double pointSize);

        bool operator==(const Font&) const = default;
    };

    // How an underline or a strikethrough is drawn. No line is an absent attribute.
    enum class LineStyle {
        single,
        thick,
        doubleLine,
    };

    // The mouse cursor to show over a run (links show the pointing hand).
    enum class Cursor {
        arrow,
        pointingHand,
        iBeam,
    };

    enum class LineBreakMode {
        wordWrapping,
        charWrapping,
        clipping,
        truncatingHead,
        truncatingTail,
        truncatingMiddle,
    };

    // Indents and spacing in points.
    struct ParagraphStyle {
        double headIndent = 0;           // leading indent of every line but the first
        double firstLineHeadIndent = 0;  // leading indent of a paragraph's first line
        LineBreakMode lineBreakMode = LineBreakMode::wordWrapping;
        double lineSpacing = 0;         // extra space between lines
        double paragraphSpacing = 0;    // extra space after the paragraph
        std::vector<double> tabStops;   // left-aligned tab stops, in points from the leading edge
        double defaultTabInterval = 0;  // spacing of the tab stops after the last one; 0: the text system's

        bool operator==(const ParagraphStyle&) const = default;
    };

    // The keys of the attributes, for generic access (setValue, removeAttribute).
    enum class Attribute {
        font,                // Font
        foregroundColor,     // Color
        underlineStyle,      // LineStyle
        underlineColor,      // Color
        strikethroughStyle,  // LineStyle
        strikethroughColor,  // Color
        link,                // std::string, the URL
        cursor,              // Cursor
        paragraphStyle,      // ParagraphStyle
        kern,                // double, extra space between characters in points
    };

    // The value of one attribute; each key takes the one type named beside it above.
    using AttributeValue = std::variant<Font, Color, LineStyle, std::string, Cursor, ParagraphStyle, double>;

    // The attributes of one run; an absent member is not set on that run.
    struct Attributes {
        std::optional<Font> font;
        std::optional<Color> foregroundColor;
        std::optional<LineStyle> underlineStyle;
        std::optional<Color> underlineColor;
        std::optional<LineStyle> strikethroughStyle;
        std::optional<Color> strikethroughColor;
        std::optional<std::string> link;
        std::optional<Cursor> cursor;
        std::optional<ParagraphStyle> paragraphStyle;
        std::optional<double> kern;

        [[nodiscard]] bool empty() const;

        // The value under `key`, or none when it is not set.
        [[nodiscard]] std::optional<AttributeValue> value(Attribute key) const;

        // Stores `value` under `key`; none removes the attribute.
        // Requires: `value` holds the type that `key` takes.
        void setValue(Attribute key, std::optional<AttributeValue> value);

        // Writes every attribute that `other` sets over this one; the others stay.
        void merge(const Attributes& other);

        bool operator==(const Attributes&) const = default;
    };

    // A byte range of the text.
    struct Range {
        std::size_t location = 0;
        std::size_t length = 0;

        [[nodiscard]] std::size_t end() const { return location + length; }
        bool operator==(const Range&) const = default;
    };

    // A stretch of text with one set of attributes.
    struct Run {
        Range range;
        Attributes attributes;

        bool operator==(const Run&) const = default;
    };

    StyledText();
    explicit StyledText(std::string text, Attributes attributes = {});

    [[nodiscard]] const std::string& text() const;
    [[nodiscard]] std::size_t length() const { return text().size(); }
    [[nodiscard]] bool empty() const { return text().empty(); }

    // The runs in text order. They cover the whole text without gaps, none is empty,
    // and neighbours always differ in their attributes (equal neighbours are joined),
    // so two texts that look the same have the same runs.
    [[nodiscard]] std::span<const Run> runs() const;

    void append(const StyledText& other);
    void append(std::string_view text, const Attributes& attributes = {});

    // The attributes in effect at byte `index`; `effectiveRange`, when given, receives
    // the range of the run that holds them.
    // Requires: index < length().
    [[nodiscard]] Attributes attributesAt(std::size_t index, Range* effectiveRange = nullptr) const;

    // The attributes in effect at the first character; none at all for an empty text.
    [[nodiscard]] Attributes allAttributes() const;

    // Over `range`: sets every attribute that `attributes` sets, keeping the others.
    void addAttributes(const Attributes& attributes, Range range);
    // Over `range`: sets one attribute. Requires: `value` holds the type `key` takes.
    void addAttribute(Attribute key, AttributeValue value, Range range);
    // Over `range`: replaces all attributes by `attributes`.
    void setAttributes(const Attributes& attributes, Range range);
    // Over `range`: removes one attribute.
    void removeAttribute(Attribute key, Range range);

    // A copy with the foreground colour set over the whole text; this text is unchanged.
    [[nodiscard]] StyledText setColor(const Color& color) const;
    // A copy with one attribute set over the whole text; this text is unchanged.
    // Requires: `value` holds the type that `key` takes.
    [[nodiscard]] StyledText setValue(AttributeValue value, Attribute key) const;

    bool operator==(const StyledText& other) const;

private:
    struct Storage;

    Storage& mutableStorage();
    void checkRange(Range range) const;
    template <typename Edit>
    void editRange(Range range, Edit edit);

    std::shared_ptr<Storage> storage_;  // null while the text is empty and has never been edited
};

}  // namespace plimo
