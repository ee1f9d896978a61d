/*
 * Checks how a font description is read from JSON, which of its fields are required, and how it is
 * written for debugging. Most tests go from JSON text through `read` to `fromDictionary`, while
 * the last one enters through `fontDescriptionFromMetaValue`, which also has to cope with values
 * that are no dictionary. A missing or mistyped required field gives no description at all; a
 * mistyped optional one only counts as absent.
 */
#include "PlimoCore/Models/Content/FontDescription.hpp"

#include <optional>
#include <string_view>

#include <gtest/gtest.h>

namespace plimo {
namespace {

// The text must be valid JSON with an object at the top, otherwise `parse` or `get` throws. Values
// of other kinds are tested through `fontDescriptionFromMetaValue`.
std::optional<FontDescription> read(std::string_view jsonText) {
    return FontDescription::fromDictionary(nlohmann::json::parse(jsonText).get<nlohmann::json::object_t>());
}

TEST(FontDescription, KeysHaveTheirStoredNames) {
    struct Case {
        FontDescription::Key key;
        std::string_view raw;
    };
    // The last key differs from its enumerator: `type` is stored as "extension". Renaming either
    // side must leave the stored text alone, or existing data no longer reads.
    const Case cases[] = {
        {FontDescription::Key::family, "family"},
        {FontDescription::Key::variant, "variant"},
        {FontDescription::Key::displayName, "display_name"},
        {FontDescription::Key::fontName, "font_name"},
        {FontDescription::Key::source, "source"},
        {FontDescription::Key::type, "extension"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(rawValue(c.key), c.raw);
        EXPECT_EQ(fontDescriptionKeyFromRawValue(c.raw), c.key);
    }
    // The enumerator's own name is no stored name, so it is refused.
    EXPECT_EQ(fontDescriptionKeyFromRawValue("type"), std::nullopt);
}

TEST(FontDescription, ReadsEveryFieldUntrimmed) {
    const std::optional<FontDescription> font = read(R"({"family": " Inter ", "variant": "Bold",
        "source": "google", "font_name": "Inter-Bold", "extension": "ttf", "display_name": "Inter Bold"})");
    ASSERT_TRUE(font.has_value());
    // The spaces around the family survive, so code that compares families must expect them.
    EXPECT_EQ(font->family(), " Inter ");
    EXPECT_EQ(font->variant(), "Bold");
    EXPECT_EQ(font->source(), "google");
    EXPECT_EQ(font->fontName(), "Inter-Bold");
    EXPECT_EQ(font->type(), "ttf");
    EXPECT_EQ(font->displayName(), "Inter Bold");
    // `variantName` gives the variant if there is one and "Regular" if not, as the numeric variant
    // further down shows.
    EXPECT_EQ(font->variantName(), "Bold");
}

TEST(FontDescription, NeedsFourTextsAndTakesOptionalOnesOnlyAsText) {
    struct Case {
        std::string_view name;
        std::string_view json;
        bool reads;
    };
    // The first case is the smallest dictionary that reads. The others each drop or mistype one of
    // its four texts, and null counts as little as a number.
    const Case cases[] = {
        {"all four", R"({"family": "A", "font_name": "A", "display_name": "A", "extension": "otf"})", true},
        {"no extension", R"({"family": "A", "font_name": "A", "display_name": "A"})", false},
        {"no family", R"({"font_name": "A", "display_name": "A", "extension": "otf"})", false},
        {"numeric font name", R"({"family": "A", "font_name": 1, "display_name": "A", "extension": "otf"})", false},
        {"null display name", R"({"family": "A", "font_name": "A", "display_name": null, "extension": "otf"})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read(c.json).has_value(), c.reads);
    }

    // The variant 7 is not turned into "7", and the empty list is no source. Both read as absent
    // while the description itself still reads.
    const std::optional<FontDescription> numericVariant = read(
        R"({"family": "A", "font_name": "A", "display_name": "A", "extension": "otf", "variant": 7, "source": []})");
    ASSERT_TRUE(numericVariant.has_value());
    EXPECT_EQ(numericVariant->variant(), std::nullopt);
    EXPECT_EQ(numericVariant->source(), std::nullopt);
    EXPECT_EQ(numericVariant->variantName(), "Regular");
}

TEST(FontDescription, DebugDescriptionShowsTheOptionalVariant) {
    const FontDescription bold("Inter", "Bold", std::nullopt, "Inter-Bold", "ttf", "Inter Bold");
    EXPECT_EQ(bold.debugDescription(), R"(<FontDescription family: Inter variation: Optional("Bold") >)");

    const FontDescription plain("Inter", std::nullopt, std::nullopt, "Inter", "ttf", "Inter");
    EXPECT_EQ(plain.debugDescription(), "<FontDescription family: Inter variation: nil >");

    // Quotes inside the variant are escaped with a backslash, so the end of the quoted text stays
    // recognisable.
    const FontDescription quoted("Inter", "Say \"hi\"", std::nullopt, "Inter", "ttf", "Inter");
    EXPECT_EQ(quoted.debugDescription(), R"(<FontDescription family: Inter variation: Optional("Say \"hi\"") >)");
}

TEST(FontDescription, MetaValueMustBeADictionary) {
    EXPECT_EQ(fontDescriptionFromMetaValue(nlohmann::json("Inter")), std::nullopt);
    // An empty dictionary is of the right kind but lacks the four required texts.
    EXPECT_EQ(fontDescriptionFromMetaValue(nlohmann::json::object()), std::nullopt);
    EXPECT_TRUE(
        fontDescriptionFromMetaValue(
            nlohmann::json::parse(R"({"family": "A", "font_name": "A", "display_name": "A", "extension": "otf"})"))
            .has_value());
}

}  // namespace
}  // namespace plimo
