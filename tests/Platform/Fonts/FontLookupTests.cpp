/*
 * Looks fonts up by PostScript name on whatever machine runs the tests, so results are compared
 * with each other and not with fixed family names. The face that Menlo-Regular resolves to
 * supplies the exact name for further lookups, and those tests skip when there is none. Made-up
 * names must give nothing, or the caller's fallback.
 */
#include <optional>

#include <gtest/gtest.h>

#include "Platform/Fonts/FontLookup.hpp"

namespace plimo {
namespace {

TEST(FontLookup, MenloResolvesToTheMonospaceFamily) {
    const std::optional<FontFace> menlo = resolveFont("Menlo-Regular");
    if (!menlo) {
        GTEST_SKIP() << "no font is installed";
    }
    EXPECT_FALSE(menlo->family.empty());
    EXPECT_FALSE(menlo->file.empty());
    EXPECT_EQ(resolvedFontFamily("Menlo-Regular", "fallback"), menlo->family);

    // The face that stands in is itself found by its own exact name.
    if (!menlo->postScriptName.empty()) {
        const std::optional<FontFace> same = findFontByPostScriptName(menlo->postScriptName);
        ASSERT_TRUE(same.has_value());
        EXPECT_EQ(same->family, menlo->family);
        EXPECT_EQ(same->postScriptName, menlo->postScriptName);
    }
}

TEST(FontLookup, OtherMissingFontsHaveNoSubstitute) {
    EXPECT_EQ(findFontByPostScriptName("NoSuchFont-Regular"), std::nullopt);
    EXPECT_EQ(resolveFont("NoSuchFont-Regular"), std::nullopt);
    EXPECT_EQ(resolveFont(""), std::nullopt);
    EXPECT_EQ(resolvedFontFamily("NoSuchFont-Regular", "fallback"), "fallback");
}

TEST(FontLookup, PostScriptNamesMatchExactly) {
    const std::optional<FontFace> menlo = resolveFont("Menlo-Regular");
    if (!menlo || menlo->postScriptName.empty()) {
        GTEST_SKIP() << "no named font is installed";
    }
    std::string otherCase = menlo->postScriptName;
    for (char& c : otherCase) {
        // Swaps the case of ASCII letters and leaves other characters alone, so "Ab-1" becomes
        // "aB-1" and differs from the installed name in case only.
        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    EXPECT_EQ(findFontByPostScriptName(otherCase), std::nullopt);
}

}  // namespace
}  // namespace plimo
