/*
 * Turns a text layer's or a text style's JSON into a Pango layout that can be measured, painted or
 * appended as glyph outlines. The attributes are read into RunAttributes, where an unset field
 * means the JSON says nothing, and then become Pango attributes over byte ranges: the style's over
 * the whole text first, the runs' on top. Font names are resolved through a cache shared between
 * threads under a mutex, while the layout and its offsets belong to one LayerText. Order counts in
 * the constructor: the text is laid first, then the wrap width is set, and the height is read last
 * because wrapping changes it.
 */
#include "SKPlimoPlugin/Script/LayerText.hpp"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <string_view>
#include <vector>

#include "SKPlimoPlugin/Script/DrawingValues.hpp"

namespace skp::drawing {
namespace {

// Text beyond this many bytes is left out of a picture.
constexpr std::size_t kMaxTextBytes = 64 * 1024;
// The design tool's own defaults for text that says nothing of its font.
constexpr const char* kDefaultFont = "Helvetica";
constexpr double kDefaultSize = 12;

// How a font named by its PostScript name is asked of Pango.
struct FontFace {
    std::string family;
    // Pango's weights use the same scale as OpenType's, 400 for normal and 700 for bold, which is
    // why installedFace can cast a converted number to this type.
    PangoWeight weight = PANGO_WEIGHT_NORMAL;
    PangoStyle style = PANGO_STYLE_NORMAL;
};

// "HelveticaNeue-BoldItalic": the family before the hyphen with its words apart,
// the weight and slant from the words after it.
FontFace faceFromName(const std::string& name) {
    FontFace face;
    // Without a hyphen this is npos, so substr takes the whole name as the family, and the weight
    // and slant stay normal.
    const std::size_t hyphen = name.find('-');
    const std::string family = name.substr(0, hyphen);
    for (std::size_t i = 0; i < family.size(); ++i) {
        const auto c = static_cast<unsigned char>(family[i]);
        // A space goes in only where a capital follows a small letter, so "HelveticaNeue" becomes
        // "Helvetica Neue", while a run of capitals stays together: "PTSans" is left as it is.
        if (i > 0 && std::isupper(c) && std::islower(static_cast<unsigned char>(family[i - 1]))) {
            face.family += ' ';
        }
        face.family += static_cast<char>(c);
    }
    std::string words = hyphen == std::string::npos ? std::string() : name.substr(hyphen + 1);
    std::transform(words.begin(), words.end(), words.begin(), [](unsigned char c) { return std::tolower(c); });
    // The first word found wins, so the order matters: "extralight" has to come before "light" and
    // "semibold" before "bold", because the shorter word is also found inside the longer one.
    // "bolditalic" passes the others and stops at "bold".
    const std::pair<const char*, PangoWeight> weights[] = {
        {"thin", PANGO_WEIGHT_THIN},
        {"extralight", PANGO_WEIGHT_ULTRALIGHT},
        {"ultralight", PANGO_WEIGHT_ULTRALIGHT},
        {"light", PANGO_WEIGHT_LIGHT},
        {"medium", PANGO_WEIGHT_MEDIUM},
        {"semibold", PANGO_WEIGHT_SEMIBOLD},
        {"demibold", PANGO_WEIGHT_SEMIBOLD},
        {"extrabold", PANGO_WEIGHT_ULTRABOLD},
        {"heavy", PANGO_WEIGHT_HEAVY},
        {"black", PANGO_WEIGHT_HEAVY},
        {"bold", PANGO_WEIGHT_BOLD},
    };
    for (const auto& [word, weight] : weights) {
        if (words.find(word) != std::string::npos) {
            face.weight = weight;
            break;
        }
    }
    if (words.find("italic") != std::string::npos || words.find("oblique") != std::string::npos) {
        face.style = PANGO_STYLE_ITALIC;
    }
    return face;
}

// The installed font with PostScript name `name`, if fontconfig knows one.
std::optional<FontFace> installedFace(const std::string& name) {
    // Asks fontconfig's current configuration for fonts whose PostScript name matches and takes
    // the first one listed. The result stays empty when nothing matches or the match has no
    // family, and faceNamed then falls back on reading the name itself.
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_POSTSCRIPT_NAME, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_WEIGHT, FC_SLANT, nullptr);
    FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
    std::optional<FontFace> face;
    if (fonts != nullptr && fonts->nfont > 0) {
        FcChar8* family = nullptr;
        // These values remain when the font's pattern has no weight or slant, since a failed
        // lookup leaves its output untouched.
        int weight = FC_WEIGHT_REGULAR;
        int slant = FC_SLANT_ROMAN;
        if (FcPatternGetString(fonts->fonts[0], FC_FAMILY, 0, &family) == FcResultMatch && family != nullptr) {
            FcPatternGetInteger(fonts->fonts[0], FC_WEIGHT, 0, &weight);
            FcPatternGetInteger(fonts->fonts[0], FC_SLANT, 0, &slant);
            // The family string belongs to the font set, so it is copied into the face before the
            // set is destroyed below. Fontconfig has its own weight scale, hence the conversion:
            // its bold, 200, becomes 700. A slant other than roman, oblique included, is asked for
            // as italic.
            face = FontFace{reinterpret_cast<const char*>(family), static_cast<PangoWeight>(FcWeightToOpenType(weight)),
                            slant == FC_SLANT_ROMAN ? PANGO_STYLE_NORMAL : PANGO_STYLE_ITALIC};
        }
    }
    if (fonts != nullptr) {
        FcFontSetDestroy(fonts);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return face;
}

// Remembered per name: a push draws the same few fonts thousands of times.
FontFace faceNamed(const std::string& name) {
    static std::mutex mutex;
    static std::map<std::string, FontFace> known;
    {
        // The lock is held for the lookup alone, not during the fontconfig query, so a slow search
        // for one font does not hold up threads that want a font already known.
        const std::lock_guard lock(mutex);
        if (const auto found = known.find(name); found != known.end()) {
            return found->second;
        }
    }
    FontFace face = installedFace(name).value_or(faceFromName(name));
    const std::lock_guard lock(mutex);
    // Two threads may both miss the same name and search for it. emplace keeps the entry that came
    // first, and both get a copy of that one. Entries are not dropped, so a font installed later
    // is not noticed for a name already asked for.
    return known.emplace(name, std::move(face)).first->second;
}

// The text attributes of one run (or of a style), as the document encodes them.
struct RunAttributes {
    std::optional<std::string> fontName;
    std::optional<double> size;
    std::optional<Colour> colour;
    std::optional<double> kerning;
    std::optional<bool> underline;
    std::optional<bool> strikethrough;
    std::optional<int> transform;  // 1 capitals, 2 small letters
    std::optional<int> alignment;  // 0 left, 1 right, 2 centre, 3 justified, 4 natural
    std::optional<double> lineHeight;

    // Sets the fields that `encoded` speaks of and leaves the others as they were. The difference
    // between unset and false matters: an "underlineStyle" of 0 gives false, which makes addRun
    // switch off an underline the style has set, whereas a missing key lets the style's underline
    // through.
    void read(const nlohmann::json& encoded) {
        if (!encoded.is_object()) {
            return;
        }
        const nlohmann::json& font = member(member(encoded, "MSAttributedStringFontAttribute"), "attributes");
        if (const auto name = font.is_object() ? font.find("name") : font.end();
            font.is_object() && name != font.end() && name->is_string()) {
            fontName = name->get<std::string>();
        }
        // A size that is missing, zero or negative leaves `size` unset; a huge one is held to
        // 4096.
        if (const double value = number(font, "size", -1); value > 0) {
            size = std::min(value, 4096.0);
        }
        if (const nlohmann::json& value = member(encoded, "MSAttributedStringColorAttribute"); value.is_object()) {
            colour = drawing::colour(value);
        }
        if (encoded.contains("kerning")) {
            kerning = std::clamp(number(encoded, "kerning", 0), -1000.0, 1000.0);
        }
        if (encoded.contains("underlineStyle")) {
            underline = number(encoded, "underlineStyle", 0) != 0;
        }
        if (encoded.contains("strikethroughStyle")) {
            strikethrough = number(encoded, "strikethroughStyle", 0) != 0;
        }
        if (encoded.contains("MSAttributedStringTextTransformAttribute")) {
            // Clamped before the cast, so that a number too large for an int cannot reach it; 7
            // counts as 2.
            transform =
                static_cast<int>(std::clamp(number(encoded, "MSAttributedStringTextTransformAttribute", 0), 0.0, 2.0));
        }
        const nlohmann::json& paragraph = member(encoded, "paragraphStyle");
        if (paragraph.is_object() && paragraph.contains("alignment")) {
            alignment = static_cast<int>(std::clamp(number(paragraph, "alignment", 0), 0.0, 4.0));
        }
        if (const double height = number(paragraph, "maximumLineHeight", 0); height > 0) {
            lineHeight = std::min(height, 4096.0);
        }
    }
};

// Byte offsets into `text` (valid UTF-8) of each UTF-16 position, as the runs count.
std::vector<std::size_t> utf16Offsets(std::string_view text) {
    std::vector<std::size_t> offsets;
    // Enough room without growing, as UTF-8 needs at least as many bytes as UTF-16 needs units,
    // plus one entry for the end.
    offsets.reserve(text.size() + 1);
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        // The lead byte tells how long the character is. For "a", an emoji of four bytes and "b"
        // the result is 0, 1, 1, 5, 6: the emoji takes two UTF-16 positions, both leading to its
        // first byte, so a run that starts or ends between them cannot split the character.
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        offsets.push_back(at);
        if (length == 4) {
            offsets.push_back(at);  // a pair of UTF-16 units
        }
        at += length;
    }
    // The end of the text is an entry too, so the list is not empty even for an empty text, and a
    // run that reaches the end finds its limit.
    offsets.push_back(text.size());
    return offsets;
}

// Pango counts a range in bytes, with the end excluded. The list takes ownership of the attribute,
// and places it after those with the same start, so for two attributes of one kind the one added
// later wins.
void addAttribute(PangoAttrList* list, PangoAttribute* attribute, std::size_t start, std::size_t end) {
    attribute->start_index = static_cast<guint>(start);
    attribute->end_index = static_cast<guint>(end);
    pango_attr_list_insert(list, attribute);
}

// Maps 0 to 1 onto the 16 bits of a Pango colour channel, rounding to the nearest: 0.5 gives
// 32768. Values outside the range are clamped, as they would wrap round in the cast.
guint16 channel16(double fraction) { return static_cast<guint16>(std::lround(std::clamp(fraction, 0.0, 1.0) * 65535)); }

// Adds one Pango attribute, or two for a colour, for each thing the run sets. What it leaves unset
// adds nothing, so the attributes added earlier for the whole text show through.
void addRun(PangoAttrList* list, const RunAttributes& run, std::size_t start, std::size_t end) {
    if (run.fontName || run.size) {
        const FontFace face = faceNamed(run.fontName.value_or(kDefaultFont));
        PangoFontDescription* font = pango_font_description_new();
        pango_font_description_set_family(font, face.family.c_str());
        pango_font_description_set_weight(font, face.weight);
        pango_font_description_set_style(font, face.style);
        // An absolute size is in the drawing's own units and is not scaled by a screen resolution,
        // as a size in points would be. Pango counts in 1024ths of a unit, so 12 becomes 12288.
        pango_font_description_set_absolute_size(font, run.size.value_or(kDefaultSize) * PANGO_SCALE);
        addAttribute(list, pango_attr_font_desc_new(font), start, end);
        // The attribute holds its own copy of the description, so this one has to be freed here.
        pango_font_description_free(font);
    }
    if (run.colour) {
        addAttribute(list,
                     pango_attr_foreground_new(channel16(run.colour->red), channel16(run.colour->green),
                                               channel16(run.colour->blue)),
                     start, end);
        // Pango takes an alpha of 0 as not set and would draw the text opaque. A fully transparent
        // colour is therefore given as 1 of 65535, which cannot be seen.
        addAttribute(list, pango_attr_foreground_alpha_new(std::max<guint16>(1, channel16(run.colour->alpha))), start,
                     end);
    }
    if (run.kerning) {
        // A negative kerning draws the letters together. The limit of 1000 set on reading keeps
        // the product, at most 1,024,000, well inside an int.
        addAttribute(list, pango_attr_letter_spacing_new(static_cast<int>(*run.kerning * PANGO_SCALE)), start, end);
    }
    if (run.underline) {
        addAttribute(list, pango_attr_underline_new(*run.underline ? PANGO_UNDERLINE_SINGLE : PANGO_UNDERLINE_NONE),
                     start, end);
    }
    if (run.strikethrough) {
        addAttribute(list, pango_attr_strikethrough_new(*run.strikethrough), start, end);
    }
    if (run.transform) {
        const PangoTextTransform transform = *run.transform == 1   ? PANGO_TEXT_TRANSFORM_UPPERCASE
                                             : *run.transform == 2 ? PANGO_TEXT_TRANSFORM_LOWERCASE
                                                                   : PANGO_TEXT_TRANSFORM_NONE;
        addAttribute(list, pango_attr_text_transform_new(transform), start, end);
    }
    if (run.lineHeight) {
        addAttribute(list, pango_attr_line_height_new_absolute(static_cast<int>(*run.lineHeight * PANGO_SCALE)), start,
                     end);
    }
}

PangoAlignment pangoAlignment(int alignment) {
    switch (alignment) {
    case 1: return PANGO_ALIGN_RIGHT;
    case 2: return PANGO_ALIGN_CENTER;
    // Left, justified and natural end up here. Justifying is a separate switch of the layout,
    // which lay sets itself.
    default: return PANGO_ALIGN_LEFT;
    }
}

}  // namespace

// Owns the Pango objects, with the facts that lay and the constructor work out for them: the
// alignment in the document's numbering, whether there is any text, and where in the frame the
// drawing starts.
struct LayerText::Layout {
    Layout() {
        context = pango_font_map_create_context(pango_cairo_font_map_get_default());
        // Unhinted, so the text takes the same room on the bitmap and on the page.
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        // The context keeps a copy of the options, so they can be destroyed right after. They have
        // to be in place before text is measured, since the metrics depend on them.
        pango_cairo_context_set_font_options(context, options);
        cairo_font_options_destroy(options);
        layout = pango_layout_new(context);
    }
    ~Layout() {
        g_object_unref(layout);
        g_object_unref(context);
    }
    // The two pointers are plain ones that the destructor releases, so a copy would release them
    // twice. LayerText moves the unique_ptr around this struct instead.
    Layout(const Layout&) = delete;
    Layout& operator=(const Layout&) = delete;

    // Lays out `text` with the style's attributes under the runs' own.
    void lay(std::string text, const nlohmann::json& runs, const RunAttributes& style) {
        if (text.size() > kMaxTextBytes) {
            // The cut may fall inside a character. The next step puts replacement characters in
            // place of such broken bytes, which is what lets utf16Offsets trust the lead bytes.
            text.resize(kMaxTextBytes);
        }
        gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
        text = valid;
        g_free(valid);
        empty = text.empty();
        pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
        PangoAttrList* list = pango_attr_list_new();
        // The whole text gets a font and a size even when the style names neither, so no part of
        // it falls back on Pango's own default font. This has to be added before the runs, which
        // then override it where they overlap.
        RunAttributes whole = style;
        whole.fontName = style.fontName.value_or(kDefaultFont);
        whole.size = style.size.value_or(kDefaultSize);
        addRun(list, whole, 0, text.size());
        const std::vector<std::size_t> offsets = utf16Offsets(text);
        // Turns a run's UTF-16 position into a byte offset, held to the text. With offsets 0, 1,
        // 1, 5, 6, a run at location 1 with length 2 covers bytes 1 to 5. Positions below zero or
        // past the end, for instance after the text was cut, land on its first or last offset.
        const auto byteAt = [&](double position) {
            const double clamped = std::clamp(position, 0.0, static_cast<double>(offsets.size() - 1));
            return offsets[static_cast<std::size_t>(clamped)];
        };
        // Pango aligns a layout as a whole, so one value must do for all paragraphs: the first
        // run's if it names one, otherwise the style's, otherwise left.
        alignment = style.alignment.value_or(0);
        bool firstRun = true;
        // A named empty array, so that both branches of the choice below are references and the
        // runs are not copied.
        static const nlohmann::json noRuns = nlohmann::json::array();
        for (const nlohmann::json& entry : runs.is_array() ? runs : noRuns) {
            RunAttributes run;
            run.read(member(entry, "attributes"));
            const double location = number(entry, "location", 0);
            const std::size_t start = byteAt(location);
            const std::size_t end = byteAt(location + number(entry, "length", 0));
            // An empty run, or one that lies wholly outside the text, adds no attributes, though
            // as the first run it can still set the alignment.
            if (end > start) {
                addRun(list, run, start, end);
            }
            if (firstRun && run.alignment) {
                alignment = *run.alignment;
            }
            firstRun = false;
        }
        pango_layout_set_attributes(layout, list);
        // The layout holds its own reference to the list, so this gives up ours.
        pango_attr_list_unref(list);
        pango_layout_set_alignment(layout, pangoAlignment(alignment));
        pango_layout_set_justify(layout, alignment == 3);
    }

    PangoContext* context = nullptr;
    PangoLayout* layout = nullptr;
    int alignment = 0;
    bool empty = true;
    double offsetX = 0;
    double offsetY = 0;
};

LayerText::LayerText() : layout_(std::make_unique<Layout>()) {}

// Delegates to the private constructor, so layout_ exists before the body fills it. The parameters
// `width` and `height` hide the methods of those names, hence the calls through `this`.
LayerText::LayerText(const nlohmann::json& layer, double width, double height) : LayerText() {
    const nlohmann::json& textStyle = member(member(layer, "style"), "textStyle");
    const nlohmann::json& encoded = member(textStyle, "encodedAttributes");
    RunAttributes style;
    style.read(encoded);
    const nlohmann::json& attributed = member(layer, "attributedString");
    const nlohmann::json& string = member(attributed, "string");
    layout_->lay(string.is_string() ? string.get<std::string>() : std::string(), member(attributed, "attributes"),
                 style);
    // 0: as wide as its text; 1: a fixed width, growing downwards; 2: a fixed box.
    const double behaviour = number(layer, "textBehaviour", 0);
    if (behaviour != 0 && width > 0) {
        // The limit of a million units keeps the product with 1024 inside an int. The wrapping
        // breaks between words, and inside a word that is wider than the line.
        pango_layout_set_width(layout_->layout, static_cast<int>(std::min(width, 1e6) * PANGO_SCALE));
        pango_layout_set_wrap(layout_->layout, PANGO_WRAP_WORD_CHAR);
    } else if (layout_->alignment == 1 || layout_->alignment == 2) {
        // One line as wide as its text: aligned within the frame by hand, since a
        // font in place of a missing one may be a little wider than the frame.
        const double spare = width - this->width();
        // Without a set width Pango aligns lines only against the widest of them, not the frame.
        // With a frame of 100 and text of 80, right alignment moves it by 20 and centring by 10;
        // text of 110 gives -10 and -5, so it sticks out on the left or on both sides.
        layout_->offsetX = layout_->alignment == 1 ? spare : spare / 2;
    }
    const double vertical = number(encoded, "textStyleVerticalAlignmentKey", 0);
    const double room = height - this->height();
    // 1 centres and 2 sets the text at the bottom: in a frame of 50, text 20 high starts at 15 or
    // at 30. Text taller than its frame gets a negative offset and rises above the top.
    layout_->offsetY = vertical == 1 ? room / 2 : vertical == 2 ? room : 0;
}

LayerText LayerText::sampleOfStyle(const nlohmann::json& style, const std::string& sample) {
    LayerText text;
    RunAttributes attributes;
    attributes.read(member(member(style, "textStyle"), "encodedAttributes"));
    // The sample has no frame to be aligned in, so it stays at the left with both offsets 0,
    // whatever the style says.
    attributes.alignment = 0;
    text.layout_->lay(sample, nlohmann::json::array(), attributes);
    return text;
}

// These are defined here because Layout is complete only in this file, and unique_ptr needs that
// to destroy it. A moved-from LayerText has no layout: it may be assigned to or destroyed, but not
// measured or drawn.
LayerText::~LayerText() = default;
LayerText::LayerText(LayerText&&) noexcept = default;
LayerText& LayerText::operator=(LayerText&&) noexcept = default;

bool LayerText::empty() const { return layout_->empty; }

double LayerText::width() const {
    PangoRectangle logical{};
    pango_layout_get_extents(layout_->layout, nullptr, &logical);
    // Measured from the layout's origin to the far edge, so space that alignment leaves before the
    // text counts as well. The logical extents follow the advances and line heights, so the ink of
    // a slanted letter may reach a little further.
    return static_cast<double>(logical.x + logical.width) / PANGO_SCALE;
}

double LayerText::height() const {
    PangoRectangle logical{};
    pango_layout_get_extents(layout_->layout, nullptr, &logical);
    return static_cast<double>(logical.y + logical.height) / PANGO_SCALE;
}

void LayerText::show(cairo_t* cr) const {
    if (empty()) {
        return;
    }
    cairo_save(cr);
    cairo_move_to(cr, layout_->offsetX, layout_->offsetY);
    // Text without a colour of its own is black.
    cairo_set_source_rgb(cr, 0, 0, 0);
    // The foreground attributes of the runs or the style take the place of the black source
    // wherever they apply.
    pango_cairo_show_layout(cr, layout_->layout);
    cairo_restore(cr);
}

void LayerText::appendPath(cairo_t* cr) const {
    if (empty()) {
        return;
    }
    // No save and restore here: the path is meant to stay in `cr` for the caller to fill, stroke
    // or clip. The colours of the runs play no part in it.
    cairo_move_to(cr, layout_->offsetX, layout_->offsetY);
    pango_cairo_layout_path(cr, layout_->layout);
}

}  // namespace skp::drawing
