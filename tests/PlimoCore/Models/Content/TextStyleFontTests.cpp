/*
 * Checks how a text-style asset is turned into a font and into a preview text. Tests build the
 * asset's values by hand, pass them to resolveAssetFont or fontPreview, and compare the result
 * with the StyledText font they expect. A font that can't be loaded ends as the system font plus a
 * line on standard output, so such tests capture that output around the call. Tests that need a
 * real font file skip themselves when DejaVu Sans Bold isn't installed. The preview text is state
 * shared by the whole program, so the tests that change it put it back.
 */
#include "PlimoCore/Models/Content/TextStyleFont.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Fonts/FontLookup.hpp"

#include "tests/support/TempDir.hpp"

namespace plimo {
namespace {

// Goes through the dictionary reader, so a size such as "1.5em" is given as text and read the way
// a stored style's size is.
TextStyle styleOfSize(const std::string& size) {
    nlohmann::json::object_t dictionary;
    dictionary["size"] = size;
    return TextStyle::fromDictionary(dictionary);
}

// The default display name matters: the font-only preview test expects exactly "Display Name" as
// its text.
FontDescription describing(const std::string& fontName, const std::string& displayName = "Display Name") {
    return FontDescription("Family", std::nullopt, std::nullopt, fontName, "ttf", displayName);
}

// A text-style asset with a font description of `fontName` and no text style.
TextStyleAssetValues assetWithFont(const std::string& fontName) {
    TextStyleAssetValues asset;
    asset.id = "A1";
    asset.type = "TEXT_STYLE";
    // With no text style to take a size from, a caller that passes no size gets 13 points, and the
    // preview falls back to the font's display name.
    asset.fontDescription = describing(fontName);
    return asset;
}

// The DejaVu Sans Bold file, which the setup installs; none on a machine without it.
std::optional<std::filesystem::path> dejaVuBoldFile() {
    const std::optional<FontFace> face = findFontByPostScriptName("DejaVuSans-Bold");
    if (!face) {
        return std::nullopt;
    }
    return std::filesystem::path(face->file);
}

// The size passed in comes first, then the style's size, then 13. With "30px" and 20.0 the result
// is 20; with "1.5em" and no size it is 1.5 × 16 = 24. A size text that can't be read counts as no
// size, so "abc" gives 13.
TEST(AssetFont, SizeIsGivenElseTheStyleSizeElseThirteen) {
    struct Case {
        std::string_view name;
        std::optional<TextStyle> style;
        std::optional<double> size;
        double expected;
    };
    const Case cases[] = {
        {"given size wins", styleOfSize("30px"), 20.0, 20.0},
        {"em size times sixteen", styleOfSize("1.5em"), std::nullopt, 24.0},
        {"upper-case unit", styleOfSize("16PX"), std::nullopt, 16.0},
        {"unreadable size", styleOfSize("abc"), std::nullopt, 13.0},
        {"no text style", std::nullopt, std::nullopt, 13.0},
        {"style without size", TextStyle(), std::nullopt, 13.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(assetFontSize(c.style, c.size), c.expected);
    }
}

// An asset that describes no font isn't a failed load: it gets the system font at the style's
// size, 24 here, and fileMissing stays false.
TEST(AssetFont, WithoutFontDescriptionIsTheSystemFont) {
    TextStyleAssetValues asset;
    asset.textStyle = styleOfSize("1.5em");
    const AssetFont font = resolveAssetFont(asset, std::nullopt);
    EXPECT_EQ(font.font, StyledText::Font::system(24));
    EXPECT_FALSE(font.fileMissing);
}

TEST(AssetFont, InstalledFontIsFoundByExactPostScriptName) {
    if (!dejaVuBoldFile()) {
        GTEST_SKIP() << "DejaVu Sans Bold is not installed";
    }
    const AssetFont font = resolveAssetFont(assetWithFont("DejaVuSans-Bold"), 30.0);
    EXPECT_EQ(font.font.postScriptName, "DejaVuSans-Bold");
    EXPECT_EQ(font.font.family, "DejaVu Sans");
    EXPECT_EQ(font.font.pointSize, 30.0);
    // The path stays empty for a font found among the installed ones. It is filled when the font
    // comes from the asset's own file, as the download test checks.
    EXPECT_TRUE(font.font.file.empty());
}

TEST(AssetFont, FontThatIsNeitherInstalledNorDownloadedIsTheSystemFontAfterAConsoleLine) {
    // A name that differs only in case is another font: no substitute stands in.
    TextStyleAssetValues asset = assetWithFont("dejavusans-bold");
    // GoogleTest allows one capture of standard output at a time, so each capture has to be ended
    // by GetCapturedStdout before the next one starts.
    testing::internal::CaptureStdout();
    const AssetFont font = resolveAssetFont(asset, 12.0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Couldn't load font data for asset A1\n");
    EXPECT_EQ(font.font, StyledText::Font::system(12));
    EXPECT_FALSE(font.fileMissing);  // not downloaded: the file was never looked for
}

TEST(AssetFont, DownloadedFontLoadsFromTheAssetFile) {
    const std::optional<std::filesystem::path> source = dejaVuBoldFile();
    if (!source) {
        GTEST_SKIP() << "DejaVu Sans Bold is not installed";
    }
    const test::TempDir folder;
    const std::filesystem::path file = folder / "F1.ttf";
    std::filesystem::copy_file(*source, file);

    // The described name belongs to no installed font, so the lookup by name can't answer. Getting
    // "DejaVuSans-Bold" back then shows that name and family are read from the file and not copied
    // from the description.
    TextStyleAssetValues asset = assetWithFont("PlimoTest-NotInstalled");
    asset.isDownloaded = true;
    asset.fileURL = file;
    const AssetFont font = resolveAssetFont(asset, 15.0);
    EXPECT_EQ(font.font.postScriptName, "DejaVuSans-Bold");
    EXPECT_EQ(font.font.family, "DejaVu Sans");
    EXPECT_EQ(font.font.file, file.string());
    EXPECT_EQ(font.font.pointSize, 15.0);
    EXPECT_FALSE(font.fileMissing);
}

// Both cases end with the system font and the same console line; fileMissing is what tells them
// apart. It is true when a downloaded asset has no file at its path, and false when a file is
// there but holds no font. The size is 13, as neither a size nor a style is given.
TEST(AssetFont, DownloadedAssetWhoseFileIsGoneIsReportedMissing) {
    const test::TempDir folder;
    struct Case {
        std::string_view name;
        std::optional<std::string> contents;  // none: no file at all
        bool fileMissing;
    };
    const Case cases[] = {
        {"no file", std::nullopt, true},
        {"a file that is no font", "not a font", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case name goes into the file name, so a file written for one case can't supply the
        // one that another case needs to be absent.
        const std::filesystem::path file = folder / (std::string(c.name) + ".ttf");
        if (c.contents) {
            test::writeFile(file, *c.contents);
        }
        TextStyleAssetValues asset = assetWithFont("PlimoTest-NotInstalled");
        asset.isDownloaded = true;
        asset.fileURL = file;
        testing::internal::CaptureStdout();
        const AssetFont font = resolveAssetFont(asset, std::nullopt);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Couldn't load font data for asset A1\n");
        EXPECT_EQ(font.font, StyledText::Font::system(13));
        EXPECT_EQ(font.fileMissing, c.fileMissing);
    }
}

TEST(FontPreview, OnlyTextStyleAssetsHaveOne) {
    TextStyleAssetValues asset;
    asset.type = "PNG";
    // A text style is set so that the type "PNG" is what rules the preview out, not a lack of
    // something to show.
    asset.textStyle = TextStyle();
    EXPECT_EQ(fontPreview(asset, "Hello").text, std::nullopt);
}

// The style's transform applies to the caller's text and its "1.5em" becomes 24 points. The line
// break mode is clipping, unlike the preview without a style, which truncates the tail.
TEST(FontPreview, TextStyleSetsTheGivenTextInItsSizeAndTransform) {
    nlohmann::json::object_t dictionary;
    dictionary["size"] = "1.5em";
    dictionary["transform"] = "uppercase";
    TextStyleAssetValues asset;
    asset.type = "TEXT_STYLE";
    asset.textStyle = TextStyle::fromDictionary(dictionary);

    const AssetFontPreview preview = fontPreview(asset, "Hello");
    ASSERT_TRUE(preview.text.has_value());
    EXPECT_EQ(preview.text->text(), "HELLO");
    EXPECT_EQ(preview.text->allAttributes().font, StyledText::Font::system(24));
    EXPECT_EQ(preview.text->allAttributes().paragraphStyle->lineBreakMode, StyledText::LineBreakMode::clipping);
}

TEST(FontPreview, WithoutTextStyleShowsTheFontNameOrThePreviewTextAtEighteenPoints) {
    TextStyleAssetValues fontOnly = assetWithFont("PlimoTest-NotInstalled");
    // The font isn't installed, so resolving it prints the failure line. The capture here just
    // keeps that line out of the test output.
    testing::internal::CaptureStdout();
    const AssetFontPreview named = fontPreview(fontOnly, "ignored");
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(named.text.has_value());
    EXPECT_EQ(named.text->text(), "Display Name");
    const StyledText::Attributes attributes = named.text->allAttributes();
    EXPECT_EQ(attributes.font, StyledText::Font::system(18));
    EXPECT_EQ(attributes.paragraphStyle->lineBreakMode, StyledText::LineBreakMode::truncatingTail);

    // With neither a style nor a font description, the shared preview text is shown. It is read at
    // the time of the call, so a new text appears in the next preview.
    TextStyleAssetValues bare;
    bare.type = "TEXT_STYLE";
    EXPECT_EQ(fontPreview(bare, "ignored").text->text(), "The quick brown fox jumped over the moon");
    setPreviewText("Sphinx of black quartz");
    EXPECT_EQ(fontPreview(bare, "ignored").text->text(), "Sphinx of black quartz");
    // Later tests in the same program read this text too: the concurrency test accepts a text that
    // starts with "The quick".
    setPreviewText("The quick brown fox jumped over the moon");
}

// Threads 0 and 2 write while 1 and 3 read, 200 rounds each. A reader may see the starting text or
// either of the two written ones; a mixture of them matches none of the three checks.
TEST(PreviewTextConcurrency, ReadersSeeWholeTexts) {
    const std::string original = previewText();
    const std::vector<std::string> texts = {"first preview text", "second, somewhat longer preview text"};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        // The loop variable is captured by value because it changes while the threads run. The
        // texts can be captured by reference because the threads are joined before the vector goes
        // away.
        threads.emplace_back([&texts, i] {
            for (int round = 0; round < 200; ++round) {
                if (i % 2 == 0) {
                    setPreviewText(texts[static_cast<std::size_t>(round % 2)]);
                } else {
                    const std::string text = previewText();
                    EXPECT_TRUE(text == texts[0] || text == texts[1] || text.starts_with("The quick"));
                }
            }
        });
    }
    // The writers have to be finished before the original text is put back, or one of them could
    // overwrite it again.
    for (std::thread& thread : threads) {
        thread.join();
    }
    setPreviewText(original);
}

}  // namespace
}  // namespace plimo
