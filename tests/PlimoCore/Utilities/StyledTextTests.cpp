/*
 * Checks text that carries its attributes in runs: stretches that share one attribute set, kept in
 * order and joined when neighbours are equal. Most tests build a text, change it by appending or
 * by setting and removing attributes over a range, then compare the run layout or the attributes
 * at one position. Positions and lengths count UTF-8 bytes, not characters. Copies are
 * independent, and setColor and setValue return a new text instead of changing their receiver. The
 * death test at the end shows that a bad range or a value of the wrong type stops the process.
 */
#include "PlimoCore/Utilities/StyledText.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace plimo {
namespace {

using Attribute = StyledText::Attribute;
using Attributes = StyledText::Attributes;
using Color = StyledText::Color;
using Range = StyledText::Range;

const Color kRed{1, 0, 0, 1};
const Color kGrey{0.6, 0.6, 0.6, 1};

Attributes colored(const Color& color) {
    Attributes attributes;
    attributes.foregroundColor = color;
    return attributes;
}

// The runs as "location+length" texts, so a whole layout compares in one line.
std::string layout(const StyledText& text) {
    std::string result;
    for (const StyledText::Run& run : text.runs()) {
        // The space goes in before each run but the first, so a text without runs gives an empty
        // string.
        if (!result.empty()) {
            result += ' ';
        }
        result += std::to_string(run.range.location) + "+" + std::to_string(run.range.length);
    }
    return result;
}

TEST(StyledText, AppendKeepsEachPieceItsAttributesAndJoinsEqualNeighbours) {
    StyledText code;
    code.append("struct ", colored(kRed));
    code.append("MyColors {\n", colored(kGrey));
    code.append("}", colored(kGrey));

    EXPECT_EQ(code.text(), "struct MyColors {\n}");
    // "struct " is 7 bytes. The two grey pieces are 11 and 1 bytes and touch, so they become one
    // run of 12.
    EXPECT_EQ(layout(code), "0+7 7+12");
    Range range;
    EXPECT_EQ(code.attributesAt(3, &range).foregroundColor, kRed);
    // The range handed back is the whole run around position 3, not the part from there on.
    EXPECT_EQ(range, (Range{0, 7}));
    EXPECT_EQ(code.attributesAt(18, &range).foregroundColor, kGrey);
    EXPECT_EQ(range, (Range{7, 12}));
}

TEST(StyledText, AppendingStyledTextShiftsItsRunsAndAppendingItselfWorks) {
    StyledText text("ab", colored(kRed));
    StyledText tail("c", colored(kGrey));
    // Appending without attributes gives a plain piece; it does not take over the grey of the text
    // before it.
    tail.append("d");
    text.append(tail);
    EXPECT_EQ(text.text(), "abcd");
    EXPECT_EQ(layout(text), "0+2 2+1 3+1");
    EXPECT_FALSE(text.attributesAt(3).foregroundColor.has_value());

    // Source and target are the same object here, so the runs have to be taken as they were before
    // the append. The three old runs come again shifted by 4. Plain "d" meets red "a" at the seam,
    // so nothing joins there.
    text.append(text);
    EXPECT_EQ(text.text(), "abcdabcd");
    EXPECT_EQ(layout(text), "0+2 2+1 3+1 4+2 6+1 7+1");
}

TEST(StyledText, AddAttributesMergesOverPartOfARunAndKeepsOtherAttributes) {
    Attributes base = colored(kGrey);
    base.font = StyledText::Font::named("Menlo-Regular", 11);
    StyledText text("see https://a.example now", base);

    Attributes link;
    link.link = "https://a.example";
    link.underlineStyle = StyledText::LineStyle::single;
    // "see " takes 4 bytes and the address 17, so the run is cut at 4 and 21.
    text.addAttributes(link, Range{4, 17});

    EXPECT_EQ(layout(text), "0+4 4+17 21+4");
    const Attributes linked = text.attributesAt(10);
    EXPECT_EQ(linked.link, "https://a.example");
    EXPECT_EQ(linked.underlineStyle, StyledText::LineStyle::single);
    EXPECT_EQ(linked.foregroundColor, kGrey);
    EXPECT_EQ(linked.font, base.font);
    // The end of a range is exclusive: byte 21 is the first one after the link and keeps exactly
    // the base attributes.
    EXPECT_EQ(text.attributesAt(21), base);
}

TEST(StyledText, RemovingAnAttributeRejoinsRunsThatBecomeEqual) {
    StyledText text("abc", colored(kGrey));
    text.addAttribute(Attribute::kern, 1.5, Range{1, 1});
    EXPECT_EQ(layout(text), "0+1 1+1 2+1");
    // The range may cover bytes that never had the attribute. Once kern is gone from the middle,
    // all three runs are equal and have to become one again.
    text.removeAttribute(Attribute::kern, Range{0, 3});
    EXPECT_EQ(layout(text), "0+3");
    EXPECT_EQ(text, StyledText("abc", colored(kGrey)));
}

TEST(StyledText, SetAttributesReplacesEveryAttributeInTheRange) {
    Attributes base = colored(kGrey);
    base.cursor = StyledText::Cursor::iBeam;
    StyledText text("abcd", base);
    // Unlike addAttributes, this leaves nothing of the old set: the cursor is gone from bytes 2
    // and 3, or the comparison with plain red would fail.
    text.setAttributes(colored(kRed), Range{2, 2});
    EXPECT_EQ(text.attributesAt(3), colored(kRed));
    EXPECT_EQ(text.attributesAt(1), base);
}

TEST(StyledText, SetColorAndSetValueReturnCopiesAndLeaveTheReceiverAlone) {
    StyledText original("Signal", colored(kGrey));
    original.addAttribute(Attribute::underlineStyle, StyledText::LineStyle::single, Range{0, 3});
    // An independent copy to compare with, so that any change setColor made to its receiver would
    // show.
    const StyledText before = original;

    const StyledText red = original.setColor(kRed);
    EXPECT_EQ(original, before);
    EXPECT_EQ(red.text(), "Signal");
    // The underline splits the text into two runs, and the colour has to reach both while the
    // underline stays on the first 3 bytes only.
    for (const StyledText::Run& run : red.runs()) {
        EXPECT_EQ(run.attributes.foregroundColor, kRed);
    }
    EXPECT_EQ(red.attributesAt(0).underlineStyle, StyledText::LineStyle::single);
    EXPECT_FALSE(red.attributesAt(4).underlineStyle.has_value());

    StyledText::ParagraphStyle indented;
    indented.headIndent = 10;
    indented.firstLineHeadIndent = 5;
    const StyledText paragraph = original.setValue(indented, Attribute::paragraphStyle);
    EXPECT_EQ(paragraph.attributesAt(5).paragraphStyle, indented);
    EXPECT_FALSE(original.attributesAt(5).paragraphStyle.has_value());
}

TEST(StyledText, EmptyTextHasNoRunsAndNoAttributes) {
    const StyledText empty;
    EXPECT_TRUE(empty.runs().empty());
    EXPECT_TRUE(empty.allAttributes().empty());
    // Colouring an empty text must not leave a run of length zero, since equality would then fail.
    EXPECT_EQ(empty.setColor(kRed), StyledText());
    EXPECT_EQ(StyledText("", colored(kRed)), StyledText());

    StyledText appended;
    appended.append("", colored(kRed));
    EXPECT_TRUE(appended.runs().empty());
}

TEST(StyledText, AllAttributesReadsTheFirstCharacter) {
    StyledText text("a", colored(kRed));
    text.append("b", colored(kGrey));
    EXPECT_EQ(text.allAttributes(), colored(kRed));
}

TEST(StyledText, EqualityComparesTextAndAttributes) {
    StyledText built;
    built.append("ab", colored(kRed));
    built.append("cd", colored(kRed));
    // Equality does not depend on how a text was put together: two equal red pieces match one
    // piece of four bytes.
    EXPECT_EQ(built, StyledText("abcd", colored(kRed)));
    EXPECT_NE(built, StyledText("abcd", colored(kGrey)));
    EXPECT_NE(built, StyledText("abce", colored(kRed)));
}

TEST(StyledText, CopiesAreIndependentAfterEitherIsModified) {
    StyledText original("shared", colored(kGrey));
    StyledText copy = original;
    copy.append("!");
    copy.addAttribute(Attribute::foregroundColor, kRed, Range{0, 1});
    EXPECT_EQ(original, StyledText("shared", colored(kGrey)));
    EXPECT_EQ(copy.text(), "shared!");

    // The second half goes the other way round: here the source changes after the copy was made,
    // and the copy must keep its colour.
    StyledText other = original;
    original.removeAttribute(Attribute::foregroundColor, Range{0, 6});
    EXPECT_EQ(other, StyledText("shared", colored(kGrey)));
}

TEST(StyledText, AttributesGiveAndTakeValuesByKey) {
    Attributes attributes;
    attributes.setValue(Attribute::link, std::string("mailto:a@b.example"));
    attributes.setValue(Attribute::strikethroughColor, kRed);
    EXPECT_EQ(attributes.link, "mailto:a@b.example");
    // value() gives an optional holding a variant, hence the dereference before std::get, which
    // throws if another type is held.
    EXPECT_EQ(std::get<Color>(*attributes.value(Attribute::strikethroughColor)), kRed);
    EXPECT_FALSE(attributes.value(Attribute::font).has_value());
    // An empty optional clears the attribute.
    attributes.setValue(Attribute::link, std::nullopt);
    EXPECT_FALSE(attributes.link.has_value());

    Attributes extra;
    extra.underlineStyle = StyledText::LineStyle::doubleLine;
    // Only what is set in the argument is written over, so the strikethrough colour survives the
    // merge.
    attributes.merge(extra);
    EXPECT_EQ(attributes.underlineStyle, StyledText::LineStyle::doubleLine);
    EXPECT_EQ(attributes.strikethroughColor, kRed);
}

TEST(StyledText, RangesWorkOnMultibyteText) {
    StyledText text("Café ☕", colored(kGrey));  // "é" is 2 bytes, "☕" is 3
    // "Caf" is 3 bytes, "é" 2 and the space 1, so the cup starts at byte 6.
    text.addAttribute(Attribute::foregroundColor, kRed, Range{6, 3});
    EXPECT_EQ(layout(text), "0+6 6+3");
    // Byte 7 lies inside the cup. Reading there is allowed, whereas changing a range that starts
    // inside a character is not.
    EXPECT_EQ(text.attributesAt(7).foregroundColor, kRed);
}

TEST(StyledTextDeathTest, RangesOutsideTheTextOrInsideACharacterStop) {
    // The threadsafe style runs the test binary anew for each death check instead of going on in a
    // plain fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    StyledText text("Café", colored(kGrey));
    // The text is 5 bytes long and "é" takes bytes 3 and 4. So the first range ends past the text,
    // the second starts on the second byte of "é", and position 5 is already one too far. The last
    // call has a valid range, which leaves the value's type as the reason to stop.
    EXPECT_DEATH(text.addAttribute(Attribute::kern, 1.0, Range{2, 9}), "range outside the text");
    EXPECT_DEATH(text.addAttribute(Attribute::kern, 1.0, Range{4, 1}), "cuts a UTF-8 sequence");
    EXPECT_DEATH((void)text.attributesAt(5), "past the end");
    EXPECT_DEATH(text.addAttribute(Attribute::kern, std::string("1"), Range{0, 1}), "wrong type");
}

}  // namespace
}  // namespace plimo
