/*
 * Checks the text cell in a shown window: which keys insert or end editing, when links open, what
 * a re-render does to the caret, and when spelling marks appear. The delegate answers for a notes
 * row or a name row depending on one flag, and records changes and ends. Links go to an opener
 * that the fixture installs in place of the global one, so a click is recorded instead of starting
 * a browser. Tests that type first begin editing and wait for the focus, because key handling is
 * checked on a focused view.
 */
#include <QMenu>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <gtest/gtest.h>

#include "PlimoCore/Utilities/Browser.hpp"
#include "PlimoApp/PUIKit/SpellingHighlighter.hpp"
#include "PlimoApp/UI/CollectionViewCells/TextCell.hpp"
#include "tests/support/app/AppTestSupport.hpp"

namespace plimo::app {
namespace {

// The inspector's answers for its name row (line breaks end editing, Tab moves
// on) or its notes row (both insert).
class TextRows : public QObject, public TextCellDelegate {
public:
    void textCellDidChangeText(TextCell&, const QString& text) override { changes << text; }
    void textCellDidEndEditing(TextCell&) override { ++ends; }
    bool textCellShouldInsertNewline(TextCell&) override { return notes; }
    bool textCellShouldInsertTab(TextCell&) override { return notes; }
    // Refuses in both rows, so Shift-Tab neither edits the text nor ends editing here.
    bool textCellShouldInsertBacktab(TextCell&) override { return false; }
    bool notes = false;
    QStringList changes;
    int ends = 0;
};

class TextCellTest : public ::testing::Test {
protected:
    TextCellTest() {
        window.resize(320, 80);
        cell.view()->setParent(&window);
        cell.view()->setGeometry(0, 0, 300, 40);
        window.show();
        cell.setDelegate(&rows);
        cell.setEditable(true);
        cell.setText(QStringLiteral("see https://plimo.example now"), QFont());
        // The opener is shared by the whole process. The old one is kept because this lambda
        // captures the fixture and must not outlive it. Returning true reports the link as opened.
        previous = Browser::setOpener([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
    }
    // Puts back the opener that was there before, so later tests don't call into a destroyed
    // fixture.
    ~TextCellTest() override { Browser::setOpener(previous); }

    // The centre of the character at `index` in the text view.
    QPoint characterAt(int index) const {
        QTextCursor cursor(cell.textView()->document());
        cursor.setPosition(index);
        // cursorRect is the thin caret at the character's left edge, in viewport coordinates. Two
        // pixels to the right lands inside the character itself, and the mouse clicks go to the
        // viewport to match.
        return cell.textView()->cursorRect(cursor).center() + QPoint(2, 0);
    }

    QWidget window;
    TextCell cell;
    TextRows rows;
    std::vector<std::string> opened;
    Browser::Opener previous;
};

TEST_F(TextCellTest, KeysByRow) {
    struct Case {
        const char* name;
        bool notes;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool ends;
        QString text;
    };
    const QString start = QStringLiteral("see https://plimo.example now");
    // Plain Return ends editing even where the delegate allows line breaks; with Alt the
    // delegate's answer decides. The expected texts have the new character after "now", so
    // beginning an edit must leave the caret at the end.
    const Case cases[] = {
        {"Return ends the notes row", true, Qt::Key_Return, Qt::NoModifier, true, start},
        {"Alt+Return breaks a line in the notes", true, Qt::Key_Return, Qt::AltModifier, false, start + "\n"},
        {"Alt+Return ends the name row", false, Qt::Key_Return, Qt::AltModifier, true, start},
        {"Tab inserts in the notes", true, Qt::Key_Tab, Qt::NoModifier, false, start + "\t"},
        {"Tab in the name row inserts nothing", false, Qt::Key_Tab, Qt::NoModifier, false, start},
        {"Shift-Tab is swallowed when the delegate says no", false, Qt::Key_Backtab, Qt::ShiftModifier, false, start},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cell and the recorder are shared by the cases, so the recorded calls, the row kind
        // and the text are all reset before each key.
        rows.changes.clear();
        rows.ends = 0;
        rows.notes = c.notes;
        cell.setText(start, QFont());
        cell.beginEditing();
        ASSERT_TRUE(QTest::qWaitFor([&] { return cell.textView()->hasFocus(); }, 5000));
        QTest::keyClick(cell.textView(), Qt::Key(c.key), c.modifiers);
        EXPECT_EQ(rows.ends, c.ends ? 1 : 0) << "editing ends once, or not at all";
        EXPECT_EQ(cell.isEditingText(), !c.ends);
        EXPECT_EQ(cell.text(), c.text);
        // Changes are looked at for keys that alter the text; for the others the list may be
        // empty, and back() on an empty list is undefined.
        if (c.text != start) {
            EXPECT_EQ(rows.changes.back(), c.text);
        }
        // Closes the edit for the cases whose key left it open. Any end reported here is wiped
        // when the next case resets the counter.
        cell.endEditing();
    }
}

TEST_F(TextCellTest, LinksOpenAtRestAndWithCtrlWhileEditing) {
    // The link starts at index 4, after "see ", so index 8 is the "s" of https and index 1 is in
    // the plain word before it.
    EXPECT_EQ(cell.linkAt(characterAt(8)), QStringLiteral("https://plimo.example"));
    EXPECT_TRUE(cell.linkAt(characterAt(1)).isEmpty());

    QTest::mouseClick(cell.textView()->viewport(), Qt::LeftButton, {}, characterAt(8));
    EXPECT_EQ(opened.size(), 1u) << "at rest a click opens";

    cell.beginEditing();
    ASSERT_TRUE(QTest::qWaitFor([&] { return cell.textView()->hasFocus(); }, 5000));
    QTest::mouseClick(cell.textView()->viewport(), Qt::LeftButton, {}, characterAt(8));
    EXPECT_EQ(opened.size(), 1u) << "while editing a plain click only moves the caret";
    // A click may place the caret on either side of the character, hence the tolerance of one.
    EXPECT_NEAR(cell.textView()->textCursor().position(), 8, 1);
    QTest::mouseClick(cell.textView()->viewport(), Qt::LeftButton, Qt::ControlModifier, characterAt(8));
    EXPECT_EQ(opened, (std::vector<std::string>{"https://plimo.example", "https://plimo.example"}));
}

TEST_F(TextCellTest, RenderingKeepsTheCaretAndTheMenuHasNoSubmenus) {
    cell.beginEditing();
    ASSERT_TRUE(QTest::qWaitFor([&] { return cell.textView()->hasFocus(); }, 5000));
    QTextCursor cursor = cell.textView()->textCursor();
    cursor.setPosition(4);
    cell.textView()->setTextCursor(cursor);
    // A re-render during editing replaces the whole text, which would otherwise send the caret
    // back to the start. Position 4 still exists in the new text and is kept.
    cell.setText(QStringLiteral("see www.plimo.example"), QFont());
    EXPECT_EQ(cell.textView()->textCursor().position(), 4);
    cell.setText(QStringLiteral("ab"), QFont());
    EXPECT_EQ(cell.textView()->textCursor().position(), 2) << "clamped to a shorter text";

    // The caller owns the menu, so it is held in a unique_ptr.
    std::unique_ptr<QMenu> menu(cell.createMenu());
    ASSERT_FALSE(menu->actions().isEmpty());
    for (QAction* action : menu->actions()) {
        EXPECT_EQ(action->menu(), nullptr) << action->text().toStdString();
    }
}

// Whether the character at `index` carries the spelling mark now.
bool markedAt(const QTextDocument& document, int index) {
    // Spelling marks are additional formats on the block's layout, as a syntax highlighter sets
    // them, so they don't show up in the document's own character formats.
    const QTextBlock block = document.findBlock(index);
    for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
        // Format ranges count from the start of their block while the index counts from the start
        // of the document. In a block starting at 30, index 33 is compared as 3.
        const int at = index - block.position();
        if (at >= range.start && at < range.start + range.length &&
            range.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline) {
            return true;
        }
    }
    return false;
}

TEST_F(TextCellTest, MisspellingsAreMarkedFromTheFirstChangeToTheEnd) {
    // Without a dictionary no word can be found wrong, so the test is skipped rather than failed.
    if (!SpellingHighlighter::hasDictionary()) {
        GTEST_SKIP() << "no spelling dictionary is installed";
    }
    rows.notes = true;
    cell.setText(QStringLiteral("see https://plimo.example now"), QFont());
    cell.beginEditing();
    ASSERT_TRUE(QTest::qWaitFor([&] { return cell.textView()->hasFocus(); }, 5000));
    const QTextDocument& document = *cell.textView()->document();
    EXPECT_FALSE(markedAt(document, 0)) << "nothing is checked before the first change";
    // The leading space keeps the typo apart from "now". The text then has "teh" at index 30, and
    // the check below looks at its middle letter, 31.
    QTest::keyClicks(cell.textView(), QStringLiteral(" teh"));
    const int typo = static_cast<int>(cell.text().indexOf(QStringLiteral("teh")));
    // Confirms that the installed dictionary really rejects the word, so a missing mark below
    // points to the marking and not to the dictionary.
    EXPECT_FALSE(SpellingHighlighter::isCorrect(QStringLiteral("teh")));
    EXPECT_TRUE(markedAt(document, typo + 1)) << cell.text().toStdString();
    EXPECT_FALSE(markedAt(document, 1)) << "a word spelled right";
    EXPECT_FALSE(markedAt(document, 10)) << "a link is not a word to check";
    cell.endEditing();
    EXPECT_FALSE(markedAt(document, typo + 1)) << "the marks go with the edit";
}

}  // namespace
}  // namespace plimo::app
