/*
 * Checks that addLinkAttributes finds web addresses in a styled text and marks each in place with
 * its URL, an underline and a pointing-hand cursor. Attributes passed by the caller are put on the
 * links too and win over those defaults. Text in which no address is found stays equal to what it
 * was.
 */
#include "PlimoCore/Utilities/TextExtensions.hpp"

#include <gtest/gtest.h>

namespace plimo {
namespace {

using Attributes = StyledText::Attributes;

Attributes noteAttributes() {
    Attributes attributes;
    attributes.font = StyledText::Font::system(13);
    attributes.foregroundColor = StyledText::Color{0.16, 0.16, 0.16, 1};
    return attributes;
}

TEST(AddLinkAttributes, LinksEachAddressWithItsOwnURL) {
    StyledText note("a https://one.example b www.two.example", noteAttributes());
    addLinkAttributes(note);

    // The first address takes bytes 2 to 20, so byte 22 below is the "b" between the two links.
    const Attributes first = note.attributesAt(2);
    EXPECT_EQ(first.link, "https://one.example");
    EXPECT_EQ(first.underlineStyle, StyledText::LineStyle::single);
    EXPECT_EQ(first.cursor, StyledText::Cursor::pointingHand);
    EXPECT_EQ(first.font, noteAttributes().font);  // other attributes stay
    EXPECT_EQ(note.attributesAt(note.length() - 1).link, "http://www.two.example");
    EXPECT_EQ(note.attributesAt(0), noteAttributes());
    EXPECT_EQ(note.attributesAt(22), noteAttributes());  // the " b " between them
}

TEST(AddLinkAttributes, GivenAttributesWinOverTheDefaults) {
    StyledText note("https://one.example", noteAttributes());
    Attributes extra;
    extra.underlineStyle = StyledText::LineStyle::thick;
    extra.foregroundColor = StyledText::Color{0, 0, 1, 1};
    addLinkAttributes(note, extra);
    const Attributes link = note.allAttributes();
    EXPECT_EQ(link.underlineStyle, StyledText::LineStyle::thick);
    EXPECT_EQ(link.foregroundColor, (StyledText::Color{0, 0, 1, 1}));
    EXPECT_EQ(link.link, "https://one.example");
}

TEST(AddLinkAttributes, TextWithoutLinksIsUnchanged) {
    const StyledText before("file:///etc/passwd and javascript:alert(1)", noteAttributes());
    StyledText note = before;
    addLinkAttributes(note);
    EXPECT_EQ(note, before);
}

}  // namespace
}  // namespace plimo
