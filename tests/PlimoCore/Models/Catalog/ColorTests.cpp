/*
 * Tests how a stored colour is filled, read back and turned into text. The cases build a Color in
 * the fixture's main context, then update it from a ColorValue or from server JSON, or export it
 * as a hash, JSON, code or pasteboard text. The stored hue is in degrees and the other components
 * in percent, whereas ColorValue counts from 0 to 1. The name needs the most care, because some
 * getters fill in a missing one and store it.
 */
#include "PlimoCore/Models/Catalog/Color.hpp"

#include <gtest/gtest.h>

#include "Platform/Crypto/Digest.hpp"
#include "Platform/Pasteboard/MemoryPasteboard.hpp"
#include "Platform/Store/ObjectContext.hpp"
#include "PlimoCore/Colors/WaddaColor.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "tests/support/CatalogFixture.hpp"

namespace plimo::test {
namespace {

using json = nlohmann::json;

class ColorTest : public CatalogFixture {
protected:
    // The context keeps the new object, so a caller may drop the returned pointer, as the deletion
    // test does. Leaving out `name` stores no name at all, which is not the same as a blank one:
    // variableName() treats the two differently.
    std::shared_ptr<Color> makeColor(float hue, float saturation, float brightness, float alpha,
                                     std::optional<std::string> name = std::nullopt,
                                     const std::shared_ptr<Asset>& asset = nullptr) {
        auto color = main().insertNewObject<Color>(Color::entityName);
        color->setHue(hue);
        color->setSaturation(saturation);
        color->setBrightness(brightness);
        color->setAlpha(alpha);
        color->setName(std::move(name));
        if (asset) {
            color->setAsset(asset);
        }
        return color;
    }
};

// Each component is written with at most five decimals and at least one, and the four texts are
// joined by underscores in the order hue, saturation, brightness, alpha. So 33.333332 gives
// "33.33333" and 120 gives "120.0". A change to this format changes the hash of colours whose
// values stayed the same.
TEST_F(ColorTest, TheContentHashIsTheSHA1OfTheFourComponentTexts) {
    struct Case {
        float hue, saturation, brightness, alpha;
        const char* text;
    };
    const Case cases[] = {
        {120, 100, 100, 100, "120.0_100.0_100.0_100.0"},
        {210.5F, 33.333332F, 50, 80, "210.5_33.33333_50.0_80.0"},
        {0, 0, 0, 0, "0.0_0.0_0.0_0.0"},
        // 359.99999 is 360 at 32 bits; 1/64 = 0.015625 is a tie that rounds to even.
        {359.99999F, 0.015625F, 12.345675F, 100, "360.0_0.01562_12.34568_100.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto color = makeColor(c.hue, c.saturation, c.brightness, c.alpha);
        EXPECT_EQ(color->fileHash(), hexString(sha1(c.text)));
        // A SHA-1 digest has 20 bytes, so its hex text has 40 digits.
        EXPECT_EQ(color->fileHash().size(), 40U);
    }
}

// One update writes to two objects: the colour takes the values and a name derived from them,
// replacing "Old name", and its asset takes the matching file hash.
TEST_F(ColorTest, UpdatingFromAColourStoresItsValuesNameAndTheAssetHash) {
    const ColorValue colors[] = {
        ColorValue(1, 0, 0, 1),
        ColorValue(0.2, 0.4, 0.6, 0.5),
        ColorValue::fromHSB(0.3333333, 0.123, 0.987, 0.01),
    };
    for (const ColorValue& value : colors) {
        SCOPED_TRACE(value.hashID());
        auto asset = makeAsset("A1", AssetType::color);
        auto color = makeColor(0, 0, 0, 0, "Old name", asset);
        color->update(value);
        // The left side is computed from the stored 32-bit components and the right side from the
        // ColorValue itself, so they agree only while the conversion to degrees and percent keeps
        // the decimals that are hashed.
        EXPECT_EQ(color->fileHash(), colorFileHash(value));
        EXPECT_EQ(asset->fileHash(), colorFileHash(value));
        EXPECT_EQ(color->name(), colorName(value));
        // The next round makes an asset with the same id "A1", so this one has to go first.
        main().deleteObject(*asset);
    }
    // A colour without an asset can be updated too. The values are scaled on the way in: an alpha
    // of 0.5 is stored as 50, and pure red becomes hue 0 with saturation and brightness at 100.
    auto red = makeColor(0, 0, 0, 0);
    red->update(ColorValue(1, 0, 0, 0.5));
    EXPECT_EQ(red->hue(), 0.0F);
    EXPECT_EQ(red->saturation(), 100.0F);
    EXPECT_EQ(red->brightness(), 100.0F);
    EXPECT_EQ(red->alpha(), 50.0F);
}

// colorName() is a getter that can write: for a blank or missing name it stores the thesaurus name
// on the object. A usable name is only trimmed in the answer. " Sky " is returned as "Sky" but
// stays stored with its blanks, so after a save the read leaves no change behind.
TEST_F(ColorTest, ABlankNameIsReplacedByTheThesaurusNameAndKept) {
    auto blank = makeColor(0, 100, 100, 100, "  \n");
    const std::string thesaurus = colorName(ColorValue(1, 0, 0, 1));
    EXPECT_EQ(blank->colorName(), thesaurus);
    EXPECT_EQ(blank->name(), thesaurus);

    auto unnamed = makeColor(0, 100, 100, 100);
    EXPECT_EQ(unnamed->colorName(), thesaurus);
    EXPECT_EQ(unnamed->name(), thesaurus);

    auto sky = makeColor(200, 50, 90, 100, " Sky ");
    main().save();
    EXPECT_EQ(sky->colorName(), "Sky");
    EXPECT_EQ(sky->name(), " Sky ");
    EXPECT_FALSE(sky->hasChanges());
}

// Unlike the update from a ColorValue, this one leaves the asset's file hash alone. Numbers may
// come as text with blanks around them, `true` counts as 1, and a name that is not text clears the
// stored one.
TEST_F(ColorTest, UpdatingFromServerJSONReadsEveryFieldForgivingly) {
    auto color = makeColor(1, 2, 3, 4, "Old", makeAsset("A1", AssetType::color));
    color->asset()->setFileHash("server-hash");
    color->setCoverage(12);
    color->update(json{{"hue", " 210 "}, {"saturation", 50}, {"alpha", true}, {"name", 7}});
    EXPECT_EQ(color->hue(), 210.0F);
    EXPECT_EQ(color->saturation(), 50.0F);
    EXPECT_EQ(color->brightness(), 0.0F);  // absent: 0, not the old value
    EXPECT_EQ(color->alpha(), 1.0F);
    EXPECT_EQ(color->name(), std::nullopt);
    EXPECT_EQ(color->coverage(), 0.0);
    EXPECT_EQ(color->asset()->fileHash(), "server-hash");

    // Text that is no number, such as "abc", reads as 0 and does not keep the earlier 210.
    color->update(json{{"name", "Leaf"}, {"coverage", "0.25"}, {"hue", "abc"}});
    EXPECT_EQ(color->name(), "Leaf");
    EXPECT_EQ(color->coverage(), 0.25);
    EXPECT_EQ(color->hue(), 0.0F);
}

// Numbers go out as text, the four components in the same form as in the content hash. A missing
// name or coverage becomes an empty text, so the keys are present either way.
TEST_F(ColorTest, ServerJSONIsSixTexts) {
    auto plain = makeColor(120, 100, 100, 100);
    EXPECT_EQ(plain->jsonValue(), (json{{"name", ""},
                                        {"hue", "120.0"},
                                        {"saturation", "100.0"},
                                        {"brightness", "100.0"},
                                        {"alpha", "100.0"},
                                        {"coverage", ""}}));
    auto named = makeColor(210.5F, 33.333332F, 0.5F, 80, "Sea");
    named->setCoverage(0.25);
    EXPECT_EQ(named->jsonValue(), (json{{"name", "Sea"},
                                        {"hue", "210.5"},
                                        {"saturation", "33.33333"},
                                        {"brightness", "0.5"},
                                        {"alpha", "80.0"},
                                        {"coverage", "0.25"}}));
    // Coverage does not follow the component format: 100 is written "100", not "100.0".
    named->setCoverage(100);
    EXPECT_EQ(named->jsonValue()["coverage"], "100");
}

// The hex form has no place for alpha, so displayString() adds it as a percentage. In code, a
// colour that is not opaque is written as rgba, and the blank in "Signal Red" becomes a hyphen in
// the Less variable.
TEST_F(ColorTest, TextsAndCodeComeFromTheStoredValues) {
    auto red = makeColor(0, 100, 100, 50, "Signal Red");
    EXPECT_EQ(red->string(Color::Format::RGB), "rgba(255, 0, 0, 0.50)");
    EXPECT_EQ(red->string(Color::Format::Hex), "#FF0000");
    EXPECT_EQ(red->componentString(Color::Format::HSB), "0, 100%, 100%, 0.50");
    EXPECT_EQ(red->displayString(), "#FF0000 50%");
    EXPECT_EQ(red->string("name"), "Signal Red");  // the stored attribute, as on every object
    EXPECT_EQ(red->colorCodeForLanguage(CodeLanguage::Less, CodeOptions::None).text(),
              "@Signal-Red: rgba(255, 0, 0, 0.50);");

    MemoryPasteboard pasteboard;
    (void)pasteboard.setString("before");
    // Copying replaces what the pasteboard held, hence one item and no "before". Full brightness
    // at full saturation is a lightness of 50% in HSL.
    EXPECT_TRUE(red->copyToPasteboard(Color::Format::HSL, pasteboard));
    EXPECT_EQ(pasteboard.items().size(), 1U);
    EXPECT_EQ(pasteboard.string(), "hsla(0, 100%, 50%, 0.50)");
}

// Only an asset of type color lends its name to the code. With an image asset the colour's own
// name is used, as an image may hold several colours.
TEST_F(ColorTest, CodeNamesComeFromAColourAssetOrTheColourAndKeepTheThesaurusName) {
    auto colorAsset = makeAsset("A1", AssetType::color);
    colorAsset->setName("  Deep Sky Blue ");
    auto ofColorAsset = makeColor(195, 100, 100, 100, "Ignored", colorAsset);
    EXPECT_EQ(ofColorAsset->codeName(), "Deep Sky Blue");
    EXPECT_EQ(ofColorAsset->variableName(CodeLanguage::IOSSwift), "deepSkyBlue");

    auto image = makeAsset("A2", AssetType::png);
    image->setName("Photo");
    // A blank name gives an empty variable name here and stays as it is, although colorName()
    // would replace it. Only a name that is absent gets the thesaurus name stored, as the next
    // case shows.
    auto blankOfImage = makeColor(0, 100, 100, 100, "   ", image);
    EXPECT_EQ(blankOfImage->variableName(CodeLanguage::Sass), "");
    EXPECT_EQ(blankOfImage->name(), "   ");

    auto unnamed = makeColor(0, 100, 100, 100, std::nullopt, image);
    const std::string thesaurus = colorName(ColorValue(1, 0, 0, 1));
    EXPECT_FALSE(unnamed->variableName(CodeLanguage::AndroidResource).empty());
    EXPECT_EQ(unnamed->name(), thesaurus);
}

// Opaque colours are written as hex and others as rgba, one line for each in the given order. An
// empty list still yields the Swift struct around it.
TEST_F(ColorTest, SnippetsGatherEveryColour) {
    const std::shared_ptr<Color> colors[] = {makeColor(0, 100, 100, 100, "Signal Red"),
                                             makeColor(120, 100, 100, 50, "Leaf")};
    EXPECT_EQ(Color::snippetForColors(colors, CodeLanguage::Sass).text(),
              "$Signal-Red: #FF0000;\n$Leaf: rgba(0, 255, 0, 0.50);");
    EXPECT_EQ(Color::snippetForColors({}, CodeLanguage::IOSSwift).text(), "struct MyColors {\n}");
}

// Deleting the asset must take its colours along. The first save stores both objects, and the
// count after the second shows that no colour outlives its asset.
TEST_F(ColorTest, ColoursAreDeletedWithTheirAsset) {
    auto asset = makeAsset("A1", AssetType::color);
    makeColor(0, 100, 100, 100, std::nullopt, asset);
    main().save();
    // This has to stop the test on failure, because front() on an empty list is undefined.
    ASSERT_EQ(asset->colors().size(), 1U);
    EXPECT_EQ(asset->primaryColor(), asset->colors().front());
    main().deleteObject(*asset);
    main().save();
    EXPECT_EQ(main().count(FetchRequest(std::string(Color::entityName))), 0U);
}

}  // namespace
}  // namespace plimo::test
