// Font families and sources: equality, what a source takes from its family and
// variant, and the meta entries it gives the asset to be made.
#include <gtest/gtest.h>

#include "PlimoCore/Models/Catalog/FontFamily.hpp"
#include "PlimoCore/Models/Catalog/FontSource.hpp"

namespace plimo {
namespace {

// Equality ignores the faces, so a family listed without them equals the same family with them
// loaded. The source does count: an installed Roboto and a "google" Roboto are two families.
TEST(FontFamily, EqualByNameAndSourceWhateverTheFaces) {
    const FontFamily withFaces{"Roboto", "google", {{"Bold", "Roboto-Bold"}}};
    const FontFamily withoutFaces{"Roboto", "google", {}};
    EXPECT_EQ(withFaces, withoutFaces);
    EXPECT_NE(withFaces, (FontFamily{"Roboto", FontFamily::kInstalledSource, {}}));
    EXPECT_NE(withFaces, (FontFamily{"Roboto Mono", "google", {}}));
}

// The variant need not be one the family lists: "Bold Italic" is missing there and its font name
// is still taken. The variant's style name is dropped, and it does not fill style(), which is
// about text style.
TEST(FontSource, TakesSourceAndFamilyFromTheFamilyAndOnlyTheFontNameFromTheVariant) {
    const FontFamily family{"Roboto", "google", {{"Regular", "Roboto-Regular"}}};
    const FontSource source(family, FontVariant{"Bold Italic", "Roboto-BoldItalic"});
    const AssetSource& asAssetSource = source;
    EXPECT_EQ(asAssetSource.source(), "google");
    EXPECT_EQ(source.family(), "Roboto");
    EXPECT_EQ(source.fontName(), "Roboto-BoldItalic");
    EXPECT_EQ(source.style(), std::nullopt);
}

TEST(FontSource, MetaHasTheFontAndTheTextStyleOnlyWhenAStyleIsGiven) {
    const FontFamily family{"Inter", FontFamily::kInstalledSource, {}};
    const FontVariant variant{"Bold", "Inter-Bold"};
    // The installed source appears in the meta as the text "file", so this value is part of the
    // data format.
    const nlohmann::json font = {{"family", "Inter"}, {"font_name", "Inter-Bold"}, {"source", "file"}};
    struct Case {
        const char* name;
        std::optional<FontSource::Style> style;
        nlohmann::json meta;
    };
    // No style and an empty style differ: the first leaves out "text_style", the second writes an
    // empty object. Given values pass through with their JSON type, so 1.5 stays a number and a
    // null entry is kept. Only the keys are mapped, for example lineHeight to "line_height".
    const Case cases[] = {
        {"no style", std::nullopt, {{"font", font}}},
        {"empty style", FontSource::Style{}, {{"font", font}, {"text_style", nlohmann::json::object()}}},
        {"style",
         FontSource::Style{{TextStyle::Key::size, "16px"},
                           {TextStyle::Key::lineHeight, 1.5},
                           {TextStyle::Key::letterSpacing, nullptr},
                           {TextStyle::Key::alignment, "center"},
                           {TextStyle::Key::color, {{"r", 1}}},
                           {TextStyle::Key::decoration, "underline"},
                           {TextStyle::Key::transform, "uppercase"}},
         {{"font", font},
          {"text_style",
           {{"size", "16px"},
            {"line_height", 1.5},
            {"letter_spacing", nullptr},
            {"alignment", "center"},
            {"color", {{"r", 1}}},
            {"decoration", "underline"},
            {"transform", "uppercase"}}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(nlohmann::json(FontSource(family, variant, c.style).meta()), c.meta);
    }
}

}  // namespace
}  // namespace plimo
