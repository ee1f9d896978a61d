/*
 * Checks the two text edits behind the note toolbar as plain functions, without a widget: toggling
 * list markers on lines and wrapping a selection in markers. Each call takes a text with a
 * selection start and length and returns a NoteEdit holding the new text, the selection to show
 * afterwards and whether anything changed. Both tests walk a table of such inputs and compare the
 * whole result at once, so a right text with a wrong selection still fails.
 */
#include <QString>
#include <ostream>
#include <gtest/gtest.h>

#include "PlimoApp/UI/CollectionViewCells/NoteMarkup.hpp"

namespace plimo::app {
namespace {}  // namespace

// Gives googletest a readable form of a NoteEdit in failure messages. It is found by
// argument-dependent lookup, which does not look into an unnamed namespace, so the function has to
// stay outside the one below.
void PrintTo(const NoteEdit& edit, std::ostream* out) {
    *out << '"' << edit.text.toStdString() << "\" selected at " << edit.selectionStart << " for "
         << edit.selectionLength << (edit.changed ? "" : " (unchanged)");
}

namespace {

// The part of a table row that both tests share. Positions and lengths count QString code units,
// with a line break as one.
struct NoteMarkupCase {
    const char* name;
    QString text;
    int start;
    int length;
    NoteEdit expected;
};

// The selection is widened to whole lines and the result selects them all. For "one", "two" with
// start 1 and length 5, both lines are numbered and the new selection is 0 for 13: six characters,
// a line break, six characters.
TEST(NoteMarkupTest, ToggleListNumbersStarsAndUndoesThem) {
    struct Case {
        NoteMarkupCase edit;
        bool ordered;
    };
    // The first selected line decides the direction: if it carries a marker the markers go,
    // otherwise they are added. A number counts as a marker with one digit but not with two, so
    // "10. ten" becomes "1. 10. ten".
    const Case cases[] = {
        {{"two plain lines numbered",
          QStringLiteral("one\ntwo"),
          1,
          5,
          {QStringLiteral("1. one\n2. two"), 0, 13, true}},
         true},
        {{"numbered lines lose their numbers",
          QStringLiteral("1. one\n2. two"),
          0,
          13,
          {QStringLiteral("one\ntwo"), 0, 7, true}},
         true},
        {{"a two-digit number is numbered again",
          QStringLiteral("10. ten\neleven"),
          0,
          14,
          {QStringLiteral("1. 10. ten\n2. eleven"), 0, 20, true}},
         true},
        {{"only the selected lines",
          QStringLiteral("head\none\ntwo\ntail"),
          6,
          5,
          {QStringLiteral("head\n1. one\n2. two\ntail"), 5, 13, true}},
         true},
        {{"a starred first line loses its stars",
          QStringLiteral("* one\ntwo"),
          0,
          9,
          {QStringLiteral("one\ntwo"), 0, 7, true}},
         false},
        {{"mixed stars and spaces all go",
          QStringLiteral("* one\n ** two"),
          0,
          12,
          {QStringLiteral("one\ntwo"), 0, 7, true}},
         false},
        {{"a plain first line: only unstarred lines gain a star",
          QStringLiteral("one\n* two"),
          0,
          9,
          {QStringLiteral("* one\n* two"), 0, 11, true}},
         false},
        {{"an empty text gains a star", QString(), 0, 0, {QStringLiteral("* "), 0, 2, true}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit.name);
        EXPECT_EQ(NoteMarkup::toggleList(c.edit.text, c.edit.start, c.edit.length, c.ordered), c.edit.expected);
    }
}

// Wrapping keeps the inner text selected, so the same call again undoes it: "word" at 2 becomes
// "**word**" with the selection at 4, and wrapping that selection restores the text and the 2.
TEST(NoteMarkupTest, WrapSelectionWrapsUnwrapsAndSelectsTheLinkAddress) {
    struct Case {
        NoteMarkupCase edit;
        QString prefix;
        QString suffix;
    };
    // In the link row the brackets push "docs" to 5 to 8, so "url" starts at 11 and is selected
    // for overtyping. In the row with two bare stars, the selection is shorter than the four
    // characters of a bold prefix and suffix, so it is wrapped rather than stripped. In the last
    // row, a length of 9 from position 1 in "ab" is cut to 1.
    const Case cases[] = {
        {{"bold around a word", QStringLiteral("a word here"), 2, 4, {QStringLiteral("a **word** here"), 4, 4, true}},
         NoteMarkup::kBold,
         NoteMarkup::kBold},
        {{"bold again around the inner word restores",
          QStringLiteral("a **word** here"),
          4,
          4,
          {QStringLiteral("a word here"), 2, 4, true}},
         NoteMarkup::kBold,
         NoteMarkup::kBold},
        {{"a selection holding its markers is unwrapped",
          QStringLiteral("a _word_"),
          2,
          6,
          {QStringLiteral("a word"), 2, 4, true}},
         NoteMarkup::kItalic,
         NoteMarkup::kItalic},
        {{"a link selects url", QStringLiteral("see docs"), 4, 4, {QStringLiteral("see [docs](url)"), 11, 3, true}},
         NoteMarkup::kLinkPrefix,
         NoteMarkup::kLinkSuffix},
        {{"a link around nothing", QStringLiteral("x"), 1, 0, {QStringLiteral("x[](url)"), 4, 3, true}},
         NoteMarkup::kLinkPrefix,
         NoteMarkup::kLinkSuffix},
        {{"markers only are wrapped again, nothing cut",
          QStringLiteral("**"),
          0,
          2,
          {QStringLiteral("******"), 2, 2, true}},
         NoteMarkup::kBold,
         NoteMarkup::kBold},
        {{"markers at the text's edges are not read outside it",
          QStringLiteral("*x*"),
          0,
          3,
          {QStringLiteral("***x***"), 2, 3, true}},
         NoteMarkup::kBold,
         NoteMarkup::kBold},
        {{"a selection past the end is kept inside", QStringLiteral("ab"), 1, 9, {QStringLiteral("a_b_"), 2, 1, true}},
         NoteMarkup::kItalic,
         NoteMarkup::kItalic},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit.name);
        EXPECT_EQ(NoteMarkup::wrapSelection(c.edit.text, c.edit.start, c.edit.length, c.prefix, c.suffix),
                  c.edit.expected);
    }
}

}  // namespace
}  // namespace plimo::app
