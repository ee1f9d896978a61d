// Feeds arbitrary JSON to the readers of style meta entries (style attributes,
// text styles, font descriptions), builds every text they offer, and checks that
// every border and shadow that was read writes a text that reads back the same.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "PlimoCore/Models/Content/FontDescription.hpp"
#include "PlimoCore/Models/Content/StyleAttributes.hpp"
#include "PlimoCore/Models/Content/TextStyle.hpp"

#include "fuzz/support/JSONInput.hpp"
#include "fuzz/support/Require.hpp"

// The CSS listing looks its code font up once through fontconfig, which keeps its
// configuration for the life of the process; that is no leak of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

using plimo::fuzz::require;

template <typename Value>
void requireRoundTrip(const Value& value) {
    const std::string text = value.serializedValue();
    const std::optional<Value> back = Value::fromSerializedValue(text);
    require(back.has_value(), "a written border or shadow text does not read");
    require(back->serializedValue() == text, "a border or shadow text reads back differently");
    (void)value.displayString();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::optional<nlohmann::json> input = plimo::fuzz::jsonInput(data, size);
    if (!input) {
        return 0;
    }
    const nlohmann::json& value = *input;

    if (const std::optional<plimo::StyleAttributes> style = plimo::styleAttributesFromMetaValue(value)) {
        for (const plimo::StyleAttributes::Border& border : style->borders()) {
            requireRoundTrip(border);
        }
        for (const plimo::StyleAttributes::Shadow& shadow : style->shadows()) {
            requireRoundTrip(shadow);
        }
        for (const plimo::StyleAttributes::Shadow& shadow : style->innerShadows()) {
            requireRoundTrip(shadow);
        }
        for (const plimo::ColorValue& color : style->colors()) {
            (void)plimo::rgbaString(color);
        }
        (void)style->cssString();
    }
    if (const std::optional<plimo::TextStyle> style = plimo::textStyleFromMetaValue(value)) {
        (void)style->attributedString("Preview", plimo::StyledText::Font::system(13));
        (void)plimo::cssLength(style->size());
    }
    if (const std::optional<plimo::FontDescription> font = plimo::fontDescriptionFromMetaValue(value)) {
        (void)font->debugDescription();
    }
    return 0;
}
