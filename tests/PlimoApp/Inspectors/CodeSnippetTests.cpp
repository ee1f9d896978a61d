// Colour code and CSS in the asset inspector: the stored language choice, the
// code footers, the rows' texts and heights, the language and copy menus, what
// each copy puts on the clipboard, and the check mark that follows a copy.
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>
#include <gtest/gtest.h>

#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Color.hpp"
#include "PlimoCore/Models/General/MetaKey.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoApp/PUIKit/AccentTeritaryButton.hpp"
#include "PlimoApp/PUIKit/VQIconButton.hpp"
#include "PlimoApp/UI/CollectionViewCells/ButtonFooterView.hpp"
#include "PlimoApp/UI/CollectionViewCells/CodeSnippetCell.hpp"
#include "PlimoApp/UI/Dashboard/Inspectors/CodeSnippets.hpp"
#include "tests/PlimoApp/Inspectors/InspectorFixture.hpp"

namespace plimo::app {
namespace {

using Identifier = InspectorSection::Identifier;

// Exercises the inspector's code rows through the widgets a user would press, and checks the shown
// and copied texts against what the Color model generates itself. Tests that need rows create an
// asset, save the main context, inspect the item and open the code with a footer click. From there
// a row's buttons open the panel's code menu, whose entries write to the clipboard or store a
// language in the session. The helpers look sections, footers and cells up again at every call,
// because a click may rebuild them. Timed feedback depends on the test clock, which a test has to
// advance itself.
class CodeSnippetTest : public InspectorFixture {
protected:
    // The column and the selection are inherited members, so both exist before this body runs.
    // Without this link, selecting an item would not reach the column.
    CodeSnippetTest() { column.setSelection(&selection); }

    // Gives nullptr both when the panel lacks the section and when its footer is of another view
    // class, so a test can assert on one value.
    ButtonFooterView* footer(Identifier identifier) {
        const std::optional<int> section = panel().sectionIndex(identifier);
        return section ? qobject_cast<ButtonFooterView*>(panel().listView()->supplementaryView(
                             InspectorListDataSource::Supplementary::footer, *section))
                       : nullptr;
    }
    // Clicks the footer shown now (a batch may hand the section another footer view); its title after.
    QString clickFooter(Identifier identifier) {
        // There is no null check here: the section has to be on the panel with its footer, which
        // is why tests assert on footer() first where that is in question.
        footer(identifier)->button()->click();
        return footer(identifier)->button()->title();
    }
    // A missing section gives -1 while a closed one gives 0, so expecting 0 rows also proves that
    // the section is there.
    int rows(Identifier identifier) {
        const std::optional<int> section = panel().sectionIndex(identifier);
        return section ? panel().listView()->rowCount(*section) : -1;
    }
    // Needs a code menu that was already opened by one of a row's buttons, since the pointer is
    // used unchecked.
    QStringList menuTitles() {
        QStringList titles;
        for (QAction* action : panel().codeMenu()->actions()) {
            titles << (action->isSeparator() ? QStringLiteral("-") : action->text());
        }
        return titles;
    }
    // The first entry with exactly this text wins, and nullptr means there is none. Callers
    // trigger the result directly, so a renamed entry ends the test with a crash rather than a
    // failed expectation.
    QAction* menuAction(const QString& title) {
        for (QAction* action : panel().codeMenu()->actions()) {
            if (action->text() == title) {
                return action;
            }
        }
        return nullptr;
    }
    // Reads the plain text form, which stays comparable with the model's text even when the copy
    // offers HTML as well.
    static QString clipboardText() { return QApplication::clipboard()->mimeData()->text(); }
    // Shows an orange colour asset with its code open.
    std::shared_ptr<Color> showOrangeCode() {
        const auto item = colorItem("c", "Plimo Orange", ColorValue(1, 0.5, 0, 1));
        main().save();
        inspect(item);
        // One click opens the rows only if the code is closed. The panel remembers its state
        // between items, so calling this a second time on the same panel would close the code
        // again.
        clickFooter(Identifier::alternateCuts);
        return item->asset()->primaryColor();
    }
};

// Preferences are written first and a new inspector is made afterwards, because the languages are
// taken from the session at construction. Missing and unrecognised values both end at the
// defaults, iOS Swift and Sass.
TEST_F(CodeSnippetTest, StoredLanguagesAreReadWhenAPanelIsMade) {
    struct Case {
        const char* name;
        std::optional<std::string> apple;
        std::optional<std::string> web;
        CodeLanguage expectedApple;
        CodeLanguage expectedWeb;
    };
    // The stored form is an identifier such as "osx_obj_c", not the menu title. In the last case
    // "OSX Swift" is therefore no valid web choice, and the expected result is Sass.
    const Case cases[] = {
        {"nothing stored", std::nullopt, std::nullopt, CodeLanguage::IOSSwift, CodeLanguage::Sass},
        {"valid choices", "osx_obj_c", "less", CodeLanguage::OSXObjC, CodeLanguage::Less},
        {"unknown values", "cobol", "OSX Swift", CodeLanguage::IOSSwift, CodeLanguage::Sass},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both keys are cleared for each case. Otherwise the choices of an earlier case, or of the
        // fixture, would remain where this one has std::nullopt and hide the default.
        session->removePreference(PreferenceKey::appleLanguageColor);
        session->removePreference(PreferenceKey::webLanguageColor);
        if (c.apple) {
            session->set(*c.apple, PreferenceKey::appleLanguageColor);
        }
        if (c.web) {
            session->set(*c.web, PreferenceKey::webLanguageColor);
        }
        // A separate inspector per case, since one made earlier would still hold the languages it
        // read then.
        ItemInspector fresh;
        EXPECT_EQ(fresh.codeLanguages().apple, c.expectedApple);
        EXPECT_EQ(fresh.codeLanguages().web, c.expectedWeb);
    }
}

// Goes through both kinds of footer, first the colour's code and then a layer style's CSS, and
// finally switches between the two items to see that each open state survives.
TEST_F(CodeSnippetTest, TheCodeFootersOpenAndCloseTheRows) {
    const auto orange = colorItem("c", "Orange", ColorValue(1, 0.5, 0, 1));
    main().save();
    inspect(orange);
    ASSERT_NE(footer(Identifier::alternateCuts), nullptr);
    EXPECT_EQ(footer(Identifier::alternateCuts)->button()->title(), QStringLiteral("Show Code"));
    // Closed code keeps its section on the panel but gives it no rows.
    EXPECT_EQ(rows(Identifier::colorCodeSnippets), 0);
    EXPECT_EQ(clickFooter(Identifier::alternateCuts), QStringLiteral("Hide Code"));
    // One row each for the Apple, Android and web languages.
    EXPECT_EQ(rows(Identifier::colorCodeSnippets), 3);
    EXPECT_EQ(clickFooter(Identifier::alternateCuts), QStringLiteral("Show Code"));
    EXPECT_EQ(rows(Identifier::colorCodeSnippets), 0);

    const auto styled = placeAsset(*draft, "layer", "Card", AssetType::skLayerStyle);
    // The CSS is generated from these stored style attributes, so the layer style needs at least
    // one of them to have something to show.
    styled->asset()->setMetaValue({{"fills", {"#FF0000"}}}, AssetMeta::Key::sketchStyleAttributes);
    main().save();
    inspect(styled);
    ASSERT_NE(footer(Identifier::styleAttributes), nullptr);
    EXPECT_EQ(footer(Identifier::styleAttributes)->button()->title(), QStringLiteral("Show CSS"));
    EXPECT_EQ(clickFooter(Identifier::styleAttributes), QStringLiteral("Hide CSS"));
    // This must hold before the cell at row 0 is fetched, hence the fatal form.
    ASSERT_EQ(rows(Identifier::styleCodeSnippets), 1);
    auto* css = cell<CodeSnippetCell>(Identifier::styleCodeSnippets, 0);
    ASSERT_NE(css, nullptr);
    EXPECT_EQ(css->textView()->toPlainText().toStdString(),
              styled->asset()->sketchStyleAttributes()->cssString().text());
    // isVisibleTo asks whether the button would show inside its cell, so the answer does not
    // depend on the window being on screen. CSS can be copied but has no language to choose, so
    // only the first of the two buttons is expected.
    EXPECT_TRUE(css->saveButton()->isVisibleTo(css->view()));
    EXPECT_FALSE(css->typeButton()->isVisibleTo(css->view()));
    EXPECT_EQ(clickFooter(Identifier::styleAttributes), QStringLiteral("Show CSS"));
    EXPECT_EQ(rows(Identifier::styleCodeSnippets), 0);

    // The choice belongs to the panel: the next colour opens as the last one was left.
    EXPECT_EQ(clickFooter(Identifier::styleAttributes), QStringLiteral("Hide CSS"));
    inspect(orange);
    // The colour's code was closed by the second click above, so this click opens it. Both kinds
    // of code are now open, and each is checked after coming back from the other item.
    clickFooter(Identifier::alternateCuts);
    inspect(styled);
    EXPECT_EQ(rows(Identifier::styleCodeSnippets), 1);
    EXPECT_EQ(footer(Identifier::styleAttributes)->button()->title(), QStringLiteral("Hide CSS"));
    // No footer click follows this time: the three rows have to come from the remembered state
    // alone.
    inspect(orange);
    EXPECT_EQ(rows(Identifier::colorCodeSnippets), 3);
}

// The row number decides the language group: 0 is Apple, 1 is Android and 2 is web. The array
// below lists the default language of each group in that order.
TEST_F(CodeSnippetTest, RowsShowTheColourInTheirLanguages) {
    const std::shared_ptr<Color> orange = showOrangeCode();
    const CodeLanguage languages[] = {CodeLanguage::IOSSwift, CodeLanguage::AndroidResource, CodeLanguage::Sass};
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        auto* code = cell<CodeSnippetCell>(Identifier::colorCodeSnippets, row);
        ASSERT_NE(code, nullptr);
        // Rows show the shortest form, CodeOptions::Min. The variable form is reached only through
        // the copy menu.
        EXPECT_EQ(code->textView()->toPlainText().toStdString(),
                  orange->colorCodeForLanguage(languages[row], CodeOptions::Min).text());
        EXPECT_EQ(code->typeButton()->isVisibleTo(code->view()), row != 1) << "Android has no choice";
        // A lower bound of 54 in total, not an exact height, because the text's own height may add
        // to it.
        EXPECT_GE(panel().listView()->rowFrame({*panel().sectionIndex(Identifier::colorCodeSnippets), row}).height(),
                  20 + 34);
    }
}

// A colour object without a value still gets its three rows, so the row numbering stays the same,
// but they collapse to height 0 and offer no snippet to copy.
TEST_F(CodeSnippetTest, AColourWithoutValueShowsErrorInEmptyRows) {
    const auto empty = colorItem("c", "Nothing", std::nullopt);
    main().save();
    inspect(empty);
    clickFooter(Identifier::alternateCuts);
    // The optional is dereferenced unchecked, which relies on the section being present even for a
    // colour without a value.
    const int section = *panel().sectionIndex(Identifier::colorCodeSnippets);
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(panel().colorSnippet(row), nullptr);
        EXPECT_EQ(panel().listView()->rowFrame({section, row}).height(), 0);
        // The cell is still filled in at height 0, so its text can be read although a user would
        // not see it.
        EXPECT_EQ(cell<CodeSnippetCell>(Identifier::colorCodeSnippets, row)->textView()->toPlainText(),
                  QStringLiteral("Error"));
    }
}

// Follows one Apple row through a copy in Swift, a change to OSX Objective-C and a second copy, so
// that the stored preference, the row's text and the menu's last entry are seen to change
// together.
TEST_F(CodeSnippetTest, ALanguageChoiceIsStoredAndChangesTheCopyMenu) {
    const std::shared_ptr<Color> orange = showOrangeCode();
    auto* apple = cell<CodeSnippetCell>(Identifier::colorCodeSnippets, 0);
    ASSERT_NE(apple, nullptr);
    // The save button opens the copy menu for this row; it is the Android row, with no languages
    // to choose from, that copies at once.
    apple->saveButton()->click();
    ASSERT_NE(panel().codeMenu(), nullptr);
    EXPECT_EQ(menuTitles(), (QStringList{"Copy", "Copy as Variable", "-", "Copy as struct"}));
    menuAction(QStringLiteral("Copy"))->trigger();
    EXPECT_EQ(clipboardText().toStdString(),
              orange->colorCodeForLanguage(CodeLanguage::IOSSwift, CodeOptions::Min).text());
    menuAction(QStringLiteral("Copy as Variable"))->trigger();
    EXPECT_EQ(clipboardText().toStdString(),
              orange->colorCodeForLanguage(CodeLanguage::IOSSwift, CodeOptions::Variable).text());
    // Closed before the type button is pressed, so that the copy menu is out of the way when the
    // language menu opens.
    panel().codeMenu()->close();

    apple->typeButton()->click();
    ASSERT_NE(panel().codeMenu(), nullptr);
    EXPECT_EQ(menuTitles(), (QStringList{"iOS Swift", "iOS Objective-C", "-", "OSX Swift", "OSX Objective-C"}));
    QAction* current = menuAction(QStringLiteral("iOS Swift"));
    EXPECT_TRUE(current->isChecked());
    EXPECT_FALSE(current->isEnabled()) << "the shown language cannot be chosen again";
    // Triggering the entry stores the identifier in the session and redraws the row, both before
    // the call returns, since nothing is waited for below.
    menuAction(QStringLiteral("OSX Objective-C"))->trigger();
    EXPECT_EQ(session->preference(PreferenceKey::appleLanguageColor), "osx_obj_c");
    // The cell is fetched again because the language change may have replaced it, and the old
    // pointer might no longer be the shown one.
    apple = cell<CodeSnippetCell>(Identifier::colorCodeSnippets, 0);
    EXPECT_EQ(apple->typeButton()->title(), QStringLiteral("OSX Objective-C"));
    EXPECT_EQ(apple->textView()->toPlainText().toStdString(),
              orange->colorCodeForLanguage(CodeLanguage::OSXObjC, CodeOptions::Min).text());

    apple->saveButton()->click();
    // The last entry depends on the language: "Copy as struct" for Swift earlier, "Copy as
    // extension" for Objective-C now.
    EXPECT_EQ(menuTitles().last(), QStringLiteral("Copy as extension"));
    menuAction(QStringLiteral("Copy as extension"))->trigger();
    const std::vector<std::shared_ptr<Color>> one{orange};
    // The row's entry copies the bare snippet for one colour. The @interface block that
    // colorExtensionCode puts in front for Objective-C is not part of it.
    EXPECT_EQ(clipboardText().toStdString(), Color::snippetForColors(one, CodeLanguage::OSXObjC).text());
}

// Uses the Android row because its save button copies without a menu. A null image on the button
// stands for the check mark state.
TEST_F(CodeSnippetTest, CopiesGoOutAsRichTextWithACheckMarkForASecond) {
    const std::shared_ptr<Color> orange = showOrangeCode();
    auto* android = cell<CodeSnippetCell>(Identifier::colorCodeSnippets, 1);
    ASSERT_NE(android, nullptr);
    // The icon has to be there beforehand, or its absence after the click would prove nothing.
    ASSERT_FALSE(android->saveButton()->image().isNull());
    android->saveButton()->click();
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    EXPECT_EQ(copied->text().toStdString(),
              orange->colorCodeForLanguage(CodeLanguage::AndroidResource, CodeOptions::Min).text());
    EXPECT_TRUE(copied->hasHtml());
    EXPECT_TRUE(android->saveButton()->image().isNull()) << "the check mark shows instead";
    // Half the feedback time has passed here, so the check mark must remain. The next step adds a
    // full period, 1.5 in total, which is safely past the end.
    testing::testClock().advance(kCopyFeedbackSeconds / 2);
    EXPECT_TRUE(android->saveButton()->image().isNull());
    testing::testClock().advance(kCopyFeedbackSeconds);
    EXPECT_FALSE(android->saveButton()->image().isNull());
}

// Calls the two text builders directly with colours, without a panel, so no inspection or saving
// is needed.
TEST_F(CodeSnippetTest, TheExtensionAndVariablesOfSeveralColours) {
    std::vector<std::shared_ptr<Color>> colors;
    for (int index = 0; index < 5; ++index) {
        // The red part runs 0, 0.2, 0.4, 0.6, 0.8, and each name has its own number, so swapped or
        // repeated colours would show up in the joined text.
        const auto item = colorItem("c" + std::to_string(index), "Shade " + std::to_string(index),
                                    ColorValue(0.2 * index, 0.3, 0.4, 1));
        colors.push_back(item->asset()->primaryColor());
    }
    struct Case {
        CodeLanguage language;
        const char* type;
    };
    for (const Case& c : {Case{CodeLanguage::IOSObjC, "UIColor "}, Case{CodeLanguage::OSXObjC, "NSColor "}}) {
        SCOPED_TRACE(c.type);
        // The space before the line break is part of the expected text, since the whole string is
        // compared.
        std::string expected = "@interface MyColors : NSObject \n";
        for (const std::shared_ptr<Color>& color : colors) {
            // The type already ends in a space, so a line reads "+(UIColor *)" followed by the
            // variable name and a semicolon.
            expected += "+(" + std::string(c.type) + "*)" + color->variableName(c.language) + ";\n";
        }
        // An empty line separates the declarations from the implementation, which is the model's
        // own snippet unchanged.
        expected += "@end\n\n" + Color::snippetForColors(colors, c.language).text();
        EXPECT_EQ(colorExtensionCode(colors, c.language).text(), expected);
    }
    // Swift needs no separate declaration, so the builder adds nothing to the snippet.
    EXPECT_EQ(colorExtensionCode(colors, CodeLanguage::IOSSwift).text(),
              Color::snippetForColors(colors, CodeLanguage::IOSSwift).text());

    std::string variables;
    for (const std::shared_ptr<Color>& color : colors) {
        variables += color->colorCodeForLanguage(CodeLanguage::IOSSwift, CodeOptions::Variable).text() + "\n";
    }
    EXPECT_EQ(colorVariablesCode(colors, CodeLanguage::IOSSwift).text(), variables) << "the last line ends too";
    // The line break belongs to each colour's entry, so an empty list gives an empty text and not
    // a single break.
    EXPECT_EQ(colorVariablesCode({}, CodeLanguage::IOSSwift).text(), "");
}

}  // namespace
}  // namespace plimo::app
