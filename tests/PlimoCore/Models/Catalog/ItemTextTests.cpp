/*
 * Checks the text of notes and headings: how such items are made, how typed text is held apart
 * from the stored content until it is committed, and how either becomes styled text for display.
 * An item keeps the styled text it has built, so many tests ask for it before and after an edit, a
 * commit, a merge or a change of type to catch a stale one. The last tests call the Markdown
 * renderer for notes directly, with tables of source strings and the text or formatting they must
 * give.
 */
#include <chrono>

#include <gtest/gtest.h>

#include "Platform/Dispatch/DispatchQueue.hpp"
#include "PlimoCore/Errors/InternalError.hpp"
#include "PlimoCore/Models/Catalog/InlineNoteMarkdown.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Utilities/DrawingTheme.hpp"
#include "tests/support/KitFixture.hpp"

namespace plimo::test {
namespace {

using ItemTextTest = KitFixture;

// The runs of `text` that carry a link, as "text -> url".
std::vector<std::string> links(const StyledText& text) {
    std::vector<std::string> found;
    for (const auto& run : text.runs()) {
        if (run.attributes.link) {
            // Run ranges are used as byte offsets into the UTF-8 text, which is what substr takes.
            found.push_back(text.text().substr(run.range.location, run.range.length) + " -> " + *run.attributes.link);
        }
    }
    return found;
}

TEST_F(ItemTextTest, NewTextItemsTakeTheirTextOrADefault) {
    auto section = makeSection(*draft, "G1");
    // Given text is trimmed. Blank or missing text gives way to a default, "Add a note..." for a
    // note and "Heading" for a heading.
    const auto note = Item::createTextItem(std::string("  Remember  "), *draft);
    EXPECT_EQ(note->content(), "Remember");
    EXPECT_EQ(note->itemType(), ItemType::inlineNote);
    EXPECT_EQ(note->section(), nullptr);
    EXPECT_TRUE(note->hasUpdates());
    EXPECT_EQ(note->createdBy(), "42");
    EXPECT_EQ(note->id().size(), 36U);
    EXPECT_EQ(Item::createTextItem(std::nullopt, *draft)->content(), "Add a note...");

    const auto heading = Item::heading(std::string("   "), *section);
    EXPECT_EQ(heading->content(), "Heading");
    EXPECT_EQ(heading->itemType(), ItemType::heading);
    EXPECT_EQ(heading->section(), section);
    EXPECT_EQ(heading->sectionID(), "G1");
    // The first item of an empty section gets order 0 and the next one 10, which leaves room for
    // orders in between.
    EXPECT_EQ(heading->displayOrder(), 0);
    const auto second = Item::inlineNote(std::nullopt, *section);
    EXPECT_EQ(second->content(), "Add a note...");
    EXPECT_EQ(second->displayOrder(), 10);
    // The third argument is the item to be placed before. That one has order 0, so the new order
    // must come out below zero.
    const auto first = Item::heading(std::string("Top"), *section, heading);
    EXPECT_EQ(first->content(), "Top");
    EXPECT_LT(first->displayOrder(), heading->displayOrder());
}

TEST_F(ItemTextTest, TextItemsAreMadeOnlyInTheDraft) {
    auto released = makeVersion("K1", 3);
    auto section = makeSection(*released, "G1");
    // Counted before the two refused calls, so that an item created and then abandoned by either
    // of them would show.
    const std::size_t before = PMObject::count<Item>(std::nullopt, &main());
    EXPECT_THROW(Item::createTextItem(std::string("x"), *released), SyncErrorException);
    EXPECT_THROW(Item::inlineNote(std::string("x"), *section), SyncErrorException);
    EXPECT_EQ(PMObject::count<Item>(std::nullopt, &main()), before);
    // With the context emptied the draft can no longer take an item, and this is reported as an
    // internal error, not as the sync error that a released version gives.
    main().reset();  // the fixture's objects go with the context
    try {
        (void)Item::createTextItem(std::string("x"), *draft);
        ADD_FAILURE() << "a text item was made";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code(), make_error_code(InternalError::unknown));
    }
}

TEST_F(ItemTextTest, EmptyTextItemsShowAPlaceholder) {
    auto heading = makeItem(*draft, "H", ItemType::heading);
    // An empty heading shows "Header", not the "Heading" that a new one is given as content, and
    // the placeholder already has the heading's 24-point bold face.
    const StyledText shown = heading->attributedString();
    EXPECT_EQ(shown.text(), "Header");
    const auto font = shown.allAttributes().font;
    ASSERT_TRUE(font.has_value());
    EXPECT_EQ(font->pointSize, 24);
    EXPECT_EQ(font->weight, StyledText::FontWeight::bold);
    EXPECT_EQ(shown.allAttributes().foregroundColor, themeDarkTextColor());

    auto note = makeItem(*draft, "N", ItemType::inlineNote);
    // Line breaks alone count as empty, for the shown text and for currentContent alike. Text
    // being edited then takes over from the stored content in both.
    note->setContent("\n\n");
    EXPECT_EQ(note->attributedString().text(), "Add text here...");
    EXPECT_EQ(note->attributedString().allAttributes().font->pointSize, 13);
    EXPECT_EQ(note->currentContent(), std::nullopt);
    note->setEditingContent("x");
    EXPECT_EQ(note->currentContent(), "x");
    EXPECT_EQ(note->attributedString().text(), "x");
}

TEST_F(ItemTextTest, CommittingTheTypedText) {
    struct Case {
        const char* name;
        ItemType type;
        std::optional<std::string> stored;
        std::string typed;
        bool result;
        std::optional<std::string> storedAfter;
        bool marked;
    };
    // The result says whether cleaning changed what was typed, not whether something was stored:
    // "Same  " gives true and stores nothing, while "Title" gives false and is stored. `marked`
    // follows the stored text. In the last row a no-break space and an em space collapse into one
    // plain space; its literal is split because the B would otherwise be read as part of the hex
    // escape before it.
    const Case cases[] = {
        {"a heading collapses its white space", ItemType::heading, "Old", "  Big \t news\nto day ", true,
         "Big news to day", true},
        {"a note keeps its lines", ItemType::inlineNote, "Old", "line one\nline two", false, "line one\nline two",
         true},
        {"the same text stores nothing", ItemType::inlineNote, "Same", "Same", false, "Same", false},
        {"a leading space is trimmed", ItemType::inlineNote, "Old", " New", true, "New", true},
        {"a trimmed text equal to the stored one", ItemType::inlineNote, "Same", "Same  ", true, "Same", false},
        {"no stored text counts as different", ItemType::heading, std::nullopt, "Title", false, "Title", true},
        {"a heading of Unicode spaces", ItemType::heading, "Old",
         "A\xC2\xA0\xE2\x80\x83"
         "B",
         true, "A B", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto item = makeItem(*draft, c.name, c.type);
        item->setContent(c.stored);
        item->setHasUpdates(false);
        item->setEditingContent(c.typed);
        // Builds the display text before the commit, so that a stale one would still be around to
        // be shown afterwards.
        const StyledText& cached = item->attributedString();
        EXPECT_EQ(cached.text(), c.typed);
        EXPECT_EQ(item->commitEditingContent(), c.result);
        EXPECT_EQ(item->content(), c.storedAfter);
        EXPECT_EQ(item->hasUpdates(), c.marked);
        // A true result drops the display text built from what was typed.
        EXPECT_EQ(item->attributedString().text(), c.result ? *c.storedAfter : c.typed);
    }
}

// A sync pull or another context's save may touch a note while it is being typed: the
// merge into the main context must not lose what was typed, and the commit stores it
// (over a content saved meanwhile).
TEST_F(ItemTextTest, TypingSurvivesABackgroundSaveOfTheItem) {
    struct Case {
        const char* name;
        const char* key;
        Value value;
    };
    const Case cases[] = {
        {"the last-sync date", "lastSync", Value(at(60))},
        {"the display order", "displayOrder", Value(5.0)},
        {"the content itself", "content", Value("Saved elsewhere")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto note = makeItem(*draft, c.name, ItemType::inlineNote);
        note->setContent("Before");
        // Saved first, so that the other context can find the item and the note has no pending
        // change of its own when the merge arrives.
        main().save();
        ASSERT_FALSE(note->hasChanges());
        note->setEditingContent("Typed so far");
        EXPECT_EQ(note->attributedString().text(), "Typed so far");

        const ObjectID id = note->objectID();
        // Changes the other context's own copy of the item, and waits for the block to end.
        // saveBackgroundContext returns the error, so no value means the save succeeded.
        background().performAndWait([&] {
            auto copy = background().existingObject(id);
            ASSERT_TRUE(copy);
            copy->setValue(c.key, c.value);
            EXPECT_EQ(stack->saveBackgroundContext(), std::nullopt);
        });
        // The merge reaches the main context through the main queue, so that queue is run until
        // the new value shows, for at most 30 seconds. Checking earlier could pass before the
        // merge had a chance to disturb the typing.
        ASSERT_TRUE(drainMainQueueUntil([&] { return note->value(c.key) == c.value; }, std::chrono::seconds(30)));

        EXPECT_EQ(note->currentContent(), "Typed so far");
        EXPECT_EQ(note->attributedString().text(), "Typed so far");
        // False, because the typed text needed no cleaning. It is stored all the same, in the
        // third case over "Saved elsewhere".
        EXPECT_FALSE(note->commitEditingContent());
        EXPECT_EQ(note->content(), "Typed so far");
        // Saving and then refreshing makes the last check speak for the stored row and not just
        // for the value the note was holding.
        main().save();
        main().refresh(*note, false);
        EXPECT_EQ(note->content(), "Typed so far");
    }
}

TEST_F(ItemTextTest, CommittingBlankTextTrashesTheItem) {
    auto note = makeItem(*draft, "N", ItemType::inlineNote);
    note->setContent("Keep");
    EXPECT_FALSE(note->commitEditingContent());  // nothing being edited
    // Committing blank text moves the item to the trash and leaves the stored content alone, so
    // the old words are still there if the note is restored.
    note->setEditingContent(" \n ");
    EXPECT_FALSE(note->commitEditingContent());
    EXPECT_EQ(note->status(), "trashed");
    EXPECT_EQ(note->content(), "Keep");

    auto released = makeVersion("K1", 1);
    auto fixed = makeItem(*released, "R", ItemType::inlineNote);
    fixed->setContent("Old");
    fixed->setEditingContent("");
    EXPECT_FALSE(fixed->commitEditingContent());
    EXPECT_EQ(fixed->status(), "active");  // a released version's item is not trashed
    EXPECT_EQ(fixed->content(), "Old");
}

TEST_F(ItemTextTest, RawTextShowsTheSourceAndIsNeverKept) {
    auto note = makeItem(*draft, "N", ItemType::inlineNote);
    note->setContent("1. one\n2. two");
    // The raw text is asked for before and after a change of content: it must follow the new text
    // and not be kept from the first call, unlike the formatted text, which is kept.
    EXPECT_EQ(note->rawAttributedString().text(), "1. one\n2. two");
    EXPECT_EQ(note->attributedString().text(), "1. one\n2. two");
    note->setContent("changed");
    EXPECT_EQ(note->rawAttributedString().text(), "changed");
}

// Content changed outside editing (the service's record, a paste) shows at once,
// formatted from the new text.
TEST_F(ItemTextTest, ChangedContentIsShownWithItsOwnFormatting) {
    // Collects the bold parts of a text; runs without a font are passed over.
    const auto boldRuns = [](const StyledText& text) {
        std::vector<std::string> bold;
        for (const auto& run : text.runs()) {
            if (run.attributes.font && run.attributes.font->weight == StyledText::FontWeight::bold) {
                bold.push_back(text.text().substr(run.range.location, run.range.length));
            }
        }
        return bold;
    };
    auto note = makeItem(*draft, "N", ItemType::inlineNote);
    note->setContent("Use the **old** mark");
    EXPECT_EQ(note->attributedString().text(), "Use the old mark");
    // The address is kept to show that setting equal content gives back the very same object, not
    // an equal one built anew. It is compared and not read through.
    const StyledText* cached = &note->attributedString();
    note->setContent("Use the **old** mark");
    EXPECT_EQ(&note->attributedString(), cached) << "the same text keeps what was built";

    // Here the content changes through a service record instead of setContent. Text and formatting
    // must both come from the new words: "marks" is bold, while the emphasised "new" is not.
    note->update(nlohmann::json{{"uuid", "N"},
                                {"version", 0},
                                {"kit_uuid", "K1"},
                                {"type", "inline_note"},
                                {"status", "active"},
                                {"date_updated", "2020-09-13 12:26:40.000000"},
                                {"data", {{"content", "See *new* **marks**"}}}},
                 true);
    ASSERT_EQ(note->content(), "See *new* **marks**");
    EXPECT_EQ(note->attributedString().text(), "See new marks");
    EXPECT_EQ(boldRuns(note->attributedString()), std::vector<std::string>{"marks"});

    // Without content the placeholder takes over, and the bold run of the old text must not linger
    // on it.
    note->setContent(std::nullopt);
    EXPECT_EQ(note->attributedString().text(), "Add text here...");
    EXPECT_TRUE(boldRuns(note->attributedString()).empty());
}

TEST_F(ItemTextTest, NotesLinkOnlyWebAndMailAddresses) {
    auto note = makeItem(*draft, "N", ItemType::inlineNote);
    // Two of the four candidates become links: the https address as it stands, and the mail
    // address with "mailto:" put in front. The javascript and file addresses remain plain text.
    note->setContent(
        "See https://plimo.example/a and [me](javascript:alert(1)) or file:///etc/passwd, "
        "mail x@y.example");
    EXPECT_EQ(links(note->attributedString()),
              (std::vector<std::string>{"https://plimo.example/a -> https://plimo.example/a",
                                        "x@y.example -> mailto:x@y.example"}));
    EXPECT_EQ(note->attributedString().text(), *note->content());  // link syntax stays text

    // A heading shows even a web address as plain text.
    auto heading = makeItem(*draft, "H", ItemType::heading);
    heading->setContent("https://plimo.example");
    EXPECT_TRUE(links(heading->attributedString()).empty());
}

// The display text depends on the type (a note's Markdown, a heading's size and
// placeholder): one built before a change of type is not shown after it.
TEST_F(ItemTextTest, ATypeChangeShowsTheTextAsTheNewTypeFormatsIt) {
    struct Case {
        const char* name;
        ItemType from;
        std::optional<std::string> content;
        ItemType to;
        std::string shownBefore;
        std::string shownAfter;
        double pointSizeAfter;
    };
    // A heading shows its asterisks as typed, while a note reads them as strong and hides them.
    // The second row has no content, so there the change of type shows in the placeholder and in
    // the size, which becomes 24.
    const Case cases[] = {
        {"a heading becomes a note", ItemType::heading, "Use **this**", ItemType::inlineNote, "Use **this**",
         "Use this", 13},
        {"a note becomes a heading", ItemType::inlineNote, std::nullopt, ItemType::heading, "Add text here...",
         "Header", 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto item = makeItem(*draft, c.name, c.from);
        item->setContent(c.content);
        // This call builds the display text that the change of type then has to discard; without
        // it the check after the change could not catch a stale one.
        EXPECT_EQ(item->attributedString().text(), c.shownBefore);
        item->setItemType(c.to);
        EXPECT_EQ(item->attributedString().text(), c.shownAfter);
        EXPECT_EQ(item->attributedString().allAttributes().font->pointSize, c.pointSizeAfter);
    }
}

TEST(InlineNoteMarkdown, RendersListsAndRulesAndKeepsEverythingElse) {
    StyledText::Attributes base;
    base.font = StyledText::Font::system(13);
    struct Case {
        const char* name;
        std::string source;
        std::string shown;
    };
    // An ordered list keeps its first number and counts on from there, so "3) c" and "7) d" become
    // "3. c" and "4. d". Bullets change with depth, • outside and ◦ one level in. Two blank lines
    // shrink to one, and Windows line ends become plain ones. "- - -" right after text is a rule,
    // not a list.
    const Case cases[] = {
        {"an ordered list", "1. one\n2. two", "1. one\n2. two"},
        {"an ordered list numbered from its start", "3) c\n7) d", "3. c\n4. d"},
        {"an unordered list", "- a\n* b\n+ c", "• a\n• b\n• c"},
        {"a nested list", "- a\n  - b\n    1. c\n- d", "• a\n◦ b\n1. c\n• d"},
        {"a rule", "above\n\n***\nbelow", "above\n\n────────────────────────\nbelow"},
        {"a rule of spaced dashes right after text", "text\n- - -", "text\n────────────────────────"},
        {"paragraphs and line breaks", "one\ntwo\n\n\nthree", "one\ntwo\n\nthree"},
        {"headings, code and HTML stay text", "# Title\n`**code**` <b>", "# Title\n`**code**` <b>"},
        {"link definitions stay text", "[a]: http://x.example\n[a]", "[a]: http://x.example\n[a]"},
        {"a marker needs a space", "-dash\n1.5 apples", "-dash\n1.5 apples"},
        {"an item goes on after it", "- a\ncontinued\n\n  more\n\nafter", "• a\ncontinued\n\nmore\n\nafter"},
        {"an empty item", "-", "• "},
        {"Windows line ends", "- a\r\n- b", "• a\n• b"},
    };
    // Headings, code, HTML and link definitions, which full Markdown would format, come out as
    // typed. A list marker needs a space or the end of the line after it: "-dash" stays text,
    // while a lone "-" is an empty item.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(renderInlineNoteMarkdown(c.source, base).text(), c.shown);
    }
}

// `text` with each run of a bold face in <b>, of an italic one in <i> and of a link in
// <a url>, so a table can show where the formatting went.
std::string marked(const StyledText& text) {
    // Tags nest in a fixed order, bold inside, italic around it and the link outermost. They are
    // written per run, so a span whose face changes midway repeats its tag: "*a **b** c*" gives
    // three <i> parts.
    std::string shown;
    for (const auto& run : text.runs()) {
        std::string part = text.text().substr(run.range.location, run.range.length);
        const StyledText::Font font = run.attributes.font.value_or(StyledText::Font{});
        if (font.weight == StyledText::FontWeight::bold) {
            part = "<b>" + part + "</b>";
        }
        if (font.italic) {
            part = "<i>" + part + "</i>";
        }
        if (run.attributes.link) {
            part = "<a " + *run.attributes.link + ">" + part + "</a>";
        }
        shown += part;
    }
    return shown;
}

TEST(InlineNoteMarkdown, ShowsTheEditorsInlineMarkupAsFormatting) {
    StyledText::Attributes base;
    base.font = StyledText::Font::system(13);
    struct Case {
        const char* name;
        std::string source;
        std::string shown;  // as marked() writes it
    };
    const Case cases[] = {
        {"strong", "Draw **new** icons", "Draw <b>new</b> icons"},
        {"strong with underscores", "__new__ icons", "<b>new</b> icons"},
        {"a longer run closes with its last markers", "**a*** and ***b**", "<b>a*</b> and <b>*b</b>"},
        {"emphasis", "an *odd* and _even_ one", "an <i>odd</i> and <i>even</i> one"},
        {"strong inside emphasis", "*a **b** c*", "<i>a </i><i><b>b</b></i><i> c</i>"},
        {"emphasis inside strong", "**a _b_**", "<b>a </b><i><b>b</b></i>"},
        {"single markers around spaces", "2 * 3 * 4 and 5 _ 6 _", "2 * 3 * 4 and 5 _ 6 _"},
        {"an underscore inside words", "snake_case_name", "snake_case_name"},
        {"an unpaired single marker", "*one\ntwo*", "*one\ntwo*"},
        {"in a list item", "* Draw new **icons**", "• Draw new <b>icons</b>"},
        {"a web link", "see [the guide](https://plimo.example/guide).",
         "see <a https://plimo.example/guide>the guide</a>."},
        {"a bold link label", "[**guide**](www.plimo.example)", "<a http://www.plimo.example><b>guide</b></a>"},
        {"markers without a partner", "2 * 3 = 6, **open", "2 * 3 = 6, **open"},
        {"markers around spaces", "a ** b ** c", "a ** b ** c"},
        {"empty spans", "**** and __", "**** and __"},
        {"underscores inside words", "snake__case__name", "snake__case__name"},
        {"the link placeholder stays text", "[word](url)", "[word](url)"},
        {"other schemes stay text", "[me](javascript:alert(1))", "[me](javascript:alert(1))"},
        {"code keeps its markers", "`**x**` and **y**", "`**x**` and <b>y</b>"},
        {"escaped markers", "\\*not\\* \\[x\\]", "*not* [x]"},
        {"spans end with their line", "**one\ntwo**", "**one\ntwo**"},
    };
    // Spans do not cross a line break, so "**one" and "two**" on two lines keep their markers. A
    // backslash before a marker removes the marker's meaning and is itself dropped, while code
    // keeps both its backticks and the asterisks inside.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(marked(renderInlineNoteMarkdown(c.source, base)), c.shown);
    }
}

TEST(InlineNoteMarkdown, IndentsListItemsByDepth) {
    // The base has no attributes, so the indents and the colour checked here come from the
    // renderer itself.
    const StyledText text = renderInlineNoteMarkdown("- a\n  - b", {});
    const auto outer = text.attributesAt(0).paragraphStyle;
    // The bullets take several bytes each in UTF-8, so the offset of b is searched for and not
    // counted by hand.
    const auto inner = text.attributesAt(text.text().find('b')).paragraphStyle;
    ASSERT_TRUE(outer && inner);
    // The first line of an item starts at firstLineHeadIndent and its wrapped lines at headIndent.
    // The outer item begins at the margin with its wrapped lines set further in, and the nested
    // one begins further in than the outer.
    EXPECT_EQ(outer->firstLineHeadIndent, 0);
    EXPECT_GT(outer->headIndent, 0);
    EXPECT_GT(inner->firstLineHeadIndent, outer->firstLineHeadIndent);
    const StyledText rule = renderInlineNoteMarkdown("---", {});
    EXPECT_EQ(rule.allAttributes().foregroundColor, themeMediumTextColor());
}

}  // namespace
}  // namespace plimo::test
