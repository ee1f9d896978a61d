/*
 * Checks the rules behind the text style card without a grid, fonts or files. One function turns
 * four facts about an asset and its font into a status; others turn that status and an optional
 * style text into the strings of the toolbar. Both tests are tables, so a new state or wording is
 * one more row.
 */
#include <gtest/gtest.h>

#include "PlimoApp/UI/CollectionViewCells/TextStyleStatus.hpp"

namespace plimo::app {
namespace {

TEST(TextStyleStatusTest, StatusFromWhatTheAssetAndFontconfigKnow) {
    struct Case {
        const char* name;
        TextStyleFacts facts;
        TextStyleStatus expected;
    };
    // The checks have an order. A missing font description wins over all else, and a pending
    // download wins even when the font is already known. Without an asset there is nothing to wait
    // for, so the false download flag in the last row does not mean loading.
    const Case cases[] = {
        {"no font description", {false, true, true, true}, TextStyleStatus::noFont},
        {"file not yet downloaded", {true, true, false, true}, TextStyleStatus::downloading},
        {"downloaded and known", {true, true, true, true}, TextStyleStatus::installed},
        {"downloaded and missing", {true, true, true, false}, TextStyleStatus::ready},
        {"no asset, missing", {true, false, false, false}, TextStyleStatus::ready},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(textStyleStatus(c.facts), c.expected);
    }
}

TEST(TextStyleStatusTest, ToolbarTexts) {
    const QString bullet = QStringLiteral("\u2022\u00A0");
    struct Case {
        const char* name;
        TextStyleStatus status;
        std::optional<QString> style;
        QStringList expected;
    };
    const std::optional<QString> inter = textStyleString(true, QStringLiteral("Inter Bold"), QStringLiteral("24px"));
    // A bare font yields no style text, so "Installed" stands alone. With noFont there is no state
    // text in front, so the bullet that would separate the two is dropped as well.
    const Case cases[] = {
        {"missing font with a style",
         TextStyleStatus::ready,
         inter,
         {QStringLiteral("Not installed \u2022"), QStringLiteral("Install"), bullet + "Inter Bold  24px"}},
        {"a bare installed font",
         TextStyleStatus::installed,
         textStyleString(false, QStringLiteral("Inter"), {}),
         {QStringLiteral("Installed")}},
        {"loading", TextStyleStatus::downloading, inter, {QStringLiteral("Loading..."), bullet + "Inter Bold  24px"}},
        {"no font description: default font without bullet",
         TextStyleStatus::noFont,
         textStyleString(true, std::nullopt, QStringLiteral("12px")),
         {QStringLiteral("Default font  12px")}},
        {"no size: the name alone",
         TextStyleStatus::noFont,
         textStyleString(true, QStringLiteral("Inter"), {}),
         {QStringLiteral("Inter")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(textStyleToolbarTexts(c.status, c.style), c.expected);
    }
}

}  // namespace
}  // namespace plimo::app
